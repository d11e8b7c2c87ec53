/*
 * Keeps TBL_SHORT_KEYS in m_rows, sorted by action. readRows loads the table and adds each action
 * name that has no row. assignKey writes one binding and changes its row only after the write
 * succeeds. actionForCode searches the rows for a key code.
 */
#include "HotKeysModel.h"

#include "HotKeys.h"
#include "data/fb/Fb.h"

#include <algorithm>

QStringList HotKeysModel::titles() const
{
    return {QStringLiteral("Операция"), QStringLiteral("Сочетание клавиш")};
}

void HotKeysModel::readRows()
{
    m_rows.clear();
    fb::Statement st(att(), transaction(),
                     QStringLiteral("SELECT NAME_ACTION, CODE_KEY, NAME_KEY FROM TBL_SHORT_KEYS "
                                    "ORDER BY NAME_ACTION"));
    while (st.next()) {
        HotKey k;
        k.action = st.row().toString(0);
        // A NULL CODE_KEY leaves code empty, and actionForCode then never matches the row.
        if (!st.row().isNull(1))
            k.code = st.row().toInt(1);
        k.keyText = st.row().toString(2);
        k.stored = true;
        m_rows.push_back(k);
    }
    for (const QString &action : HotKeys::actions()) {
        if (rowOf(action) < 0)
            m_rows.push_back({action, std::nullopt, QString(), false});
    }
    // Sorts again because the appended actions land at the end. QString comparison goes by
    // character code, and the stable sort keeps rows of equal name in query order.
    std::stable_sort(m_rows.begin(), m_rows.end(),
                     [](const HotKey &a, const HotKey &b) { return a.action < b.action; });
}

int HotKeysModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int HotKeysModel::rowOf(const QString &action) const
{
    for (size_t i = 0; i < m_rows.size(); ++i) {
        if (m_rows[i].action == action)
            return int(i);
    }
    return -1;
}

QVariant HotKeysModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= int(m_rows.size()) || role != Qt::DisplayRole)
        return {};
    const HotKey &k = m_rows[size_t(index.row())];
    return index.column() == colAction ? k.action : k.keyText;
}

bool HotKeysModel::assignKey(int row, int code, const QString &keyText)
{
    if (row < 0 || row >= int(m_rows.size()))
        return false;
    HotKey &k = m_rows[size_t(row)];
    const bool ok = write([&] {
        fb::Statement st(att(), transaction(),
                         QStringLiteral("UPDATE OR INSERT INTO TBL_SHORT_KEYS (NAME_ACTION, "
                                        "CODE_KEY, NAME_KEY) VALUES (:ACTION, :CODE, :NAME_KEY) "
                                        "MATCHING (NAME_ACTION)"));
        // The upsert keyed by NAME_ACTION gives each action one row, whether or not it was stored
        // before.
        st.bind("ACTION", k.action).bind("CODE", code).bind("NAME_KEY", keyText).execute();
    });
    if (!ok)
        return false;
    k.code = code;
    k.keyText = keyText;
    k.stored = true;
    emit dataChanged(index(row, 0), index(row, ColumnCount - 1));
    return true;
}

QString HotKeysModel::actionForCode(int code) const
{
    for (const HotKey &k : m_rows) {
        // Only rows read from or written to the table count. With two rows of the same code, the
        // first in name order wins.
        if (k.stored && k.code && *k.code == code)
            return k.action;
    }
    return {};
}
