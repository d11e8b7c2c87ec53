/*
 * Runs integration tests against a Firebird server. Each test gets a fresh database file in the
 * server folder, and SetUp upgrades it to the current schema before the test body runs. The tests
 * cover three things: event delivery between two attachments that use different character sets, a
 * backup through TmdData that writes its .fbk file next to the database, and TmdData connecting
 * from DBName/DBPassword arguments. SetUp fills m_params, and each test reuses it or copies it
 * with one field changed.
 */
#include "common/Clock.h"
#include "data/SchemaUpgrader.h"
#include "data/TmdData.h"
#include "data/fb/EventListener.h"
#include "support/ScriptedPrompt.h"
#include "support/TempDir.h"
#include "support/TestDatabase.h"

#include <QFile>
#include <QSignalSpy>
#include <QUuid>

#include <gtest/gtest.h>

namespace {

// Tests against the shared Firebird server that `make test` starts on 127.0.0.1.
class ServerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CASH_REQUIRE_SERVER();
        // A fresh UUID name (Id128 gives hex digits without braces) keeps tests and earlier runs
        // from sharing a database file. The path is on the server side, not the local disk.
        m_file = TestDatabase::serverFolder() + QStringLiteral("/")
                 + QUuid::createUuid().toString(QUuid::Id128) + QStringLiteral(".fdb");
        // Address and path joined by a colon form the Firebird TCP connection string that every
        // attachment below uses.
        m_params.database = TestDatabase::serverAddress() + QLatin1Char(':') + m_file;
        m_params.password = TestDatabase::serverPassword();
        fb::Attachment att = fb::Attachment::create(m_params);
        // The database starts empty, so it must be upgraded here. Otherwise the tests would find
        // no tables.
        SchemaUpgrader::upgrade(att);
    }

    QString m_file;
    fb::ConnectParams m_params;
};

TEST_F(ServerTest, EventReachesAnotherTerminal)
{
    fb::Attachment a = fb::Attachment::attach(m_params);
    fb::ConnectParams utf8 = m_params;
    utf8.charset = QStringLiteral("UTF8");
    // The second attachment differs only in charset, so the test checks that text written through
    // UTF8 reads back correctly through the default charset.
    fb::Attachment b = fb::Attachment::attach(utf8);
    // The listener is registered on the first attachment before the second one posts, so the post
    // cannot arrive before anyone listens.
    fb::EventListener listener(a, {QStringLiteral("UPDATE_ASSORTIMENT")});
    QSignalSpy spy(&listener, &fb::EventListener::posted);
    spy.wait(300); // the first answer only carries the counts so far
    // A count of zero shows that registering alone does not emit posted.
    EXPECT_EQ(spy.count(), 0);

    // The other terminal writes Cyrillic through UTF8 and posts the event.
    fb::Transaction tr = b.startTransaction();
    fb::Statement(b, tr,
                  QStringLiteral("INSERT INTO TBL_PROG_PARAMS (ITEM_NAME, PARAM_NAME, VALUE_PARAM) "
                                 "VALUES ('Params', 'Аптека', :V)"))
        .bind("V", QStringLiteral("Здоровье"))
        .execute();
    fb::Statement(b, tr, QStringLiteral("EXECUTE BLOCK AS BEGIN POST_EVENT 'UPDATE_ASSORTIMENT'; END"))
        .execute();
    // Firebird delivers POST_EVENT only when the posting transaction commits, so the wait starts
    // after the commit.
    tr.commit();
    ASSERT_TRUE(spy.wait(5000));
    // The second signal argument is the event count, and one post gives 1.
    EXPECT_EQ(spy.at(0).at(1).toInt(), 1);

    fb::Transaction ra = a.startTransaction();
    fb::Statement sel(a, ra, QStringLiteral("SELECT VALUE_PARAM FROM TBL_PROG_PARAMS "
                                            "WHERE PARAM_NAME = :P"));
    // The parameter name is bound as Cyrillic too, so both the filter and the returned value go
    // through charset conversion.
    sel.bind("P", QStringLiteral("Аптека"));
    ASSERT_TRUE(sel.next());
    EXPECT_EQ(sel.row().toString(0), QStringLiteral("Здоровье"));
}

TEST_F(ServerTest, BackupOverTcpLandsBesideTheDatabaseOnTheServer)
{
    TempDir home;
    ScriptedPrompt prompt;
    // The fixed clock sets the day of month that appears as the _05 suffix in the expected backup
    // name.
    SettableClock clock(QDateTime(QDate(2026, 12, 5), QTime(12, 0)));
    TmdData data(prompt, clock, home.path(), {}, QStringLiteral("KASSA1"));
    // The backup goes over TCP, so the file is expected in the server folder beside the database,
    // not under the local home directory.
    data.backup(QStringLiteral("lorvantaaccounts"), m_params);
    const QString expected = TestDatabase::serverFolder() + QStringLiteral("/lorvantaaccounts_05.fbk");
    EXPECT_TRUE(QFile::exists(expected));
    // Removed so the backup does not stay in the shared server folder.
    QFile::remove(expected);

    fb::ConnectParams wrong = m_params;
    wrong.password = QStringLiteral("not-the-password");
    // A wrong password must surface as fb::Error rather than a silent failure.
    EXPECT_THROW(data.backup(QStringLiteral("x"), wrong), fb::Error);
}

TEST_F(ServerTest, DataModuleConnectsByCommandLineName)
{
    TempDir home;
    ScriptedPrompt prompt;
    SettableClock clock;
    // The connection arguments arrive as KEY=value strings, the form a command line would give.
    TmdData data(prompt, clock, home.path(),
                 {QStringLiteral("DBName=") + m_params.database,
                  QStringLiteral("DBPassword=") + m_params.password},
                 QStringLiteral("KASSA1"));
    data.DataModuleCreate();
    // If the connection fails, the prompt texts are printed to show why.
    ASSERT_TRUE(data.isConnected()) << prompt.texts().join('\n').toStdString();
    EXPECT_TRUE(prompt.messages().empty());
    // SetUp already upgraded the schema, so connecting must not leave it at any other version.
    EXPECT_EQ(SchemaUpgrader::currentVersion(data.DB()), SchemaUpgrader::latestVersion());
    EXPECT_EQ(data.databaseVersion(), 0); // BASE_VERSION belongs to the vendor
    // The value is written to the database, so the second terminal can see it.
    data.params().write(QStringLiteral("Params"), QStringLiteral("Shared"), QStringLiteral("1"));

    // A second terminal on the same database sees the shared item.
    TempDir home2;
    // A separate home directory and terminal name ensure the value can only come from the shared
    // database, not from local files.
    TmdData other(prompt, clock, home2.path(),
                  {QStringLiteral("DBName=") + m_params.database,
                   QStringLiteral("DBPassword=") + m_params.password},
                  QStringLiteral("KASSA2"));
    other.DataModuleCreate();
    ASSERT_TRUE(other.isConnected());
    EXPECT_EQ(other.params().read(QStringLiteral("Params"), QStringLiteral("Shared")),
              QStringLiteral("1"));
}

} // namespace
