/*
 * Checks that the database's own logic keeps batch balances, reserves, marking code flags, line
 * prices, history counters and events consistent as checks, lines and invoices change. Each test
 * gets a fresh TestDatabase and attachment from the fixture, builds documents, batches and checks
 * through the StockDb helper, and then reads back results with balance, reserved, scalarInt or
 * direct statements. Check states seen here: 1 is open, 2 deferred, 3 sold and 4 returned. Tests
 * that use a second attachment take it from the same TestDatabase, so both see one database.
 */
#include "StockDb.h"
#include "data/fb/EventListener.h"
#include "support/TestDatabase.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// Parses decimal text such as "1.5" or "0.3333" into a Quantity, so the tables below can hold
// fractional amounts as plain literals.
Quantity qnt(const char *text)
{
    return Quantity::fromString(QString::fromLatin1(text));
}

// Per-test fixture: m_db provides the database, m_att the connection SetUp opens to it, and m_s
// the StockDb helper that every test calls through.
class StockTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal assertion in SetUp stops the test before its body runs, so no test works on a
        // database that could not be created.
        ASSERT_TRUE(m_db.isValid());
        m_att = m_db.attach();
    }

    TestDatabase m_db;
    fb::Attachment m_att;
    StockDb m_s{m_att};
};

// Whole path of a check: open, defer, take back, sell, return, delete.
TEST_F(StockTest, CheckStatesMoveQuantityBetweenFreeAndReserved)
{
    // One batch of 10; the table below walks the check through every state and gives the free and
    // reserved amounts after each move.
    const int doc = m_s.addDocument();
    const int lot = m_s.addLot(doc, Quantity(10));
    EXPECT_EQ(m_s.balance(lot), Quantity(10));

    const int check = m_s.openCheck();
    m_s.addLine(check, lot, Quantity(3));
    EXPECT_EQ(m_s.balance(lot), Quantity(7)); // the check's own quantity is not free
    EXPECT_EQ(m_s.reserved(lot), Quantity(0));

    struct Step
    {
        int state;
        const char *balance;
        const char *reserved;
    };
    // Trace: deferring holds the 3 as reserve (7 free, 3 reserved); taking it back ends the
    // reserve (7, 0); defer again (7, 3); selling keeps the 3 out of stock with no reserve (7, 0);
    // a return gives it back (10, 0); selling again (7, 0).
    const Step steps[] = {{2, "7", "3"}, {1, "7", "0"},  {2, "7", "3"},
                          {3, "7", "0"}, {4, "10", "0"}, {3, "7", "0"}};
    for (const Step &s : steps) {
        SCOPED_TRACE(s.state);
        m_s.setState(check, s.state);
        EXPECT_EQ(m_s.balance(lot), qnt(s.balance));
        EXPECT_EQ(m_s.reserved(lot), qnt(s.reserved));
    }

    // The same batch again in one check updates the line (update or insert).
    const int other = m_s.openCheck();
    // A second addLine for a batch already in the check returns the same line id and sets its
    // quantity to 2 rather than adding to it: 10 - 3 sold - 2 = 5, where adding would give 4.
    const int line = m_s.addLine(other, lot, Quantity(1));
    EXPECT_EQ(m_s.addLine(other, lot, Quantity(2)), line);
    EXPECT_EQ(m_s.scalarInt(QStringLiteral("SELECT COUNT(*) FROM TBL_CHECK_LINES "
                                           "WHERE CHECK_ID = :C"),
                            {{"C", int64_t(other)}}),
              1);
    EXPECT_EQ(m_s.balance(lot), Quantity(5));

    // Deleting a check gives back whatever it held; a sold one too.
    m_s.exec(QStringLiteral("DELETE FROM TBL_CHECK WHERE ID = :ID"), {{"ID", int64_t(other)}});
    // Dropping the second check frees its 2 units (5 + 2 = 7); dropping the sold check then frees
    // its 3 as well, back to 10.
    EXPECT_EQ(m_s.balance(lot), Quantity(7));
    m_s.exec(QStringLiteral("DELETE FROM TBL_CHECK WHERE ID = :ID"), {{"ID", int64_t(check)}});
    EXPECT_EQ(m_s.balance(lot), Quantity(10));
}

