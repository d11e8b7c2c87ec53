/*
 * Tests the settings list models for users, discounts and hot keys against a test database.
 * ListModelsTest starts one transaction per test and hands it to each model through openModel, so
 * every model edit goes into that transaction. The checks read with count, outside it, and see the
 * edits only after commitRetaining. TearDown rolls back what is left uncommitted. Refused edits
 * are expected to return false and emit ConfigListModel::failed, which the tests watch with
 * QSignalSpy.
 */
#include "SettingsFixture.h"

#include "settings/DiscountsModel.h"
#include "settings/HotKeys.h"
#include "settings/HotKeysModel.h"
#include "settings/PasswordHasher.h"
#include "settings/TUsers.h"
#include "settings/UsersModel.h"

#include <QSignalSpy>

namespace {

class ListModelsTest : public SettingsFixture
{
protected:
    void SetUp() override
    {
        SettingsFixture::SetUp();
        // The window transaction the models edit in; it stays open for the whole test.
        m_tr = data().DB().startTransaction();
    }
    void TearDown() override
    {
        // After commitRetaining the transaction is still active, so the rollback undoes only edits
        // made after the last commit.
        if (m_tr.isActive())
            m_tr.rollback();
    }

    // setTransaction has to come before open; the last test shows open throwing fb::Error when
    // none is set.
    template <class Model> void openModel(Model &model)
    {
        model.setTransaction(&data().DB(), &m_tr);
        model.open();
    }

    // What another connection's transaction sees now.
    int count(const QString &sql)
    {
        auto q = data().openQuery(sql);
        // -1 stands for a query that gives no row, so it cannot pass for a count.
        return q->next() ? q->row().toInt(0) : -1;
    }

    // The users model and TUsers share this hasher, so a password set through the model is found
    // by TUsers.
    PasswordHasher m_hasher{PasswordHasher::fastCost()};
    fb::Transaction m_tr;
};

TEST_F(ListModelsTest, UsersAreEditedInTheWindowTransactionWithoutAPasswordColumn)
{
    // User 1 has a stored plain password that the model must never show; user 2 has none.
    exec(QStringLiteral("INSERT INTO TBL_USERS (ID, USERNAME, PASSWD, EN_CHECK_VIEW) "
                        "VALUES (1, 'Яковлева', 'старый', 1)"));
    exec(QStringLiteral("INSERT INTO TBL_USERS (ID, USERNAME, EN_CHECK_VIEW) "
                        "VALUES (2, 'Алексеева', 0)"));
    // The restart makes the id given to the next user the 11 checked below.
    exec(QStringLiteral("ALTER SEQUENCE GEN_TBL_USERS_ID RESTART WITH 10"));
    UsersModel model(m_hasher);
    openModel(model);

    // The rows come in the order that puts Алексеева (id 2) at row 0 and Яковлева (id 1) at row 1;
    // the edits below rely on it.
    ASSERT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.data(model.index(0, UsersModel::colUserName)).toString(),
              QStringLiteral("Алексеева"));
    // titleLevels gives a column's header levels from the top group down.
    EXPECT_EQ(
        model.titleLevels(UsersModel::colCheckView),
        (QStringList{QStringLiteral("Права"), QStringLiteral("Чек"), QStringLiteral("Смотреть")}));
    EXPECT_EQ(model.headerData(UsersModel::colWithoutKkmPay, Qt::Horizontal).toString(),
              QStringLiteral("Платежи\nбез ККМ"));
    // No column is headed Пароль, and no cell of Яковлева's row shows her stored password.
    for (int c = 0; c < model.columnCount(); ++c) {
        EXPECT_NE(model.headerData(c, Qt::Horizontal).toString(), QStringLiteral("Пароль"));
        EXPECT_NE(model.data(model.index(1, c)).toString(), QStringLiteral("старый"));
    }
    EXPECT_EQ(model.data(model.index(1, UsersModel::colCheckView), Qt::CheckStateRole).toInt(),
              Qt::Checked);

    // These edit Алексеева, id 2, whose committed row is checked for both values below.
    ASSERT_TRUE(
        model.setData(model.index(0, UsersModel::colConfigEdit), Qt::Checked, Qt::CheckStateRole));
    ASSERT_TRUE(
        model.setData(model.index(0, UsersModel::colFunction), QStringLiteral("Заведующая")));
    // addUser returns the new row's index, 2, after the two loaded rows.
    const int added = model.addUser();
    ASSERT_EQ(added, 2);
    EXPECT_EQ(model.userId(added), 11);
    ASSERT_TRUE(
        model.setData(model.index(added, UsersModel::colUserName), QStringLiteral("Новая")));
    // setPassword stores a hash, not the text: the committed row's PASSWD starts with {argon2id}.
    ASSERT_TRUE(model.setPassword(added, QStringLiteral("Новый-пароль")));
    // Row 1 is Яковлева, id 1; after the commit two users are left, ids 2 and 11.
    ASSERT_TRUE(model.removeUser(1));

