#include "../stock/StockTestDb.h"
#include "data/SchemaUpgrader.h"
#include "sales/ReservedList.h"
#include "support/TestDatabase.h"

#include <QUuid>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

int stateOf(fb::Attachment &att, int checkId)
{
    return int(
        StockTestDb(att).scalar(QStringLiteral("SELECT STATE_CHECK FROM TBL_CHECK WHERE ID=:ID"),
                                {{"ID", int64_t(checkId)}}));
}

// Two terminals on the shared server take the same deferred check back at
// once: one gets it, the other is told it is gone, also while the first one's
// take is still uncommitted when the second one tries.
TEST(ReservedServerTest, TwoTerminalsTakeTheSameDeferredCheck)
{
    CASH_REQUIRE_SERVER();
    fb::ConnectParams params;
    params.database = TestDatabase::serverAddress() + QLatin1Char(':') +
                      TestDatabase::serverFolder() + QLatin1Char('/') +
                      QUuid::createUuid().toString(QUuid::Id128) + QStringLiteral(".fdb");
    params.password = TestDatabase::serverPassword();
    int checks[2] = {};
    {
        fb::Attachment att = fb::Attachment::create(params);
        SchemaUpgrader::upgrade(att);
        StockTestDb s(att);
        s.addStorage(1, true);
        s.addName(101, QStringLiteral("Анальгин табл."));
        StockTestDb::Lot l;
        l.document = s.addDocument(1, 3);
        const int lot = s.addLot(l);
        for (int &id : checks) {
            id = s.addCheck(1);
            s.addLine(id, lot, Quantity(1));
            s.exec(QStringLiteral("UPDATE TBL_CHECK SET POSITIONS_IN_CHECK=1 WHERE ID=:ID"),
                   {{"ID", int64_t(id)}});
            s.setCheckState(id, 2);
        }
    }
    fb::Attachment first = fb::Attachment::attach(params);
    fb::Attachment second = fb::Attachment::attach(params);
    ReservedList one(first);
    ReservedList two(second);

    // both at the same moment
    std::atomic<int> ready{0};
    bool took[2] = {};
    auto take = [&](ReservedList &list, bool *result) {
        ++ready;
        while (ready < 2)
            std::this_thread::yield();
        *result = list.takeBack(checks[0]);
    };
    std::thread a(take, std::ref(one), &took[0]);
    std::thread b(take, std::ref(two), &took[1]);
    a.join();
    b.join();
    EXPECT_NE(took[0], took[1]);
    EXPECT_EQ(stateOf(first, checks[0]), 1);

    // the first terminal's take not yet committed: the second one waits for
    // it and is then told
    fb::Transaction tr = first.startTransaction();
    {
        fb::Statement st(first, tr,
                         QStringLiteral("update tbl_check set state_check=1 where id=:ID and "
                                        "state_check=2"));
        st.bind("ID", checks[1]);
        st.execute();
        ASSERT_EQ(st.affectedRows(), 1);
    }
    std::atomic<int> answer{-1};
    std::thread other([&] { answer = two.takeBack(checks[1]) ? 1 : 0; });
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(answer, -1); // still waiting for the first terminal
    tr.commit();
    other.join();
    EXPECT_EQ(answer, 0);
    EXPECT_EQ(stateOf(second, checks[1]), 1);
    EXPECT_TRUE(two.checks(0).empty());
}

} // namespace
