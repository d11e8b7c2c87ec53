/*
 * Keeps the raw attachment and transaction pointers handed to setConnection and reads or writes
 * one layout text per computer and grid name through them. Each call does nothing, and load
 * returns empty, when either pointer is missing, detached or inactive.
 */
#include "GridLayoutStore.h"

#include "fb/Fb.h"

void GridLayoutStore::setConnection(fb::Attachment *att, fb::Transaction *tr)
{
    m_att = att;
    m_tr = tr;
}

QString GridLayoutStore::load(const QString &windowClass, const QString &grid) const
{
    if (!m_att || !m_att->isConnected() || !m_tr || !m_tr->isActive())
        return QString();
    try {
        fb::Statement st(*m_att, *m_tr,
                         QStringLiteral("SELECT GRID_XML FROM TBL_GRID_PARAMS "
                                        "WHERE COMP_NAME = :COMP_NAME AND GRID_NAME = :GRID_NAME"));
        // The key is the window class, "_" and the grid, so "Main" and "Goods" give "Main_Goods";
        // only this computer's row is read.
        st.bind("COMP_NAME", m_computerName).bind("GRID_NAME", gridName(windowClass, grid));
        if (st.next())
            return st.row().toString(0);
    } catch (const fb::Error &) {
    }
    return QString();
}

void GridLayoutStore::save(const QString &windowClass, const QString &grid, const QString &layout)
{
    if (!m_att || !m_att->isConnected() || !m_tr || !m_tr->isActive())
        return;
    try {
        fb::Statement st(*m_att, *m_tr,
                         QStringLiteral("UPDATE OR INSERT INTO TBL_GRID_PARAMS "
                                        "(COMP_NAME, GRID_NAME, GRID_XML) "
                                        "VALUES (:COMP_NAME, :GRID_NAME, :GRID_XML) "
                                        "MATCHING (COMP_NAME, GRID_NAME)"));
        st.bind("COMP_NAME", m_computerName)
            .bind("GRID_NAME", gridName(windowClass, grid))
            .bind("GRID_XML", layout);
        st.execute();
        // Committing with retention makes the row visible to other connections while the shared
        // transaction stays open for the store's next call.
        m_tr->commitRetaining();
    } catch (const fb::Error &) {
    }
}