    // Nothing is visible outside before the window saves ...
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM TBL_USERS WHERE ID = 11 OR "
                                   "EN_CONFIG_EDIT = 1")),
              0);
    // Makes the window's edits visible to other transactions while m_tr stays open.
    m_tr.commitRetaining();
    // ... and everything after.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM TBL_USERS")), 2);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM TBL_USERS WHERE ID = 2 AND "
                                   "EN_CONFIG_EDIT = 1 AND USER_FUNCTION = 'Заведующая'")),
              1);
    // A new user starts with EN_CHECK_VIEW and EN_PRIHOD_VIEW at 0.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM TBL_USERS WHERE ID = 11 AND "
                                   "USERNAME = 'Новая' AND EN_CHECK_VIEW = 0 AND "
                                   "EN_PRIHOD_VIEW = 0 AND PASSWD STARTING WITH '{argon2id}'")),
              1);
    // TUsers looks the user up by password with the same hasher and finds the new id.
    TUsers users(data(), m_hasher);
    ASSERT_TRUE(users.FindUserByPassword(QStringLiteral("Новый-пароль")));
    EXPECT_EQ(users.userId(), 11);
}

TEST_F(ListModelsTest, DiscountsShowTimesAsHoursAndMinutesAndRefuseBadInput)
{
    exec(QStringLiteral("INSERT INTO TBL_DISCOUNT_LIST (ID, VALUE_DISCOUNT, PROC_DISCOUNT, "
                        "TIME_DISCOUNT, TIME_DISCOUNT_START) VALUES (1, 5, 1, 0, NULL)"));
    // Ids 1 and 3 have no time window; id 2 runs from 08:00 to 10:30 and is on for the seventh
    // day.
    exec(QStringLiteral("INSERT INTO TBL_DISCOUNT_LIST (ID, VALUE_DISCOUNT, PROC_DISCOUNT, "
                        "TIME_DISCOUNT, TIME_DISCOUNT_START, TIME_DISCOUNT_END, DAY_7_DISCOUNT) "
                        "VALUES (2, 10, 1, 1, '08:00:00', '10:30:00', 1)"));
    exec(QStringLiteral("INSERT INTO TBL_DISCOUNT_LIST (ID, VALUE_DISCOUNT, PROC_DISCOUNT, "
                        "TIME_DISCOUNT) VALUES (3, 3, 1, 0)"));
    // The restart makes the new discount's id greater than 3, the highest id inserted.
    exec(QStringLiteral("ALTER SEQUENCE GEN_TBL_DISCOUNT_LIST_ID RESTART WITH 3"));
    DiscountsModel model;
    openModel(model);
    // Each refused edit emits failed once; the spy counts them.
    QSignalSpy failures(&model, &ConfigListModel::failed);

    ASSERT_EQ(model.rowCount(), 3);
    // The row order is not by id: row 0 is id 2 and row 1 is id 3.
    EXPECT_EQ(model.discount(0).id, 2);
    EXPECT_EQ(model.discount(1).id, 3);
    EXPECT_EQ(model.data(model.index(0, DiscountsModel::colTimeStart)).toString(),
              QStringLiteral("08:00"));
    EXPECT_EQ(model.data(model.index(0, DiscountsModel::colTimeEnd)).toString(),
              QStringLiteral("10:30"));
    // A NULL start time shows as an empty string.
    EXPECT_EQ(model.data(model.index(1, DiscountsModel::colTimeStart)).toString(), QString());
    // colDay1 + 6 is the seventh day column, which DAY_7_DISCOUNT = 1 checks.
    EXPECT_EQ(model.data(model.index(0, DiscountsModel::colDay1 + 6), Qt::CheckStateRole).toInt(),
              Qt::Checked);
    EXPECT_EQ(model.titleLevels(DiscountsModel::colDay1),
              (QStringList{QStringLiteral("Дни"), QStringLiteral("Пнд.")}));
    EXPECT_EQ(model.titleLevels(DiscountsModel::colTimeEnd),
              (QStringList{QStringLiteral("Временная скидка"), QStringLiteral("Окончание")}));

    // An hour past 23, a dot as separator and a word are all refused, as is a value with a percent
    // sign below: four failures, and the start time keeps 08:00.
    for (const char *bad : {"25:00", "8.30", "утро"}) {
        EXPECT_FALSE(
            model.setData(model.index(0, DiscountsModel::colTimeStart), QString::fromUtf8(bad)))
            << bad;
    }
    EXPECT_FALSE(model.setData(model.index(0, DiscountsModel::colValue), QStringLiteral("10%")));
    EXPECT_EQ(failures.count(), 4);
    EXPECT_EQ(model.data(model.index(0, DiscountsModel::colTimeStart)).toString(),
              QStringLiteral("08:00"));

    // An hour may have one digit: 9:05 is stored as 09:05:00.
    ASSERT_TRUE(
        model.setData(model.index(0, DiscountsModel::colTimeStart), QStringLiteral("9:05")));
    // An empty end time is stored as NULL.
    ASSERT_TRUE(model.setData(model.index(0, DiscountsModel::colTimeEnd), QString()));
    // A comma works as decimal separator: 12,5 is stored as 12.50.
    ASSERT_TRUE(model.setData(model.index(0, DiscountsModel::colValue), QStringLiteral("12,5")));
    // addDiscount returns the new row's index, 3; on a wrong index the last failure text is
    // printed.
    const int added = model.addDiscount();
    ASSERT_EQ(added, 3) << failures.last().value(0).toString().toStdString();
    EXPECT_GT(model.discount(added).id, 3);
    ASSERT_TRUE(model.setData(model.index(added, DiscountsModel::colActive), Qt::Checked,
                              Qt::CheckStateRole));
    // Row 1 is id 3, which the commit leaves deleted.
    ASSERT_TRUE(model.removeDiscount(1));
    m_tr.commitRetaining();

    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM TBL_DISCOUNT_LIST WHERE ID = 2 AND "
                                   "TIME_DISCOUNT_START = '09:05:00' AND TIME_DISCOUNT_END IS NULL "
                                   "AND VALUE_DISCOUNT = 12.50")),
              1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM TBL_DISCOUNT_LIST WHERE ID = 3")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM TBL_DISCOUNT_LIST WHERE ID > 3 AND "
                                   "IS_ACTIVE_DISOUNT = 1")),
              1);
}

