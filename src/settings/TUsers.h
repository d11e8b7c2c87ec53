#pragma once

#include <QString>
#include <QStringList>

class PasswordHasher;
class TmdData;

// A user's rights, each true exactly when its TBL_USERS column is 1.
struct UserRights
{
    bool EN_CHECK_VIEW = false;
    bool EN_CHECK_EDIT = false;
    bool EN_PRIHOD_VIEW = false;
    bool EN_PRIHOD_EDIT = false;
    bool EN_CONFIG_VIEW = false;
    bool EN_CONFIG_EDIT = false;
    bool EN_RASHOD_VIEW = false;
    bool EN_RASHOD_EDIT = false;
    bool EN_INVENTAR_VIEW = false;
    bool EN_INVENTAR_EDIT = false;
    bool EN_NAKLAD_VIEW = false;
    bool EN_NAKLAD_EDIT = false;
    bool EN_ASSORTIMENT_VIEW = false;
    bool WITH_KKM_PAY = false;
    bool WITHOUT_KKM_PAY = false;

    bool operator==(const UserRights &) const = default;
    // The columns in the order above.
    static QStringList columns();
    bool *byColumn(const QString &column);
};

struct CurrentUser
{
    int id = 0; // below 1: nobody
    QString name;
    QString function; // job title
    UserRights rights;

    bool isLoggedIn() const { return id >= 1; }
};

// The users of TBL_USERS: the login's lookup by password, the current user
// and the payment types that go through the register.
class TUsers
{
public:
    TUsers(TmdData &data, PasswordHasher &hasher);

    // Finds the user with this password (exactly as typed, case-sensitive;
    // of several users with one password the lowest ID wins) and makes them
    // current, reloading the payment type list. Without a match nobody is
    // current and the list is empty. A password still kept in the clear by
    // an older version is accepted and replaced by its hash, with every
    // other clear password of the table. Throws fb::Error; nobody is current
    // then.
    bool FindUserByPassword(const QString &password);
    void clear();

    const CurrentUser &current() const { return m_current; }
    int userId() const { return m_current.id; }
    const QString &userName() const { return m_current.name; }
    const QString &userFunction() const { return m_current.function; }
    const UserRights &rights() const { return m_current.rights; }

    // "NAME_PAY=NUM_PAY_ON_KKM" per register payment type, by ID.
    const QStringList &payTypes() const { return m_payTypes; }
    // The register's payment number of a payment type name; -1 when unknown.
    int payTypeNumber(const QString &name) const;
    // The TBL_TYPES_PAY id of a register payment type name; 0 when unknown.
    // The check window's pay-type buttons carry it: TYPE_PAY and the drivers
    // take the id (1 is cash), not the register's number.
    int payTypeId(const QString &name) const;

    // Replaces every password kept in the clear by its hash; returns how many.
    int hashClearPasswords();

private:
    void loadPayTypes();

    TmdData &m_data;
    PasswordHasher &m_hasher;
    CurrentUser m_current;
    QStringList m_payTypes;
    QStringList m_payTypeIds; // "NAME_PAY=ID", in the order of m_payTypes
};
