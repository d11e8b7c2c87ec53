#include "../stock/StockTestDb.h"
#include "data/SchemaUpgrader.h"
#include "sales/CheckModel.h"
#include "support/TestDatabase.h"

#include <QUuid>

#include <gtest/gtest.h>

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

} // namespace
