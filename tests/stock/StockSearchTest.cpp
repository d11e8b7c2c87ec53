/*
 * Seeds one storage with a batch for each search rule, plus lots that must never show and a marked
 * batch whose free units are listed one by one. CasesOfTheSearch runs every text through two
 * paths, which must give the same (batch, unit) keys in the same order. The first is
 * StockList::FindAssortiment, which filters the rows loaded in memory. The second is
 * StockLoader::searchBySql, which takes the words from StockSearchText::words.
 * RowsCarryTheirFields checks the fields of a plain batch row and of a marked unit row found by
 * its scanned code.
 */
#include "StockTestDb.h"
#include "stock/StockList.h"
#include "stock/StockLoader.h"
#include "stock/StockSearchText.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

namespace {

// This is the group separator that splits the variable-length parts of a DataMatrix code.
const QChar GS(0x1D);

// Swaps each Latin key for the Cyrillic letter on the same key of the Russian layout and keeps
// other characters; "a" sits at index 10 in both strings, so it becomes "ф".
QString inRussianLayout(const QString &text)
{
    const QString latin = QStringLiteral("qwertyuiopasdfghjklzxcvbnmQWERTYUIOPASDFGHJKLZXCVBNM/?");
    const QString russian =
        QStringLiteral("йцукенгшщзфывапролдячсмитьЙЦУКЕНГШЩЗФЫВАПРОЛДЯЧСМИТЬ.,");
    QString out = text;
    for (QChar &c : out) {
        // indexOf is case-sensitive, so upper and lower case letters map to their own
        // counterparts.
        const qsizetype i = latin.indexOf(c);
        if (i >= 0)
            c = russian.at(i);
    }
    return out;
}

using Key = std::pair<int, int>; // batch, marked unit

// A row that is not a marked unit has HS_ID 0, so plain batches appear as (batch, 0).
std::vector<Key> keysOf(const std::vector<StockRow> &rows)
{
    std::vector<Key> keys;
    for (const StockRow &r : rows)
        keys.push_back({r.ID, r.HS_ID});
    return keys;
}

// A small pharmacy with one batch for each rule of the search.
class StockSearchTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_db.isValid());
        m_att = m_db.attach();
        StockTestDb s(m_att);
        s.addStorage(1, true);
        // Storage 2 exists only so that a lot placed there can be shown to stay out of storage 1's
        // list.
        s.addStorage(2, true);
        s.addName(101, QStringLiteral("Анальгин табл. 500мг №10"));
        s.addName(102, QStringLiteral("Анальгин-Ультра капс."));
        s.addName(103, QStringLiteral("Аспирин Кардио табл."));
        s.addName(104, QStringLiteral("Нурофен Экспресс"));
        s.addName(105, QStringLiteral("Но-шпа"));
        s.addName(106, QStringLiteral("Витамин С"));
        s.addMaker(201, QStringLiteral("Фармстандарт"));
        s.addMaker(202, QStringLiteral("Таблеточный завод"));
        s.addMaker(203, QStringLiteral("Bayer"));
        s.addName(107, QStringLiteral("Арбидол капс. 100мг"));
        // These links let a search for the МНН text find batches 101 and 107 even though their
        // names do not hold that text.
        s.addMnn(101, 201, QStringLiteral("Метамизол натрия"));
        s.addMnn(107, 201, QStringLiteral("Умифеновир"));

        const int doc = s.addDocument(1, 3);
        auto lot = [&](int trade, int fabr, const char *price) {
            StockTestDb::Lot l;
            l.document = doc;
            l.trade = trade;
            l.fabr = fabr;
            l.price = Money::fromString(QString::fromLatin1(price));
            return l;
        };
        StockTestDb::Lot l = lot(101, 201, "45.00");
        l.series = QStringLiteral("x77");
        analgin = s.addLot(l);
        l = lot(102, 202, "80.00");
        l.series = QStringLiteral("AB12");
        ultra = s.addLot(l);
        aspirin = s.addLot(lot(103, 201, "125.50"));
        arbidol = s.addLot(lot(107, 201, "310.00"));
        l = lot(101, 201, "45.00");
        // The three analgin lots from here on must never show: one is in storage 2, one is on a
        // document with status 1, and one has a quantity of 0.
        l.document = s.addDocument(2, 3);
        s.addLot(l); // another storage
        l.document = s.addDocument(1, 1);
        s.addLot(l); // not posted
        l = lot(101, 201, "45.00");
        l.qnt = Quantity(0);
        s.addLot(l); // sold out
        price126 = s.addLot(lot(105, 203, "126.00"));
        // "125" matches 125.99 because only the whole roubles count. It misses 126.00.
        price125 = s.addLot(lot(105, 203, "125.99"));
        l = lot(106, 203, "12.55");
        // With a pack of 10, the package price is 12.55 × 10 = 125.50, whose roubles match "125".
        l.fasovkaPack = 10;
        multipack = s.addLot(l);
        l = lot(106, 203, "125.10");
        // The package price is 125.10 × 2 = 250.20, so "125" misses this batch even though its
        // part price starts with 125.
        l.fasovkaPack = 2;
        partOfTwo = s.addLot(l);
        l = lot(105, 203, "10.00");
        l.ean13 = QStringLiteral("4600000000011");
        ean = s.addLot(l);
        l.ean13 = QString();
        l.eanReserved = QStringLiteral("4600000000028");
        eanReserved = s.addLot(l);
        l.eanReserved = QString();
        l.eanInternal = QStringLiteral("2000000000107");
        eanInternal = s.addLot(l);

        // This batch of 3 has three codes, one of them discarded. The list shows it as two unit
        // rows instead of one batch row.
        l = lot(104, 203, "125.40");
        l.qnt = Quantity(3);
        l.gtin = QStringLiteral("04600000000035");
        l.ean13 = QStringLiteral("4600000000035");
        marked = s.addLot(l);
        dm1 = code(QStringLiteral("ABCDEFGHIJKLM"));
        dm2 = code(QStringLiteral("NOPQRSTUVWXYZ"));
        unit1 = s.addCode(marked, l.gtin, QStringLiteral("ABCDEFGHIJKLM"), dm1);
        unit2 = s.addCode(marked, l.gtin, QStringLiteral("NOPQRSTUVWXYZ"), dm2);
        const int sold = s.addCode(marked, l.gtin, QStringLiteral("SOLDSOLDSOLD1"),
                                   code(QStringLiteral("SOLDSOLDSOLD1")));
        // A discarded unit is dropped from the list, and its scanned code finds nothing.
        s.exec(QStringLiteral("UPDATE TBL_HONEST_SIGN SET DISCARDED = 1 WHERE ID = :ID"),
               {{"ID", int64_t(sold)}});
    }

    // Builds a scanner text: the GTIN after "01", the serial after "21", then two more parts, each
    // after a group separator.
    static QString code(const QString &serial)
    {
        return QStringLiteral("0104600000000035") + QStringLiteral("21") + serial + GS +
               QStringLiteral("91EE10") + GS + QStringLiteral("92c2lnbmF0dXJlb2ZhY29kZQ==");
    }

    TestDatabase m_db;
    fb::Attachment m_att;
    int analgin = 0, ultra = 0, aspirin = 0, arbidol = 0, price126 = 0, price125 = 0, multipack = 0;
    int partOfTwo = 0, ean = 0, eanReserved = 0, eanInternal = 0, marked = 0;
    int unit1 = 0, unit2 = 0;
    QString dm1, dm2;
};