// Edits to a line already in a deferred check move only the difference between old and new values,
// for both the free balance and the reserve.
TEST_F(StockTest, LineEditsMoveTheDifference)
{
    const int doc = m_s.addDocument();
    const int a = m_s.addLot(doc, Quantity(10));
    const int b = m_s.addLot(doc, Quantity(5));
    const int check = m_s.openCheck();
    const int line = m_s.addLine(check, a, Quantity(2));
    m_s.setState(check, 2);

    m_s.exec(QStringLiteral("UPDATE TBL_CHECK_LINES SET QNT_SALE = 4 WHERE ID = :ID"),
             {{"ID", int64_t(line)}});
    // The line grew from 2 to 4: 10 - 4 = 6 free, and the reserve follows to 4.
    EXPECT_EQ(m_s.balance(a), Quantity(6));
    EXPECT_EQ(m_s.reserved(a), Quantity(4));

    // Re-pointing a line to another batch moves its quantity and reserve along.
    m_s.exec(QStringLiteral("UPDATE TBL_CHECK_LINES SET PRIHOD_DOC_TOVAR = :B WHERE ID = :ID"),
             {{"B", int64_t(b)}, {"ID", int64_t(line)}});
    // Batch a is fully restored (10, 0) and b of 5 takes the whole line: 5 - 4 = 1 free, 4
    // reserved.
    EXPECT_EQ(m_s.balance(a), Quantity(10));
    EXPECT_EQ(m_s.reserved(a), Quantity(0));
    EXPECT_EQ(m_s.balance(b), Quantity(1));
    EXPECT_EQ(m_s.reserved(b), Quantity(4));

    // Moving it to an open check ends the reserve; the free balance stays.
    const int open = m_s.openCheck();
    m_s.exec(QStringLiteral("UPDATE TBL_CHECK_LINES SET CHECK_ID = :C WHERE ID = :ID"),
             {{"C", int64_t(open)}, {"ID", int64_t(line)}});
    // The target check is open (state 1), so the 4 units stay off the free balance but no longer
    // count as reserve.
    EXPECT_EQ(m_s.balance(b), Quantity(1));
    EXPECT_EQ(m_s.reserved(b), Quantity(0));

    // A correction of the received quantity moves the balance by the difference.
    m_s.exec(QStringLiteral("UPDATE TBL_PRIHOD_DOC_LINES SET QNT = 8 WHERE ID = :ID"),
             {{"ID", int64_t(b)}});
    // Received 5 corrected to 8 adds the difference of 3: 1 + 3 = 4; deleting the line then
    // returns its 4, giving 8.
    EXPECT_EQ(m_s.balance(b), Quantity(4));

    m_s.exec(QStringLiteral("DELETE FROM TBL_CHECK_LINES WHERE ID = :ID"), {{"ID", int64_t(line)}});
    EXPECT_EQ(m_s.balance(b), Quantity(8));
}

// Corrupted balances, code flags and code counts come back from the
// recalculation; RECALC_POSITION_BALANCE touches only its own batch.
TEST_F(StockTest, RecalculationRebuildsBalancesFromTheDocuments)
{
    // Batch a (10) ends up with 2 sold and 1.5 deferred, so 6.5 free and 1.5 reserved; batch b (3)
    // carries two codes, and one unit is sold with the first code, so 2 free.
    const int doc = m_s.addDocument();
    const int a = m_s.addLot(doc, Quantity(10));
    const int b = m_s.addLot(doc, Quantity(3));
    const int code = m_s.addCode(b, QStringLiteral("SERIAL0000001"));
    m_s.addCode(b, QStringLiteral("SERIAL0000002"));
    const int sold = m_s.openCheck();
    m_s.addLine(sold, a, Quantity(2));
    m_s.addLine(sold, b, Quantity(1), code);
    m_s.setState(sold, 3);
    const int deferred = m_s.openCheck();
    m_s.addLine(deferred, a, qnt("1.5"));
    m_s.setState(deferred, 2);

    // Every batch gets wrong balance, reserve and code count, and every code is set to held and
    // not written off, so only a recalculation can restore them.
    m_s.exec(QStringLiteral("UPDATE TBL_PRIHOD_DOC_LINES SET QNT_BALANCE = 99, QNT_RESERVED = 7, "
                            "HS_COUNT = 5"));
    m_s.exec(QStringLiteral("UPDATE TBL_HONEST_SIGN SET RESERVED = 1, DISCARDED = 0"));

    fb::Transaction tr = m_att.startTransaction();
    // Recalculating one batch yields a single progress row, position 1 of 1.
    fb::Statement one(m_att, tr,
                      QStringLiteral("SELECT CUR_POSITION, COUNT_POSITION FROM "
                                     "RECALC_POSITION_BALANCE(:PID)"));
    one.bind("PID", a);
    ASSERT_TRUE(one.next());
    EXPECT_EQ(one.row().toInt(0), 1);
    EXPECT_EQ(one.row().toInt(1), 1);
    EXPECT_FALSE(one.next());
    tr.commit();
    EXPECT_EQ(m_s.balance(a), qnt("6.5"));
    EXPECT_EQ(m_s.reserved(a), qnt("1.5"));
    // Batch b keeps the corrupted 99, which shows the single-batch recalculation left it alone.
    EXPECT_EQ(m_s.balance(b), Quantity(99));

    tr = m_att.startTransaction();
    // The full recalculation yields one progress row per batch, positions 1 and 2, each reporting
    // a total of 2.
    fb::Statement all(m_att, tr,
                      QStringLiteral("SELECT CUR_POSITION, COUNT_POSITION FROM RECALC_BALANCE"));
    int rows = 0;
    while (all.next()) {
        ++rows;
        EXPECT_EQ(all.row().toInt(0), rows);
        EXPECT_EQ(all.row().toInt(1), 2);
    }
    EXPECT_EQ(rows, 2);
    tr.commit();
    // Rebuilt from the documents: b is 3 - 1 sold = 2 with no reserve, and its code count is 2
    // because the sold code stays linked to the batch.
    EXPECT_EQ(m_s.balance(b), Quantity(2));
    EXPECT_EQ(m_s.reserved(b), Quantity(0));
    EXPECT_EQ(m_s.scalarInt(QStringLiteral("SELECT HS_COUNT FROM TBL_PRIHOD_DOC_LINES "
                                           "WHERE ID = :ID"),
                            {{"ID", int64_t(b)}}),
              2);
    // RESERVED weighs 10 and DISCARDED 1, so a sum of 1 means no code is held and exactly one is
    // written off.
    EXPECT_EQ(m_s.scalarInt(QStringLiteral("SELECT SUM(RESERVED) * 10 + SUM(DISCARDED) "
                                           "FROM TBL_HONEST_SIGN")),
              1); // the sold code is written off, none is held
}

