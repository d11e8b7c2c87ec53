/*
 * Tests the import of a parsed invoice file into the incoming-document tables, and the posting of
 * such an invoice onto a storage. Each fixture test parses bytes with InvoiceFile and runs a fresh
 * InvoiceImport on a new test database with a fixed clock. It then reads the written rows back
 * through SQL. The cases cover the document header, matching names against the catalogue,
 * independence from the code page, all-or-nothing failure, the summary text, checks on number and
 * supplier, and the retail price that InvoicePosting computes.
 */
#include "documents/InvoiceFile.h"
#include "documents/InvoiceImport.h"
#include "documents/InvoicePosting.h"

#include "common/Clock.h"
#include "common/CodePage.h"
#include "stock/StockTestDb.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

#include <set>

namespace {

class InvoiceImportTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // ASSERT ends the test at once if the database could not be made, so no helper ever runs
        // on an invalid attachment.
        ASSERT_TRUE(m_db.isValid());
        m_att = m_db.attach();
    }

    // The parse is checked with EXPECT, so a parse failure still reaches run() and prints the
    // parser's own error. A new InvoiceImport is built for each call, so two imports share nothing
    // except the rows already in the database.
    InvoiceImport::Result import(const QByteArray &bytes, const QString &number = "N-1",
                                 const QString &supplier = "Протек")
    {
        InvoiceFile file;
        EXPECT_TRUE(file.parse(bytes)) << file.error().toStdString();
        InvoiceImport imp(m_att, m_clock);
        return imp.run(file, number, supplier);
    }

    // "name|qnt|price" of the document's lines in file order
    QStringList lines(int doc)
    {
        fb::Transaction tr = m_att.startTransaction();
        fb::Statement st(m_att, tr,
                         QStringLiteral("SELECT TN.TRADE_NAME, L.QNT, L.PRICE_DISTR, L.FASOVKA "
                                        "FROM TBL_PRIHOD_DOC_LINES L JOIN TBL_TRADE_NAME TN "
                                        "ON TN.SERVER_ID = L.TRADE_NAME_ID "
                                        "WHERE L.PRIHOD_DOC_ID = :D ORDER BY L.ID"));
        // Ordering by L.ID gives the lines in file order. The fourth field is FASOVKA, read as an
        // integer.
        st.bind(QStringLiteral("D"), doc);
        QStringList out;
        // Quantity prints four decimals and Money prints two. For example, a file quantity of 4
        // becomes "4.0000" and a price of 35,20 becomes "35.20".
        while (st.next())
            out << QStringLiteral("%1|%2|%3|%4")
                       .arg(st.row().toString(0))
                       .arg(st.row().toQuantity(QStringLiteral("QNT")).toString())
                       .arg(st.row().toMoney(QStringLiteral("PRICE_DISTR")).toString())
                       .arg(st.row().toInt(3));
        return out;
    }

    qint64 count(const QString &table)
    {
        // The table name is joined into the SQL text, so callers pass only literal table names.
        return StockTestDb(m_att).scalar(QStringLiteral("SELECT COUNT(*) FROM ") + table);
    }

    TestDatabase m_db;
    fb::Attachment m_att;
    // DATA_DOC of every imported document comes from this clock, as the header-only test checks.
    SettableClock m_clock{QDateTime(QDate(2026, 3, 2), QTime(9, 0))};
};

} // namespace

