/*
 * Table model over TBL_USERS: one row per user, with an ID, two text columns and a run of rights
 * flags, read in name order into an in-memory cache. Edits go to the database first, through the
 * base model's write wrapper, and the cache or row list changes only when that write succeeds;
 * adding and deleting users follow the same order. Flag columns appear as check boxes and text
 * columns as editable text. The split between the two rests on the column order that the enum and
 * kColumns share.
 */
#include "UsersModel.h"

#include "PasswordHasher.h"
#include "TUsers.h"
#include "data/fb/Fb.h"

namespace {

// Database column names in the order of the Column enum; columnName and readRows index this list
// by that enum.
const char *const kColumns[UsersModel::ColumnCount] = {
    "USERNAME",        "USER_FUNCTION",  "EN_CHECK_VIEW",  "EN_CHECK_EDIT",       "EN_CONFIG_VIEW",
    "EN_CONFIG_EDIT",  "EN_RASHOD_VIEW", "EN_RASHOD_EDIT", "EN_ASSORTIMENT_VIEW", "WITH_KKM_PAY",
    "WITHOUT_KKM_PAY",
};

bool isFlag(int column)
{
    // Every column from colCheckView to the end is a flag, so a new text column must come before
    // it in both the enum and kColumns.
    return column >= UsersModel::colCheckView;
}

} // namespace

UsersModel::UsersModel(PasswordHasher &hasher, QObject *parent)
    : ConfigListModel(parent), m_hasher(hasher)
{
}

QString UsersModel::columnName(int column)
{
    // An out-of-range column gives an empty name, which finds no value in a cached row.
    return column >= 0 && column < ColumnCount ? QString::fromLatin1(kColumns[column]) : QString();
}

QStringList UsersModel::titles() const
{
    return {QStringLiteral("Пользователь"),
            QStringLiteral("Должность"),
            QStringLiteral("Права/Чек/Смотреть"),
            QStringLiteral("Права/Чек/Изменять"),
            QStringLiteral("Права/Настройки/Смотреть"),
            QStringLiteral("Права/Настройки/Изменять"),
            QStringLiteral("Права/Документы/Смотреть"),
            QStringLiteral("Права/Документы/Изменять"),
            QStringLiteral("Просмотр остатков"),
            QStringLiteral("Платежи/ККМ"),
            QStringLiteral("Платежи/без ККМ")};
}

void UsersModel::readRows()
{
    m_rows.clear();
    // Builds "SELECT ID, USERNAME, USER_FUNCTION, ... FROM TBL_USERS ORDER BY USERNAME", with one
    // select item for each entry of kColumns.
    QString sql = QStringLiteral("SELECT ID");
    for (const char *c : kColumns)
        sql += QStringLiteral(", ") + QString::fromLatin1(c);
    sql += QStringLiteral(" FROM TBL_USERS ORDER BY USERNAME");
    fb::Statement st(att(), transaction(), sql);
    while (st.next()) {
        Row r;
        r.id = st.row().toInt(0);
        for (int c = 0; c < ColumnCount; ++c) {
            const QString name = columnName(c);
            // A flag is true only when the stored number is 1; any other number reads as
            // unchecked.
            if (isFlag(c))
                r.values[name] = st.row().toInt(name) == 1;
            else
                r.values[name] = st.row().toString(name);
        }
        m_rows.push_back(std::move(r));
    }
}

int UsersModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int UsersModel::userId(int row) const
{
    return row >= 0 && row < int(m_rows.size()) ? m_rows[size_t(row)].id : 0;
}

Qt::ItemFlags UsersModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    return f | (isFlag(index.column()) ? Qt::ItemIsUserCheckable : Qt::ItemIsEditable);
}

QVariant UsersModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= int(m_rows.size()))
        return {};
    const QVariant v = m_rows[size_t(index.row())].values.value(columnName(index.column()));
    // Flag cells answer only the check state role, so they show a box and no text.
    if (isFlag(index.column()))
        return role == Qt::CheckStateRole ? QVariant(v.toBool() ? Qt::Checked : Qt::Unchecked)
                                          : QVariant();
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return v;
    return {};
}