// Follows one marking code through the states of its check, with the code count on the batch as
// the starting point.
TEST_F(StockTest, MarkingCodeFlagsFollowTheChecks)
{
    const int doc = m_s.addDocument();
    const int lot = m_s.addLot(doc, Quantity(2));
    const int code = m_s.addCode(lot, QStringLiteral("SERIAL0000001"));
    m_s.addCode(lot, QStringLiteral("SERIAL0000002"));
    EXPECT_EQ(m_s.scalarInt(QStringLiteral("SELECT HS_COUNT FROM TBL_PRIHOD_DOC_LINES "
                                           "WHERE ID = :ID"),
                            {{"ID", int64_t(lot)}}),
              2);
    // Packs both flags into one number, RESERVED * 10 + DISCARDED: 10 means held, 1 written off, 0
    // free.
    auto flags = [&] {
        return m_s.scalarInt(QStringLiteral("SELECT RESERVED * 10 + DISCARDED FROM "
                                            "TBL_HONEST_SIGN WHERE ID = :ID"),
                             {{"ID", int64_t(code)}});
    };
    const int check = m_s.openCheck();
    const int line = m_s.addLine(check, lot, Quantity(1), code);
    // Adding a line with the code holds it; deferring keeps it held; selling writes it off;
    // returning frees it.
    EXPECT_EQ(flags(), 10);
    m_s.setState(check, 2);
    EXPECT_EQ(flags(), 10);
    m_s.setState(check, 3);
    EXPECT_EQ(flags(), 1);
    m_s.setState(check, 4);
    EXPECT_EQ(flags(), 0);
    // The check goes back to open before the line is deleted, and deleting the line leaves the
    // code free.
    m_s.setState(check, 1);
    m_s.exec(QStringLiteral("DELETE FROM TBL_CHECK_LINES WHERE ID = :ID"), {{"ID", int64_t(line)}});
    EXPECT_EQ(flags(), 0);
}

// Expected values follow price with discount = price x (1 - percent / 100) rounded to kopecks, and
// discount sum = (price - price with discount) x quantity, rounded again.
TEST_F(StockTest, LinePricesAreRoundedToKopecksHalfAwayFromZero)
{
    const int doc = m_s.addDocument();
    const int lot = m_s.addLot(doc, Quantity(100));
    const int check = m_s.openCheck();
    struct Case
    {
        const char *price, *discount, *qnt, *withDiscount, *discountSum;
    };
    // Worked rows: 10.05 at 50% is 5.025, rounded to 5.03, so the discount is 10.05 - 5.03 = 5.02;
    // 33.33 at 10% is 29.997, rounded to 30.00, and 0.3333 x 3.33 rounds to 1.11.
    const Case cases[] = {
        {"100.00", "5", "2", "95.00", "10.00"},
        {"10.05", "50", "1", "5.03", "5.02"}, // 5.025 goes up
        {"0.01", "50", "3", "0.01", "0.00"},  // 0.005 goes up; 3 x 0 kopecks off
        {"99.99", "33.33", "1", "66.66", "33.33"},
        {"123.45", "0", "1.5", "123.45", "0.00"},
        {"33.33", "10", "0.3333", "30.00", "1.11"}, // 0.3333 x 3.33 = 1.109889
        {"200.00", "100", "1", "0.00", "200.00"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.price);
        // The fourth argument 0 means no marking code on the line; the price and the discount
        // percent follow.
        const int line =
            m_s.addLine(check, lot, qnt(c.qnt), 0, Money::fromString(QString::fromLatin1(c.price)),
                        Money::fromString(QString::fromLatin1(c.discount)));
        fb::Transaction tr = m_att.startTransaction();
        fb::Statement st(m_att, tr,
                         QStringLiteral("SELECT PRICE_WITH_DISCOUNT, DISCOUNT_SUM FROM "
                                        "TBL_CHECK_LINES WHERE ID = :ID"));
        st.bind("ID", line);
        ASSERT_TRUE(st.next());
        EXPECT_EQ(st.row().toMoney("PRICE_WITH_DISCOUNT").toString(),
                  QString::fromLatin1(c.withDiscount));
        EXPECT_EQ(st.row().toMoney("DISCOUNT_SUM").toString(), QString::fromLatin1(c.discountSum));
    }
    // A discount changed later is recomputed on update.
    const int line = m_s.addLine(check, lot, Quantity(2), 0, Money(50), Money(0));
    // Only the percent changes, and the stored sums are recomputed: 50 at 10% is 45 per unit, and
    // 5 off x 2 units = 10.
    m_s.exec(QStringLiteral("UPDATE TBL_CHECK_LINES SET DISCOUNT_PROC = 10 WHERE ID = :ID"),
             {{"ID", int64_t(line)}});
    fb::Transaction tr = m_att.startTransaction();
    fb::Statement st(m_att, tr,
                     QStringLiteral("SELECT PRICE_WITH_DISCOUNT, DISCOUNT_SUM FROM "
                                    "TBL_CHECK_LINES WHERE ID = :ID"));
    st.bind("ID", line);
    ASSERT_TRUE(st.next());
    EXPECT_EQ(st.row().toDecimal<2>(0), Money(45));
    EXPECT_EQ(st.row().toDecimal<2>(1), Money(10));
}

