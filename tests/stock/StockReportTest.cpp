/*
 * Checks the stock report for templates against a small database. The test seeds batches, freezes
 * the balances of storage 1 with StockOperations::fillSnapshot, then changes the live data: a
 * reserving check line, and a new shelf, internal barcode and no packaging on one batch.
 * StockReport::rows must then join the frozen balances with the batches' current data, skip
 * batches that the snapshot leaves out, and sort by the lower-cased name. StockReport::addTo must
 * register the same fields and rows under one data set name, with no errors passed to its
 * callback.
 */
#include "StockTestDb.h"
#include "stock/StockOperations.h"
#include "stock/StockReport.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

namespace {

// "Текущие остатки" for templates: the snapshot of the last login with the
// live reserve, packaging, shelf and barcodes, sorted by the lower-cased name.
TEST(StockReportTest, SnapshotBalancesWithTheBatchesLiveData)
{
    TestDatabase db;
    ASSERT_TRUE(db.isValid());
    fb::Attachment att = db.attach();
    StockTestDb s(att);
    s.addStorage(1, true);
    s.addStorage(2, true);
    s.addName(101, QStringLiteral("Валидол"));
    s.addName(102, QStringLiteral("бисопролол")); // first although "б" > "В"
    s.addName(103, QStringLiteral("Анальгин"));
    s.addMaker(201, QStringLiteral("Фармстандарт"));
    // This type row is what NAME_TYPE_DOC reads, so both expected rows end their document column
    // with "Приход".
    s.exec(QStringLiteral("INSERT INTO TBL_PRIHOD_DOC_TYPES (ID, NAME_TYPE) VALUES (1, 'Приход')"));
    // The first argument is the storage and the second the status. The other tests treat status 3
    // as posted and give 0 or 1 to documents that are not.
    const int doc = s.addDocument(1, 3);
    StockTestDb::Lot l;
    l.document = doc;
    l.trade = 101;
    // A price of 12.5 comes out as "12.50" in both PRICE_DISTR and PRICE_ROZN, because the report
    // writes money with two decimals.
    l.price = Money::fromString(QStringLiteral("12.5"));
    l.ean13 = QStringLiteral("4601234567893");
    l.series = QStringLiteral("S1");
    l.gdate = QDate(2027, 3, 1);
    // The default Lot quantity is 5, and validol's row shows "5" as its QNT_BALANCE.
    const int validol = s.addLot(l);
    l = StockTestDb::Lot();
    l.document = doc;
    l.trade = 102;
    l.qnt = Quantity(1);
    // The packaging is cleared after the snapshot, yet the row still shows FASOVKA "1". This shows
    // the report reads live packaging, where NULL gives the same "1" as validol's default lot.
    l.fasovka = 10;
    const int bisoprolol = s.addLot(l);
    l.trade = 103;
    l.qnt = Quantity::fromString(QStringLiteral("0.08")); // below 0.9 of a tenth
    s.addLot(l);
    // This lot of 3 sits on an unposted document and never reaches the rows. Together with the
    // 0.08 lot, this leaves exactly two rows.
    l.qnt = Quantity(3);
    l.document = s.addDocument(1, 0); // not posted
    s.addLot(l);

    // The balances are frozen for storage 1 here. Every change below alters only live data, which
    // the report must still pick up.
    StockOperations(att).fillSnapshot(1);
    // after the login: a sale reserves, the batch gets a shelf, a barcode and
    // loses its packaging
    const int check = s.addCheck(2); // deferred: reserves
    // The reserve of 2 shows as QNT_RESERVED "2", while QNT_BALANCE stays at the snapshot's "5".
    s.addLine(check, validol, Quantity(2));
    // After this update, bisoprolol's row carries "Полка 2" and "2000000000015", while validol
    // keeps the default shelf "Витрина" and an empty internal barcode.
    s.exec(QStringLiteral("UPDATE TBL_PRIHOD_DOC_LINES SET SHELF_NAME = 'Полка 2', "
                          "EAN13_INTERNAL = '2000000000015', FASOVKA = NULL WHERE ID = :ID"),
           {{"ID", int64_t(bisoprolol)}});

    const ReportSource::Rows rows = StockReport::rows(att, 1);
    const QStringList fields = StockReport::fields();
    // Each row lists its values in this column order, so the expected rows below are read against
    // this list position by position.
    EXPECT_EQ(fields, (QStringList{"ID",
                                   "TRADE_NAME_ID",
                                   "TRADE_NAME",
                                   "FABR_NAME_ID",
                                   "FABR_NAME",
                                   "PRICE_DISTR",
                                   "PRICE_ROZN",
                                   "QNT_BALANCE",
                                   "EAN13",
                                   "EAN13_RESERVED",
                                   "SERIES",
                                   "GDATE",
                                   "MNN_NAME",
                                   "IS_GNVLS",
                                   "SELECTEDQNT",
                                   "QNT_RESERVED",
                                   "DISTRIB_DATA_DOC",
                                   "FASOVKA",
                                   "SET_DISCOUNT",
                                   "SHELF_NAME",
                                   "EAN13_INTERNAL",
                                   "NAME_TYPE_DOC",
                                   "GTIN"}));
    ASSERT_EQ(rows.size(), 2u);
    // Bisoprolol is the first row because the sort uses the lower-cased name, and "б" comes before
    // "в".
    EXPECT_EQ(rows[0], (QStringList{QString::number(bisoprolol),
                                    "102",
                                    "бисопролол",
                                    "201",
                                    "Фармстандарт",
                                    "100.00",
                                    "100.00",
                                    "1",
                                    "",
                                    "",
                                    "",
                                    "",
                                    "",
                                    "1",
                                    "0",
                                    "0",
                                    "30.04.2024",
                                    "1",
                                    "0.00",
                                    "Полка 2",
                                    "2000000000015",
                                    "Приход",
                                    ""}));
    EXPECT_EQ(rows[1], (QStringList{QString::number(validol),
                                    "101",
                                    "Валидол",
                                    "201",
                                    "Фармстандарт",
                                    "12.50",
                                    "12.50",
                                    "5",
                                    "4601234567893",
                                    "",
                                    "S1",
                                    "01.03.2027",
                                    "",
                                    "1",
                                    "0",
                                    "2",
                                    "30.04.2024",
                                    "1",
                                    "0.00",
                                    "Витрина",
                                    "",
                                    "Приход",
                                    ""}));

    // the storage is bound, not the one the snapshot was made for
    EXPECT_TRUE(StockReport::rows(att, 2).empty());

    // addTo must wrap the same rows and fields, so the comparisons below reuse the results of
    // rows() and fields().
    ReportSource source;
    QStringList errors;
    StockReport::addTo(source, att, 1, [&](const QString &e) { errors << e; });
    EXPECT_EQ(source.dataSetNames(), QStringList{QStringLiteral("Текущие остатки")});
    EXPECT_EQ(source.fields(QStringLiteral("Текущие остатки")), fields);
    EXPECT_EQ(source.rows(QStringLiteral("Текущие остатки")), rows);
    EXPECT_TRUE(errors.isEmpty());
}

} // namespace