TEST_F(ListModelsTest, HotKeysListEveryActionAndStoreAssignedKeys)
{
    // Two stored keys: one for the listed action Искать and one for 'Старое действие'.
    exec(QStringLiteral("INSERT INTO TBL_SHORT_KEYS (NAME_ACTION, CODE_KEY, NAME_KEY) "
                        "VALUES ('Искать', 16454, 'Ctrl+F')"));
    exec(QStringLiteral("INSERT INTO TBL_SHORT_KEYS (NAME_ACTION, CODE_KEY, NAME_KEY) "
                        "VALUES ('Старое действие', 16455, 'Ctrl+G')"));
    HotKeysModel model;
    openModel(model);
    // The model has one row more than HotKeys::actions() lists, the extra one coming from the
    // stored keys.
    EXPECT_EQ(model.rowCount(), HotKeys::actions().size() + 1);
    EXPECT_EQ(model.actionForCode(16454), QStringLiteral("Искать"));
    // 16434 is 0x4032, the code for Ctrl+2, not yet assigned to any action.
    EXPECT_EQ(model.actionForCode(16434), QString());

    const int row = model.rowOf(QStringLiteral("Режим \"Остатки\""));
    ASSERT_GE(row, 0);
    // This action has no stored row yet, so assigning a key adds one.
    EXPECT_FALSE(model.hotKey(row).stored);
    ASSERT_TRUE(model.assignKey(row, 0x4032, HotKeys::keyText(0x4032)));
    EXPECT_EQ(model.data(model.index(row, HotKeysModel::colKey)).toString(),
              QStringLiteral("Ctrl+2"));
    // The assignment shows in the model at once, before any commit.
    EXPECT_EQ(model.actionForCode(16434), QStringLiteral("Режим \"Остатки\""));
    // Reassigning Искать replaces its stored key rather than adding a row; 0x7B is stored as 123.
    ASSERT_TRUE(
        model.assignKey(model.rowOf(QStringLiteral("Искать")), 0x7B, QStringLiteral("F12")));
    m_tr.commitRetaining();

    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM TBL_SHORT_KEYS WHERE "
                                   "NAME_ACTION = 'Режим \"Остатки\"' AND CODE_KEY = 16434 AND "
                                   "NAME_KEY = 'Ctrl+2'")),
              1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM TBL_SHORT_KEYS WHERE "
                                   "NAME_ACTION = 'Искать' AND CODE_KEY = 123")),
              1);
    // Three rows: Искать, 'Старое действие' and the newly added Режим "Остатки".
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM TBL_SHORT_KEYS")), 3);
}

TEST_F(ListModelsTest, AListThatIsNotOpenRefusesWrites)
{
    UsersModel model(m_hasher);
    QSignalSpy failures(&model, &ConfigListModel::failed);
    // A model that was never opened refuses writes: addUser gives -1 and emits failed once.
    EXPECT_EQ(model.addUser(), -1);
    EXPECT_EQ(failures.count(), 1);
    model.setTransaction(nullptr, nullptr);
    // With no database and no transaction, open throws fb::Error.
    EXPECT_THROW(model.open(), fb::Error);
}

} // namespace
