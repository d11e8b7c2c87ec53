/*
 * Base for settings lists bound to an attachment and a transaction. open checks the connection,
 * then rereads the rows inside a model reset and lets errors propagate. write runs a closure and
 * turns a database error into the failed signal.
 */
#include "ConfigListModel.h"

#include "data/fb/Fb.h"

void ConfigListModel::setTransaction(fb::Attachment *att, fb::Transaction *tr)
{
    m_att = att;
    m_tr = tr;
}

void ConfigListModel::open()
{
    if (!m_att || !m_att->isConnected() || !m_tr || !m_tr->isActive())
        throw fb::Error(QStringLiteral("Нет подключения к базе данных"));
    beginResetModel();
    try {
        readRows();
    } catch (...) {
        m_open = false;
        endResetModel();
        throw;
    }
    m_open = true;
    endResetModel();
}

int ConfigListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(titles().size());
}

QStringList ConfigListModel::titleLevels(int column) const
{
    return titles().value(column).split(QLatin1Char('/'));
}

QVariant ConfigListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    // E.g. the title "Цены/Розница" becomes two header lines.
    return titleLevels(section).join(QLatin1Char('\n'));
}

bool ConfigListModel::write(const std::function<void()> &work)
{
    // Writes are refused until open has succeeded and while the transaction is inactive.
    if (!m_open || !m_att || !m_tr || !m_tr->isActive()) {
        emit failed(QStringLiteral("Нет подключения к базе данных"));
        return false;
    }
    try {
        work();
        return true;
    } catch (const fb::Error &e) {
        emit failed(e.text());
        return false;
    }
}