// The header line is not counted as an invoice line, yet the document row is still written.
// NUM_DOC is the document ID as text, the given number goes into DISTRIB_NUM_DOC, and the status
// is null or 0.
TEST_F(InvoiceImportTest, HeaderOnlyFileCreatesAnInvoiceWithoutLines)
{
    const InvoiceImport::Result r = import("Наименование|Кол-во|Цена\r\n");
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(r.lines, 0);
    StockTestDb db(m_att);
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM TBL_PRIHOD_DOC WHERE ID = :ID "
                        "AND NUM_DOC = :NUM AND DATA_DOC = DATE '2026-03-02' "
                        "AND DISTRIB_NAME = 'Протек' AND DISTRIB_NUM_DOC = 'N-1' "
                        "AND DISTRIB_DATA_DOC IS NULL AND COALESCE(STATUS_NAKLAD, 0) = 0",
                        {{"ID", int64_t(r.documentId)}, {"NUM", QString::number(r.documentId)}}),
              1);
    EXPECT_EQ(count("TBL_PRIHOD_DOC_LINES"), 0);
}

// A name matches when it is equal after ignoring letter case and outer blanks. An inner double
// blank does not match. Of rows 501 and 502, which differ only in case, the first one is always
// taken. The two unmatched names give newNames == 2.
TEST_F(InvoiceImportTest, NamesDifferingInCaseOrBlanksReuseTheFirstCatalogueRow)
{
    StockTestDb db(m_att);
    db.addName(501, QStringLiteral("Аспирин Упса"));
    db.addName(502, QStringLiteral("аспирин упса")); // a later duplicate never wins
    db.addName(503, QStringLiteral("Nurofen"));
    const struct
    {
        const char *fileName;
        int serverId; // 0: a new row
    } cases[] = {
        {"Аспирин Упса", 501}, {"  АСПИРИН УПСА  ", 501}, {"аспирин упса", 501}, {"NUROFEN ", 503},
        {"Нурофен", 0},        {"Аспирин  Упса", 0},
    };
    QByteArray file = "header\n";
    for (const auto &c : cases)
        file += QByteArray(c.fileName) + "|1|1\n";
    const InvoiceImport::Result r = import(file);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(r.newNames, 2);

    fb::Transaction tr = m_att.startTransaction();
    fb::Statement st(m_att, tr,
                     QStringLiteral("SELECT TRADE_NAME_ID FROM TBL_PRIHOD_DOC_LINES "
                                    "WHERE PRIHOD_DOC_ID = :D ORDER BY ID"));
    st.bind(QStringLiteral("D"), r.documentId);
    std::vector<int> ids;
    while (st.next())
        ids.push_back(st.row().toInt(0));
    ASSERT_EQ(ids.size(), std::size(cases));
    std::set<int> created;
    for (size_t i = 0; i < ids.size(); ++i) {
        if (cases[i].serverId) {
            EXPECT_EQ(ids[i], cases[i].serverId) << cases[i].fileName;
        } else {
            // Each new row must get an ID outside the seeded 501..503.
            EXPECT_TRUE(ids[i] < 501 || ids[i] > 503) << cases[i].fileName;
            created.insert(ids[i]);
        }
    }
    EXPECT_EQ(created.size(), 2u);
    // a new name has ID = SERVER_ID and is taken by the next import too
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM TBL_TRADE_NAME WHERE ID = SERVER_ID "
                        "AND TRADE_NAME = 'Нурофен'"),
              1);
    // A lower-case spelling finds the row that the first import created, so no name is added.
    const InvoiceImport::Result again = import("h\nнурофен|1|1\n");
    ASSERT_TRUE(again.ok);
    EXPECT_EQ(again.newNames, 0);
}

