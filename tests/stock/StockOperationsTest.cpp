/*
 * Tests StockOperations against a test database: recalculating balances overwritten by hand,
 * releasing reservations, setting packaging, barcode and print list, and the TBL_ASSORTIMENT
 * snapshot kept by fillSnapshot. The fixture creates storages 1 and 2, name 101, maker 201 and a
 * document in storage 1 with status 3. lot() adds batches to that document and corrupt() writes
 * balance and reserve directly. StockSnapshotTest compares the incrementally updated snapshot with
 * one rebuilt after clearing TBL_ASSORTIMENT_STATE.
 */
#include "StockTestDb.h"
#include "stock/StockList.h"
#include "stock/StockOperations.h"
#include "stock/StockQueries.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

namespace {

class StockOperationsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_db.isValid());
        m_att = m_db.attach();
        StockTestDb s(m_att);
        s.addStorage(1, true);
        s.addStorage(2, true);
        s.addName(101, QStringLiteral("Анальгин табл."));
        s.addMaker(201, QStringLiteral("Фармстандарт"));
        m_doc = s.addDocument(1, 3);
    }

    // Adds a batch of qnt units with the given packaging to the fixture's document and returns its
    // line id.
    int lot(Quantity qnt = Quantity(5), int fasovka = 1)
    {
        StockTestDb::Lot l;
        l.document = m_doc;
        l.qnt = qnt;
        l.fasovka = fasovka;
        return StockTestDb(m_att).addLot(l);
    }

    void corrupt(int id, const char *balance, const char *reserved)
    {
        // straight past the triggers' bookkeeping, as a crash or an old
        // program version might leave it
        StockTestDb(m_att).exec(QStringLiteral("UPDATE TBL_PRIHOD_DOC_LINES SET QNT_BALANCE = :B, "
                                               "QNT_RESERVED = :R WHERE ID = :ID"),
                                {{"B", StockTestDb::value(Quantity::fromString(balance))},
                                 {"R", StockTestDb::value(Quantity::fromString(reserved))},
                                 {"ID", int64_t(id)}});
    }

    TestDatabase m_db;
    fb::Attachment m_att;
    int m_doc = 0;
};

TEST_F(StockOperationsTest, RecalculationRestoresBalancesCorruptedByHand)
{
    StockTestDb s(m_att);
    std::vector<int> lots;
    // Sixty-five batches make the progress callback fire twice, at positions 30 and 60 of 65, and
    // not at the end.
    for (int i = 0; i < 65; ++i)
        lots.push_back(lot());
    const int sold = s.addCheck(1);
    s.addLine(sold, lots[0], Quantity(2));
    s.setCheckState(sold, 3);
    const int deferred = s.addCheck(1);
    s.addLine(deferred, lots[1], Quantity(1));
    s.setCheckState(deferred, 2);
    corrupt(lots[0], "40", "0");
    corrupt(lots[1], "5", "0");
    corrupt(lots[2], "-3", "7");

    std::vector<std::pair<int, int>> progress;
    StockOperations(m_att).recalcAll([&](int position, int count) {
        progress.push_back({position, count});
    });
    EXPECT_EQ(progress, (std::vector<std::pair<int, int>>{{30, 65}, {60, 65}}));
    // Stored values are ignored and rebuilt from quantity and checks: lots[0] 5 - 2 sold = 3;
    // lots[1] 5 - 1 deferred = 4 with 1 reserved; lots[2] back to 5 and 0.
    EXPECT_EQ(s.balance(lots[0]), Quantity(3));
    EXPECT_EQ(s.reserved(lots[0]), Quantity(0));
    EXPECT_EQ(s.balance(lots[1]), Quantity(4));
    EXPECT_EQ(s.reserved(lots[1]), Quantity(1));
    EXPECT_EQ(s.balance(lots[2]), Quantity(5));
    EXPECT_EQ(s.reserved(lots[2]), Quantity(0));

    // one batch: only that one
    corrupt(lots[3], "9", "0");
    corrupt(lots[4], "9", "0");
    // recalcPosition rewrites only the given batch, so lots[4] keeps its corrupted 9.
    StockOperations(m_att).recalcPosition(lots[3]);
    EXPECT_EQ(s.balance(lots[3]), Quantity(5));
    EXPECT_EQ(s.balance(lots[4]), Quantity(9));
}

