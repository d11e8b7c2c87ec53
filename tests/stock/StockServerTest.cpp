/*
 * Needs a running server. Creates a fresh database under a unique name, upgrades its schema and
 * seeds one posted lot of 5. It then attaches twice, once for the stock window and once for a
 * second terminal that sells 2. The database event must make the window refresh on its own, to a
 * balance of 3, without any prompt.
 */
#include "StockTestDb.h"
#include "common/Clock.h"
#include "data/SchemaUpgrader.h"
#include "stock/TfrmAssortiment.h"
#include "support/ScriptedPrompt.h"
#include "support/TestDatabase.h"

#include <QSignalSpy>
#include <QTest>
#include <QUuid>

#include <gtest/gtest.h>

namespace {

// Two terminals on the shared server: a sale on one reaches the stock view
// of the other through the database event.
TEST(StockServerTest, SaleOnAnotherTerminalReachesTheList)
{
    CASH_REQUIRE_SERVER();
    fb::ConnectParams params;
    // The random file name gives each run its own database on the shared server.
    params.database = TestDatabase::serverAddress() + QLatin1Char(':') +
                      TestDatabase::serverFolder() + QLatin1Char('/') +
                      QUuid::createUuid().toString(QUuid::Id128) + QStringLiteral(".fdb");
    params.password = TestDatabase::serverPassword();
    int lot = 0;
    {
        fb::Attachment att = fb::Attachment::create(params);
        SchemaUpgrader::upgrade(att);
        StockTestDb s(att);
        s.addStorage(1, true);
        s.addName(101, QStringLiteral("Анальгин табл."));
        StockTestDb::Lot l;
        l.document = s.addDocument(1, 3);
        lot = s.addLot(l);
    }
    fb::Attachment viewer = fb::Attachment::attach(params);
    fb::Attachment seller = fb::Attachment::attach(params);
    ScriptedPrompt prompt;
    SettableClock clock;
    TfrmAssortiment window(viewer, prompt, clock, [] { return AssortimentSettings{1}; }, {});
    window.FormShow();
    ASSERT_EQ(window.stock().table().count(), 1);
    QSignalSpy refreshes(&window, &TfrmAssortiment::refreshed);
    // The wait lets the first answer, which carries only counts, pass before the sale, so the
    // signal below comes from the sale itself.
    QTest::qWait(300); // the listener's first answer only carries the counts so far

    StockTestDb terminal(seller);
    const int check = terminal.addCheck(1);
    terminal.addLine(check, lot, Quantity(2));
    terminal.setCheckState(check, 3);
    // The sale is committed on the other attachment, so the signal can come only through the
    // event, and the test waits up to 5000 ms for it.
    ASSERT_TRUE(refreshes.wait(5000));
    // The balance is 5 − 2 = 3.
    EXPECT_EQ(window.stock().table().row(0).QNT_BALANCE, Quantity(3));
    EXPECT_TRUE(prompt.messages().empty());
}

} // namespace
