/*
 * Tests the takings report at three levels against a fixed set of checks that fill writes.
 * PaysSumQuery results are compared with sums that expected() computes in C++ from the same
 * checks() list, so each grouping and filter has an independent answer. Further cases write their
 * own checks into December days. PaysSumReport is tested on a worked ATOL simulator shift for the
 * register's shift figures, and on the КМ-6 and takings templates rendered to PDF or HTML and
 * searched for known text. TfrmPaysSum is then driven as a window on a fixed clock, with previews
 * and the template designer caught by onModal.
 */
#include "../fiscal/AtolRig.h"
#include "common/Clock.h"
#include "fiscal/TAtol_FFD_1_2.h"
#include "fiscal/components/Fptr10Constants.h"
#include "printing/DefaultForms.h"
#include "printing/ReportEngine.h"
#include "printing/TfrmReportDesigner.h"
#include "printing/ReportDocument.h"
#include "printing/ReportPdf.h"
#include "printing/ReportRenderer.h"
#include "sales/PaysSumQuery.h"
#include "sales/PaysSumReport.h"
#include "sales/TfrmPaysSum.h"
#include "support/ScriptedPrompt.h"
#include "support/TempDir.h"
#include "support/TestDatabase.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

#include <map>
#include <tuple>

namespace {

// The three consecutive days checks() writes into; the later tests use December dates so their
// checks never mix with these.
const QDate kDay1(2026, 11, 9);
const QDate kDay2(2026, 11, 10);
const QDate kDay3(2026, 11, 11);

// A check as the test writes it; the expected report rows are summed from
// these in the test, not by the database.
struct Check
{
    // The query counts state 3 as a sale and 4 as a return, and expected() drops every other
    // state; sum and discount are decimal text parsed by Money, and a userId of 0 is written as a
    // NULL user.
    int state;
    int userId; // 0: none
    int typePay;
    const char *sum;
    double proc;
    const char *discount;
    QDateTime closed;
    const char *kkm;
};

// kGone's checks carry a user id with no TBL_USERS row, so their user name comes out empty, the
// same as for checks with no user.
constexpr int kAnna = 101, kBoris = 102, kGone = 150; // kGone: deleted since
// fill writes kWriteOff with USE_KKM 0, and expected() drops it in every case, so its 999.00 check
// must never reach a group.
constexpr int kCash = 11, kCard = 12, kWriteOff = 13; // kWriteOff: not through the register

// Every check closes at a quarter past the hour, so hours 23 and 0 place checks at the two edges
// of their day.
QDateTime at(const QDate &d, int hour)
{
    return QDateTime(d, QTime(hour, 15));
}

// The last two checks close a day before kDay1 and a day after kDay3, outside every period from
// kDay1 to kDay3; the kDay2 write-off, deferred and open checks test the other exclusions.
const std::vector<Check> &checks()
{
    static const std::vector<Check> c = {
        {3, kAnna, kCash, "100.50", 0, "0", at(kDay1, 9), "K1"},
        {3, kAnna, kCash, "200.00", 5, "10.53", at(kDay1, 23), "K1"},
        {3, kBoris, kCard, "333.33", 5, "17.54", at(kDay1, 12), "K2"},
        {4, kAnna, kCash, "150.00", 0, "0", at(kDay1, 14), "K1"},     // returned
        {4, kBoris, kCard, "80.00", 10, "8.89", at(kDay2, 10), "K2"}, // a group of returns only
        {3, kBoris, kCash, "45.10", 10, "5.01", at(kDay2, 0), "K1"},
        {3, kGone, kCash, "70.00", 0, "0", at(kDay2, 11), "K2"},
        {3, 0, kCard, "12.00", 0, "0", at(kDay3, 8), "K1"},
        {3, kAnna, kWriteOff, "999.00", 0, "0", at(kDay2, 13), "K1"},         // never counted
        {2, kAnna, kCash, "500.00", 0, "0", at(kDay2, 15), "K1"},             // deferred
        {1, kAnna, kCash, "600.00", 0, "0", at(kDay2, 16), "K1"},             // open
        {3, kAnna, kCash, "700.00", 0, "0", at(kDay1.addDays(-1), 23), "K1"}, // before
        {3, kAnna, kCash, "800.00", 0, "0", at(kDay3.addDays(1), 0), "K1"},   // after
    };
    return c;
}

// Names exactly as fill writes them; any other id, kGone and 0 included, gets an empty name, the
// label the query is expected to give a check without a known user.
QString userName(int id)
{
    return id == kAnna    ? QStringLiteral("Иванова А.")
           : id == kBoris ? QStringLiteral("Петров Б.")
                          : QString();
}

// Every id other than kCash is labelled card; expected() never asks about kWriteOff, whose checks
// are dropped before any label is built.
QString payName(int id)
{
    return id == kCash ? QStringLiteral("Наличные") : QStringLiteral("Карта");
}

// Writes both users, the three payment types and all of checks() in one transaction, committed
// once at the end, with a new statement per row.
void fill(fb::Attachment &att)
{
    fb::Transaction tr = att.startTransaction();
    const std::vector<std::tuple<int, QString>> users = {{kAnna, userName(kAnna)},
                                                         {kBoris, userName(kBoris)}};
    for (const auto &[id, name] : users) {
        fb::Statement st(att, tr,
                         QStringLiteral("INSERT INTO TBL_USERS (ID, USERNAME) VALUES (:ID, :N)"));
        st.bind("ID", id).bind("N", name).execute();
    }
    const std::vector<std::tuple<int, QString, int>> pays = {
        {kCash, payName(kCash), 1}, {kCard, payName(kCard), 1}, {kWriteOff, "Списание", 0}};
    for (const auto &[id, name, kkm] : pays) {
        fb::Statement st(att, tr,
                         QStringLiteral("INSERT INTO TBL_TYPES_PAY (ID, NAME_PAY, USE_KKM) "
                                        "VALUES (:ID, :N, :K)"));
        st.bind("ID", id).bind("N", name).bind("K", kkm).execute();
    }
    for (const Check &c : checks()) {
        fb::Statement st(
            att, tr,
            QStringLiteral("INSERT INTO TBL_CHECK (STATE_CHECK, USER_ID, TYPE_PAY, SUM_CHECK, "
                           "PROC_DISCOUNT_CHECK, SUM_DISCOUNT_CHECK, DT_CLOSED, NUM_KKM) VALUES "
                           "(:S, :U, :P, :SUM, :PROC, :DISC, :CLOSED, :KKM)"));
        st.bind("S", c.state).bind("P", c.typePay).bind("PROC", c.proc);
        // A userId of 0 is written as NULL, so the query sees no user at all rather than a user 0.
        if (c.userId)
            st.bind("U", c.userId);
        else
            st.bind("U", nullptr);
        st.bind("SUM", Money::fromString(QString::fromLatin1(c.sum)))
            .bind("DISC", Money::fromString(QString::fromLatin1(c.discount)))
            .bind("CLOSED", c.closed)
            .bind("KKM", c.kkm);
        st.execute();
    }
    tr.commit();
}

// The database's text of a DOUBLE PRECISION: 16 significant digits, fixed point.
QString dbText(double value)
{
    const int whole = QString::number(qint64(value)).size();
    return QString::number(value, 'f', 16 - whole);
}

using Key = std::tuple<QDate, QString, QString, QString, QString>;
// The totals of one report group; the defaulted operator== compares them field by field.
struct Sums
{
    Money pays, discount;
    int checks = 0, vozvrats = 0;
    bool operator==(const Sums &) const = default;
};

// The report as the description defines it, summed over checks().
std::map<Key, Sums> expected(const PaysSumQuery::Params &p)
{
    std::map<Key, Sums> out;
    for (const Check &c : checks()) {
        const QDate day = c.closed.date();
        // Only sold and returned checks inside the period count, and write-offs never do; the
        // deferred 500.00 and open 600.00 checks of kDay2 reach no group.
        if ((c.state != 3 && c.state != 4) || day < p.from || day > p.to || c.typePay == kWriteOff)
            continue;
        if (p.userId > 0 && c.userId != p.userId)
            continue;
        if (p.typePay > 0 && c.typePay != p.typePay)
            continue;
        const QString kkm = QString::fromLatin1(c.kkm);
        // Both register sentinels keep every register; only allRegisters() also folds them under
        // one label below.
        const bool anyKkm =
            p.numKkm == PaysSumQuery::allRegisters() || p.numKkm == PaysSumQuery::byRegisters();
        if (!anyKkm && kkm != p.numKkm)
            continue;
        const QString discount = p.byDiscounts ? QStringLiteral("Скидка %1%").arg(dbText(c.proc))
                                               : QStringLiteral("<все скидки>");
        // A deleted user's check and a check with no user both get the empty name, so when split
        // by users they would share one group of their day.
        const Key key{day, p.numKkm == PaysSumQuery::allRegisters() ? "<все кассы>" : kkm,
                      p.userId == -1 ? QStringLiteral("<все>") : userName(c.userId),
                      p.typePay == -1 ? QStringLiteral("<все>") : payName(c.typePay), discount};
        Sums &s = out[key];
        // Returns add only to the return count: kDay1's returned 150.00 stays out of that day's
        // 633.83 of takings.
        if (c.state == 3) {
            s.pays += Money::fromString(QString::fromLatin1(c.sum));
            s.discount += Money::fromString(QString::fromLatin1(c.discount));
            ++s.checks;
        } else {
            ++s.vozvrats;
        }
    }
    return out;
}

class PaysSum : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(db.isValid());
        att = db.attach();
        fill(att);
    }

    // Runs the query in its own transaction and commits it, returning the rows in the order the
    // query gave them.
    std::vector<PaysSumQuery::Row> rows(const PaysSumQuery::Params &p)
    {
        fb::Transaction tr = att.startTransaction();
        auto r = PaysSumQuery::rows(att, tr, p);
        tr.commit();
        return r;
    }

    TestDatabase db;
    fb::Attachment att;
};