// Every case through both readings: the list in memory, and the stock rows
// query with the word conditions followed by the record filter.
TEST_F(StockSearchTest, CasesOfTheSearch)
{
    StockList list(m_att);
    list.setStorage(1);
    list.LoadAssortiment();
    const std::vector<Key> all = keysOf(list.table().rows());
    // The 13 keys are the 11 plain batches plus the two free units of the marked batch. The lots
    // excluded by storage, status or quantity are left out, and so is the discarded unit.
    ASSERT_EQ(all.size(), 13u);

    const std::vector<Key> units = {{marked, unit1}, {marked, unit2}};
    struct Case
    {
        QString text;
        std::vector<Key> expected;
    };
    // The expected keys follow the list's own order, so each vector also checks the order of the
    // matches.
    const Case cases[] = {
        // a batch whose name, maker, МНН or series hold both words
        {QStringLiteral("анальгин таб"), {{analgin, 0}, {ultra, 0}}},
        {QStringLiteral("АНАЛЬГИН ТАБ"), {{analgin, 0}, {ultra, 0}}},
        {QStringLiteral("таб"), {{analgin, 0}, {ultra, 0}, {aspirin, 0}}},
        // roubles of the package price; a marked unit also by its own price
        {QStringLiteral("125"),
         {{aspirin, 0}, {multipack, 0}, {price125, 0}, {marked, unit1}, {marked, unit2}}},
        // a barcode in each of its three columns; a marked batch lists its units
        {QStringLiteral("4600000000011"), {{ean, 0}}},
        {QStringLiteral("4600000000028"), {{eanReserved, 0}}},
        {QStringLiteral("2000000000107"), {{eanInternal, 0}}},
        {QStringLiteral("4600000000035"), units},
        {QStringLiteral("04600000000035"), units},
        // a scanned code shows its unit, also typed in the Russian layout
        {dm1, {{marked, unit1}}},
        {inRussianLayout(dm1), {{marked, unit1}}},
        {GS + dm2, {{marked, unit2}}},
        {code(QStringLiteral("SOLDSOLDSOLD1")), {}},
        {code(QStringLiteral("ZZZZZZZZZZZZZ")), {}},
        // МНН and series without regard to case, as names are
        {QStringLiteral("натрия"), {{analgin, 0}}},
        {QStringLiteral("Метамизол"), {{analgin, 0}}},
        {QStringLiteral("умиф"), {{arbidol, 0}}},
        {QStringLiteral("УМИФЕНОВИР"), {{arbidol, 0}}},
        {QStringLiteral("X77"), {{analgin, 0}}},
        {QStringLiteral("AB12"), {{ultra, 0}}},
        {QStringLiteral("ab12"), {{ultra, 0}}},
        {QStringLiteral("bayer"),
         {{multipack, 0},
          {partOfTwo, 0},
          {price126, 0},
          {price125, 0},
          {ean, 0},
          {eanReserved, 0},
          {eanInternal, 0},
          {marked, unit1},
          {marked, unit2}}},
        // bad input finds nothing, or everything when there is no word
        {QStringLiteral("анальгин'--"), {}},
        {QStringLiteral("анальгин') OR ('1'='1"), {}},
        {QStringLiteral("таб; DROP TABLE TBL_CHECK"), {}},
        {QString(10000, QChar(u'а')), {}},
        {QStringLiteral("0104600000000035") + QStringLiteral("21ABC"), {}},
        {QStringLiteral("ẞ таб"), {}},
        {QStringLiteral("    "), all},
        {QString(GS), all},
    };
    StockLoader loader(m_att);
    for (const Case &c : cases) {
        // One text is 10000 characters long, so only its first 60 go into the failure message.
        const QString label = c.text.left(60);
        // Every call filters from the full load, not from the previous result, as the blank text
        // shows by bringing back all 13 keys.
        list.FindAssortiment(c.text);
        EXPECT_EQ(keysOf(list.table().rows()), c.expected) << label.toStdString();
        if (c.text.contains(QChar(u'ẞ')))
            continue; // the connection cannot carry the word into SQL
        // Both paths must agree key by key, which ties the SQL word conditions to the rules of the
        // in-memory search.
        EXPECT_EQ(keysOf(loader.searchBySql(1, StockSearchText::words(c.text))), c.expected)
            << label.toStdString();
    }
}

