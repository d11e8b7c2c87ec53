#include "documents/DocsQueries.h"

#include "data/SchemaUpgrader.h"
#include "stock/StockTestDb.h"
#include "support/TestDatabase.h"

#include <QUuid>

#include <gtest/gtest.h>

namespace {

// Another terminal sells from an invoice while this one deletes it: an open
// sale makes the deletion wait for nobody and change nothing; a finished
// sale makes it refuse (the replacement window's case); the invoice and the
// sold line stay whole either way.
TEST(DocsServerTest, DeletingAnInvoiceAnotherTerminalSellsFrom)
{
    CASH_REQUIRE_SERVER();
    fb::ConnectParams params;
    params.database = TestDatabase::serverAddress() + QLatin1Char(':') +
                      TestDatabase::serverFolder() + QLatin1Char('/') +
                      QUuid::createUuid().toString(QUuid::Id128) + QStringLiteral(".fdb");
    params.password = TestDatabase::serverPassword();
    int doc = 0;
    int lot = 0;
    {
        fb::Attachment att = fb::Attachment::create(params);
        SchemaUpgrader::upgrade(att);
        StockTestDb s(att);
        s.addStorage(1, true);
        s.addName(101, QStringLiteral("Анальгин табл."));
        doc = s.addDocument(1, 3);
        lot = s.addLot({doc});
    }
    fb::Attachment office = fb::Attachment::attach(params);
    fb::Attachment seller = fb::Attachment::attach(params);
    StockTestDb officeDb(office);
    const int check = StockTestDb(seller).addCheck(1);

    // the sale's line is written but not yet committed
    {
        fb::Transaction sale = seller.startTransaction();
        fb::Statement line(seller, sale,
                           QStringLiteral("INSERT INTO TBL_CHECK_LINES (CHECK_ID, "
                                          "PRIHOD_DOC_TOVAR, PRICE_SALE, QNT_SALE) "
                                          "VALUES (:C, :LOT, 100, 1)"));
        line.bind(QStringLiteral("C"), check).bind(QStringLiteral("LOT"), lot);
        line.execute();
        const DocsQueries::Deletion outcome = DocsQueries::deleteInvoice(office, doc);
        EXPECT_EQ(int(outcome), int(DocsQueries::Deletion::Busy));
        sale.commit();
    }
    EXPECT_EQ(officeDb.scalar("SELECT COUNT(*) FROM TBL_CHECK_LINES WHERE PRIHOD_DOC_TOVAR = :L",
                              {{"L", int64_t(lot)}}),
              1);
    // the sale went through: the deletion is refused, nothing is lost
    EXPECT_EQ(DocsQueries::deleteInvoice(office, doc), DocsQueries::Deletion::Refused);
    EXPECT_EQ(officeDb.scalar("SELECT COUNT(*) FROM TBL_PRIHOD_DOC_LINES WHERE ID = :L",
                              {{"L", int64_t(lot)}}),
              1);
    EXPECT_EQ(officeDb.balance(lot), Quantity(4));
}

} // namespace