// The defaults give the fully merged report: every user, every payment type, all registers as one
// and no split by discount.
PaysSumQuery::Params period(QDate from, QDate to, int user = -1, int pay = -1,
                            QString kkm = PaysSumQuery::allRegisters(), bool discounts = false)
{
    PaysSumQuery::Params p;
    p.from = from;
    p.to = to;
    p.userId = user;
    p.typePay = pay;
    p.numKkm = kkm;
    p.byDiscounts = discounts;
    return p;
}

TEST_F(PaysSum, GroupsAndFiltersMatchTheSumsOfTheWrittenChecks)
{
    const QString split = PaysSumQuery::byRegisters();
    struct Case
    {
        const char *name;
        PaysSumQuery::Params p;
        size_t groups;
    };
    // Group counts are checked against expected() first, so a change to checks() that collapses a
    // case shows up. "by users" gives 5: kDay1 Anna and Boris, kDay2 Boris and kGone's empty name,
    // kDay3 the no-user check. "everything split" gives 7: three on kDay1, three on kDay2, one on
    // kDay3.
    const Case cases[] = {
        {"merged, one row per day", period(kDay1, kDay3), 3},
        {"single day", period(kDay2, kDay2), 1},
        {"by users", period(kDay1, kDay3, 0), 5},
        {"one user", period(kDay1, kDay3, kAnna), 1},
        {"by payment types", period(kDay1, kDay3, -1, 0), 5},
        {"one payment type", period(kDay1, kDay3, -1, kCard), 3},
        {"by registers", period(kDay1, kDay3, -1, -1, split), 5},
        {"one register", period(kDay1, kDay3, -1, -1, "K2"), 2},
        {"by discounts", period(kDay1, kDay3, -1, -1, PaysSumQuery::allRegisters(), true), 5},
        {"everything split", period(kDay1, kDay3, 0, 0, split, true), 7},
        {"user and register", period(kDay1, kDay3, kBoris, 0, "K1"), 1},
        {"from after to", period(kDay3, kDay1), 0},
        {"a day without checks", period(kDay3.addDays(5), kDay3.addDays(6)), 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto want = expected(c.p);
        EXPECT_EQ(want.size(), c.groups); // the case splits as meant
        std::map<Key, Sums> got;
        for (const PaysSumQuery::Row &r : rows(c.p)) {
            // Rows are keyed like expected(), so their order does not matter here, but a group
            // returned twice does.
            const Key key{r.day, r.numKkm, r.userName, r.namePay, r.nameProcDiscount};
            EXPECT_EQ(got.count(key), 0u) << "a group twice";
            got[key] = Sums{r.sumPays, r.sumDiscount, r.countChecks, r.countVozvrats};
        }
        // Equal sizes plus every expected key found means the query returned exactly the expected
        // groups, none extra.
        EXPECT_EQ(got.size(), want.size());
        for (const auto &[key, sums] : want) {
            const auto it = got.find(key);
            ASSERT_NE(it, got.end())
                << std::get<0>(key).toString().toStdString() << " "
                << std::get<1>(key).toStdString() << " " << std::get<2>(key).toStdString() << " "
                << std::get<3>(key).toStdString() << " " << std::get<4>(key).toStdString();
            EXPECT_EQ(it->second.pays, sums.pays);
            EXPECT_EQ(it->second.discount, sums.discount);
            EXPECT_EQ(it->second.checks, sums.checks);
            EXPECT_EQ(it->second.vozvrats, sums.vozvrats);
        }
    }
}

TEST_F(PaysSum, ReturnsAddNothingAndAGroupOfReturnsOnlyAveragesToZero)
{
    // On kDay2, split by user, payment type and register, Boris's card group holds only the 80.00
    // return: one return, no sale, zero takings, and avgCheck must be 0 with no sold checks.
    const auto r = rows(period(kDay2, kDay2, 0, 0, PaysSumQuery::byRegisters()));
    bool seenReturnsOnly = false;
    for (const PaysSumQuery::Row &row : r) {
        if (row.userName == userName(kBoris) && row.namePay == payName(kCard)) {
            seenReturnsOnly = true;
            EXPECT_EQ(row.countChecks, 0);
            EXPECT_EQ(row.countVozvrats, 1);
            EXPECT_EQ(row.sumPays, Money());
            EXPECT_EQ(row.avgCheck(), Money());
        }
    }
    EXPECT_TRUE(seenReturnsOnly);
    // The average check: takings per sold check, rounded to kopecks.
    const auto day1 = rows(period(kDay1, kDay1));
    ASSERT_EQ(day1.size(), 1u);
    EXPECT_EQ(day1[0].countChecks, 3);
    EXPECT_EQ(day1[0].countVozvrats, 1);
    EXPECT_EQ(day1[0].sumPays, Money::fromString("633.83"));
    EXPECT_EQ(day1[0].avgCheck(), Money::fromString("211.28"));
}

// A check without sums still counts (its sums as 0), and a period runs from
// the first moment of its first day to the last moment of its last day.
TEST_F(PaysSum, MissingSumsCountZeroAndThePeriodHoldsItsWholeDays)
{
    // December days, away from fill's November checks, so only the five checks written here can
    // match.
    const QDate d1(2026, 12, 1), d2(2026, 12, 2);
    struct Written
    {
        int state;
        const char *sum; // null: no sum written
        QDateTime closed;
    };
    // The first moment of d1 and the last second of d2 are inside the period, the last second
    // before d1 and the first moment after d2 are outside; the d2 sale and the d2 return have no
    // sums at all.
    const Written written[] = {
        {3, "10.00", QDateTime(d1, QTime(0, 0))},
        {3, nullptr, QDateTime(d2, QTime(23, 59, 59))},
        {4, nullptr, QDateTime(d2, QTime(12, 0))},
        {3, "5.00", QDateTime(d2.addDays(1), QTime(0, 0))},
        {3, "7.00", QDateTime(d1.addDays(-1), QTime(23, 59, 59))},
    };
    {
        fb::Transaction tr = att.startTransaction();
        fb::Statement st(att, tr,
                         QStringLiteral("INSERT INTO TBL_CHECK (STATE_CHECK, USER_ID, TYPE_PAY, "
                                        "SUM_CHECK, SUM_DISCOUNT_CHECK, PROC_DISCOUNT_CHECK, "
                                        "DT_CLOSED, NUM_KKM) "
                                        "VALUES (:S, :U, :P, :SUM, :DISC, 0, :CLOSED, 'K1')"));
        for (const Written &w : written) {
            st.bind("S", w.state).bind("U", kAnna).bind("P", kCash).bind("CLOSED", w.closed);
            // The same prepared statement is rebound for each row, so SUM and DISC are bound on
            // every pass, both NULL for a row without sums.
            if (w.sum)
                st.bind("SUM", Money::fromString(w.sum)).bind("DISC", Money::fromString("1.00"));
            else
                st.bind("SUM", nullptr).bind("DISC", nullptr);
            st.execute();
        }
        tr.commit();
    }
    struct Want
    {
        QDate day;
        const char *pays;
        const char *discount;
        int checks, vozvrats;
    };
    struct Case
    {
        const char *name;
        PaysSumQuery::Params p;
        std::vector<Want> rows;
    };
    const QString split = PaysSumQuery::byRegisters();
    // Rows are compared by position, so the query must return them in day order. On d2 the takings
    // and discount read 0.00, yet its NULL-sum sale and its return still count. All these checks
    // share user, type, register and a 0 discount, so splitting adds no groups.
    const Case cases[] = {
        {"merged", period(d1, d2), {{d1, "10.00", "1.00", 1, 0}, {d2, "0.00", "0.00", 1, 1}}},
        {"split",
         period(d1, d2, 0, 0, split, true),
         {{d1, "10.00", "1.00", 1, 0}, {d2, "0.00", "0.00", 1, 1}}},
        {"one check", period(d1, d1), {{d1, "10.00", "1.00", 1, 0}}},
        {"only the check without sums",
         period(d2, d2, kAnna, kCash, "K1"),
         {{d2, "0.00", "0.00", 1, 1}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto got = rows(c.p);
        ASSERT_EQ(got.size(), c.rows.size());
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].day, c.rows[i].day);
            EXPECT_EQ(got[i].sumPays, Money::fromString(c.rows[i].pays));
            EXPECT_EQ(got[i].sumDiscount, Money::fromString(c.rows[i].discount));
            EXPECT_EQ(got[i].countChecks, c.rows[i].checks);
            EXPECT_EQ(got[i].countVozvrats, c.rows[i].vozvrats);
        }
    }
}

