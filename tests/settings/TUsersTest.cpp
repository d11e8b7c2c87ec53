/*
 * Checks how TUsers finds a user by the typed password, fills in the user's name, function, rights
 * and register payment types, and clears them all on a failed attempt. Users are inserted straight
 * into TBL_USERS with either a hash from the same PasswordHasher that TUsers is given or a clear
 * password, so the tests also cover clear passwords being replaced by hashes. The hash depends on
 * a salt kept once per database, which the last test checks against a second test database.
 */
#include "SettingsFixture.h"

#include "settings/PasswordHasher.h"
#include "settings/TUsers.h"

namespace {

class TUsersTest : public SettingsFixture
{
protected:
    // A user row with the password column as given (a hash or, like an
    // older version kept it, the clear text) and the named rights set to 1.
    void addUser(int id, const QString &name, const std::optional<QString> &passwd,
                 const QStringList &rights = {}, const QString &function = {})
    {
        // Each named right adds its column and a literal 1. The other values are bound by name,
        // and a missing password is bound as NULL.
        QString columns = QStringLiteral("ID, USERNAME, PASSWD, USER_FUNCTION");
        QString values = QStringLiteral(":ID, :NAME, :PASSWD, :FUNC");
        for (const QString &r : rights) {
            columns += QStringLiteral(", ") + r;
            values += QStringLiteral(", 1");
        }
        exec(QStringLiteral("INSERT INTO TBL_USERS (%1) VALUES (%2)").arg(columns, values),
             {{QStringLiteral("ID"), int64_t(id)},
              {QStringLiteral("NAME"), name},
              {QStringLiteral("PASSWD"), passwd ? fb::Value(*passwd) : fb::Value(fb::Null{})},
              {QStringLiteral("FUNC"), function}});
    }

    // Hashes with the fixture's database, so the result uses that database's salt.
    QString hash(const QString &password) { return m_hasher.hash(data().DB(), password); }

    // Only non-null passwords are returned, in ID order.
    QStringList storedPasswords()
    {
        QStringList list;
        auto q = data().openQuery(
            QStringLiteral("SELECT PASSWD FROM TBL_USERS WHERE PASSWD IS NOT NULL ORDER BY ID"));
        while (q->next())
            list << q->row().toString(0);
        return list;
    }

    // The same hasher is passed to TUsers, so the hashes made here are the ones it checks against.
    PasswordHasher m_hasher{PasswordHasher::fastCost()};
};

TEST_F(TUsersTest, LookupIsCaseSensitiveAndTheLowestIdWins)
{
    // Two users share "Secret". ID 3 must be found, not ID 5, even though ID 5 was inserted first.
    addUser(5, QStringLiteral("Иванова"), hash(QStringLiteral("Secret")));
    addUser(3, QStringLiteral("Петрова"), hash(QStringLiteral("Secret")), {}, "Провизор");
    addUser(4, QStringLiteral("Сидоров"), hash(QStringLiteral("secret")));
    TUsers users(data(), m_hasher);

    struct Case
    {
        const char *typed;
        int id;
    };
    // A different case, a trailing blank and an empty password all miss, and a miss leaves userId
    // at 0.
    for (const Case &c : {Case{"Secret", 3}, Case{"secret", 4}, Case{"SECRET", 0},
                          Case{"Secret ", 0}, Case{"", 0}}) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(users.FindUserByPassword(QString::fromUtf8(c.typed)), c.id > 0);
        EXPECT_EQ(users.userId(), c.id);
    }
    ASSERT_TRUE(users.FindUserByPassword(QStringLiteral("Secret")));
    EXPECT_EQ(users.userName(), QStringLiteral("Петрова"));
    EXPECT_EQ(users.userFunction(), QStringLiteral("Провизор"));
}

