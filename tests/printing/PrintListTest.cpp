/*
 * Tests for PrintList, which reads the batches queued in TBL_NAMES_TO_PRINT together with their
 * batch lines, names, maker and incoming document. It turns them into the twelve-column rows the
 * price-tag templates print. Each queued batch carries a copies count, which the list changes per
 * row or for all rows. printRows() repeats a row once per copy. reportSource() takes a copy of
 * those rows plus the organisation name. clear() empties the queue in the database. open() must
 * run before rows, copies or printing are used.
 */
#include "printing/PrintList.h"
#include "printing/ReportRenderer.h"
#include "stock/StockTestDb.h"
#include "support/TestDatabase.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

const QString kSet = QStringLiteral("Товары для печати");

class PrintListTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Every later step needs the test database, so a failed attach stops the test.
        ASSERT_TRUE(m_db.isValid());
        m_att = m_db.attach();
        StockTestDb s(m_att);
        s.addName(101, QStringLiteral("Анальгин табл. 500мг №10"));
        s.addName(102, QStringLiteral("Бисопролол"));
        s.addMaker(201, QStringLiteral("Фармстандарт"));
        // One incoming document with supplier "Протек", shared by every batch line the tests add;
        // its generated id is kept in m_doc.
        m_doc = int(s.scalar(QStringLiteral(
            "INSERT INTO TBL_PRIHOD_DOC (NUM_DOC, DATA_DOC, DISTRIB_NAME, DISTRIB_NUM_DOC, "
            "DISTRIB_DATA_DOC, STATUS_NAKLAD, STORAGE_ID, TYPE_DOC) VALUES ('7', "
            "DATE '2024-05-01', 'Протек', 'ПР-123', DATE '2024-04-30', 3, 1, 1) RETURNING ID")));
    }

    // A batch line of the given id (ids below zero occur too).
    void addLine(int id, int trade, const QString &price, const QString &ean, const QString &series,
                 const QDate &gdate)
    {
        // The maker is always 201 and the stock quantity 5. Only the id, name, price, EAN, series
        // and expiry date vary between lines.
        StockTestDb(m_att).exec(
            QStringLiteral("INSERT INTO TBL_PRIHOD_DOC_LINES (ID, PRIHOD_DOC_ID, TRADE_NAME_ID, "
                           "FABR_NAME_ID, QNT, PRICE_ROZN, EAN13, SERIES_TOVAR, GDATE) "
                           "VALUES (:ID, :DOC, :T, 201, 5, :P, :EAN, :S, :G)"),
            {{"ID", int64_t(id)},
             {"DOC", int64_t(m_doc)},
             {"T", int64_t(trade)},
             {"P", StockTestDb::value(Money::fromString(price))},
             {"EAN", StockTestDb::text(ean)},
             {"S", StockTestDb::text(series)},
             {"G", gdate.isValid() ? fb::Value(gdate) : fb::Value(fb::Null{})}});
    }

    void queue(int id)
    {
        // Queues a batch by its line id; a line that is never queued never appears in the list.
        StockTestDb(m_att).exec(
            QStringLiteral("INSERT INTO TBL_NAMES_TO_PRINT (PRIHOD_TOVAR_ID) VALUES (:ID)"),
            {{"ID", int64_t(id)}});
    }

    qint64 queued()
    {
        // Counts the queue rows in the database, independent of what the PrintList holds in
        // memory.
        return StockTestDb(m_att).scalar(QStringLiteral("SELECT COUNT(*) FROM TBL_NAMES_TO_PRINT"));
    }

    TestDatabase m_db;
    fb::Attachment m_att;
    int m_doc = 0;
};

// Every queued batch with its names, supplier document and both barcodes, as
// the templates print them; a batch that is not queued stays out.
TEST_F(PrintListTest, OpeningReadsTheQueuedBatchesAsPrinted)
{
    addLine(57, 101, QStringLiteral("123.5"), QStringLiteral("4601234567893"),
            QStringLiteral("A12"), QDate(2027, 1, 31));
    addLine(-3, 102, QStringLiteral("80"), QString(), QString(), QDate());
    addLine(58, 101, QStringLiteral("1"), QString(), QString(), QDate());
    queue(-3);
    queue(57);

    PrintList list(m_att);
    list.open();
    ASSERT_EQ(list.count(), 2);
    EXPECT_EQ(list.rows()[0].PRIHOD_TOVAR_ID, -3);
    EXPECT_EQ(list.rows()[1].PRIHOD_TOVAR_ID, 57);

    const ReportSource::Rows rows = list.printRows();
    ASSERT_EQ(rows.size(), 2u);
    // TRADE_NAME, FABR_NAME, PRICE_ROZN, EAN_EXTERNAL, EAN_INTERNAL, QNT_TO_PRINT,
    // DISTRIB_NAME, DISTRIB_DOC, DISTRIB_DATA, QNT, SERIES_TOVAR, GDATE
    EXPECT_EQ(rows[0], (QStringList{"Бисопролол", "Фармстандарт", "80.00", "", "2100000000036", "1",
                                    "Протек", "ПР-123", "30.04.2024", "1", "", ""}));
    EXPECT_EQ(rows[1], (QStringList{"Анальгин табл. 500мг №10", "Фармстандарт", "123.50",
                                    "4601234567893", "2000000000572", "1", "Протек", "ПР-123",
                                    "30.04.2024", "1", "A12", "31.01.2027"}));
}

