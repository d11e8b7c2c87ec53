/*
 * Tests the list of sold checks and its window. The fixture seeds two users, a pay type without
 * the register and two lots, and sold() writes a closed, state-3 check with two lines for a chosen
 * day, time, user, pay type, storage and fiscal mark. The plain tests call ChekList directly with
 * ChekListConditions and compare the listed ids, which in these cases come in reverse order of
 * creation. The TFormChekList tests build the window with fake contact and e-receipt links, drive
 * its date, user and grid controls, and check the listed rows, the buttons and the period label.
 */
#include "CheckFixture.h"

#include "sales/ChekList.h"
#include "sales/TFormChekList.h"
#include "support/ScriptedPrompt.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QPushButton>
#include <QTableView>

namespace {

// Every check defaults to this day and the window is told it is today, so no result depends on the
// real clock.
const QDate kToday(2026, 3, 10);

class ChekListTest : public CheckFixture
{
protected:
    void SetUp() override
    {
        CheckFixture::SetUp();
        StockTestDb s(m_att);
        s.exec(QStringLiteral("INSERT INTO TBL_USERS (ID, USERNAME) VALUES (1, 'Ivanova')"));
        s.exec(QStringLiteral("INSERT INTO TBL_USERS (ID, USERNAME) VALUES (2, 'Petrova')"));
        // USE_KKM 0 makes pay type 3 the one without the register; the "without register" case
        // depends on it.
        s.exec(QStringLiteral("INSERT INTO TBL_TYPES_PAY (ID, NAME_PAY, USE_KKM) VALUES (3, "
                              "'Bez KKM', 0)"));
        LotSpec spec;
        spec.qnt = Quantity(100);
        m_lot = lot(spec);
        // Only the trade differs, so each sold check holds two different goods, and the lines test
        // expects this one second by name.
        spec.trade = 102;
        m_lot2 = lot(spec);
    }

    // The tests fill these fields positionally by brace initialisation, e.g. {kToday, 1, 3} is
    // today, user 1, pay type 3, so new fields go at the end.
    struct Sold
    {
        QDate closed = kToday;
        int user = 1;
        int typePay = 1;
        int storage = 1;
        // A non-empty value is what makes the check fiscalised for the e-receipt test.
        QString fpd;
        QTime time = QTime(12, 30);
    };
    // Adds one unit of the second lot and two of the first, then closes the check with fixed sums
    // 300 and discount 5 and its own id as document number; the close time is written in a second
    // update.
    int sold(const Sold &s)
    {
        StockTestDb db(m_att);
        const int id = db.addCheck(1);
        db.addLine(id, m_lot2, Quantity(1));
        db.addLine(id, m_lot, Quantity(2));
        // State 3 is what the list shows; the check made by addCheck(2) in the conditions test
        // must stay out.
        db.exec(QStringLiteral("UPDATE TBL_CHECK SET STATE_CHECK=3, USER_ID=:U, TYPE_PAY=:T, "
                               "STORAGE_ID=:S, SUM_CHECK=300, SUM_DISCOUNT_CHECK=5, DOC_NUM=:ID, "
                               "FPD=:FPD WHERE ID=:ID"),
                {{"U", int64_t(s.user)},
                 {"T", int64_t(s.typePay)},
                 {"S", int64_t(s.storage)},
                 {"FPD", StockTestDb::text(s.fpd)},
                 {"ID", int64_t(id)}});
        db.exec(QStringLiteral("UPDATE TBL_CHECK SET DT_CLOSED=:D WHERE ID=:ID"),
                {{"D", QDateTime(s.closed, s.time)}, {"ID", int64_t(id)}});
        return id;
    }
    // Keeps the ids in the list's own order, so every case compares order as well as membership.
    static QList<int> ids(const std::vector<SoldCheck> &checks)
    {
        QList<int> out;
        for (const SoldCheck &c : checks)
            out << c.id;
        return out;
    }

