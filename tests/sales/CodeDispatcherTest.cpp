/*
 * Checks that CodeDispatcher sends each entered code to exactly one target and then asks for
 * "reopen" unless the stock page took it, and that searchLineAccepts limits what the search line
 * takes. SetUp puts three clients in the test database and wires every target to append a
 * "kind:value" string to m_calls. The table test then replays codes under different prefixes and
 * stock-page states and compares both the returned Route and that call list.
 */
#include "../stock/StockTestDb.h"
#include "sales/CodeDispatcher.h"
#include "support/TestDatabase.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace {

// Records where each code went.
class CodeDispatcherTest : public ::testing::Test
{
protected:
    // The second client's card starts with "28", so under prefix "28" it goes to the discount
    // route rather than the client route. Under prefix "46" the same happens to the first client's
    // card.
    void SetUp() override
    {
        ASSERT_TRUE(m_db.isValid());
        m_att = m_db.attach();
        addClient(1, 7001, QStringLiteral("4601234567890"), 5, QStringLiteral("Петров П.П."));
        // A card numbered like a discount card: the prefix wins.
        addClient(2, 7002, QStringLiteral("2800000000017"), 3, QStringLiteral("Сидоров"));
        addClient(3, 7003, QStringLiteral("VIP-17"), 10, QStringLiteral("Кузнецова"));
        CodeDispatcher::Targets t;
        // Reads m_stockPage on every call, so each case can switch the stock page without building
        // a new dispatcher.
        t.stockPageActive = [this] { return m_stockPage; };
        t.filterStock = [this](const QString &c) { m_calls << QStringLiteral("stock:") + c; };
        t.discountCard = [this](const QString &c) { m_calls << QStringLiteral("discount:") + c; };
        t.clientCard = [this](const ClientRef &client) {
            m_calls << QStringLiteral("client:%1:%2").arg(client.id).arg(client.name);
        };
        t.findAndSend = [this](const QString &c) { m_calls << QStringLiteral("goods:") + c; };
        t.reopenLines = [this] { m_calls << QStringLiteral("reopen"); };
        // The lambdas capture this. m_dispatcher is declared after m_db and m_att, so it is
        // destroyed before them.
        m_dispatcher = std::make_unique<CodeDispatcher>(m_att, std::move(t));
    }

    // Inserts one TBL_CLIENTS row through named parameters, so a quote in a card or name stays
    // data.
    void addClient(int id, int serverId, const QString &card, int discount, const QString &name)
    {
        StockTestDb(m_att).exec(
            QStringLiteral("INSERT INTO TBL_CLIENTS (ID, SERVER_ID, NUM_CARD, DISCOUNT_PROC, "
                           "NAME_CLIENT) VALUES (:ID, :S, :C, :D, :N)"),
            {{"ID", int64_t(id)},
             {"S", int64_t(serverId)},
             {"C", card},
             {"D", int64_t(discount)},
             {"N", name}});
    }

    TestDatabase m_db;
    fb::Attachment m_att;
    std::unique_ptr<CodeDispatcher> m_dispatcher;
    bool m_stockPage = false;
    QStringList m_calls;
};

TEST_F(CodeDispatcherTest, EachCodeTakesItsRoute)
{
    using R = CodeDispatcher::Route;
    // A long code that starts with "01", which the last case expects to be routed as goods.
    const QString dm = QStringLiteral("0104601234567890215ABCDEFGHIJKLM91EE10");
    struct Case
    {
        const char *name;
        bool stockPage;
        QString prefix;
        QString code;
        R route;
        QStringList calls;
    };
    const Case cases[] = {
        {"stock page only filters", true, "28", "4601234567890", R::StockFilter,
         {"stock:4601234567890"}},
        {"stock page takes a card too", true, "28", "2800000000017", R::StockFilter,
         {"stock:2800000000017"}},
        {"13 digits with the prefix", false, "28", "2800000000017", R::DiscountCard,
         {"discount:2800000000017", "reopen"}},
        {"8 digits with the prefix", false, "28", "28000001", R::DiscountCard,
         {"discount:28000001", "reopen"}},
        {"12 digits with the prefix are goods", false, "28", "280000000001", R::Goods,
         {"goods:280000000001", "reopen"}},
        {"letters with the prefix are goods", false, "28", "28000000000AB", R::Goods,
         {"goods:28000000000AB", "reopen"}},
        {"another prefix", false, "46", "4601234567890", R::DiscountCard,
         {"discount:4601234567890", "reopen"}},
        {"only the first two prefix characters count", false, "2899", "2812345678901",
         R::DiscountCard, {"discount:2812345678901", "reopen"}},
        {"client card by its number", false, "28", "4601234567890", R::ClientCard,
         {"client:1:Петров П.П.", "reopen"}},
        {"client card with letters", false, "28", "VIP-17", R::ClientCard,
         {"client:3:Кузнецова", "reopen"}},
        {"no card: goods", false, "28", "4601234567891", R::Goods,
         {"goods:4601234567891", "reopen"}},
        {"quote in a code stays a value", false, "28", "1' OR '1'='1", R::Goods,
         {"goods:1' OR '1'='1", "reopen"}},
        {"DataMatrix goes to goods", false, "28", dm, R::Goods, {"goods:" + dm, "reopen"}},
    };
    // Each case clears the recorded calls and sets the page state and prefix before dispatching,
    // so no case depends on the one before it.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        m_calls.clear();
        m_stockPage = c.stockPage;
        m_dispatcher->setDiscountPrefix(c.prefix);
        EXPECT_EQ(m_dispatcher->ProcessEnteredCode(c.code), c.route);
        EXPECT_EQ(m_calls, c.calls);
    }
}

// Up to 30 characters are accepted. At 31 a text passes only when it begins with "01": "01" plus
// 29 sevens is accepted, while "02" plus 29 sevens is not.
TEST(CodeDispatcherRules, SearchLineTakesShortTextsAndDataMatrixOnly)
{
    const struct
    {
        QString text;
        bool accepted;
    } cases[] = {
        {QString(), true},
        {QString(30, QLatin1Char('7')), true},
        {QString(31, QLatin1Char('7')), false},
        {QStringLiteral("01") + QString(29, QLatin1Char('7')), true},
        {QStringLiteral("02") + QString(29, QLatin1Char('7')), false},
        {QString(10000, QLatin1Char('z')), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.size());
        EXPECT_EQ(CodeDispatcher::searchLineAccepts(c.text), c.accepted);
    }
}

} // namespace
