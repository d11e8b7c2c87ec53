#include "GoodsTestDb.h"
#include "documents/GoodsQueries.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

namespace {

using namespace GoodsQueries;

const QDate kDay(2024, 5, 10);

// A quantity as people write it: "5", "0.5".
QString plain(Quantity q)
{
    QString s = q.toString();
    while (s.contains(QLatin1Char('.')) && (s.endsWith(QLatin1Char('0')) || s.endsWith('.')))
        s.chop(1);
    return s;
}

QDateTime at(const QDate &d, int hour, int minute = 0)
{
    return QDateTime(d, QTime(hour, minute));
}

class GoodsQueriesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_db.isValid());
        m_att = m_db.attach();
        g.addStorage(1, true);
        g.addStorage(2, true);
        g.addName(101, QStringLiteral("Аспирин"));
        g.addName(102, QStringLiteral("Бинт"));
        g.addMaker(201, QStringLiteral("Байер"));
        g.addMaker(202, QStringLiteral("Другой"));
    }

    TestDatabase m_db;
    fb::Attachment m_att;
    GoodsTestDb g{m_att};
};

// Two batches of one item, the first sold out: one catalog row with both
// batches' sums; "В наличии" hides it only when balances and reserves are 0.
TEST_F(GoodsQueriesTest, CatalogListsAnItemOnceAndHidesItOnlyWhenNothingIsLeft)
{
    struct Case
    {
        const char *what;
        int secondSale; // 0: none, else the state of the check selling it all
        bool listedOnBalance;
        int balance;
        int reserved;
    };
    const Case cases[] = {
        {"second batch untouched", 0, true, 3, 0},
        {"second batch reserved by a deferred check", 2, true, 0, 3},
        {"second batch sold too", 3, false, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        g.exec(QStringLiteral("DELETE FROM TBL_CHECK"));
        g.exec(QStringLiteral("DELETE FROM TBL_PRIHOD_DOC"));
        const int first = g.lot(g.document(QDate(2024, 3, 1)), 101, Quantity(5));
        const int second = g.lot(g.document(QDate(2024, 4, 1)), 101, Quantity(3));
        g.exec(QStringLiteral("UPDATE TBL_PRIHOD_DOC_LINES SET PRICE_ROZN = 120, "
                              "PRICE_DISTR = 90 WHERE ID = :ID"),
               {{"ID", int64_t(second)}});
        g.sell(first, Quantity(5), 3, at(kDay, 10));
        if (c.secondSale)
            g.sell(second, Quantity(3), c.secondSale, at(kDay, 11));

        const auto all = loadCatalog(m_att, {QString(), false});
        ASSERT_EQ(all.size(), 1u);
        const CatalogRow &r = all.front();
        EXPECT_EQ(r.tradeNameId, 101);
        EXPECT_EQ(r.fabrNameId, 201);
        EXPECT_EQ(r.tradeName, QStringLiteral("Аспирин"));
        EXPECT_EQ(r.fabrName, QStringLiteral("Байер"));
        EXPECT_EQ(r.qnt, Quantity(8));
        EXPECT_EQ(r.balance, Quantity(c.balance));
        EXPECT_EQ(r.reserved, Quantity(c.reserved));
        EXPECT_EQ(r.count, 2);
        EXPECT_EQ(r.minPriceDistr, Money(90));
        EXPECT_EQ(r.maxPriceDistr, Money(100));
        EXPECT_EQ(r.minPriceRozn, Money(100));
        EXPECT_EQ(r.maxPriceRozn, Money(120));
        EXPECT_EQ(r.firstDate, QDate(2024, 3, 1));
        EXPECT_EQ(r.lastDate, QDate(2024, 4, 1));

        EXPECT_EQ(loadCatalog(m_att, {QString(), true}).size(), c.listedOnBalance ? 1u : 0u);
    }
}

// The name filter is trimmed and ignores case; part batches are a row of
// their own named "(1/N) "; batches of unposted documents are not there; a
// batch whose name or maker the catalogue lacks is listed without it.
TEST_F(GoodsQueriesTest, CatalogFilterAndRows)
{
    const int doc = g.document(QDate(2024, 3, 1));
    g.lot(doc, 101, Quantity(2));
    g.lot(doc, 101, Quantity(4), {}, 201, 10);
    g.lot(doc, 101, Quantity(1), {}, 202);
    g.lot(doc, 102, Quantity(1));
    g.lot(doc, 102, Quantity(3), {}, 299); // no such maker
    g.lot(doc, 199, Quantity(6));          // no such name
    g.lot(g.document(QDate(2024, 3, 2), 1, 0, 0), 102, Quantity(7)); // not posted

    struct Case
    {
        QString filter;
        QStringList rows; // "name / maker / received"
    };
    const Case cases[] = {
        {QString(),
         {" / Байер / 6", "(1/10) Аспирин / Байер / 4", "Аспирин / Байер / 2",
          "Аспирин / Другой / 1", "Бинт /  / 3", "Бинт / Байер / 1"}},
        {QStringLiteral("  аСПИР  "),
         {"(1/10) Аспирин / Байер / 4", "Аспирин / Байер / 2", "Аспирин / Другой / 1"}},
        {QStringLiteral("инт"), {"Бинт /  / 3", "Бинт / Байер / 1"}},
        {QStringLiteral("100%'; DROP TABLE TBL_TRADE_NAME; --"), {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.filter.toStdString());
        QStringList got;
        for (const CatalogRow &r : loadCatalog(m_att, {c.filter, true}))
            got << QStringLiteral("%1 / %2 / %3").arg(r.tradeName, r.fabrName, plain(r.qnt));
        EXPECT_EQ(got.join(QLatin1Char(';')).toStdString(),
                  c.rows.join(QLatin1Char(';')).toStdString());
    }
}

// One journal row per check line; the end date counts as a whole day, the
// item's balance is the sum of the positive balances of its batches.
TEST_F(GoodsQueriesTest, SalesJournalFilters)
{
    const int doc = g.document(QDate(2024, 3, 1));
    const int aspirin = g.lot(doc, 101, Quantity(5));
    const int bint = g.lot(doc, 102, Quantity(2));
    const int before = g.sell(aspirin, Quantity(1), 3, at(kDay.addDays(-1), 23, 59));
    const int morning = g.sell(aspirin, Quantity(1), 3, at(kDay, 0, 0));
    const int evening = g.sell(bint, Quantity(2), 3, at(kDay, 23, 30));
    const int deferred = g.sell(aspirin, Quantity(1), 2, at(kDay, 12));
    // a batch sold beyond its balance does not lower the item's balance
    g.exec(QStringLiteral("UPDATE TBL_PRIHOD_DOC_LINES SET QNT_BALANCE = -1 WHERE ID = :ID"),
           {{"ID", int64_t(g.lot(doc, 102, Quantity(0)))}});

    struct Case
    {
        const char *what;
        SalesFilter filter;
        QList<int> checks;
    };
    const Case cases[] = {
        {"one day", {kDay, kDay, QString(), false}, {morning, deferred, evening}},
        {"no dates", {QDate(), QDate(), QString(), false}, {before, morning, deferred, evening}},
        {"till the day before", {QDate(), kDay.addDays(-1), QString(), false}, {before}},
        {"name", {kDay, kDay, QStringLiteral(" БИН "), false}, {evening}},
        {"finished goods", {QDate(), QDate(), QString(), true}, {evening}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QList<int> got;
        for (const SaleRow &r : loadSales(m_att, c.filter))
            got << r.checkId;
        // within an item the rows follow the check time
        EXPECT_EQ(got, c.checks);
    }
    const auto rows = loadSales(m_att, {kDay, kDay, QStringLiteral("Бинт"), false});
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].balance, Quantity(0));
    EXPECT_EQ(rows[0].qnt, Quantity(2));
    EXPECT_EQ(rows[0].price, Money(100));
    EXPECT_EQ(rows[0].sum, Money(200));
    EXPECT_EQ(rows[0].dateCheck, at(kDay, 23, 30));
    const auto aspirinRows = loadSales(m_att, {kDay, kDay, QStringLiteral("Аспирин"), false});
    ASSERT_FALSE(aspirinRows.empty());
    EXPECT_EQ(aspirinRows[0].balance, Quantity(2)); // 5 - 3 sold or reserved
    EXPECT_EQ(aspirinRows[0].reserved, Quantity(1));
}

std::string describe(const std::vector<HistoryRow> &rows)
{
    QStringList out;
    for (const HistoryRow &r : rows)
        out << QStringLiteral("%1%2=%3").arg(r.kind).arg(plain(r.qnt), plain(r.balance));
    return out.join(QLatin1Char(' ')).toStdString();
}

// Arrivals by document date, each followed by its batch's sales by time; a
// deferred check's line is a reserve ("/") and lowers the balance too.
TEST_F(GoodsQueriesTest, HistoryRunsTheBalanceThroughArrivalsAndTheirSales)
{
    const int early = g.lot(g.document(QDate(2024, 3, 1)), 101, Quantity(5));
    const int late = g.lot(g.document(QDate(2024, 4, 1)), 101, Quantity(3));
    g.sell(late, Quantity(1), 3, at(kDay, 9));
    g.sell(early, Quantity(2), 2, at(kDay, 12));
    g.sell(early, Quantity(1), 3, at(kDay, 10));
    g.sell(early, Quantity(1), 1, at(kDay, 11)); // still open: not history

    HistoryFilter f;
    f.tradeNameId = 101;
    f.from = QDate(2024, 1, 1);
    f.till = kDay;
    const auto rows = loadHistory(m_att, f);
    EXPECT_EQ(describe(rows), "+5=5 -1=4 /2=2 +3=5 -1=4");
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[0].date, at(QDate(2024, 3, 1), 0));
    EXPECT_EQ(rows[2].date, at(kDay, 12));
    EXPECT_EQ(rows[1].typeName, QStringLiteral("Наличными"));
}

