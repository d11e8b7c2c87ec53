#include "StockDb.h"
#include "data/SchemaUpgrader.h"
#include "support/TestDatabase.h"

#include <QUuid>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

// Two terminals on the shared server selling from one batch.
class StockServerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CASH_REQUIRE_SERVER();
        m_params.database = TestDatabase::serverAddress() + QLatin1Char(':') +
                            TestDatabase::serverFolder() + QLatin1Char('/') +
                            QUuid::createUuid().toString(QUuid::Id128) + QStringLiteral(".fdb");
        m_params.password = TestDatabase::serverPassword();
        fb::Attachment att = fb::Attachment::create(m_params);
        SchemaUpgrader::upgrade(att);
        StockDb s(att);
        m_lot = s.addLot(s.addDocument(), Quantity(1));
    }

    // The payment's balance rule: lines of the check whose batch balance is
    // below the line's MIN_QNT.
    static int linesBelowMinimum(fb::Attachment &att, int check)
    {
        return StockDb(att).scalarInt(
            QStringLiteral("SELECT COUNT(*) FROM TBL_CHECK_LINES TCL JOIN TBL_PRIHOD_DOC_LINES PDL "
                           "ON PDL.ID = TCL.PRIHOD_DOC_TOVAR WHERE TCL.CHECK_ID = :C AND "
                           "PDL.QNT_BALANCE < IIF(IIF(TCL.FASOVKA=0, 1, TCL.FASOVKA)=1, 0, "
                           "(-0.5000/TCL.FASOVKA))"),
            {{"C", int64_t(check)}});
    }

    fb::ConnectParams m_params;
    int m_lot = 0;
};

// Both terminals saw one unit and both added it: the free balance goes to
// -1, both see it, and the balance rule refuses the payment.
TEST_F(StockServerTest, LastUnitAddedOnTwoTerminalsShowsTheOverlap)
{
    fb::Attachment a = fb::Attachment::attach(m_params);
    fb::Attachment b = fb::Attachment::attach(m_params);
    StockDb sa(a), sb(b);
    ASSERT_EQ(sa.balance(m_lot), Quantity(1));
    ASSERT_EQ(sb.balance(m_lot), Quantity(1));
    const int checkA = sa.openCheck();
    const int checkB = sb.openCheck();
    EXPECT_NE(checkA, checkB);
    sa.addLine(checkA, m_lot, Quantity(1));
    sb.addLine(checkB, m_lot, Quantity(1));

    EXPECT_EQ(sa.balance(m_lot), Quantity(-1));
    EXPECT_EQ(sb.balance(m_lot), Quantity(-1));
    EXPECT_EQ(linesBelowMinimum(a, checkA), 1);
    EXPECT_EQ(linesBelowMinimum(b, checkB), 1);

    // The first terminal drops its line: the second may sell.
    sa.exec(QStringLiteral("DELETE FROM TBL_CHECK WHERE ID = :ID"), {{"ID", int64_t(checkA)}});
    EXPECT_EQ(sb.balance(m_lot), Quantity(0));
    EXPECT_EQ(linesBelowMinimum(b, checkB), 0);
    sb.setState(checkB, 3);
    EXPECT_EQ(sa.balance(m_lot), Quantity(0));
}

// Truly at the same time: the batch row is held by the first sale until it
// commits; the second terminal waits (or, without waiting, is refused) and
// then takes the unit too, so the overlap is never lost.
TEST_F(StockServerTest, ConcurrentSalesOfOneBatchAreNotLost)
{
    fb::Attachment a = fb::Attachment::attach(m_params);
    fb::Attachment b = fb::Attachment::attach(m_params);
    const int checkA = StockDb(a).openCheck();
    const int checkB = StockDb(b).openCheck();
    const QString addLine =
        QStringLiteral("INSERT INTO TBL_CHECK_LINES (CHECK_ID, PRIHOD_DOC_TOVAR, "
                       "QNT_SALE) VALUES (:C, :L, 1)");

    fb::Transaction ta = a.startTransaction();
    fb::Statement(a, ta, addLine).bind("C", checkA).bind("L", m_lot).execute();

    {
        fb::Transaction noWait =
            b.startTransaction(fb::Attachment::Isolation::ReadCommitted, false);
        try {
            fb::Statement(b, noWait, addLine).bind("C", checkB).bind("L", m_lot).execute();
            ADD_FAILURE() << "the batch was changed under an uncommitted sale";
        } catch (const fb::Error &e) {
            EXPECT_TRUE(e.isLockConflict()) << e.text().toStdString();
        }
    }

    std::atomic<bool> finished = false;
    QString failure;
    std::thread second([&] {
        try {
            fb::Transaction tb = b.startTransaction();
            fb::Statement(b, tb, addLine).bind("C", checkB).bind("L", m_lot).execute();
            tb.commit();
        } catch (const fb::Error &e) {
            failure = e.text();
        }
        finished = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_FALSE(finished); // waits for the first sale
    ta.commit();
    second.join();
    EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
    EXPECT_EQ(StockDb(a).balance(m_lot), Quantity(-1));
    EXPECT_EQ(StockDb(b).balance(m_lot), Quantity(-1));
}

} // namespace