// The same text goes in as CP1251, as UTF-8, and as UTF-8 with three extra leading bytes, and all
// three must give the same rows. A comma or a dot can be the decimal mark. A quantity of "abc" is
// stored as 0.0000, and a price of "12" is stored as 12.00.
TEST_F(InvoiceImportTest, Cp1251AndUtf8FilesGiveIdenticalRows)
{
    const QString text = QStringLiteral("Наименование|Кол-во|Цена\r\n"
                                        "Корвалол капли 25мл|4|35,20\r\n"
                                        "Ёлочка (игрушка)|1|1.05\r\n"
                                        "Йод р-р 5%|abc|12\r\n");
    const InvoiceImport::Result a = import(CodePage::toCp1251(text));
    const InvoiceImport::Result b = import(text.toUtf8());
    const InvoiceImport::Result c = import("\xEF\xBB\xBF" + text.toUtf8());
    ASSERT_TRUE(a.ok && b.ok && c.ok);
    const QStringList want = {QStringLiteral("Корвалол капли 25мл|4.0000|35.20|1"),
                              QStringLiteral("Ёлочка (игрушка)|1.0000|1.05|1"),
                              QStringLiteral("Йод р-р 5%|0.0000|12.00|1")};
    EXPECT_EQ(lines(a.documentId), want);
    EXPECT_EQ(lines(b.documentId), want);
    EXPECT_EQ(lines(c.documentId), want);
    EXPECT_EQ(b.newNames, 0); // the second import found the names of the first
}

TEST_F(InvoiceImportTest, AFailureAtLine5000LeavesNothing)
{
    // the database refuses one quantity: the failure comes from the writes
    StockTestDb db(m_att);
    db.exec("ALTER TABLE TBL_PRIHOD_DOC_LINES ADD CONSTRAINT CHK_TEST_QNT CHECK (QNT <> 4242)");
    const qint64 namesBefore = count("TBL_TRADE_NAME");
    const qint64 docGen = db.scalar("SELECT GEN_ID(GEN_TBL_PRIHOD_DOC_ID, 0) FROM RDB$DATABASE");
    QByteArray file = "header\n";
    for (int i = 2; i <= 6000; ++i)
        file += QStringLiteral("Товар %1|%2|10\n").arg(i).arg(i == 5000 ? 4242 : 1).toUtf8();
    const InvoiceImport::Result r = import(file);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.error.contains(QStringLiteral("строке 5000"))) << r.error.toStdString();
    EXPECT_EQ(count("TBL_PRIHOD_DOC"), 0);
    EXPECT_EQ(count("TBL_PRIHOD_DOC_LINES"), 0);
    EXPECT_EQ(count("TBL_TRADE_NAME"), namesBefore);
    EXPECT_GT(db.scalar("SELECT GEN_ID(GEN_TBL_PRIHOD_DOC_ID, 0) FROM RDB$DATABASE"), docGen);
}