TEST_F(PaysSum, FilterListsHoldTheFixedRowsThenTheData)
{
    // The fixed entries come first with ids -1 for all and 0 for split, matching the Params
    // sentinels; fill's users come last, Anna before Boris, and ASSERT_GE lets any other users
    // stand between.
    fb::Transaction tr = att.startTransaction();
    const auto users = PaysSumQuery::users(att, tr);
    ASSERT_GE(users.size(), 4u);
    EXPECT_EQ(users[0].id, -1);
    EXPECT_EQ(users[0].name, "<Все пользователи>");
    EXPECT_EQ(users[1].id, 0);
    EXPECT_EQ(users[1].name, "<По пользователям>");
    EXPECT_EQ(users[users.size() - 2].name, userName(kAnna));
    EXPECT_EQ(users.back().name, userName(kBoris));

    const auto pays = PaysSumQuery::typesPay(att, tr);
    QStringList payNames;
    for (const auto &p : pays)
        payNames << p.name;
    EXPECT_EQ(
        payNames.mid(0, 2),
        (QStringList{"<Все видов оплат>", "<По видам оплат>"}).replaceInStrings("видов", "виды"));
    EXPECT_TRUE(payNames.contains(payName(kCard)));
    // The write-off type, written with USE_KKM 0, must not be offered as a filter.
    EXPECT_FALSE(payNames.contains("Списание"));

    // Only numbers with checks closed in the period are listed: on kDay3 that is K1 alone, from
    // the check with no user.
    EXPECT_EQ(PaysSumQuery::registers(att, tr, kDay1, kDay3),
              (QStringList{"<Все кассы>", "<По кассам>", "K1", "K2"}));
    EXPECT_EQ(PaysSumQuery::registers(att, tr, kDay3, kDay3),
              (QStringList{"<Все кассы>", "<По кассам>", "K1"}));
    tr.commit();
}