// A reservation is given back only when no deferred check holds the batch.
TEST_F(StockOperationsTest, ReleasingAReservation)
{
    StockTestDb s(m_att);
    const int held = lot();
    const int deferred = s.addCheck(1);
    s.addLine(deferred, held, Quantity(2));
    s.setCheckState(deferred, 2);
    ASSERT_EQ(s.reserved(held), Quantity(2));
    // The deferred check still holds 2 of 5, so the release is refused and balance 3 and reserve 2
    // stay.
    EXPECT_FALSE(StockOperations(m_att).releaseReservation(held));
    EXPECT_EQ(s.balance(held), Quantity(3));
    EXPECT_EQ(s.reserved(held), Quantity(2));

    const int stale = lot();
    corrupt(stale, "3", "2");
    // No check holds this batch, so the stale reserve of 2 returns to the balance: 3 + 2 = 5.
    EXPECT_TRUE(StockOperations(m_att).releaseReservation(stale));
    EXPECT_EQ(s.balance(stale), Quantity(5));
    EXPECT_EQ(s.reserved(stale), Quantity(0));
}

TEST_F(StockOperationsTest, PackagingBarcodeAndPrintList)
{
    StockTestDb s(m_att);
    const int id = lot();
    StockOperations ops(m_att);
    // The snapshot is filled first so the batch has a TBL_ASSORTIMENT row, where the new barcode
    // must appear as well.
    ops.fillSnapshot(1);
    ops.setFasovka(id, 10);
    ops.setBarcode(id, QStringLiteral("4601234567890"));
    ops.addToPrintList(id);
    // Adding the same batch twice must still leave one print-list row.
    ops.addToPrintList(id);
    EXPECT_EQ(s.scalar(QStringLiteral("SELECT FASOVKA FROM TBL_PRIHOD_DOC_LINES WHERE ID = :ID"),
                       {{"ID", int64_t(id)}}),
              10);
    for (const char *table : {"TBL_PRIHOD_DOC_LINES", "TBL_ASSORTIMENT"})
        EXPECT_EQ(s.scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE ID = :ID AND EAN13 = "
                                          "'4601234567890'")
                               .arg(QLatin1String(table)),
                           {{"ID", int64_t(id)}}),
                  1)
            << table;
    EXPECT_EQ(s.scalar(QStringLiteral("SELECT COUNT(*) FROM TBL_NAMES_TO_PRINT "
                                      "WHERE PRIHOD_TOVAR_ID = :ID"),
                       {{"ID", int64_t(id)}}),
              1);
}

// The login snapshot: batches holding at least 0.9 of one sellable part;
// brought up to date from the changes, equal to a rebuild from scratch.
class StockSnapshotTest : public StockOperationsTest
{
protected:
    struct Row
    {
        int id;
        QString name;
        Quantity balance;
        // Defaulted equality lets whole snapshots be compared with ==.
        bool operator==(const Row &) const = default;
    };

    std::vector<Row> snapshot()
    {
        std::vector<Row> rows;
        fb::Transaction tr = m_att.startTransaction();
        fb::Statement st(m_att, tr,
                         QStringLiteral("SELECT ID, TRADE_NAME, QNT_BALANCE FROM TBL_ASSORTIMENT "
                                        "ORDER BY ID"));
        while (st.next())
            rows.push_back({st.row().toInt(0), st.row().toString(1), st.row().toDecimal<4>(2)});
        st.close();
        tr.commit();
        return rows;
    }

    std::vector<Row> rebuilt()
    {
        // Clearing TBL_ASSORTIMENT_STATE before fillSnapshot gives the from-scratch result the
        // incremental snapshot is compared with.
        StockTestDb(m_att).exec(QStringLiteral("DELETE FROM TBL_ASSORTIMENT_STATE"));
        StockOperations(m_att).fillSnapshot(1);
        return snapshot();
    }
};