// The pharmacy's own barcode: 2000... + id, or 2100... + |id| for a negative
// id, and the EAN-13 check digit.
TEST_F(PrintListTest, InternalBarcodeOfPositiveAndNegativeIds)
{
    // Worked case for id 57. "20" plus 57 padded to ten digits gives 200000000057. The weighted
    // digit sum is 2 + 5×1 + 7×3 = 28, so the check digit is (10 − 8) mod 10 = 2. A negative id
    // uses "21", so −3 gives 210000000003 with check digit 6.
    const struct
    {
        int id;
        const char *code;
    } cases[] = {
        {57, "2000000000572"},
        {999999, "2000009999990"},
        {-1, "2100000000012"},
        {-3, "2100000000036"},
    };
    for (const auto &c : cases) {
        addLine(c.id, 101, QStringLiteral("10"), QString(), QString(), QDate());
        queue(c.id);
    }
    PrintList list(m_att);
    list.open();
    // All four lines are queued, so the list holds each of them in the order of the cases.
    ASSERT_EQ(list.count(), int(std::size(cases)));
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(list.rows()[i].PRIHOD_TOVAR_ID, cases[i].id);
        EXPECT_EQ(list.rows()[i].EAN_INTERNAL, QString::fromLatin1(cases[i].code))
            << "line " << cases[i].id;
    }
}

// The copies buttons and edits, and what they make of the print data: three
// copies print three identical rows, none or fewer print nothing.
TEST_F(PrintListTest, CopiesDecideTheRowsPrinted)
{
    addLine(57, 101, QStringLiteral("123.5"), QString(), QString(), QDate());
    addLine(58, 102, QStringLiteral("80"), QString(), QString(), QDate());
    queue(57);
    queue(58);
    PrintList list(m_att);
    list.open();
    ASSERT_EQ(list.count(), 2);
    const ReportSource::Row first = PrintList::printed(list.rows()[0]);
    const ReportSource::Row second = PrintList::printed(list.rows()[1]);
    // Counts printed rows whose first nine columns, TRADE_NAME through DISTRIB_DATA, match the
    // given row, so the QNT column does not matter.
    auto copiesOf = [&](const ReportSource::Row &row) {
        const ReportSource::Rows rows = list.printRows();
        return std::count_if(rows.begin(), rows.end(), [&](const ReportSource::Row &r) {
            return r.mid(0, 9) == row.mid(0, 9); // all but the copies count
        });
    };

    // A newly opened row has one copy, not the stock quantity of 5 stored on the line.
    EXPECT_EQ(list.rows()[0].QNT, 1);
    EXPECT_EQ(list.printRows().size(), 2u);

    // Setting 3 copies on the first row and 0 on the second gives three rows, all from the first
    // batch.
    list.setCopies(0, 3);
    list.setCopies(1, 0);
    const ReportSource::Rows three = list.printRows();
    ASSERT_EQ(three.size(), 3u);
    EXPECT_EQ(three[0], three[1]);
    EXPECT_EQ(three[1], three[2]);
    EXPECT_EQ(three[0][0], first[0]);
    EXPECT_EQ(copiesOf(second), 0);

    // Counts are not clamped at zero: the second row goes to −1 and, like 0, prints no rows.
    list.addToAllCopies(-1); // "- 1": 3 -> 2, 0 -> -1
    EXPECT_EQ(list.rows()[0].QNT, 2);
    EXPECT_EQ(list.rows()[1].QNT, -1);
    EXPECT_EQ(copiesOf(first), 2);
    EXPECT_EQ(copiesOf(second), 0);

    // Only the first row prints after this (3 copies), because the second is back at 0.
    list.addToAllCopies(1); // "+ 1": 2 -> 3, -1 -> 0
    EXPECT_EQ(list.rows()[1].QNT, 0);
    EXPECT_EQ(list.printRows().size(), 3u);

    list.setAllCopies(1); // "= 1"
    EXPECT_EQ(copiesOf(first), 1);
    EXPECT_EQ(copiesOf(second), 1);

    list.setAllCopies(0); // "= 0"
    EXPECT_TRUE(list.printRows().empty());

    // An index past the end is ignored, not an error.
    list.setCopies(5, 7); // no such row: nothing changes
    EXPECT_TRUE(list.printRows().empty());
}