// The register list steps from number to number along an index: numbers that
// compare close to each other (a trailing space is no difference, a space
// inside is), numbers of the column's full length, many checks of one
// register, and checks just outside the period.
TEST_F(PaysSum, RegisterListHasEveryNumberOfThePeriodOnceInOrder)
{
    const QDate d1(2026, 12, 1), d2(2026, 12, 2), d3(2026, 12, 3);
    const QString k1 = "K1";
    // With trailing spaces ignored, "K1" compares as K1 padded with spaces to the column's 30
    // characters; "!", the character just above the space, in the last place makes the smallest
    // number greater than it.
    const QString k1Next = k1 + QString(27, ' ') + "!"; // the first number after "K1"
    const QString k1Inner = "K1 B";
    // Both are thirty characters long and differ only in their last character.
    const QString full1 = QString(29, '9') + "0", full2 = QString(30, '9');
    const QString cyrillic = "ККМ-7";
    struct Written
    {
        QVariant kkm; // null: no number
        QDateTime closed;
        int state;
        int copies;
    };
    // The 40 copies of K1 and the 3 each of the empty and NULL numbers repeat values along the
    // index; the empty and NULL numbers, closed on d2, appear in no expected list. K9 and K8 sit
    // just outside and just inside the period edges, and K3 has no closing time.
    const Written written[] = {
        {k1, at(d1, 9), 3, 40},
        {k1 + "  ", at(d3, 9), 4, 1}, // the same register
        {k1Next, at(d2, 10), 3, 1},
        {k1Inner, at(d2, 11), 3, 1},
        {full1, at(d1, 12), 3, 2},
        {full2, at(d3, 12), 3, 1},
        {cyrillic, at(d3, 13), 4, 1},
        {"", at(d2, 12), 3, 3},
        {QVariant(), at(d2, 13), 3, 3},
        {"K9", QDateTime(d1.addDays(-1), QTime(23, 59, 59)), 3, 1},
        {"K8", QDateTime(d3.addDays(1), QTime(0, 0)), 3, 1},
        {"K3", QDateTime(), 2, 1}, // deferred: never closed
    };
    {
        fb::Transaction tr = att.startTransaction();
        fb::Statement st(att, tr,
                         QStringLiteral("INSERT INTO TBL_CHECK (STATE_CHECK, DT_CLOSED, NUM_KKM) "
                                        "VALUES (:S, :CLOSED, :KKM)"));
        for (const Written &w : written) {
            // The statement is rebound for every copy; a row without a closing time or a number
            // gets NULL.
            for (int n = 0; n < w.copies; ++n) {
                st.bind("S", w.state);
                if (w.closed.isValid())
                    st.bind("CLOSED", w.closed);
                else
                    st.bind("CLOSED", nullptr);
                if (w.kkm.isNull())
                    st.bind("KKM", nullptr);
                else
                    st.bind("KKM", w.kkm.toString());
                st.execute();
            }
        }
        tr.commit();
    }
    struct Case
    {
        const char *name;
        QDate from, to;
        QStringList numbers;
    };
    // Expected numbers are in ascending order: digits before Latin letters, "K1" before both
    // longer K1 numbers, Cyrillic last. Each number appears once however many checks it has, and
    // returns count as the register's checks, as for k1 + "  " and the Cyrillic number on d3.
    const Case cases[] = {
        {"three days", d1, d3, {full1, full2, k1, k1Next, k1Inner, cyrillic}},
        {"numbers close to another", d2, d2, {k1Next, k1Inner}},
        {"a trailing space is the same register", d3, d3, {full2, k1, cyrillic}},
        {"the last moment before the period is out", d1, d1, {full1, k1}},
        {"the first moment after the period is in", d3.addDays(1), d3.addDays(1), {"K8"}},
        {"no checks", d3.addDays(2), d3.addDays(9), {}},
        {"from after to", d3, d1, {}},
    };
    fb::Transaction tr = att.startTransaction();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QStringList got = PaysSumQuery::registers(att, tr, c.from, c.to);
        // The two fixed entries are present even when the period has no checks or runs backwards.
        ASSERT_GE(got.size(), 2);
        EXPECT_EQ(got.mid(0, 2), (QStringList{"<Все кассы>", "<По кассам>"}));
        got = got.mid(2);
        // "K1" may come back with the spaces of either of its checks
        for (QString &n : got)
            if (n.trimmed() == k1)
                n = k1;
        // Brackets around each entry make trailing spaces and empty entries visible in a failure
        // message.
        auto shown = [](const QStringList &l) { return ("[" + l.join("] [") + "]").toStdString(); };
        EXPECT_EQ(shown(got), shown(c.numbers));
    }
    tr.commit();
}