// The rows carry the fields of the list as the query gives them.
TEST_F(StockSearchTest, RowsCarryTheirFields)
{
    StockList list(m_att);
    list.setStorage(1);
    list.LoadAssortiment();
    list.FindAssortiment(QStringLiteral("витамин"));
    ASSERT_EQ(list.table().count(), 2);
    // Row 0 is the pack of 10, listed before the pack of 2 of the same name.
    const StockRow r = list.table().row(0);
    EXPECT_EQ(r.ID, multipack);
    // The shown name has a prefix, while TRADE_NAME_LOWER keeps the plain lower-cased name that
    // the search matches against.
    EXPECT_EQ(r.TRADE_NAME, QStringLiteral("(5/10) Витамин С"));
    EXPECT_EQ(r.TRADE_NAME_LOWER, QStringLiteral("витамин с"));
    EXPECT_EQ(r.FABR_NAME_LOWER, QStringLiteral("bayer"));
    EXPECT_EQ(r.PRICE_ROZN, Money::fromString(QStringLiteral("12.55")));
    // PRICE_RUB is 12, the whole roubles of the row's 12.55.
    EXPECT_EQ(r.PRICE_RUB, 12);
    EXPECT_EQ(r.QNT_BALANCE, Quantity(5));
    EXPECT_EQ(r.QNT_RESERVED, Quantity(0));
    EXPECT_EQ(r.FASOVKA, 1);
    EXPECT_EQ(r.FASOVKA_PACK, 10);
    EXPECT_EQ(r.DISTRIB_DATA_DOC, QDate(2024, 4, 30));
    EXPECT_TRUE(r.IS_GNVLS);
    EXPECT_EQ(r.SHELF_NAME, QStringLiteral("Витрина"));
    EXPECT_EQ(r.HS_ID, 0);
    EXPECT_TRUE(r.GTIN.isEmpty());

    // a free marked unit: balance and reserve both 1 - RESERVED
    list.FindAssortiment(dm1);
    // The scanned code narrows the list to the single unit row it names.
    ASSERT_EQ(list.table().count(), 1);
    const StockRow u = list.table().row(0);
    EXPECT_EQ(u.HS_ID, unit1);
    EXPECT_EQ(u.QNT_BALANCE, Quantity(1));
    EXPECT_EQ(u.QNT_RESERVED, Quantity(1));
    EXPECT_EQ(u.SN_DM, QStringLiteral("ABCDEFGHIJKLM"));
    EXPECT_EQ(u.DATA_MATRIX_CODE, dm1);
    EXPECT_EQ(u.GTIN, QStringLiteral("04600000000035"));
    EXPECT_EQ(u.EAN13, QStringLiteral("4600000000035"));
}

} // namespace
