/*
 * Checks that the in-memory stock list answers searches, totals and incremental refreshes exactly
 * as a direct SQL query through StockLoader does. Each test fills the database from DemoData and
 * loads a StockList for storage 1. It then runs FindAssortiment with generated search texts and
 * compares the list's rows, field by field and in order, with searchBySql given the same words.
 * The second test changes the database in many ways before calling UpdateChangedPositions. It then
 * repeats the comparisons, checks the wordless list and compares a reload from memory with a fresh
 * loadFromScratch.
 */
#include "DemoData.h"
#include "StockTestDb.h"
#include "stock/StockList.h"
#include "stock/StockLoader.h"
#include "stock/StockSearchText.h"
#include "support/TestDatabase.h"

#include <QSet>

#include <gtest/gtest.h>

#include <random>

namespace {

// Replaces each character found in the first string with the character at the same index in the
// second, so both strings must have the same length; digits and anything else pass through
// unchanged.
QString inRussianLayout(const QString &text)
{
    const QString latin = QStringLiteral("qwertyuiopasdfghjklzxcvbnmQWERTYUIOPASDFGHJKLZXCVBNM/?");
    const QString russian =
        QStringLiteral("йцукенгшщзфывапролдячсмитьЙЦУКЕНГШЩЗФЫВАПРОЛДЯЧСМИТЬ.,");
    QString out = text;
    for (QChar &c : out) {
        const qsizetype i = latin.indexOf(c);
        if (i >= 0)
            c = russian.at(i);
    }
    return out;
}

// Field by field, in order.
void expectSameRows(const std::vector<StockRow> &got, const std::vector<StockRow> &want,
                    const QString &label)
{
    // ASSERT rather than EXPECT because the loop indexes both vectors; a failed ASSERT returns
    // only from this helper, so the calling test goes on.
    ASSERT_EQ(got.size(), want.size()) << label.toStdString();
    for (size_t i = 0; i < got.size(); ++i) {
        const StockRow &a = got[i];
        const StockRow &b = want[i];
        const std::string at = label.toStdString() + " row " + std::to_string(i);
        // A differing ID or HS_ID means the two lists are out of step, so the rest of the
        // comparison would only produce noise and is cut short.
        ASSERT_EQ(a.ID, b.ID) << at;
        ASSERT_EQ(a.HS_ID, b.HS_ID) << at;
        EXPECT_EQ(a.TRADE_NAME_LOWER, b.TRADE_NAME_LOWER) << at;
        EXPECT_EQ(a.FABR_NAME_LOWER, b.FABR_NAME_LOWER) << at;
        EXPECT_EQ(a.TRADE_NAME_ID, b.TRADE_NAME_ID) << at;
        EXPECT_EQ(a.TRADE_NAME, b.TRADE_NAME) << at;
        EXPECT_EQ(a.FABR_NAME_ID, b.FABR_NAME_ID) << at;
        EXPECT_EQ(a.FABR_NAME, b.FABR_NAME) << at;
        EXPECT_EQ(a.PRICE_DISTR, b.PRICE_DISTR) << at;
        EXPECT_EQ(a.PRICE_ROZN, b.PRICE_ROZN) << at;
        EXPECT_EQ(a.PRICE_RUB, b.PRICE_RUB) << at;
        EXPECT_EQ(a.QNT_BALANCE, b.QNT_BALANCE) << at;
        EXPECT_EQ(a.EAN13, b.EAN13) << at;
        EXPECT_EQ(a.EAN13_RESERVED, b.EAN13_RESERVED) << at;
        EXPECT_EQ(a.SERIES, b.SERIES) << at;
        EXPECT_EQ(a.GDATE, b.GDATE) << at;
        EXPECT_EQ(a.MNN_NAME, b.MNN_NAME) << at;
        EXPECT_EQ(a.IS_GNVLS, b.IS_GNVLS) << at;
        EXPECT_EQ(a.QNT_RESERVED, b.QNT_RESERVED) << at;
        EXPECT_EQ(a.DISTRIB_DATA_DOC, b.DISTRIB_DATA_DOC) << at;
        EXPECT_EQ(a.FASOVKA, b.FASOVKA) << at;
        EXPECT_EQ(a.SET_DISCOUNT, b.SET_DISCOUNT) << at;
        EXPECT_EQ(a.SHELF_NAME, b.SHELF_NAME) << at;
        EXPECT_EQ(a.EAN13_INTERNAL, b.EAN13_INTERNAL) << at;
        EXPECT_EQ(a.NAME_TYPE_DOC, b.NAME_TYPE_DOC) << at;
        EXPECT_EQ(a.GTIN, b.GTIN) << at;
        EXPECT_EQ(a.SN_DM, b.SN_DM) << at;
        EXPECT_EQ(a.DATA_MATRIX_CODE, b.DATA_MATRIX_CODE) << at;
        EXPECT_EQ(a.FASOVKA_PACK, b.FASOVKA_PACK) << at;
        EXPECT_EQ(a.MOTIVATION_VALUE, b.MOTIVATION_VALUE) << at;
    }
}

// Without words the list also shows the rows a refresh left without stock;
// the query's rows are the others.
void expectSameUnsearched(const std::vector<StockRow> &got, const std::vector<StockRow> &want,
                          const QString &label)
{
    // Rows are keyed by the (ID, HS_ID) pair. Any row of got that is absent from want must have
    // balance plus reserve equal to zero. The remaining rows must match want exactly and in order,
    // so a row with stock missing from got still fails on the size check.
    QSet<QPair<int, int>> listed;
    for (const StockRow &r : want)
        listed.insert({r.ID, r.HS_ID});
    std::vector<StockRow> same;
    for (const StockRow &r : got) {
        if (listed.contains({r.ID, r.HS_ID}))
            same.push_back(r);
        else
            EXPECT_EQ(r.QNT_BALANCE + r.QNT_RESERVED, Quantity(0)) << label.toStdString();
    }
    expectSameRows(same, want, label);
}

// Search texts a pharmacist could type, taken from the stock itself: words
// and pieces of names, makers, МНН and series, barcodes, codes, prices, two
// words at once, and some that find nothing.
QStringList searchTexts(const std::vector<StockRow> &rows)
{
    // These 14 fixed texts must stay first and unique: expectSearchesEqualTheQuery shuffles only
    // from index 14 on, so every sample always includes them.
    QStringList texts = {
        QStringLiteral("табл"),        QStringLiteral("№10"),         QStringLiteral("500"),
        QStringLiteral("Табл. 500мг"), QStringLiteral("КИСЛОТА"),     QStringLiteral("кислота"),
        QStringLiteral("ибупрофен"),   QStringLiteral("x"),           QStringLiteral("zzz"),
        QStringLiteral("'; --"),       QStringLiteral("а б в"),       QStringLiteral("Метамизол"),
        QStringLiteral("Дротаверин"),  QStringLiteral("амоксициллин")};
    // A fixed seed keeps the texts the same from run to run, so a failing text can be reproduced.
    std::mt19937 rng(7);
    // The step samples about 40 rows whatever the stock size, e.g. 1400 rows give a step of 35;
    // max with 1 keeps the step positive when there are fewer than 40 rows.
    for (size_t i = 0; i < rows.size(); i += std::max<size_t>(1, rows.size() / 40)) {
        const StockRow &r = rows[i];
        const QString name = r.TRADE_NAME_LOWER;
        const QString first = name.section(QLatin1Char(' '), 0, 0);
        texts << first << first.toUpper();
        if (name.size() > 4) {
            // at runs from 0 to size - 4, so the three-character piece always lies inside the
            // name; names of four characters or fewer give no piece.
            const int at = int(rng() % uint32_t(name.size() - 3));
            texts << name.mid(at, 3).trimmed();
        }
        texts << r.FABR_NAME.section(QLatin1Char(' '), 0, 0)
              << first + QLatin1Char(' ') + r.FABR_NAME_LOWER.left(4)
              << r.MNN_NAME.section(QLatin1Char(' '), 0, 0)
              << r.MNN_NAME.section(QLatin1Char(' '), -1) << r.SERIES << r.SERIES.toLower()
              << r.EAN13 << r.EAN13_INTERNAL << QString::number(r.PRICE_RUB.value_or(1));
        if (r.isMarked()) {
            // Marked rows add their DataMatrix code both as stored and as typed in the other
            // keyboard layout, plus the GTIN and a code built from GTIN and serial number with the
            // prefixes 01 and 21.
            texts << r.DATA_MATRIX_CODE << inRussianLayout(r.DATA_MATRIX_CODE) << r.GTIN
                  << QStringLiteral("01") + r.GTIN + QStringLiteral("21") + r.SN_DM;
        }
    }
    // Blank fields such as an absent EAN13 would add empty texts; duplicates are dropped keeping
    // the first occurrence, so the fixed texts keep their positions.
    texts.removeAll(QString());
    texts.removeDuplicates();
    return texts;
}

class StockEquivalenceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Each test gets its own database filled with generated demo stock before any list is
        // built.
        ASSERT_TRUE(m_db.isValid());
        m_att = m_db.attach();
        DemoData demo(m_att, QDate(2026, 1, 15));
        demo.generate(1500);
    }

    // Every search of the list in memory equals the query-then-filter reading.
    void expectSearchesEqualTheQuery(StockList &list, int samples)
    {
        StockLoader loader(m_att);
        list.FindAssortiment(QString());
        std::vector<StockRow> stock;
        for (const StockRow &r : list.table().rows()) {
            if (r.QNT_BALANCE + r.QNT_RESERVED > Quantity(0))
                stock.push_back(r);
        }
        QStringList texts = searchTexts(stock);
        // Strictly more texts than samples, so mid() below really takes samples texts.
        ASSERT_GT(texts.size(), samples);
        std::shuffle(texts.begin() + 14, texts.end(), std::mt19937(samples));
        texts = texts.mid(0, samples);
        int found = 0;
        for (const QString &text : texts) {
            list.FindAssortiment(text);
            const std::vector<StockRow> got = list.table().rows();
            const QStringList words = StockSearchText::words(text);
            // A text without words shows the whole list, including rows left at zero, so it goes
            // through the looser comparison; any other text must match the query row for row.
            found += got.empty() ? 0 : 1;
            if (words.isEmpty())
                expectSameUnsearched(got, loader.searchBySql(1, words), text);
            else
                expectSameRows(got, loader.searchBySql(1, words), text);
        }
        // Guards against a sample in which most texts find nothing and so prove little.
        EXPECT_GT(found, samples / 2);
    }

    TestDatabase m_db;
    fb::Attachment m_att;
};