// ---- the register's figures and КМ-6 ----

QString runTool(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    EXPECT_TRUE(process.waitForFinished(60000)) << program.toStdString() << " did not run";
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

// A shift on the simulator: cash sale 385.50, card sale 300.00, a cash
// return of 45.00, 1000.00 put in and 200.50 taken out.
std::unique_ptr<TAtol_FFD_1_2> workedShift(AtolRig &r)
{
    // A null driver is returned as it came, for the caller's ASSERT_TRUE to stop the test. The
    // cash sale adds up to 25050 + 3 × 4500 = 38550, the 385.50 named above.
    auto d = r.connected<TAtol_FFD_1_2>();
    if (!d)
        return d;
    d->OpenSmena();
    EXPECT_TRUE(d->CachIncome(1000));
    EXPECT_GT(d->PrintCheck(makeSale(
                  {{QStringLiteral("Нурофен"), 25050}, {QStringLiteral("Бинт"), 4500, 3}})),
              0);
    EXPECT_GT(d->PrintCheck(makeSale({{QStringLiteral("Арбидол"), 30000}}, 2)), 0);
    ReturnCheckData back;
    back.Names << QStringLiteral("Бинт");
    back.Prices << 45.0;
    back.Quantities << 1.0;
    back.Departments << 1;
    back.Taxes << -1;
    back.Sum = 45.0;
    back.PayType = 1;
    // A return check is expected to answer 0 here, while each sale answers a positive value.
    EXPECT_EQ(d->PrintReturnCheck(back), 0);
    EXPECT_TRUE(d->CachOutcome(200.5));
    return d;
}

TEST(PaysSumReport, ShiftFiguresComeFromTheConnectedRegisterOrNotAtAll)
{
    AtolRig r;
    auto d = workedShift(r);
    ASSERT_TRUE(d);
    const PaysSumReport::ShiftFigures f = PaysSumReport::readShift(d.get());
    EXPECT_EQ(f.kkmNumber, d->GetKKMNumber());
    EXPECT_FALSE(f.kkmNumber.isEmpty());
    EXPECT_EQ(f.nalInKKM, PaysSumReport::money(Money::fromString("385.50")));
    EXPECT_EQ(f.regSumm, PaysSumReport::money(Money::fromString("640.50")));
    EXPECT_EQ(f.vozvratSumm, PaysSumReport::money(Money::fromString("45.00")));
    EXPECT_EQ(f.cachIncomeSum, PaysSumReport::money(Money::fromString("1000.00")));
    EXPECT_EQ(f.cachOutcomeSum, PaysSumReport::money(Money::fromString("200.50")));
    // 385.50 - 640.50 + 45.00 - 1000.00 + 200.50
    EXPECT_EQ(f.nalInKKMStart, PaysSumReport::money(Money::fromString("-1009.50")));
    EXPECT_EQ(PaysSumReport::currentRegister(d.get()), f.kkmNumber);

    // A call that fails leaves its figure and the start of the shift empty,
    // the others stand.
    r.sim->failNextCall(QStringLiteral("fnQueryData"), Fptr10::LIBFPTR_ERROR_NO_CONNECTION);
    // Only the next fnQueryData call fails, and the expectations show the return sum depends on
    // it; the shift start, derived from all the other figures, goes empty with it.
    const PaysSumReport::ShiftFigures failed = PaysSumReport::readShift(d.get());
    EXPECT_TRUE(failed.vozvratSumm.isEmpty());
    EXPECT_TRUE(failed.nalInKKMStart.isEmpty());
    EXPECT_EQ(failed.nalInKKM, f.nalInKKM);
    EXPECT_EQ(failed.cachOutcomeSum, f.cachOutcomeSum);
    EXPECT_EQ(failed.kkmNumber, f.kkmNumber);

    // Disconnected, or no driver: nothing is asked, nothing is printed.
    d->DriverDisconnect();
    // A disconnected driver and a null pointer must both give all-empty figures and the merged
    // register label.
    for (TKPObject *kkm : {static_cast<TKPObject *>(d.get()), static_cast<TKPObject *>(nullptr)}) {
        const PaysSumReport::ShiftFigures none = PaysSumReport::readShift(kkm);
        for (const QString &text : {none.kkmNumber, none.nalInKKM, none.regSumm, none.vozvratSumm,
                                    none.cachIncomeSum, none.cachOutcomeSum, none.nalInKKMStart})
            EXPECT_TRUE(text.isEmpty());
        EXPECT_EQ(PaysSumReport::currentRegister(kkm), "<Все кассы>");
    }
}

TEST_F(PaysSum, Km6RendersToPdfWithTheShiftFigures)
{
    AtolRig r;
    auto d = workedShift(r);
    ASSERT_TRUE(d);
    PaysSumReport::Values v;
    v.from = kDay1;
    v.to = kDay3;
    v.orgName = QStringLiteral("ООО \"Аптека Здоровье\"");
    v.orgAddress = QStringLiteral("г. Тверь, ул. Советская, д. 12");
    v.inn = QStringLiteral("6950012345");
    int asked = 0;
    // asked counts the calls to the register callback; one call for the whole document means the
    // figures are read once and reused for every field.
    const ReportSource source = PaysSumReport::source(rows(period(kDay1, kDay3)), v, [&] {
        ++asked;
        return d.get();
    });
    QString error;
    auto document =
        ReportDocument::build(DefaultForms::text(PaysSumReport::km6Template()), source, &error);
    ASSERT_TRUE(document) << error.toStdString();
    EXPECT_EQ(asked, 1) << "the register is read once for all its figures";

    // The PDF is written to the working directory and kept there, next to the page image made
    // below.
    const QString pdf = QDir::current().absoluteFilePath(QStringLiteral("km-6.pdf"));
    ASSERT_TRUE(ReportPdf::write(*document, pdf, &error)) << error.toStdString();
    // simplified() folds the layout's runs of spaces and line breaks into single spaces, so the
    // searched strings do not depend on page layout; money must appear with a decimal comma and a
    // space between thousands, as in "-1 009,50".
    const QString text = runTool("pdftotext", {"-layout", pdf, "-"}).simplified();
    for (const QString &want :
         {QStringLiteral("СПРАВКА-ОТЧЕТ"), QStringLiteral("КАССИРА-ОПЕРАЦИОНИСТА"),
          QStringLiteral("0330106"), QStringLiteral("6950012345"), QStringLiteral("Советская"),
          d->GetKKMNumber(), QStringLiteral("385,50"), QStringLiteral("640,50"),
          QStringLiteral("45,00"), QStringLiteral("-1 009,50"), QStringLiteral("11.11.2026")})
        EXPECT_TRUE(text.contains(want)) << want.toStdString() << "\n" << text.toStdString();

    // The first page as a picture, to look at.
    const QString png = QDir::current().absoluteFilePath(QStringLiteral("km-6-page1"));
    // -singlefile writes one file named by the prefix plus ".png", with no page number added,
    // which is the name checked next.
    runTool("pdftoppm", {"-png", "-r", "80", "-f", "1", "-l", "1", "-singlefile", pdf, png});
    EXPECT_TRUE(QFileInfo::exists(png + ".png"));
    std::printf("КМ-6 first page: %s.png\n", qPrintable(png));
}

TEST_F(PaysSum, TakingsReportPrintsTheRowsAndTheirTotals)
{
    PaysSumReport::Values v;
    v.from = kDay1;
    v.to = kDay3;
    v.user = QStringLiteral("<По пользователям>");
    v.typePay = QStringLiteral("<Все виды оплат>");
    v.register_ = QStringLiteral("<Все кассы>");
    const auto r = rows(period(kDay1, kDay3, 0));
    // With no register callback, register variables come out empty and nothing is asked.
    const ReportSource source = PaysSumReport::source(r, v, {});
    const ReportRendering out =
        ReportRenderer::render(DefaultForms::text(PaysSumReport::takingsTemplate()), source);
    ASSERT_TRUE(out.ok()) << out.error.toStdString();
    // 100.50 + 200.00 + 333.33 + 45.10 + 70.00 + 12.00; 6 sold, 2 returned
    const QString total = PaysSumReport::money(Money::fromString("760.93"));
    // 33.08 is the sum of the sold checks' discounts, 10.53 + 17.54 + 5.01; the filter text's
    // angle brackets arrive HTML-escaped, and ">6<" and ">2<" match whole table cells, so a 6 or 2
    // inside another number does not count.
    for (const QString &want :
         {QStringLiteral("Период с 09.11.2026 по 11.11.2026"),
          QStringLiteral("Пользователь: &lt;По пользователям&gt;"), userName(kBoris),
          QStringLiteral("10.11.2026"), total, QStringLiteral(">6<"), QStringLiteral(">2<"),
          PaysSumReport::money(Money::fromString("33.08"))})
        EXPECT_TRUE(out.html.contains(want)) << want.toStdString();
    EXPECT_EQ(source.variable("Итого выручка"), total);
    EXPECT_EQ(source.variable("KKMNumber"), QString()) << "no register: empty, asked of nobody";
    EXPECT_FALSE(source.variable("OrgName").has_value()) << "an empty setting keeps the template's";
}

// ---- the window ----

class PaysSumWindow : public PaysSum
{
protected:
    // Builds the window with a fixed register getter, the shared report engine and the temporary
    // forms folder, then shows it and waits until it is on screen, since the clicks and the
    // isVisible checks need a shown window.
    std::unique_ptr<TfrmPaysSum> open(TKPObject *kkm)
    {
        TfrmPaysSum::Links links;
        links.kkm = [kkm] { return kkm; };
        links.reportEngine = &engine;
        links.formsFolder = [this] { return forms.path(); };
        auto w = std::make_unique<TfrmPaysSum>(att, prompt, clock, links);
        w->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(w.get()));
        return w;
    }

    ScriptedPrompt prompt;
    // The clock stands at kDay2 18:00, so the window's today is kDay2.
    SettableClock clock{QDateTime(kDay2, QTime(18, 0))};
    ReportEngine engine{prompt, QString()};
    TempDir forms;
};