bool UsersModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || index.row() >= int(m_rows.size()))
        return false;
    QVariant stored;
    if (isFlag(index.column())) {
        if (role != Qt::CheckStateRole)
            return false;
        // The check state is stored as a bool, and writeValue later recognises that type as a
        // flag.
        stored = value.toInt() == Qt::Checked;
    } else {
        if (role != Qt::EditRole)
            return false;
        stored = value.toString();
    }
    if (!writeValue(index.row(), columnName(index.column()), stored))
        return false;
    // Reached only after the database update and the cache both took the value.
    emit dataChanged(index, index, {role});
    return true;
}

bool UsersModel::writeValue(int row, const QString &column, const QVariant &value)
{
    Row &r = m_rows[size_t(row)];
    // Bool values come only from flag columns in setData, so the type alone decides whether 1/0 or
    // text is bound.
    const bool flag = value.typeId() == QMetaType::Bool;
    // The column name comes from the fixed list above, never from input.
    const bool ok = write([&] {
        fb::Statement st(
            att(), transaction(),
            QStringLiteral("UPDATE TBL_USERS SET %1 = :VALUE WHERE ID = :ID").arg(column));
        if (flag)
            st.bind("VALUE", value.toBool() ? 1 : 0);
        else
            st.bind("VALUE", value.toString());
        st.bind("ID", r.id).execute();
    });
    if (ok)
        r.values[column] = value;
    return ok;
}

int UsersModel::addUser()
{
    int id = 0;
    const bool ok = write([&] {
        fb::Statement gen(att(), transaction(),
                          QStringLiteral("SELECT GEN_ID(GEN_TBL_USERS_ID, 1) FROM RDB$DATABASE"));
        // With no result row the ID falls back to 0.
        id = int(gen.next() ? gen.row().toInt64(0) : 0);
        // Every right starts off, the ones this grid does not show too.
        const QStringList rights = UserRights::columns();
        const QString columns = QStringLiteral("ID, PASSWD, USERNAME, USER_FUNCTION, ") +
                                rights.join(QStringLiteral(", "));
        // One ", 0" is added for each right: with three rights the values read ":ID, NULL, '', '',
        // 0, 0, 0".
        const QString values =
            QStringLiteral(":ID, NULL, '', ''") + QStringLiteral(", 0").repeated(rights.size());
        fb::Statement ins(
            att(), transaction(),
            QStringLiteral("INSERT INTO TBL_USERS (%1) VALUES (%2)").arg(columns, values));
        ins.bind("ID", id).execute();
    });
    if (!ok)
        return -1;
    Row r;
    r.id = id;
    // The cached row mirrors what was inserted: flags false, texts empty.
    for (int c = 0; c < ColumnCount; ++c)
        r.values[columnName(c)] = isFlag(c) ? QVariant(false) : QVariant(QString());
    // The new user is appended at the end rather than at its place by name, and stays there until
    // readRows runs again.
    const int row = int(m_rows.size());
    beginInsertRows({}, row, row);
    m_rows.push_back(std::move(r));
    endInsertRows();
    return row;
}

bool UsersModel::removeUser(int row)
{
    if (row < 0 || row >= int(m_rows.size()))
        return false;
    const int id = m_rows[size_t(row)].id;
    const bool ok = write([&] {
        fb::Statement st(att(), transaction(),
                         QStringLiteral("DELETE FROM TBL_USERS WHERE ID = :ID"));
        st.bind("ID", id).execute();
    });
    // The row leaves the model only after the delete succeeded.
    if (!ok)
        return false;
    beginRemoveRows({}, row, row);
    m_rows.erase(m_rows.begin() + row);
    endRemoveRows();
    return true;
}

bool UsersModel::setPassword(int row, const QString &password)
{
    if (row < 0 || row >= int(m_rows.size()))
        return false;
    const int id = m_rows[size_t(row)].id;
    // Nothing in the cached rows changes, since passwords are not kept there.
    return write([&] {
        const QString hash = m_hasher.hash(att(), password);
        fb::Statement st(att(), transaction(),
                         QStringLiteral("UPDATE TBL_USERS SET PASSWD = :PASSWD WHERE ID = :ID"));
        st.bind("PASSWD", hash).bind("ID", id).execute();
    });
}