TEST_F(InvoiceImportTest, TheSummaryShowsWhatNeedsALook)
{
    InvoiceFile file;
    // The name is 600 copies of a single character, which is longer than the 500-character limit
    // in the summary.
    const QString longName(600, QChar(0x0416));
    ASSERT_TRUE(file.parse("h\nА|x|1\nБ|1|y\n\xFF\xFE|1|1\n" + longName.toUtf8() + "|1|1\n"));
    InvoiceImport imp(m_att, m_clock);
    const InvoiceImport::Result r = imp.run(file, "1", "П");
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    const QString text = InvoiceImport::summary(file, r);
    EXPECT_TRUE(text.contains(QStringLiteral("строк 3"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("(записаны как 0): 2"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("пропущены строки: 4"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("обрезаны до 500 знаков в строках: 5")))
        << text.toStdString();
    // the cut name went into the column whole
    EXPECT_EQ(StockTestDb(m_att).scalar("SELECT MAX(CHAR_LENGTH(TRADE_NAME)) FROM TBL_TRADE_NAME"),
              500);
}

// The rejected pairs are an empty number, a supplier made only of a blank, a 31-character number
// and a 51-character supplier. The same parsed file is reused for each run, and no run may leave a
// document row.
TEST_F(InvoiceImportTest, NumberAndSupplierAreRequiredAndFitTheirColumns)
{
    InvoiceFile file;
    ASSERT_TRUE(file.parse("h\nА|1|1\n"));
    InvoiceImport imp(m_att, m_clock);
    for (const auto &[num, sup] : {std::pair<QString, QString>{"", "П"},
                                   {"1", " "},
                                   {QString(31, 'x'), "П"},
                                   {"1", QString(51, 'x')}}) {
        const InvoiceImport::Result r = imp.run(file, num, sup);
        EXPECT_FALSE(r.ok);
        EXPECT_FALSE(r.error.isEmpty());
    }
    EXPECT_EQ(count("TBL_PRIHOD_DOC"), 0);
}

// The retail price is the purchase price times (1 + markup/100), rounded half up to kopecks. For
// example, 33.33 × 1.125 = 37.49625, which gives 37.50.
TEST(InvoicePostingPrice, RetailIsPurchaseTimesMarkupRoundedToKopecks)
{
    const struct
    {
        const char *purchase;
        const char *markup;
        const char *retail;
    } cases[] = {
        {"100.00", "25", "125.00"}, {"10.01", "10", "11.01"}, // 11.011
        {"10.05", "10", "11.06"},                             // 11.055 rounds half up
        {"0.00", "30", "0.00"},     {"99.99", "0", "99.99"},
        {"33.33", "12.5", "37.50"}, // 37.49625
    };
    for (const auto &c : cases)
        EXPECT_EQ(InvoicePosting::retailPrice(Money::fromString(c.purchase),
                                              Decimal<2>::fromString(c.markup))
                      .toString(),
                  QString::fromLatin1(c.retail))
            << c.purchase << " + " << c.markup << "%";
}

// Posting with a 10% markup gives 20.00 → 22.00 and 10.05 → 11.06. So SUM_ROZN = 10 × 22.00 + 3 ×
// 11.06 = 253.18, and each balance starts equal to its quantity. Posting the same document again,
// an unknown document, an unknown storage or a negative markup is refused and leaves the status at
// 0.
TEST_F(InvoiceImportTest, PostingBringsTheInvoiceOntoTheStock)
{
    StockTestDb db(m_att);
    db.addStorage(7, true);
    const InvoiceImport::Result r = import("h\nАнальгин|10|20,00\nЦитрамон|3|10.05\n");
    ASSERT_TRUE(r.ok);
    // loaded, the lines are not on sale anywhere
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM TBL_PRIHOD_DOC WHERE STORAGE_ID IS NOT NULL"), 0);

    InvoicePosting posting(m_att);
    const InvoicePosting::Result p = posting.post(r.documentId, 7, Decimal<2>(10));
    ASSERT_TRUE(p.ok) << p.error.toStdString();
    EXPECT_EQ(p.lines, 2);
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM TBL_PRIHOD_DOC WHERE ID = :ID AND STATUS_NAKLAD = 3 "
                        "AND STORAGE_ID = 7 AND SUM_ROZN = 253.18",
                        {{"ID", int64_t(r.documentId)}}),
              1);
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM TBL_PRIHOD_DOC_LINES WHERE PRIHOD_DOC_ID = :ID "
                        "AND QNT_BALANCE = QNT AND QNT_RESERVED = 0 AND "
                        "PRICE_ROZN = IIF(QNT = 10, 22.00, 11.06)",
                        {{"ID", int64_t(r.documentId)}}),
              2);

    // the refusals change nothing
    EXPECT_FALSE(posting.post(r.documentId, 7, Decimal<2>(10)).ok); // already posted
    EXPECT_FALSE(posting.post(r.documentId + 100, 7, Decimal<2>(10)).ok);
    const InvoiceImport::Result other = import("h\nА|1|1\n");
    EXPECT_FALSE(posting.post(other.documentId, 99, Decimal<2>(10)).ok); // no storage
    EXPECT_FALSE(posting.post(other.documentId, 7, Decimal<2>(-1)).ok);
    EXPECT_EQ(db.scalar("SELECT COALESCE(STATUS_NAKLAD, 0) FROM TBL_PRIHOD_DOC WHERE ID = :ID",
                        {{"ID", int64_t(other.documentId)}}),
              0);
}