// What the next modal window of the kind shows, read from a zero-delay timer
// and then closed; "none" when no such window opened.
template <class Dialog> void onModal(std::function<void(Dialog *)> step)
{
    QTimer::singleShot(0, [step] {
        QWidget *w = QApplication::activeModalWidget();
        auto *d = qobject_cast<Dialog *>(w);
        if (!d) {
            if (w)
                w->close();
            ADD_FAILURE() << "no modal window of the expected kind";
            return;
        }
        step(d);
    });
}

// Adds up sold checks only; returns are not counted.
int sold(const TfrmPaysSum &w)
{
    int n = 0;
    for (const auto &r : w.rows())
        n += r.countChecks;
    return n;
}

// kDay2 merged: the 45.10 and 70.00 sales count as 2 and the 80.00 card return as 1, while the
// write-off, deferred and open checks stay out; with no register, the current-register tick box
// stays hidden.
TEST_F(PaysSumWindow, OpensOnTodayWithEverythingMergedAndNoRegister)
{
    auto w = open(nullptr);
    EXPECT_EQ(w->windowTitle(), "Выручка");
    EXPECT_EQ(w->edtFrom->date(), kDay2);
    EXPECT_EQ(w->edtTo->date(), kDay2);
    EXPECT_EQ(w->edtSelUser->currentText(), "<Все пользователи>");
    EXPECT_EQ(w->edtSelTypePay->currentText(), "<Все виды оплат>");
    EXPECT_EQ(w->edtSelNumKKM->currentText(), "<Все кассы>");
    EXPECT_FALSE(w->CBCurrCash->isVisible());
    ASSERT_EQ(w->rows().size(), 1u);
    EXPECT_EQ(w->rows()[0].countChecks, 2);
    EXPECT_EQ(w->rows()[0].countVozvrats, 1);
    EXPECT_TRUE(prompt.messages().empty());
}