TEST_F(TUsersTest, RightsArePresentExactlyWhereTheColumnIsOne)
{
    addUser(1, QStringLiteral("Документы"), hash(QStringLiteral("d")),
            {QStringLiteral("EN_RASHOD_VIEW"), QStringLiteral("WITH_KKM_PAY")});
    addUser(2, QStringLiteral("Все"), hash(QStringLiteral("a")), UserRights::columns());
    // A NULL right must count as absent, the same as 0.
    exec(QStringLiteral("UPDATE TBL_USERS SET EN_CHECK_VIEW = NULL WHERE ID = 1"));
    TUsers users(data(), m_hasher);

    ASSERT_TRUE(users.FindUserByPassword(QStringLiteral("d")));
    UserRights expected;
    expected.EN_RASHOD_VIEW = true;
    expected.WITH_KKM_PAY = true;
    EXPECT_EQ(users.rights(), expected);

    ASSERT_TRUE(users.FindUserByPassword(QStringLiteral("a")));
    // User 2 has every column set, so each right must read as present.
    for (const QString &column : UserRights::columns())
        EXPECT_TRUE(*UserRights(users.rights()).byColumn(column)) << column.toStdString();
}

TEST_F(TUsersTest, LoginLoadsTheRegisterPaymentTypesAndAFailureClearsEverything)
{
    // "Картой" is inserted before "Наличными", yet the list gives "Наличными" first. Type 3 has a
    // register number but USE_KKM = 0, so it is left out.
    exec(QStringLiteral(
        "UPDATE OR INSERT INTO TBL_TYPES_PAY (ID, NAME_PAY, USE_KKM, NUM_PAY_ON_KKM) "
        "VALUES (2, 'Картой', 1, 1) MATCHING (ID)"));
    exec(QStringLiteral(
        "UPDATE OR INSERT INTO TBL_TYPES_PAY (ID, NAME_PAY, USE_KKM, NUM_PAY_ON_KKM) "
        "VALUES (1, 'Наличными', 1, 0) MATCHING (ID)"));
    exec(QStringLiteral("INSERT INTO TBL_TYPES_PAY (ID, NAME_PAY, USE_KKM, NUM_PAY_ON_KKM) VALUES "
                        "(3, 'Списание', 0, 5)"));
    addUser(1, QStringLiteral("Кассир"), hash(QStringLiteral("1111")), UserRights::columns(),
            QStringLiteral("Фармацевт"));
    TUsers users(data(), m_hasher);

    ASSERT_TRUE(users.FindUserByPassword(QStringLiteral("1111")));
    EXPECT_EQ(users.payTypes(),
              (QStringList{QStringLiteral("Наличными=0"), QStringLiteral("Картой=1")}));
    // A type that is not a register type gives -1 as its number.
    EXPECT_EQ(users.payTypeNumber(QStringLiteral("Картой")), 1);
    EXPECT_EQ(users.payTypeNumber(QStringLiteral("Списание")), -1);
    // the check window's buttons carry the id, not the register's number
    EXPECT_EQ(users.payTypeId(QStringLiteral("Наличными")), 1);
    EXPECT_EQ(users.payTypeId(QStringLiteral("Картой")), 2);
    // A non-register name, an unknown name and an empty name all give ID 0.
    EXPECT_EQ(users.payTypeId(QStringLiteral("Списание")), 0);
    EXPECT_EQ(users.payTypeId(QString()), 0);

    // A logout keeps the user in memory; the next failed attempt clears it all.
    EXPECT_FALSE(users.FindUserByPassword(QStringLiteral("1112")));
    EXPECT_FALSE(users.current().isLoggedIn());
    EXPECT_EQ(users.userId(), 0);
    EXPECT_TRUE(users.userName().isEmpty());
    EXPECT_TRUE(users.userFunction().isEmpty());
    EXPECT_EQ(users.rights(), UserRights());
    EXPECT_TRUE(users.payTypes().isEmpty());
    EXPECT_EQ(users.payTypeId(QStringLiteral("Картой")), 0);
}