    int m_lot = 0;
    int m_lot2 = 0;
};

// Each named condition narrows the list; without dates every day is listed;
// a period from after to lists nothing.
TEST_F(ChekListTest, ConditionsNarrowTheList)
{
    // Each later check differs from the first in one field: the day, the user, pay type 2, pay
    // type 3 or the storage.
    const int today1 = sold({});
    const int yesterday = sold({kToday.addDays(-1)});
    const int otherUser = sold({kToday, 2});
    const int card = sold({kToday, 1, 2});
    const int noKkm = sold({kToday, 1, 3});
    sold({kToday, 1, 1, 2}); // another storage
    // a deferred check is no sale
    StockTestDb(m_att).addCheck(2);

    struct Case
    {
        const char *name;
        ChekListConditions c;
        QList<int> listed;
    };
    // The defaults mean all users (-1), checks on the register only and any pay type. Because
    // storage is always 1, the storage-2 check never shows, and "today" leaves out the pay-type-3
    // check since only onKkm is set.
    auto cond = [](std::optional<QDate> from, std::optional<QDate> to, int user = -1,
                   bool onKkm = true, bool noKkm = false, std::optional<int> typePay = {}) {
        ChekListConditions c;
        c.storageId = 1;
        c.fromData = from;
        c.toData = to;
        c.userId = user;
        c.byTypePayOnKKM = onKkm;
        c.byTypePayNoKKM = noKkm;
        c.typePay = typePay;
        return c;
    };
    const Case cases[] = {
        {"today", cond(kToday, kToday), {card, otherUser, today1}},
        {"no dates", cond({}, {}), {card, otherUser, yesterday, today1}},
        {"from today", cond(kToday, {}), {card, otherUser, today1}},
        {"to yesterday", cond({}, kToday.addDays(-1)), {yesterday}},
        {"user 2", cond(kToday, kToday, 2), {otherUser}},
        {"all users", cond(kToday, kToday, -1), {card, otherUser, today1}},
        {"without register", cond(kToday, kToday, -1, false, true), {noKkm}},
        {"pay type 2", cond(kToday, kToday, -1, true, false, 2), {card}},
        {"from after to", cond(kToday, kToday.addDays(-1)), {}},
    };
    // All cases share one ChekList, so each result must follow from its own conditions alone.
    ChekList list(m_att);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ids(list.checks(c.c)), c.listed);
    }
}

// A day runs from its midnight to the next one, both ends of the period
// included.
TEST_F(ChekListTest, PeriodDaysAreWholeDays)
{
    const QDate before = kToday.addDays(-1);
    const QDate after = kToday.addDays(1);
    // The last second of the day before and midnight of the day after bracket the period; only the
    // two checks inside it may be listed.
    sold({before, 1, 1, 1, {}, QTime(23, 59, 59)});
    const int first = sold({kToday, 1, 1, 1, {}, QTime(0, 0)});
    const int last = sold({kToday, 1, 1, 1, {}, QTime(23, 59, 59, 999)});
    sold({after, 1, 1, 1, {}, QTime(0, 0)});
    ChekListConditions c;
    c.storageId = 1;
    c.fromData = kToday;
    c.toData = kToday;
    EXPECT_EQ(ids(ChekList(m_att).checks(c)), (QList<int>{last, first}));
}

TEST_F(ChekListTest, ChecksOfADeletedUserStayListed)
{
    // User 2 is deleted after the sale. Its check still lists under ChekList::deletedUserName(2),
    // and users() then returns only the all-users entry (-1) and user 1.
    const int id = sold({kToday, 2});
    StockTestDb(m_att).exec(QStringLiteral("DELETE FROM TBL_USERS WHERE ID=2"));
    ChekListConditions c;
    c.storageId = 1;
    const std::vector<SoldCheck> checks = ChekList(m_att).checks(c);
    ASSERT_EQ(ids(checks), QList<int>{id});
    EXPECT_EQ(checks.front().userName, ChekList::deletedUserName(2));
    EXPECT_EQ(checks.front().namePay, QStringLiteral("Наличными"));
    // The sums are the stored SUM_CHECK and SUM_DISCOUNT_CHECK that sold() wrote, not values
    // worked out from the lines.
    EXPECT_EQ(checks.front().sumWithDiscount, Money(300));
    EXPECT_EQ(checks.front().sumDiscount, Money(5));

    const auto users = ChekList(m_att).users();
    ASSERT_EQ(users.size(), 2u);
    EXPECT_EQ(users[0], std::make_pair(-1, QStringLiteral("<Все пользователи>")));
    EXPECT_EQ(users[1], std::make_pair(1, QStringLiteral("Ivanova")));
}