// Setting the to date alone must not refresh; a click into its line edit does and brings in
// kDay3's sale, and changing the from date refreshes at once, giving all six sales from kDay1 to
// kDay3.
TEST_F(PaysSumWindow, TypedToDateCountsOnlyAfterAClickOrAnotherFilter)
{
    auto w = open(nullptr);
    ASSERT_EQ(sold(*w), 2);
    w->edtTo->setDate(kDay3);
    EXPECT_EQ(sold(*w), 2) << "no refresh while typing";
    QTest::mouseClick(w->edtTo->findChild<QLineEdit *>(), Qt::LeftButton);
    EXPECT_EQ(sold(*w), 3);
    w->edtFrom->setDate(kDay1);
    EXPECT_EQ(sold(*w), 6);
}

TEST_F(PaysSumWindow, ConnectedRegisterIsTheDefaultFilterUntilAnotherIsChosen)
{
    AtolRig r;
    auto d = r.connected<TAtol_FFD_1_2>();
    ASSERT_TRUE(d);
    // The simulator's own number has no checks in the data, so while it is the default filter the
    // rows stay empty.
    const QString own = d->GetKKMNumber();
    auto w = open(d.get());
    EXPECT_EQ(w->currentRegister(), own);
    EXPECT_TRUE(w->CBCurrCash->isVisible());
    EXPECT_TRUE(w->CBCurrCash->isChecked());
    // The register has no checks of the day: it stays the filter, and shows nothing.
    EXPECT_EQ(w->edtSelNumKKM->currentText(), own);
    EXPECT_TRUE(w->rows().empty());

    // Another register chosen in the list: the tick goes, its checks show.
    const int k2 = w->edtSelNumKKM->findText("K2");
    ASSERT_GE(k2, 0);
    w->edtSelNumKKM->setCurrentIndex(k2);
    emit w->edtSelNumKKM->activated(k2);
    EXPECT_FALSE(w->CBCurrCash->isChecked());
    EXPECT_EQ(w->selectedRegister(), "K2");
    EXPECT_EQ(sold(*w), 1);

    // Ticking it again goes back to the connected register.
    QTest::mouseClick(w->CBCurrCash, Qt::LeftButton);
    EXPECT_TRUE(w->CBCurrCash->isChecked());
    EXPECT_EQ(w->edtSelNumKKM->currentText(), own);
    EXPECT_TRUE(w->rows().empty());
}