// CHECK_EAN13 takes a twelve-digit number and returns the thirteen-digit code with its check digit
// appended.
TEST_F(StockTest, CheckEan13GivesTheCheckDigit)
{
    struct Case
    {
        qint64 number;
        const char *code;
    };
    // Trace for 400638133393: the digits in odd places sum to 4+0+3+1+3+9 = 20 and those in even
    // places to 0+6+8+3+3+3 = 23; 20 + 3 x 23 = 89, and 10 - 9 gives the check digit 1.
    const Case cases[] = {
        {400638133393, "4006381333931"}, // real barcodes
        {590123412345, "5901234123457"},
        {978030640615, "9780306406157"},
        {978013110362, "9780131103627"},
        {544900000099, "5449000000996"},
        {301762042200, "3017620422003"},
        {1234567890, "0012345678905"},        // padded to twelve digits
        {200000000000 + 15, "2000000000152"}, // internal code of lot 15
        {210000000000 + 15, "2100000000159"}, // internal code of lot -15
        {200000000000 + 57, "2000000000572"},
    };
    // One prepared statement is rebound for every case, so every number goes through the same
    // procedure call.
    fb::Transaction tr = m_att.startTransaction();
    fb::Statement st(m_att, tr, QStringLiteral("SELECT RESULT FROM CHECK_EAN13(:N)"));
    for (const Case &c : cases) {
        st.bind("N", int64_t(c.number));
        ASSERT_TRUE(st.next());
        EXPECT_EQ(st.row().toString(0), QString::fromLatin1(c.code)) << c.number;
        // Each call yields exactly one row.
        EXPECT_FALSE(st.next());
    }
    // A negative number and the first thirteen-digit number both give a NULL result rather than an
    // error.
    for (qint64 bad : {qint64(-1), qint64(1000000000000)}) {
        st.bind("N", int64_t(bad));
        st.execute();
        ASSERT_TRUE(st.next());
        EXPECT_TRUE(st.row().isNull(0)) << bad;
    }
}

// Opening a package into parts, as the check window does it: split, drop
// the line of the package, sell parts of the part batch.
TEST_F(StockTest, PackingOpensOnePackageIntoItsPartBatch)
{
    // Five packages of six parts each at 100 per package, as the part row's FASOVKA_PACK and price
    // show below; one package is put into a check first.
    const int doc = m_s.addDocument();
    const int lot = m_s.addLot(doc, Quantity(5), 6, Money(100));
    const int check = m_s.openCheck();
    const int line = m_s.addLine(check, lot, Quantity(1));

    // PACKING_POSITION opens one package of OLD_ID and returns the id of the part batch, or 0 when
    // nothing was opened.
    auto pack = [&](int oldId, int hsId) {
        return m_s.scalarInt(
            QStringLiteral("SELECT NEW_ID FROM PACKING_POSITION(:OLD_ID, "
                           ":USER_ID, :HS_ID, 0, 0)"),
            {{"OLD_ID", int64_t(oldId)}, {"USER_ID", int64_t(2)}, {"HS_ID", int64_t(hsId)}});
    };
    const int part = pack(lot, 0);
    ASSERT_GT(part, 0);
    // The package line is removed before parts are sold, as the check window does, so the opened
    // package is not counted twice.
    m_s.exec(QStringLiteral("DELETE FROM TBL_CHECK_LINES WHERE ID = :ID"), {{"ID", int64_t(line)}});
    m_s.addLine(check, part, Quantity(2), 0, Money::fromString(QStringLiteral("16.67")));
    // Opening took one package out of the batch that was already held by the check: 5 - 1 = 4
    // packages; the part batch holds 6 - 2 sold = 4 parts.
    EXPECT_EQ(m_s.balance(lot), Quantity(4));
    EXPECT_EQ(m_s.balance(part), Quantity(4));

    fb::Transaction tr = m_att.startTransaction();
    fb::Statement st(m_att, tr,
                     QStringLiteral("SELECT P.FASOVKA, P.FASOVKA_PACK, P.PRICE_ROZN, P.QNT, "
                                    "IIF(P.PRIHOD_DOC_ID = S.PRIHOD_DOC_ID AND P.TRADE_NAME_ID = "
                                    "S.TRADE_NAME_ID AND P.FABR_NAME_ID = S.FABR_NAME_ID AND "
                                    "P.SERIES_TOVAR = S.SERIES_TOVAR AND P.GDATE = S.GDATE, 1, 0) "
                                    "FROM TBL_PRIHOD_DOC_LINES P, TBL_PRIHOD_DOC_LINES S "
                                    "WHERE P.ID = :PART AND S.ID = :LOT"));
    st.bind("PART", part).bind("LOT", lot);
    ASSERT_TRUE(st.next());
    // The part batch is sold by the single part, remembers 6 parts per package, prices a part at
    // 100 / 6 rounded to 16.67, and has a received QNT of 0, so its balance comes only from opened
    // packages.
    EXPECT_EQ(st.row().toInt(0), 1);
    EXPECT_EQ(st.row().toInt(1), 6);
    EXPECT_EQ(st.row().toDecimal<2>(2).toString(), QStringLiteral("16.67")); // 100 / 6
    EXPECT_EQ(st.row().toDecimal<4>(3), Quantity(0));
    EXPECT_EQ(st.row().toInt(4), 1); // same goods, series, expiry and document
    tr.commit();

    // The next package goes into the same part batch.
    EXPECT_EQ(pack(lot, 0), part);
    // A second opening reuses the part batch: 4 - 1 = 3 packages, and 4 + 6 = 10 parts.
    EXPECT_EQ(m_s.balance(lot), Quantity(3));
    EXPECT_EQ(m_s.balance(part), Quantity(10));

    // Whole-package goods, part batches and unknown batches are not opened.
    const int whole = m_s.addLot(doc, Quantity(5), 1);
    // Each refusal returns 0 and leaves balances untouched; a batch already of one part per
    // package cannot be opened.
    EXPECT_EQ(pack(whole, 0), 0);
    EXPECT_EQ(pack(part, 0), 0);
    EXPECT_EQ(pack(999999, 0), 0);
    EXPECT_EQ(m_s.balance(whole), Quantity(5));

    // Deleting the opened package's record puts the package back.
    m_s.exec(QStringLiteral("DELETE FROM TBL_PICKING WHERE SOURCE_ID = :LOT AND ID = "
                            "(SELECT MAX(ID) FROM TBL_PICKING)"),
             {{"LOT", int64_t(lot)}});
    // Removing the latest TBL_PICKING row for the batch undoes the second opening: 3 + 1 = 4
    // packages, and 10 - 6 = 4 parts.
    EXPECT_EQ(m_s.balance(lot), Quantity(4));
    EXPECT_EQ(m_s.balance(part), Quantity(4));
}