// Only the period's arrivals and the period's sales of them are listed; the
// balance starts from those arrivals.
TEST_F(GoodsQueriesTest, HistoryPeriod)
{
    const int old = g.lot(g.document(QDate(2024, 1, 10)), 101, Quantity(10));
    const int fresh = g.lot(g.document(QDate(2024, 5, 1)), 101, Quantity(4));
    g.sell(old, Quantity(2), 3, at(QDate(2024, 5, 2), 10));    // its arrival is before
    g.sell(fresh, Quantity(1), 3, at(QDate(2024, 4, 30), 10)); // sold before the period
    g.sell(fresh, Quantity(1), 3, at(QDate(2024, 5, 20), 22)); // the last day, late

    HistoryFilter f;
    f.tradeNameId = 101;
    f.from = QDate(2024, 5, 1);
    f.till = QDate(2024, 5, 20);
    EXPECT_EQ(describe(loadHistory(m_att, f)), "+4=4 -1=3");
    f.till = QDate(2024, 5, 19);
    EXPECT_EQ(describe(loadHistory(m_att, f)), "+4=4");
}

// Storage, series and supplier narrow the arrivals and their sales.
TEST_F(GoodsQueriesTest, HistoryFilters)
{
    g.addDistrib(7, QStringLiteral("Протек"));
    g.addDistrib(8, QStringLiteral("Катрен"));
    const int a = g.lot(g.document(QDate(2024, 3, 1), 1, 7), 101, Quantity(5), "S'1");
    const int b = g.lot(g.document(QDate(2024, 3, 2), 2, 8), 101, Quantity(3), "S2");
    g.sell(a, Quantity(1), 3, at(kDay, 9));
    g.sell(b, Quantity(2), 3, at(kDay, 9));

    struct Case
    {
        const char *what;
        int storage;
        QString series;
        int distrib;
        const char *rows;
    };
    const Case cases[] = {
        {"everything", 0, QString(), 0, "+5=5 -1=4 +3=7 -2=5"},
        {"storage 2", 2, QString(), 0, "+3=3 -2=1"},
        {"series with a quote", 0, QStringLiteral("S'1"), 0, "+5=5 -1=4"},
        {"supplier", 0, QString(), 8, "+3=3 -2=1"},
        {"nothing matches", 1, QStringLiteral("S2"), 0, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        HistoryFilter f;
        f.tradeNameId = 101;
        f.storageId = c.storage;
        f.series = c.series;
        f.distribId = c.distrib;
        f.from = QDate(2024, 1, 1);
        f.till = kDay;
        EXPECT_EQ(describe(loadHistory(m_att, f)), c.rows);
    }
    const auto suppliers = suppliersOf(m_att, 101);
    ASSERT_EQ(suppliers.size(), 2u);
    EXPECT_EQ(suppliers[0].name, QStringLiteral("Катрен"));
    EXPECT_EQ(seriesOf(m_att, 101), (QStringList{"S'1", "S2"}));
    EXPECT_EQ(firstDocumentDate(m_att), QDate(2024, 3, 1));
}

// The default storage first, then by name.
TEST_F(GoodsQueriesTest, StoragesDefaultFirst)
{
    g.exec(QStringLiteral("UPDATE TBL_TORG_POINTS SET NAME_POINT = 'Аптека', DEFAULT_STORAGE = 0 "
                          "WHERE ID = 1"));
    g.exec(QStringLiteral("UPDATE TBL_TORG_POINTS SET NAME_POINT = 'Склад', DEFAULT_STORAGE = 1 "
                          "WHERE ID = 2"));
    g.addStorage(3, false);
    g.exec(QStringLiteral("UPDATE TBL_TORG_POINTS SET NAME_POINT = 'Бокс' WHERE ID = 3"));
    QStringList names;
    for (const Choice &c : storages(m_att))
        names << QStringLiteral("%1%2").arg(c.name, c.isDefault ? "*" : "");
    EXPECT_EQ(names, (QStringList{"Склад*", "Аптека", "Бокс"}));
}

// The movement window's rows, all series or one (bound, so any text is a
// series and nothing else).
TEST_F(GoodsQueriesTest, MovementBySeries)
{
    const int doc = g.document(QDate(2024, 3, 1));
    const int a = g.lot(doc, 101, Quantity(5), "A'1");
    g.lot(doc, 101, Quantity(2), "B2");
    g.sell(a, Quantity(1), 3, at(kDay, 9));

    EXPECT_EQ(loadMovement(m_att, 101, 1, QString()).size(), 3u);
    const auto one = loadMovement(m_att, 101, 1, QStringLiteral("A'1"));
    ASSERT_EQ(one.size(), 2u);
    EXPECT_EQ(one[0].type, QStringLiteral("П"));
    EXPECT_EQ(one[0].qntPrihod, Decimal<3>(5));
    EXPECT_EQ(one[1].qntRashod, Decimal<3>(1));
    EXPECT_TRUE(loadMovement(m_att, 101, 1, QStringLiteral("' OR 1=1 --")).empty());
    EXPECT_EQ(tradeName(m_att, 101), QStringLiteral("Аспирин"));
}

} // namespace