// The templates get the print data as it was when printing began, and the
// organisation name.
TEST_F(PrintListTest, ReportSourceHoldsThePrintDataAndAptName)
{
    addLine(57, 101, QStringLiteral("123.5"), QString(), QString(), QDate());
    queue(57);
    PrintList list(m_att);
    list.open();
    list.setCopies(0, 2);

    // Taken while the first row has 2 copies; the change to 5 right after must not reach the
    // source.
    const ReportSource source = list.reportSource(QStringLiteral("Аптека №1"));
    list.setCopies(0, 5);
    EXPECT_EQ(source.dataSetNames(), QStringList{kSet});
    EXPECT_EQ(source.fields(kSet),
              (QStringList{"TRADE_NAME", "FABR_NAME", "PRICE_ROZN", "EAN_EXTERNAL", "EAN_INTERNAL",
                           "QNT_TO_PRINT", "DISTRIB_NAME", "DISTRIB_DOC", "DISTRIB_DATA", "QNT",
                           "SERIES_TOVAR", "GDATE"}));
    const ReportSource::Rows rows = source.rows(kSet);
    ASSERT_EQ(rows.size(), 2u);
    // Each row is as wide as the field list, so templates can address every column by name.
    EXPECT_EQ(rows[0].size(), source.fields(kSet).size());
    EXPECT_EQ(source.variable(QStringLiteral("AptName")), QStringLiteral("Аптека №1"));
}

// The price tag, label and shelf card shipped with the program print the
// list: every copy, its names, price and barcode, and the organisation.
TEST_F(PrintListTest, ShippedTemplatesPrintEveryCopy)
{
    addLine(57, 101, QStringLiteral("123.5"), QStringLiteral("4601234567893"),
            QStringLiteral("A12"), QDate(2027, 1, 31));
    addLine(58, 102, QStringLiteral("80"), QString(), QString(), QDate());
    queue(57);
    queue(58);
    PrintList list(m_att);
    list.open();
    list.setCopies(0, 3);
    list.setCopies(1, 0);
    const ReportSource source = list.reportSource(QStringLiteral("Аптека на Лесной"));
    // The shipped templates are read from the program's Qt resources, not from a forms folder.
    for (const char *name : {"ЛорвантаУчет_Ценник.html", "ЛорвантаУчет_Этикетка.html",
                             "ЛорвантаУчет_Стеллажная карточка.html"}) {
        QFile file(QStringLiteral(":/forms/") + QString::fromUtf8(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name;
        const ReportRendering r = ReportRenderer::render(QString::fromUtf8(file.readAll()), source);
        ASSERT_TRUE(r.ok()) << name << ": " << r.error.toStdString();
        // The name must appear once per copy: 3 copies of the first batch and none of the second.
        EXPECT_EQ(r.html.count(QStringLiteral("Анальгин табл. 500мг №10")), 3) << name;
        EXPECT_EQ(r.html.count(QStringLiteral("Бисопролол")), 0) << name;
        EXPECT_TRUE(r.html.contains(QStringLiteral("123.50"))) << name;
    }
}

// The clear empties the queue for every terminal, not the batches.
TEST_F(PrintListTest, ClearEmptiesTheQueue)
{
    addLine(57, 101, QStringLiteral("123.5"), QString(), QString(), QDate());
    addLine(58, 102, QStringLiteral("80"), QString(), QString(), QDate());
    queue(57);
    queue(58);
    PrintList list(m_att);
    list.open();
    ASSERT_EQ(list.count(), 2);

    // Removes the queue rows only; the batch lines must stay.
    list.clear();
    EXPECT_EQ(list.count(), 0);
    EXPECT_EQ(queued(), 0);
    EXPECT_EQ(
        StockTestDb(m_att).scalar(QStringLiteral("SELECT COUNT(*) FROM TBL_PRIHOD_DOC_LINES")), 2);
    // another attachment sees it committed
    fb::Attachment other = m_db.attach();
    // A second attachment sees the queue empty, so the clear was committed and not left in an open
    // transaction.
    EXPECT_EQ(StockTestDb(other).scalar(QStringLiteral("SELECT COUNT(*) FROM TBL_NAMES_TO_PRINT")),
              0);
    // Reopening reads the database again and finds nothing queued.
    list.open();
    EXPECT_EQ(list.count(), 0);
}

} // namespace