TEST_F(StockTest, MarkedPackageOpensOnceAndItsCodeFollowsTheParts)
{
    const int doc = m_s.addDocument();
    // Two packages of ten parts at 250, with one marking code per package.
    const int lot = m_s.addLot(doc, Quantity(2), 10, Money(250));
    const int code = m_s.addCode(lot, QStringLiteral("SERIAL0000001"));
    const int other = m_s.addCode(lot, QStringLiteral("SERIAL0000002"));
    auto pack = [&](int hsId) {
        return m_s.scalarInt(QStringLiteral("SELECT NEW_ID FROM PACKING_POSITION(:OLD_ID, 1, "
                                            ":HS_ID, 0, 0)"),
                             {{"OLD_ID", int64_t(lot)}, {"HS_ID", int64_t(hsId)}});
    };
    // An id that is not one of this batch's codes opens nothing.
    EXPECT_EQ(pack(12345), 0); // not a code of this batch
    const int part = pack(code);
    ASSERT_GT(part, 0);
    // Opening the same code again returns the same part batch without taking another package:
    // balances show one package opened (2 - 1 = 1) and its ten parts.
    EXPECT_EQ(pack(code), part);
    EXPECT_EQ(m_s.balance(lot), Quantity(1));
    EXPECT_EQ(m_s.balance(part), Quantity(10));

    // The opened code leaves the batch; a copy of it lists the part batch.
    fb::Transaction tr = m_att.startTransaction();
    fb::Statement st(m_att, tr,
                     QStringLiteral("SELECT H.PRIHOD_DOC_ID, H.ORIGINAL_PDID, H.DISCARDED, "
                                    "H.SN_DM, L.HS_COUNT FROM TBL_HONEST_SIGN H "
                                    "JOIN TBL_PRIHOD_DOC_LINES L ON L.ID = H.PRIHOD_DOC_ID "
                                    "ORDER BY H.ID"));
    struct Row
    {
        int lot, original, discarded;
        QString serial;
        int count;
    };
    // The opened code stays on the batch but written off, the other code is untouched, and the
    // batch's count stays 2; a copy of the opened code lives on the part batch, with ORIGINAL_PDID
    // pointing back to the source batch, making the part batch's count 1.
    const Row expected[] = {{lot, 0, 1, QStringLiteral("SERIAL0000001"), 2},
                            {lot, 0, 0, QStringLiteral("SERIAL0000002"), 2},
                            {part, lot, 0, QStringLiteral("SERIAL0000001"), 1}};
    for (const Row &r : expected) {
        ASSERT_TRUE(st.next());
        EXPECT_EQ(st.row().toInt(0), r.lot);
        EXPECT_EQ(st.row().toInt(1), r.original);
        EXPECT_EQ(st.row().toInt(2), r.discarded);
        EXPECT_EQ(st.row().toString(3), r.serial);
        EXPECT_EQ(st.row().toInt(4), r.count);
    }
    EXPECT_FALSE(st.next());
    tr.commit();
    // Opening a package under a different code makes a new part batch with a larger id rather than
    // reusing the first.
    EXPECT_GT(pack(other), part); // another code, another part batch
}