TEST_F(ChekListTest, LinesByNameWithTheirSums)
{
    const int id = sold({});
    // The lines come by trade name. The first lot's two units come first, and their sum of 200
    // means a price of 100 per unit.
    const std::vector<SoldLine> lines = ChekList(m_att).lines(id);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].tradeName, QStringLiteral("Анальгин табл."));
    EXPECT_EQ(lines[0].qntSale, Quantity(2));
    EXPECT_EQ(Money::from(lines[0].sumLine), Money(200));
    EXPECT_EQ(lines[1].tradeName, QStringLiteral("Йод 5% р-р"));
}

class TFormChekListTest : public ChekListTest
{
protected:
    // askContact returns m_contact, where nullopt stands for a cancelled prompt, and sendECheck
    // records "id contact" in m_sent instead of sending anything.
    std::unique_ptr<TFormChekList> window()
    {
        TFormChekList::Links links;
        links.storageId = 1;
        links.today = kToday;
        links.askContact = [this](QWidget *) { return m_contact; };
        links.sendECheck = [this](int id, const QString &contact) {
            m_sent << QStringLiteral("%1 %2").arg(id).arg(contact);
        };
        auto w = std::make_unique<TFormChekList>(m_att, m_prompt, links);
        // The window is shown so that isVisible on its labels reflects the form's own logic and
        // not a hidden parent.
        w->show();
        return w;
    }

    ScriptedPrompt m_prompt;
    std::optional<QString> m_contact;
    QStringList m_sent;
};

TEST_F(TFormChekListTest, OpensOnTodayAndFollowsTheControls)
{
    // Yesterday's check by user 2 is outside the opening day. It appears only after dtFrom moves
    // back, and it is the only one left when user 2 is chosen.
    const int yesterday = sold({kToday.addDays(-1), 2});
    const int today1 = sold({kToday, 1});
    auto w = window();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Список чеков"));
    EXPECT_EQ(ids(w->checks()), QList<int>{today1});
    EXPECT_EQ(w->lines().size(), 2u);
    EXPECT_EQ(w->lblSumDiscount->text(), QStringLiteral("Сумма скидки: 5.00"));
    EXPECT_TRUE(w->btnReturn->isEnabled());
    EXPECT_FALSE(w->lblPeriod->isVisible());

    w->dtFrom->setDate(kToday.addDays(-1));
    EXPECT_EQ(ids(w->checks()), (QList<int>{today1, yesterday}));
    w->cmbUsers->setCurrentIndex(w->cmbUsers->findData(2));
    EXPECT_EQ(ids(w->checks()), QList<int>{yesterday});

    // a period from after to: nothing listed, and the user is told why
    w->cmbUsers->setCurrentIndex(0);
    w->dtFrom->setDate(kToday.addDays(1));
    EXPECT_TRUE(w->checks().empty());
    EXPECT_TRUE(w->lines().empty());
    EXPECT_TRUE(w->lblPeriod->isVisible());
    EXPECT_FALSE(w->lblPeriod->text().isEmpty());
    EXPECT_FALSE(w->btnReturn->isEnabled());
    EXPECT_FALSE(w->btnSendECheck->isEnabled());
    // The period problem shows in lblPeriod, not as a prompt message.
    EXPECT_TRUE(m_prompt.messages().empty());
}

TEST_F(TFormChekListTest, ElectronicReceiptOnlyForAFiscalisedCheck)
{
    const int plain = sold({});
    const int fiscal = sold({kToday, 1, 1, 1, QStringLiteral("1234567890")});
    auto w = window();
    // The fiscal check is listed first and is current on opening, so the e-receipt button starts
    // enabled.
    ASSERT_EQ(ids(w->checks()), (QList<int>{fiscal, plain}));
    EXPECT_TRUE(w->btnSendECheck->isEnabled());

    m_contact = std::nullopt; // cancelled
    w->btnSendECheck->click();
    // A cancelled contact sends nothing; only a given contact reaches sendECheck with the current
    // check's id.
    EXPECT_TRUE(m_sent.isEmpty());
    m_contact = QStringLiteral("buyer@example.ru");
    w->btnSendECheck->click();
    EXPECT_EQ(m_sent, QStringList{QStringLiteral("%1 buyer@example.ru").arg(fiscal)});

    w->gridDocs->setCurrentIndex(w->gridDocs->model()->index(1, 0));
    EXPECT_EQ(w->selectedCheckId(), plain);
    EXPECT_FALSE(w->btnSendECheck->isEnabled());
}

} // namespace
