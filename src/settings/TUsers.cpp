/*
 * Finds the user whose password was typed, fills their rights from TBL_USERS, and loads the
 * register payment types. After a successful login it rewrites every stored clear password as a
 * hash. Pay types are kept as "name=number" and "name=id" lines that payTypeNumber and payTypeId
 * search by name.
 */
#include "TUsers.h"

#include "PasswordHasher.h"
#include "data/TmdData.h"

#include <vector>

namespace {

// TBL_USERS.PASSWD
constexpr int kPasswdLength = 255;

} // namespace

QStringList UserRights::columns()
{
    return {QStringLiteral("EN_CHECK_VIEW"),       QStringLiteral("EN_CHECK_EDIT"),
            QStringLiteral("EN_PRIHOD_VIEW"),      QStringLiteral("EN_PRIHOD_EDIT"),
            QStringLiteral("EN_CONFIG_VIEW"),      QStringLiteral("EN_CONFIG_EDIT"),
            QStringLiteral("EN_RASHOD_VIEW"),      QStringLiteral("EN_RASHOD_EDIT"),
            QStringLiteral("EN_INVENTAR_VIEW"),    QStringLiteral("EN_INVENTAR_EDIT"),
            QStringLiteral("EN_NAKLAD_VIEW"),      QStringLiteral("EN_NAKLAD_EDIT"),
            QStringLiteral("EN_ASSORTIMENT_VIEW"), QStringLiteral("WITH_KKM_PAY"),
            QStringLiteral("WITHOUT_KKM_PAY")};
}

bool *UserRights::byColumn(const QString &column)
{
    bool *const fields[] = {&EN_CHECK_VIEW,       &EN_CHECK_EDIT,  &EN_PRIHOD_VIEW,
                            &EN_PRIHOD_EDIT,      &EN_CONFIG_VIEW, &EN_CONFIG_EDIT,
                            &EN_RASHOD_VIEW,      &EN_RASHOD_EDIT, &EN_INVENTAR_VIEW,
                            &EN_INVENTAR_EDIT,    &EN_NAKLAD_VIEW, &EN_NAKLAD_EDIT,
                            &EN_ASSORTIMENT_VIEW, &WITH_KKM_PAY,   &WITHOUT_KKM_PAY};
    // The fields array follows columns() position by position; the column name is upper-cased, so
    // "en_check_view" also finds EN_CHECK_VIEW, and an unknown name gives nullptr.
    const int index = int(columns().indexOf(column.toUpper()));
    return index < 0 ? nullptr : fields[index];
}

TUsers::TUsers(TmdData &data, PasswordHasher &hasher) : m_data(data), m_hasher(hasher) {}

void TUsers::clear()
{
    m_current = CurrentUser();
    m_payTypes.clear();
    m_payTypeIds.clear();
}