TEST_F(PaysSumWindow, Km6ButtonTakesTheFormsFolderTemplateFirstAndRightClickEditsIt)
{
    auto w = open(nullptr);
    // The pharmacy's own КМ-6 is looked for as KM-6.html in the forms folder.
    const QString own = QDir(forms.path()).filePath("KM-6.html");

    // No template of the pharmacy's own: the built-in one is shown; the
    // editor opens empty and saves into the forms folder.
    bool previewed = false;
    onModal<QDialog>([&](QDialog *d) {
        previewed = true;
        d->reject();
    });
    QTest::mouseClick(w->btnKM6, Qt::LeftButton);
    EXPECT_TRUE(previewed);
    QString target, text = "?";
    // With no file there yet, the designer must open on that path with empty text, so saving would
    // create it.
    onModal<TfrmReportDesigner>([&](TfrmReportDesigner *d) {
        target = d->targetPath();
        text = d->text();
        d->reject();
    });
    QTest::mouseClick(w->btnKM6, Qt::RightButton);
    EXPECT_EQ(target, own);
    EXPECT_TRUE(text.isEmpty());

    // The pharmacy's own КМ-6 is what the editor opens.
    {
        // The block closes the file before the click, so the designer reads the complete text.
        QFile f(own);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("<p>Своя КМ-6 {{KKMNumber}}</p>");
    }
    onModal<TfrmReportDesigner>([&](TfrmReportDesigner *d) {
        text = d->text();
        d->reject();
    });
    QTest::mouseClick(w->btnKM6, Qt::RightButton);
    EXPECT_EQ(text, "<p>Своя КМ-6 {{KKMNumber}}</p>");
    EXPECT_EQ(w->km6TemplatePath(), own);

    previewed = false;
    onModal<QDialog>([&](QDialog *d) {
        previewed = true;
        d->reject();
    });
    // btnReport also opens a preview, and no step may have raised a message through the prompt.
    QTest::mouseClick(w->btnReport, Qt::LeftButton);
    EXPECT_TRUE(previewed);
    EXPECT_TRUE(prompt.messages().empty());
}

} // namespace
