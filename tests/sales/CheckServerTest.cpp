#include "../stock/StockTestDb.h"
#include "data/SchemaUpgrader.h"
#include "sales/CheckModel.h"
#include "sales/ReservedList.h"
#include "support/TestDatabase.h"

#include <QUuid>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <thread>

namespace {

class Host : public CheckHost
{
public:
    void log(const QString &) override {}
    std::optional<Money> askAmount() override { return std::nullopt; }
};

// Two terminals on the shared server take the last unit of a batch: one gets
// it, the other is told and its check stays as it was, also while the first
// one's sale is still uncommitted when the second one adds.
TEST(CheckServerTest, TwoTerminalsAddTheLastUnit)
{
    CASH_REQUIRE_SERVER();
    fb::ConnectParams params;
    params.database = TestDatabase::serverAddress() + QLatin1Char(':') +
                      TestDatabase::serverFolder() + QLatin1Char('/') +
                      QUuid::createUuid().toString(QUuid::Id128) + QStringLiteral(".fdb");
    params.password = TestDatabase::serverPassword();
    int last = 0;
    int lastButOne = 0;
    {
        fb::Attachment att = fb::Attachment::create(params);
        SchemaUpgrader::upgrade(att);
        StockTestDb s(att);
        s.addStorage(1, true);
        s.addName(101, QStringLiteral("Анальгин табл."));
        StockTestDb::Lot l;
        l.document = s.addDocument(1, 3);
        l.qnt = Quantity(1);
        last = s.addLot(l);
        lastButOne = s.addLot(l);
    }
    fb::Attachment first = fb::Attachment::attach(params);
    fb::Attachment second = fb::Attachment::attach(params);
    Host host;
    CheckModel one(first, host);
    CheckModel two(second, host);
    for (CheckModel *m : {&one, &two}) {
        m->settings().userId = 1;
        m->settings().storageId = 1;
    }

    // one after the other
    EXPECT_EQ(one.AddPosition(last, 1), QString());
    const QString refused = two.AddPosition(last, 1);
    EXPECT_FALSE(refused.isEmpty());
    EXPECT_TRUE(two.lines().empty());
    EXPECT_EQ(StockTestDb(first).balance(last), Quantity(0));

    // the same while the first terminal's line is not yet committed: the
    // second one waits for the batch and then finds nothing free
    fb::Transaction tr = first.startTransaction();
    {
        fb::Statement st(first, tr,
                         QStringLiteral("INSERT INTO TBL_CHECK_LINES (CHECK_ID, PRIHOD_DOC_TOVAR, "
                                        "PRICE_SALE, QNT_SALE) VALUES (:C, :L, 100, 1)"));
        st.bind("C", one.checkId());
        st.bind("L", lastButOne);
        st.execute();
    }
    QString answer = QStringLiteral("not run");
    std::thread other([&] { answer = two.AddPosition(lastButOne, 1); });
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    tr.commit();
    other.join();
    EXPECT_FALSE(answer.isEmpty());
    EXPECT_NE(answer, QStringLiteral("not run"));
    EXPECT_TRUE(two.lines().empty());
    EXPECT_EQ(StockTestDb(first).balance(lastButOne), Quantity(0));
    EXPECT_EQ(
        StockTestDb(first).scalar(
            QStringLiteral("SELECT COUNT(*) FROM TBL_CHECK_LINES WHERE PRIHOD_DOC_TOVAR = :L"),
            {{"L", int64_t(lastButOne)}}),
        1);
}

// The other terminal sells from the same batch while this one defers a
// check, takes a deferred one back or deletes a line: each moves the batch's
// balance, so it waits for the other one's transaction and then meets an
// update conflict. The unit of work is run again and goes through.
TEST(CheckServerTest, ChangeOfABatchTheOtherTerminalChangesToo)
{
    CASH_REQUIRE_SERVER();
    const fb::ConnectParams params = TestDatabase::newServerDatabase();
    int lot = 0;
    {
        fb::Attachment att = fb::Attachment::create(params);
        SchemaUpgrader::upgrade(att);
        StockTestDb s(att);
        s.addStorage(1, true);
        s.addName(101, QStringLiteral("Анальгин табл."));
        StockTestDb::Lot l;
        l.document = s.addDocument(1, 3);
        l.qnt = Quantity(20);
        lot = s.addLot(l);
    }
    fb::Attachment first = fb::Attachment::attach(params);
    fb::Attachment second = fb::Attachment::attach(params);
    Host host;
    CheckModel check(first, host);
    check.settings().userId = 1;
    check.settings().storageId = 1;
    StockTestDb db(first);
    // the other terminal's open check: this one's clean-up leaves it alone
    const int otherCheck = StockTestDb(second).addCheck(1);

    struct Case
    {
        const char *name;
        std::function<void(int checkId)> prepare;
        std::function<bool(int checkId)> act;
        int state; // of the check afterwards; 0: no line left
    };
    ReservedList reserved(first);
    const Case cases[] = {
        {"defer", [&](int) {},
         [&](int) {
             check.deferCheck();
             return true;
         },
         2},
        {"take back", [&](int) { check.deferCheck(); },
         [&](int id) { return reserved.takeBack(id); }, 1},
        {"delete line", [&](int) {},
         [&](int) {
             check.deleteLine(check.lines().front().id);
             return check.lines().empty();
         },
         0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(check.AddPosition(lot, 1), QString());
        const int id = check.checkId();
        c.prepare(id);

        // the other terminal's line on the batch, not yet committed
        fb::Transaction tr = second.startTransaction();
        {
            fb::Statement st(second, tr,
                             QStringLiteral("INSERT INTO TBL_CHECK_LINES (CHECK_ID, "
                                            "PRIHOD_DOC_TOVAR, PRICE_SALE, QNT_SALE) "
                                            "VALUES (:C, :L, 100, 1)"));
            st.bind("C", otherCheck);
            st.bind("L", lot);
            st.execute();
        }
        bool done = false;
        std::string error = "not run";
        std::thread mine([&] {
            try {
                done = c.act(id);
                error.clear();
            } catch (const fb::Error &e) {
                error = e.text().toStdString();
            }
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        tr.commit();
        mine.join();
        EXPECT_EQ(error, "");
        EXPECT_TRUE(done);
        if (c.state > 0)
            EXPECT_EQ(db.scalar(QStringLiteral("SELECT STATE_CHECK FROM TBL_CHECK WHERE ID=:ID"),
                                {{"ID", int64_t(id)}}),
                      c.state);
        // the balances kept equal a recalculation from scratch
        const Quantity kept = db.balance(lot);
        db.exec(QStringLiteral("EXECUTE PROCEDURE STOCK_RECALC_ONE(:ID)"), {{"ID", int64_t(lot)}});
        EXPECT_EQ(db.balance(lot), kept);
        check.deleteAllLines();
    }
}

} // namespace