bool TUsers::FindUserByPassword(const QString &password)
{
    // Nothing of the previous user survives, whatever happens below.
    clear();
    // The check comes after clear(), so a failed connection still leaves no user logged in.
    if (!m_data.isConnected())
        throw fb::Error(QStringLiteral("Нет подключения к базе данных"));
    const QString hashed = m_hasher.hash(m_data.DB(), password);
    // A clear password can be no longer than the column; a longer text is
    // compared through its hash only.
    const fb::Value clear =
        password.size() <= kPasswdLength ? fb::Value(password) : fb::Value(fb::Null{});
    // SQLGetUserParams. A row still holding a clear password matches the
    // typed text; a hash typed as a password matches nothing.
    auto q = m_data.openQuery(
        QStringLiteral("SELECT FIRST 1 ID, USERNAME, EN_CHECK_VIEW, EN_CHECK_EDIT, EN_PRIHOD_VIEW, "
                       "EN_PRIHOD_EDIT, EN_CONFIG_VIEW, EN_CONFIG_EDIT, EN_RASHOD_VIEW, "
                       "EN_RASHOD_EDIT, EN_INVENTAR_VIEW, EN_INVENTAR_EDIT, EN_NAKLAD_VIEW, "
                       "EN_NAKLAD_EDIT, WITH_KKM_PAY, WITHOUT_KKM_PAY, ENABLED, DESCRIPTION, "
                       "CHANGE_PASS_FIRST_START, ACCESS_FLAG, CONNECTED_ID, USER_FUNCTION, "
                       "EN_ASSORTIMENT_VIEW FROM TBL_USERS "
                       "WHERE PASSWD = :HASH OR (PASSWD = :PASSWORD AND "
                       "PASSWD NOT STARTING WITH :PREFIX) ORDER BY ID"),
        {{QStringLiteral("HASH"), hashed},
         {QStringLiteral("PASSWORD"), clear},
         {QStringLiteral("PREFIX"), PasswordHasher::prefix()}});
    if (!q->next())
        return false;
    const fb::Row row = q->row();
    CurrentUser user;
    user.id = row.toInt(QStringLiteral("ID"));
    user.name = row.toString(QStringLiteral("USERNAME"));
    user.function = row.toString(QStringLiteral("USER_FUNCTION"));
    for (const QString &column : UserRights::columns())
        *user.rights.byColumn(column) = !row.isNull(column) && row.toInt(column) == 1;
    // Releases the user query before the pay type query is opened.
    q.reset();
    loadPayTypes();
    // The user is stored only after the pay types are read, so if that read throws, the cleared
    // state remains.
    m_current = user;
    hashClearPasswords();
    return true;
}

void TUsers::loadPayTypes()
{
    m_payTypes.clear();
    m_payTypeIds.clear();
    // SQLListPayTypes
    auto q = m_data.openQuery(QStringLiteral("SELECT NAME_PAY, NUM_PAY_ON_KKM, ID FROM "
                                             "TBL_TYPES_PAY WHERE USE_KKM = 1 ORDER BY ID"));
    while (q->next()) {
        // Both lists key on NAME_PAY: a row named "Наличными" with register number 1 and ID 4
        // gives "Наличными=1" and "Наличными=4".
        m_payTypes << q->row().toString(0) + QLatin1Char('=') + q->row().toString(1);
        m_payTypeIds << q->row().toString(0) + QLatin1Char('=') + q->row().toString(2);
    }
}

namespace {

// The number after the last "=" of the line whose name is `name`.
int valueOf(const QStringList &lines, const QString &name, int missing)
{
    for (const QString &line : lines) {
        const int eq = int(line.lastIndexOf(QLatin1Char('=')));
        // The split is at the last "=", so a name that itself contains "=" still matches: "A=B=3"
        // looked up as "A=B" gives 3.
        if (line.left(eq) == name) {
            bool ok = false;
            const int number = line.mid(eq + 1).toInt(&ok);
            return ok ? number : missing;
        }
    }
    return missing;
}

} // namespace

int TUsers::payTypeNumber(const QString &name) const
{
    return valueOf(m_payTypes, name, -1);
}

int TUsers::payTypeId(const QString &name) const
{
    // An empty name gives 0 without a search, as does a name not in the list.
    return name.isEmpty() ? 0 : valueOf(m_payTypeIds, name, 0);
}

int TUsers::hashClearPasswords()
{
    // The passwords are collected first and the select closes at the end of this block, before any
    // update runs.
    std::vector<QString> clear;
    {
        auto q = m_data.openQuery(
            QStringLiteral("SELECT DISTINCT PASSWD FROM TBL_USERS WHERE PASSWD IS NOT NULL "
                           "AND PASSWD NOT STARTING WITH :PREFIX"),
            {{QStringLiteral("PREFIX"), PasswordHasher::prefix()}});
        while (q->next())
            clear.push_back(q->row().toString(0));
    }
    int changed = 0;
    for (const QString &password : clear) {
        const bool done = m_data.execSQL(
            QStringLiteral("UPDATE TBL_USERS SET PASSWD = :HASH WHERE PASSWD = :PASSWORD"),
            {{QStringLiteral("HASH"), m_hasher.hash(m_data.DB(), password)},
             {QStringLiteral("PASSWORD"), password}});
        // Each distinct clear password is one update covering every row that holds it, so three
        // users sharing one password count as 1.
        changed += done ? 1 : 0;
    }
    return changed;
}
