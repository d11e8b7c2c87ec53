/*
 * Checks, against a real database server, which open checks a Z report removes when several
 * terminals share one database. It creates a uniquely named database and upgrades its schema. It
 * then opens three attachments for three terminals, adds open checks through each, marks one as
 * printing, and detaches one terminal. A Z report run through the first attachment must delete
 * only its own open check and the abandoned one.
 */
#include "FiscalFakes.h"
#include "KKMRig.h"

#include "data/SchemaUpgrader.h"

#include <QUuid>

namespace {

// Terminals share the server's database: a Z report on one of them deletes
// its own open checks and those left by a terminal that is gone, never the
// check another terminal is building, nor one whose printing has started.
TEST(KKMServerTest, AnotherTerminalsOpenCheckSurvivesAZReport)
{
    // The test needs a reachable server; the macro guards the rest of the body.
    CASH_REQUIRE_SERVER();
    fb::ConnectParams params;
    params.database = TestDatabase::serverAddress() + QLatin1Char(':') +
                      TestDatabase::serverFolder() + QLatin1Char('/') +
                      QUuid::createUuid().toString(QUuid::Id128) + QStringLiteral(".fdb");
    params.password = TestDatabase::serverPassword();
    {
        fb::Attachment att = fb::Attachment::create(params);
        SchemaUpgrader::upgrade(att);
    }
    fb::Attachment mine = fb::Attachment::attach(params);
    fb::Attachment other = fb::Attachment::attach(params);
    fb::Attachment gone = fb::Attachment::attach(params);
    StockTestDb here(mine);
    const int mineOpen = here.addCheck(1);
    const int othersOpen = StockTestDb(other).addCheck(1);
    StockTestDb left(gone);
    const int abandoned = left.addCheck(1);
    const int printing = left.addCheck(1);
    // The TBL_CHECK_PRINTING row marks this check as having started printing, so it must survive
    // even though its terminal has gone.
    left.exec(QStringLiteral("INSERT INTO TBL_CHECK_PRINTING (CHECK_ID, NUM_KKM, DOC_BEFORE) "
                             "VALUES (:ID, '0001234567', 40)"),
              {{"ID", int64_t(printing)}});
    // Detaching makes abandoned and printing belong to a terminal that is no longer connected.
    // other stays attached, so its check counts as being built.
    gone.detach();

    FiscalTestEnv env;
    ScriptedRegister kkm(env);
    QStringList log;
    KKMReportLinks links;
    links.log = [&log](const QString &line) { log << line; };
    KKMReports reports(mine, env.prompt, links);
    KKMReportOptions o;
    o.userId = 1;
    // The register keeps its default state, with an open shift and last document 40.
    ASSERT_TRUE(reports.runReport(kkm, KKMReports::ZReport, o));

    const auto exists = [&](int id) {
        return here.scalar(QStringLiteral("SELECT COUNT(*) FROM TBL_CHECK WHERE ID = :ID"),
                           {{"ID", int64_t(id)}});
    };
    EXPECT_EQ(exists(othersOpen), 1);
    EXPECT_EQ(exists(printing), 1);
    EXPECT_EQ(exists(mineOpen), 0);
    EXPECT_EQ(exists(abandoned), 0);
    // Two deletions: mineOpen and abandoned.
    EXPECT_TRUE(log.contains(QStringLiteral("Удалено брошенных открытых чеков: 2")));
    // The report must finish without asking the user anything.
    EXPECT_TRUE(env.prompt.messages().empty());
}

} // namespace