TEST_F(StockSnapshotTest, HoldsWhatCanBeSoldAndFollowsTheChanges)
{
    StockTestDb s(m_att);
    // With packaging 10, 0.1 is one sellable part and passes the 0.9 threshold; 0.05 is half a
    // part, so dust stays out and two rows remain.
    const int tenth = lot(Quantity::fromString(QStringLiteral("0.1")), 10);
    const int dust = lot(Quantity::fromString(QStringLiteral("0.05")), 10);
    const int whole = lot(Quantity(5));
    StockOperations ops(m_att);
    ops.fillSnapshot(1);
    std::vector<Row> rows = snapshot();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].id, tenth);
    EXPECT_EQ(rows[1].id, whole);
    EXPECT_EQ(rows[1].name, QStringLiteral("Анальгин табл."));
    EXPECT_NE(dust, 0);

    // a sale, a new batch, a deleted one, an unposted document, a name
    // longer than the snapshot's column
    const int check = s.addCheck(1);
    s.addLine(check, whole, Quantity(2));
    s.setCheckState(check, 3);
    // The 300-character name must come back cut to 250 characters.
    s.addName(102, QString(300, QChar(u'Я')));
    StockTestDb::Lot l;
    l.document = m_doc;
    l.trade = 102;
    const int longName = s.addLot(l);
    s.exec(QStringLiteral("DELETE FROM TBL_PRIHOD_DOC_LINES WHERE ID = :ID"),
           {{"ID", int64_t(tenth)}});
    const int otherDoc = s.addDocument(1, 3);
    l.document = otherDoc;
    l.trade = 101;
    const int unposted = s.addLot(l);
    ops.fillSnapshot(1);
    // whole, longName and the batch in otherDoc; tenth is gone.
    ASSERT_EQ(snapshot().size(), 3u);
    s.exec(QStringLiteral("UPDATE TBL_PRIHOD_DOC SET STATUS_NAKLAD = 1 WHERE ID = :ID"),
           {{"ID", int64_t(otherDoc)}});
    // Unposting otherDoc removes its batch, leaving whole (5 - 2 = 3) and longName.
    ops.fillSnapshot(1);
    rows = snapshot();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].id, whole);
    EXPECT_EQ(rows[0].balance, Quantity(3));
    EXPECT_EQ(rows[1].id, longName);
    EXPECT_EQ(rows[1].name, QString(250, QChar(u'Я')));
    EXPECT_NE(unposted, 0);
    EXPECT_EQ(rows, rebuilt());

    // the templates' data set: the snapshot's balances, the live reserves
    const int deferred = s.addCheck(1);
    s.addLine(deferred, whole, Quantity(1));
    s.setCheckState(deferred, 2);
    {
        fb::Transaction tr = m_att.startTransaction();
        fb::Statement st(m_att, tr, StockQueries::reportDataSet());
        st.bind(QStringLiteral("STORAGE_ID"), 1);
        std::vector<std::tuple<int, Quantity, Quantity>> report;
        while (st.next())
            report.push_back({st.row().toInt(QStringLiteral("ID")),
                              st.row().toQuantity(QStringLiteral("QNT_BALANCE")),
                              st.row().toQuantity(QStringLiteral("QNT_RESERVED"))});
        tr.commit();
        ASSERT_EQ(report.size(), 2u);
        // The balance comes from the snapshot, not rebuilt since the deferred check, so it still
        // reads 3, while the reserve of 1 is read live.
        EXPECT_EQ(report[0], std::make_tuple(whole, Quantity(3), Quantity(1)));
    }

    // another storage: rebuilt for it
    l.document = s.addDocument(2, 3);
    const int elsewhere = s.addLot(l);
    // Building for storage 2 replaces storage 1's rows, leaving only that storage's batch.
    ops.fillSnapshot(2);
    rows = snapshot();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].id, elsewhere);
}

// A sale still uncommitted while the snapshot is built is taken at the next
// build, though its history id is older than that build.
TEST_F(StockSnapshotTest, ChangeCommittedAfterABuildIsTakenByTheNext)
{
    const int id = lot(Quantity(5));
    StockOperations ops(m_att);
    ops.fillSnapshot(1);

    fb::Attachment other = m_db.attach();
    fb::Transaction pending = other.startTransaction();
    {
        fb::Statement st(other, pending,
                         QStringLiteral("UPDATE TBL_PRIHOD_DOC_LINES SET QNT = 2 WHERE ID = :ID"));
        st.bind(QStringLiteral("ID"), id);
        st.execute();
    }
    StockTestDb(m_att).addLot({m_doc});
    ops.fillSnapshot(1); // sees the new batch, not the change in flight
    pending.commit();
    // Ordered by ID, the first row is the original batch; its committed change is not seen until
    // the next build, which must give 2 and equal a rebuild.
    ASSERT_EQ(snapshot()[0].balance, Quantity(5));
    ops.fillSnapshot(1);
    EXPECT_EQ(snapshot()[0].balance, Quantity(2));
    EXPECT_EQ(snapshot(), rebuilt());
}

} // namespace