// Each bad statement runs in its own transaction that is rolled back whether or not it failed;
// afterwards the batch must still show 9 (10 minus the open line's 1) and the check state 1.
TEST_F(StockTest, BadInputIsRefusedAndChangesNothing)
{
    const int doc = m_s.addDocument();
    const int lot = m_s.addLot(doc, Quantity(10));
    const int check = m_s.openCheck();
    m_s.addLine(check, lot, Quantity(1));
    struct Case
    {
        const char *what;
        const char *sql;
        const char *constraint; // named in the error
        bool foreignKey;
    };
    // Each case names the constraint its error text must contain, and says whether the error
    // counts as a foreign key violation; states 0, 5 and 7 are all refused by the state check.
    const Case cases[] = {
        {"line for a missing batch",
         "INSERT INTO TBL_CHECK_LINES (CHECK_ID, PRIHOD_DOC_TOVAR, QNT_SALE) VALUES (:C, 999999, "
         "1)",
         "FK_CHECK_LINES_BATCH", true},
        {"line for a missing check",
         "INSERT INTO TBL_CHECK_LINES (CHECK_ID, PRIHOD_DOC_TOVAR, QNT_SALE) VALUES (999999, :L, "
         "1)",
         "FK_CHECK_LINES_CHECK", true},
        {"negative sold quantity",
         "INSERT INTO TBL_CHECK_LINES (CHECK_ID, PRIHOD_DOC_TOVAR, QNT_SALE) VALUES (:C, :L, -1)",
         "CHK_CHECK_LINES_QNT", false},
        {"negative received quantity",
         "INSERT INTO TBL_PRIHOD_DOC_LINES (PRIHOD_DOC_ID, QNT) VALUES (:D, -5)",
         "CHK_PRIHOD_DOC_LINES_QNT", false},
        {"received quantity made negative",
         "UPDATE TBL_PRIHOD_DOC_LINES SET QNT = -1 WHERE ID = :L", "CHK_PRIHOD_DOC_LINES_QNT",
         false},
        {"state 5", "UPDATE TBL_CHECK SET STATE_CHECK = 5 WHERE ID = :C", "CHK_TBL_CHECK_STATE",
         false},
        {"state 0", "UPDATE TBL_CHECK SET STATE_CHECK = 0 WHERE ID = :C", "CHK_TBL_CHECK_STATE",
         false},
        {"new check in state 7", "INSERT INTO TBL_CHECK (STATE_CHECK) VALUES (7)",
         "CHK_TBL_CHECK_STATE", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        fb::Transaction tr = m_att.startTransaction();
        try {
            fb::Statement st(m_att, tr, QString::fromLatin1(c.sql));
            // Only the parameters a statement actually names are bound, since the cases use
            // different subsets of :C, :L and :D.
            const QStringList names = st.parameterNames();
            if (names.contains(QStringLiteral("C")))
                st.bind("C", check);
            if (names.contains(QStringLiteral("L")))
                st.bind("L", lot);
            if (names.contains(QStringLiteral("D")))
                st.bind("D", doc);
            st.execute();
            ADD_FAILURE() << "accepted";
        } catch (const fb::Error &e) {
            EXPECT_TRUE(e.text().contains(QLatin1String(c.constraint))) << e.text().toStdString();
            EXPECT_EQ(e.isForeignKeyViolation(), c.foreignKey);
        }
        // The rollback runs after both outcomes, so a statement that was wrongly accepted cannot
        // leak into the next case or into the checks below.
        tr.rollback();
        EXPECT_EQ(m_s.balance(lot), Quantity(9));
        EXPECT_EQ(m_s.scalarInt(QStringLiteral("SELECT STATE_CHECK FROM TBL_CHECK WHERE ID = :C"),
                                {{"C", int64_t(check)}}),
                  1);
    }
}

// A posted invoice whose lines were sold refuses deletion by its foreign
// key; once the sold line points at another batch it goes, and its lines are
// logged for the stock view.
TEST_F(StockTest, SoldInvoiceRefusesDeletionUntilItsSalesMove)
{
    // The document and the other invoice use storage 1, the STORAGE_ID the deleted-lines log is
    // checked for; the batch has four parts per package.
    const int sold = m_s.addDocument(1);
    const int lot = m_s.addLot(sold, Quantity(10), 4);
    const int part = m_s.scalarInt(QStringLiteral("SELECT NEW_ID FROM PACKING_POSITION(:L, 1, 0, "
                                                  "0, 0)"),
                                   {{"L", int64_t(lot)}});
    // Opening one package leaves 9 packages and puts a part batch into the same document, so the
    // invoice now has two lines.
    ASSERT_GT(part, 0);
    const int other = m_s.addLot(m_s.addDocument(1), Quantity(10));
    const int check = m_s.openCheck();
    const int line = m_s.addLine(check, lot, Quantity(2));
    m_s.setState(check, 3);
    // Records the highest history id before the deletion, so the log rows written by the deletion
    // can be told apart.
    const int lastHistory = m_s.scalarInt(QStringLiteral("SELECT MAX(HISTORY_PRIHOD_ID) "
                                                         "FROM TBL_PRIHOD_DOC_LINES"));

    try {
        m_s.exec(QStringLiteral("DELETE FROM TBL_PRIHOD_DOC WHERE ID = :ID"),
                 {{"ID", int64_t(sold)}});
        ADD_FAILURE() << "a sold invoice was deleted";
    } catch (const fb::Error &e) {
        EXPECT_TRUE(e.isForeignKeyViolation()) << e.text().toStdString();
    }
    // The refused deletion left both lines, and the batch still shows 9 - 2 sold = 7.
    EXPECT_EQ(m_s.scalarInt(QStringLiteral("SELECT COUNT(*) FROM TBL_PRIHOD_DOC_LINES "
                                           "WHERE PRIHOD_DOC_ID = :ID"),
                            {{"ID", int64_t(sold)}}),
              2);
    EXPECT_EQ(m_s.balance(lot), Quantity(7));

    // Moving the sold line to the other invoice's batch takes the 2 units along: 10 - 2 = 8 there.
    m_s.exec(QStringLiteral("UPDATE TBL_CHECK_LINES SET PRIHOD_DOC_TOVAR = :O WHERE ID = :ID"),
             {{"O", int64_t(other)}, {"ID", int64_t(line)}});
    m_s.exec(QStringLiteral("DELETE FROM TBL_PRIHOD_DOC WHERE ID = :ID"), {{"ID", int64_t(sold)}});
    EXPECT_EQ(m_s.balance(other), Quantity(8));
    // The deletion logs both removed lines, the batch and its part batch, with new history ids,
    // and removes their opening records from TBL_PICKING.
    EXPECT_EQ(
        m_s.scalarInt(QStringLiteral("SELECT COUNT(*) FROM TBL_PRIHOD_DOC_LINES_DELETED "
                                     "WHERE PID IN (:A, :B) AND STORAGE_ID = 1 "
                                     "AND HISTORY_ID > :H"),
                      {{"A", int64_t(lot)}, {"B", int64_t(part)}, {"H", int64_t(lastHistory)}}),
        2);
    EXPECT_EQ(m_s.scalarInt(QStringLiteral("SELECT COUNT(*) FROM TBL_PICKING")), 0);
}

// The counters the stock view and the exchange refresh by.
TEST_F(StockTest, HistoryIdsGrowOnEveryChange)
{
    // Each batch line carries a history id; c is created last, so hc is newer than any id read
    // before the check exists.
    const int doc = m_s.addDocument();
    const int a = m_s.addLot(doc, Quantity(10));
    const int b = m_s.addLot(doc, Quantity(10));
    const int c = m_s.addLot(m_s.addDocument(), Quantity(10));
    auto history = [&](int lot) {
        return m_s.scalarInt(QStringLiteral("SELECT HISTORY_PRIHOD_ID FROM TBL_PRIHOD_DOC_LINES "
                                            "WHERE ID = :ID"),
                             {{"ID", int64_t(lot)}});
    };
    const int ha = history(a), hb = history(b), hc = history(c);
    const int check = m_s.openCheck();
    m_s.addLine(check, a, Quantity(1));
    // Adding a line to a advances its history id past every earlier one, while the untouched batch
    // b keeps its id.
    EXPECT_GT(history(a), hc);
    EXPECT_EQ(history(b), hb);

    // A change of the document reaches all of its lines, and only them.
    const int before = history(a);
    // Changing the document's status advances the ids of both its lines and leaves the other
    // document's line as it was.
    m_s.exec(QStringLiteral("UPDATE TBL_PRIHOD_DOC SET STATUS_NAKLAD = 1 WHERE ID = :ID"),
             {{"ID", int64_t(doc)}});
    EXPECT_GT(history(a), before);
    EXPECT_GT(history(b), before);
    EXPECT_EQ(history(c), hc);
    EXPECT_GT(ha, 0);

    auto checkHistory = [&] {
        return m_s.scalarInt(QStringLiteral("SELECT HISTORY_ID FROM TBL_CHECK WHERE ID = :ID"),
                             {{"ID", int64_t(check)}});
    };
    // A check has its own history id, advanced by a change of state.
    const int h1 = checkHistory();
    m_s.setState(check, 2);
    EXPECT_GT(checkHistory(), h1);
    // GEN_ID with an increment of 0 reads the DOC_HISTORY_ID generator without advancing it.
    EXPECT_GT(m_s.scalarInt(QStringLiteral("SELECT GEN_ID(DOC_HISTORY_ID, 0) FROM RDB$DATABASE")),
              0);
}

// A deferred check taken back on another terminal belongs to that terminal:
// the first terminal's clean-up of its own open checks leaves it alone.
TEST_F(StockTest, OpenCheckBelongsToTheConnectionThatHoldsIt)
{
    // A second attachment acts as the other terminal; each attachment has its own
    // CURRENT_CONNECTION.
    fb::Attachment other = m_db.attach();
    StockDb there(other);
    const int lot = m_s.addLot(m_s.addDocument(), Quantity(5));
    const int check = m_s.openCheck();
    m_s.addLine(check, lot, Quantity(1));
    // A new check records the connection that opened it.
    const int here = m_s.scalarInt(QStringLiteral("SELECT CURRENT_CONNECTION FROM RDB$DATABASE"));
    EXPECT_EQ(m_s.scalarInt(QStringLiteral("SELECT CONNECTION_ID FROM TBL_CHECK WHERE ID = :ID"),
                            {{"ID", int64_t(check)}}),
              here);
    m_s.setState(check, 2);
    there.setState(check, 1); // taken back into the other terminal's check window

    // Each terminal's clean-up deletes only open checks that carry its own connection id; the
    // first one finds none, since taking the check back gave it to the other connection.
    m_s.exec(QStringLiteral("DELETE FROM TBL_CHECK TC WHERE TC.STATE_CHECK = 1 AND "
                            "TC.\"CONNECTION_ID\"=CURRENT_CONNECTION"));
    EXPECT_EQ(m_s.scalarInt(QStringLiteral("SELECT COUNT(*) FROM TBL_CHECK")), 1);
    there.exec(QStringLiteral("DELETE FROM TBL_CHECK TC WHERE TC.STATE_CHECK = 1 AND "
                              "TC.\"CONNECTION_ID\"=CURRENT_CONNECTION"));
    // The other terminal's clean-up removes the check, and deleting it frees its 1 unit back to 5.
    EXPECT_EQ(m_s.scalarInt(QStringLiteral("SELECT COUNT(*) FROM TBL_CHECK")), 0);
    EXPECT_EQ(m_s.balance(lot), Quantity(5));
}

TEST_F(StockTest, GoodsHistoryListsArrivalsAndSalesWithRunningBalance)
{
    const int doc = m_s.addDocument();
    // Ten packages of four parts each; the next two documents are there only to show what the
    // history leaves out.
    const int lot = m_s.addLot(doc, Quantity(10), 4);
    m_s.addLot(m_s.addDocument(2), Quantity(7));    // another storage
    m_s.addLot(m_s.addDocument(1, 1), Quantity(9)); // not posted
    const int part = m_s.scalarInt(QStringLiteral("SELECT NEW_ID FROM PACKING_POSITION(:L, 1, 0, "
                                                  "0, 0)"),
                                   {{"L", int64_t(lot)}});
    const int check = m_s.openCheck();
    m_s.addLine(check, lot, Quantity(3));
    m_s.addLine(check, part, Quantity(2)); // two parts of four: half a package
    m_s.setState(check, 3);
    m_s.setState(m_s.openCheck(), 2); // an empty deferred check adds nothing

    // Expected rows: the arrival is 10 packages = 40 parts; the first sale is 3 packages; selling
    // 2 parts counts as 0.5 package and 2 units; the running balance goes 10, 7, 6.5. Opening the
    // package adds no row of its own.
    fb::Transaction tr = m_att.startTransaction();
    fb::Statement st(m_att, tr,
                     QStringLiteral("SELECT TYPE, QNT_PRIHOD, QNT_PRIHOD_UNIT, QNT_RASHOD, "
                                    "QNT_RASHOD_UNIT, CUR_OSTATOK, NUM_DOC FROM "
                                    "GET_GOODS_HISTORY(10, 1)"));
    struct Row
    {
        const char *type, *in, *inUnits, *out, *outUnits, *balance;
    };
    const Row expected[] = {{"П", "10", "40", "0", "0", "10"},
                            {"Р", "0", "0", "3", "3", "7"},
                            {"Р", "0", "0", "0.5", "2", "6.5"}};
    for (const Row &r : expected) {
        ASSERT_TRUE(st.next());
        EXPECT_EQ(st.row().toString(0), QString::fromUtf8(r.type));
        EXPECT_EQ(st.row().toDecimal<4>(1), qnt(r.in));
        EXPECT_EQ(st.row().toDecimal<4>(2), qnt(r.inUnits));
        EXPECT_EQ(st.row().toDecimal<4>(3), qnt(r.out));
        EXPECT_EQ(st.row().toDecimal<4>(4), qnt(r.outUnits));
        EXPECT_EQ(st.row().toDecimal<4>(5), qnt(r.balance));
    }
    EXPECT_FALSE(st.next());
}

// Stock changes committed by one attachment reach another as events;
// rolled-back changes do not.
TEST_F(StockTest, StockChangeInOneAttachmentRaisesEventsInAnother)
{
    const int doc = m_s.addDocument();
    const int lot = m_s.addLot(doc, Quantity(5));
    // The writer is a separate attachment, so events it posts must cross to the listener on m_att.
    fb::Attachment writer = m_db.attach();
    fb::EventListener listener(
        m_att, {QStringLiteral("UPDATE_ASSORTIMENT"), QStringLiteral("UPDATE_ALL_ASSORTIMENT")});
    QSignalSpy spy(&listener, &fb::EventListener::posted);
    spy.wait(300); // the first answer only carries the counts so far
    spy.clear();

    {
        fb::Transaction tr = writer.startTransaction();
        fb::Statement(writer, tr,
                      QStringLiteral("INSERT INTO TBL_CHECK_LINES (CHECK_ID, PRIHOD_DOC_TOVAR, "
                                     "QNT_SALE) VALUES (:C, :L, 1)"))
            .bind("C", StockDb(writer).openCheck())
            .bind("L", lot)
            .execute();
        // The insert is rolled back, so no event may arrive within the wait that follows.
        tr.rollback();
    }
    EXPECT_FALSE(spy.wait(500));

    // A committed line raises UPDATE_ASSORTIMENT, and the listening attachment sees the new
    // balance of 5 - 1 = 4.
    StockDb(writer).addLine(StockDb(writer).openCheck(), lot, Quantity(1));
    ASSERT_TRUE(spy.wait(5000));
    EXPECT_EQ(spy.at(0).at(0).toString(), QStringLiteral("UPDATE_ASSORTIMENT"));
    EXPECT_EQ(m_s.balance(lot), Quantity(4));

    spy.clear();
    StockDb(writer).exec(
        QStringLiteral("UPDATE TBL_PRIHOD_DOC SET STATUS_NAKLAD = 1 WHERE ID = :D"),
        {{"D", int64_t(doc)}});
    QStringList names;
    // Event names are collected again from the whole spy after each arrival, until two names are
    // seen or a wait of five seconds runs out, since a document change may post more than one
    // event.
    while (names.size() < 2 && spy.wait(5000)) {
        names.clear();
        for (const auto &args : spy)
            names << args.at(0).toString();
    }
    EXPECT_TRUE(names.contains(QStringLiteral("UPDATE_ALL_ASSORTIMENT")))
        << names.join(',').toStdString();
}

} // namespace