TEST_F(TUsersTest, ClearPasswordsOfAnOlderVersionAreAcceptedOnceAndReplacedByHashes)
{
    addUser(1, QStringLiteral("Администратор"), QStringLiteral("admin"));
    addUser(2, QStringLiteral("Кассир"), QStringLiteral("1111"));
    addUser(3, QStringLiteral("Кассир 2"), QStringLiteral("1111"));
    addUser(4, QStringLiteral("Без пароля"), std::nullopt);
    TUsers users(data(), m_hasher);

    // One successful login rewrites all three clear passwords, not only the one that matched. User
    // 4 stays NULL, so three rows remain.
    ASSERT_TRUE(users.FindUserByPassword(QStringLiteral("admin")));
    EXPECT_EQ(users.userId(), 1);
    const QStringList after = storedPasswords();
    ASSERT_EQ(after.size(), 3);
    for (const QString &p : after) {
        EXPECT_TRUE(PasswordHasher::isHash(p)) << p.toStdString();
        EXPECT_FALSE(p.contains(QStringLiteral("admin")) || p.contains(QStringLiteral("1111")));
    }
    // Users 2 and 3 had the same clear password and now hold the same hash, because the salt is
    // per database and not per user.
    EXPECT_EQ(after[1], after[2]);

    // The same passwords still log the same users in, now through their hashes.
    ASSERT_TRUE(users.FindUserByPassword(QStringLiteral("1111")));
    EXPECT_EQ(users.userId(), 2);
    ASSERT_TRUE(users.FindUserByPassword(QStringLiteral("admin")));
    EXPECT_EQ(users.userId(), 1);
    // A stored hash typed as the password opens nothing.
    EXPECT_FALSE(users.FindUserByPassword(after[0]));
}

TEST_F(TUsersTest, AClearPasswordWithALowerIdWinsOverTheSameHashedPassword)
{
    addUser(2, QStringLiteral("Новый"), hash(QStringLiteral("x")));
    addUser(1, QStringLiteral("Старый"), QStringLiteral("x"));
    TUsers users(data(), m_hasher);
    // ID 1 wins even though its password is still clear.
    ASSERT_TRUE(users.FindUserByPassword(QStringLiteral("x")));
    EXPECT_EQ(users.userId(), 1);
}

TEST_F(TUsersTest, WithoutADatabaseTheLookupFailsAndNobodyIsCurrent)
{
    addUser(1, QStringLiteral("Кассир"), hash(QStringLiteral("1")));
    TUsers users(data(), m_hasher);
    ASSERT_TRUE(users.FindUserByPassword(QStringLiteral("1")));
    // After the disconnect the lookup throws fb::Error, and the user found before is no longer
    // current.
    data().disconnect();
    EXPECT_THROW(users.FindUserByPassword(QStringLiteral("1")), fb::Error);
    EXPECT_EQ(users.userId(), 0);
    EXPECT_TRUE(users.userName().isEmpty());
}

TEST_F(TUsersTest, HashesAreFixedPerDatabaseAndDifferBetweenDatabases)
{
    const QString a = hash(QStringLiteral("Пароль"));
    EXPECT_TRUE(PasswordHasher::isHash(a));
    EXPECT_FALSE(a.contains(QStringLiteral("Пароль")));
    EXPECT_EQ(hash(QStringLiteral("Пароль")), a);
    EXPECT_NE(hash(QStringLiteral("пароль")), a);
    // The salt is made once and kept in the database only.
    auto q = data().openQuery(
        QStringLiteral("SELECT COUNT(*) FROM TBL_PROG_PARAMS WHERE ITEM_NAME = 'Users'"));
    ASSERT_TRUE(q->next());
    EXPECT_EQ(q->row().toInt(0), 1);
    q.reset();
    EXPECT_EQ(inXml(QStringLiteral("Users"), QStringLiteral("PasswordHash")), std::nullopt);

    TestDatabase other;
    ASSERT_TRUE(other.isValid());
    fb::Attachment att = other.attach();
    // A second database has its own salt, so the same password hashes differently there.
    EXPECT_NE(m_hasher.hash(att, QStringLiteral("Пароль")), a);
}

} // namespace