TEST_F(StockEquivalenceTest, SearchesAnswerAsTheQueryOnGeneratedStock)
{
    StockList list(m_att);
    list.setStorage(1);
    list.LoadAssortiment();
    // Makes sure demo generation produced a sizeable stock before the comparisons mean anything.
    ASSERT_GT(list.table().totalCount(), 1200);
    expectSameRows(list.table().rows(), StockLoader(m_att).searchBySql(1, {}),
                   QStringLiteral("everything"));
    expectSearchesEqualTheQuery(list, 120);

    // The pair's first member is compared with the distributor-price total and the second with the
    // retail total.
    const auto sums = StockLoader(m_att).totalsBySql(1);
    EXPECT_EQ(list.totals().byDistr(), sums.first);
    EXPECT_EQ(list.totals().byRozn(), sums.second);
    EXPECT_GT(sums.second, Money(0));
}

// Sales, reservations, documents unposted and moved, prices and barcodes
// changed, batches added and deleted, marked units sold and packages opened
// in the database: after the incremental refresh the searches still answer
// as the query does, and a full reload from memory equals one from scratch.
TEST_F(StockEquivalenceTest, RefreshKeepsTheListCurrent)
{
    StockList list(m_att);
    list.setStorage(1);
    list.LoadAssortiment();
    StockTestDb s(m_att);
    std::mt19937 rng(11);
    // Runs the query in its own committed transaction and shuffles the ids with the test's seeded
    // generator, so picks vary by query but are the same on every run.
    auto pick = [&](const QString &sql) {
        fb::Transaction tr = m_att.startTransaction();
        fb::Statement st(m_att, tr, sql);
        std::vector<int> ids;
        while (st.next())
            ids.push_back(st.row().toInt(0));
        st.close();
        tr.commit();
        std::shuffle(ids.begin(), ids.end(), rng);
        return ids;
    };
    const std::vector<int> withStock = pick(QStringLiteral(
        "SELECT L.ID FROM TBL_PRIHOD_DOC_LINES L JOIN TBL_PRIHOD_DOC D ON D.ID = L.PRIHOD_DOC_ID "
        "WHERE D.STORAGE_ID = 1 AND D.STATUS_NAKLAD = 3 AND L.QNT_BALANCE >= 1 "
        "AND COALESCE(L.HS_COUNT, 0) = 0"));
    // The steps below consume 33 entries through next (26 check lines, one sold-out batch, six
    // price changes), so more than 100 leaves ample room.
    ASSERT_GT(withStock.size(), 100u);
    size_t next = 0;
    // Thirteen checks, each selling 1 and 0.5 from two batches; states 3 and 2 are set, and for 1
    // no state is set, so the check stays as addCheck made it.
    for (const int state : {3, 3, 3, 3, 3, 3, 3, 3, 2, 2, 2, 1, 1}) {
        const int check = s.addCheck(1);
        s.addLine(check, withStock[next++], Quantity(1));
        s.addLine(check, withStock[next++], Quantity::fromString(QStringLiteral("0.5")));
        if (state != 1)
            s.setCheckState(check, state);
    }
    // a batch sold out to the last unit
    {
        const int lot = withStock[next++];
        const int check = s.addCheck(1);
        // Selling the whole balance brings the batch to zero, the kind of row the wordless list
        // keeps after a refresh.
        s.addLine(check, lot, s.balance(lot));
        s.setCheckState(check, 3);
    }
    // Six batches get a retail price raised by 1.25 and a new 13-digit EAN13, 9900000001000
    // through 9900000001005.
    for (int i = 0; i < 6; ++i)
        s.exec(QStringLiteral("UPDATE TBL_PRIHOD_DOC_LINES SET PRICE_ROZN = PRICE_ROZN + 1.25, "
                              "EAN13 = :EAN WHERE ID = :ID"),
               {{"EAN", QStringLiteral("990000000%1").arg(1000 + i)},
                {"ID", int64_t(withStock[next++])}});
    // docs[0] is unposted, docs[1] moved to storage 2 and docs[2] receives the new batches, so
    // their lines leave or join the storage's stock.
    const std::vector<int> docs = pick(
        QStringLiteral("SELECT ID FROM TBL_PRIHOD_DOC WHERE STORAGE_ID = 1 AND STATUS_NAKLAD = 3"));
    s.exec(QStringLiteral("UPDATE TBL_PRIHOD_DOC SET STATUS_NAKLAD = 1 WHERE ID = :ID"),
           {{"ID", int64_t(docs[0])}});
    s.exec(QStringLiteral("UPDATE TBL_PRIHOD_DOC SET STORAGE_ID = 2 WHERE ID = :ID"),
           {{"ID", int64_t(docs[1])}});
    const std::vector<int> unposted = pick(QStringLiteral(
        "SELECT ID FROM TBL_PRIHOD_DOC WHERE STORAGE_ID = 1 AND STATUS_NAKLAD <> 3"));
    if (!unposted.empty())
        s.exec(QStringLiteral("UPDATE TBL_PRIHOD_DOC SET STATUS_NAKLAD = 3 WHERE ID = :ID"),
               {{"ID", int64_t(unposted[0])}});
    // new batches, one of a name the list has not seen
    s.addName(990001, QStringLiteral("Аааспирин Новый табл."));
    StockTestDb::Lot lot;
    lot.document = docs[2];
    lot.trade = 990001;
    lot.fabr = 5001;
    lot.series = QStringLiteral("NEW1");
    // The same Lot is added twice, first under the new name and then under name 101; the first one
    // is deleted right below, so only the second remains.
    const int added = s.addLot(lot);
    lot.trade = 101;
    s.addLot(lot);
    // batches deleted: one just added, one never sold
    s.exec(QStringLiteral("DELETE FROM TBL_PRIHOD_DOC_LINES WHERE ID = :ID"),
           {{"ID", int64_t(added)}});
    // Only a line with no check lines and no picking referring to it is deleted, so no other row
    // points at it.
    const std::vector<int> unsold = pick(QStringLiteral(
        "SELECT L.ID FROM TBL_PRIHOD_DOC_LINES L JOIN TBL_PRIHOD_DOC D ON D.ID = L.PRIHOD_DOC_ID "
        "WHERE D.STORAGE_ID = 1 AND D.STATUS_NAKLAD = 3 AND COALESCE(L.HS_COUNT, 0) = 0 AND "
        "NOT EXISTS (SELECT 1 FROM TBL_CHECK_LINES CL WHERE CL.PRIHOD_DOC_TOVAR = L.ID) AND "
        "NOT EXISTS (SELECT 1 FROM TBL_PICKING P WHERE P.SOURCE_ID = L.ID OR P.PART_ID = L.ID)"));
    ASSERT_FALSE(unsold.empty());
    s.exec(QStringLiteral("DELETE FROM TBL_PRIHOD_DOC_LINES WHERE ID = :ID"),
           {{"ID", int64_t(unsold[0])}});
    // marked units sold and taken into an open check
    struct Unit
    {
        int id, lot;
    };
    std::vector<Unit> units;
    {
        fb::Transaction tr = m_att.startTransaction();
        fb::Statement st(
            m_att, tr,
            QStringLiteral("SELECT H.ID, H.PRIHOD_DOC_ID FROM TBL_HONEST_SIGN H "
                           "JOIN TBL_PRIHOD_DOC_LINES L ON L.ID = H.PRIHOD_DOC_ID "
                           "JOIN TBL_PRIHOD_DOC D ON D.ID = L.PRIHOD_DOC_ID "
                           "WHERE D.STORAGE_ID = 1 AND D.STATUS_NAKLAD = 3 AND "
                           "H.DISCARDED = 0 AND H.RESERVED = 0 AND H.ORIGINAL_PDID = 0 "
                           "AND L.QNT_BALANCE >= 2 ORDER BY H.ID"));
        // Takes the first five free units by id, in batches with at least two units of balance.
        while (st.next() && units.size() < 5)
            units.push_back({st.row().toInt(0), st.row().toInt(1)});
        st.close();
        tr.commit();
    }
    ASSERT_EQ(units.size(), 5u);
    // Units 0 to 2 are sold in checks set to state 3, unit 3 sits in a check with no state set,
    // and unit 4 goes into a package opening below.
    for (int i = 0; i < 3; ++i) {
        const int check = s.addCheck(1);
        s.addLine(check, units[size_t(i)].lot, Quantity(1), units[size_t(i)].id);
        s.setCheckState(check, 3);
    }
    const int open = s.addCheck(1);
    s.addLine(open, units[3].lot, Quantity(1), units[3].id);
    // packages opened into parts, a marked one among them
    const std::vector<int> divisible = pick(QStringLiteral(
        "SELECT L.ID FROM TBL_PRIHOD_DOC_LINES L JOIN TBL_PRIHOD_DOC D ON D.ID = L.PRIHOD_DOC_ID "
        "WHERE D.STORAGE_ID = 1 AND D.STATUS_NAKLAD = 3 AND L.FASOVKA > 1 AND L.FASOVKA_PACK = 1 "
        "AND L.QNT_BALANCE >= 2 AND COALESCE(L.HS_COUNT, 0) = 0"));
    ASSERT_GE(divisible.size(), 2u);
    // divisible[0] is opened twice and divisible[1] once; the last call also passes a marked
    // unit's id.
    for (const int id : {divisible[0], divisible[1], divisible[0]})
        s.scalar(QStringLiteral("SELECT NEW_ID FROM PACKING_POSITION(:ID, 1, 0, 0, 0)"),
                 {{"ID", int64_t(id)}});
    s.scalar(QStringLiteral("SELECT NEW_ID FROM PACKING_POSITION(:ID, 1, :HS, 0, 0)"),
             {{"ID", int64_t(units[4].lot)}, {"HS", int64_t(units[4].id)}});

    // At least 21 changed and 3 added rows show the refresh actually saw the changes made above.
    const TblAssortiment::RefreshResult r = list.UpdateChangedPositions();
    EXPECT_GT(r.changed, 20);
    EXPECT_GT(r.added, 2);
    expectSearchesEqualTheQuery(list, 80);

    // without words: also the batches that lost their stock, kept at zero
    list.FindAssortiment(QString());
    const std::vector<StockRow> all = list.table().rows();
    const std::vector<StockRow> query = StockLoader(m_att).searchBySql(1, {});
    // More rows than the query because the batches that lost their stock stay in the list at zero.
    EXPECT_GT(all.size(), query.size());
    expectSameUnsearched(all, query, QStringLiteral("refreshed"));

    // a full reload from memory: the same as from scratch, sums included
    list.LoadAssortiment();
    StockList fresh(m_att);
    fresh.setStorage(1);
    fresh.loadFromScratch();
    expectSameRows(list.table().rows(), fresh.table().rows(), QStringLiteral("reload"));
    expectSameRows(list.table().rows(), StockLoader(m_att).searchBySql(1, {}),
                   QStringLiteral("reload and query"));
    const auto sums = StockLoader(m_att).totalsBySql(1);
    EXPECT_EQ(list.totals().byDistr(), sums.first);
    EXPECT_EQ(list.totals().byRozn(), sums.second);
    expectSearchesEqualTheQuery(list, 40);
}

} // namespace
