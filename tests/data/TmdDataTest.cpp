/*
 * Exercises the data module and the schema upgrader against real database files in a temporary
 * folder. The fixture keeps one folder, one scripted prompt and one fixed clock for the whole
 * test, so a second TmdData opened by openData sees the files and workplace row the first one
 * left. The tests check that workplace registration survives a restart without repeating itself,
 * and that an unreachable server is reported once while parameters keep working. They also cover
 * how the backup target and day-numbered file are derived, the progress and status the backup
 * reports, the workplace key read from a machine-id file, and the isql script splitting and
 * versioned upgrade.
 */
#include "common/Clock.h"
#include "data/SchemaUpgrader.h"
#include "data/TmdData.h"
#include "support/ScriptedPrompt.h"
#include "support/TempDir.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

class TmdDataTest : public ::testing::Test
{
protected:
    // Builds a TmdData over the fixture's shared prompt, clock and folder, then runs
    // DataModuleCreate. The tests read connection state and workplace rows only after that call.
    std::unique_ptr<TmdData> openData(const QStringList &commandLine = {})
    {
        auto data = std::make_unique<TmdData>(m_prompt, m_clock, m_dir.path(), commandLine,
                                              QStringLiteral("KASSA1"));
        data->DataModuleCreate();
        return data;
    }

    // Counts the workplace rows of type 2. It returns -1 when the query yields no row at all, so a
    // missing result cannot pass for a count of zero or one.
    int workplaceRows(TmdData &data)
    {
        auto q = data.openQuery(QStringLiteral("SELECT COUNT(*) FROM WORKPLACES WHERE TYPE_ID = 2"));
        return q->next() ? q->row().toInt(0) : -1;
    }

    TempDir m_dir;
    ScriptedPrompt m_prompt;
    SettableClock m_clock{QDateTime(QDate(2026, 12, 7), QTime(9, 30))};
};

TEST_F(TmdDataTest, SecondStartDoesNotRegisterTheWorkplaceAgain)
{
    {
        // The first instance lives in an inner scope, so it is destroyed before the second start
        // opens the same folder.
        auto data = openData();
        ASSERT_TRUE(data->isConnected());
        EXPECT_EQ(workplaceRows(*data), 1);
        auto q = data->openQuery(QStringLiteral("SELECT KEY_ID FROM WORKPLACES"));
        ASSERT_TRUE(q->next());
        // The single registered row carries the key the module reports as its own.
        EXPECT_EQ(q->row().toInt(0), data->workplaceKey());
    }
    // Drops the first start's prompts, so the check below sees only what the second start showed.
    m_prompt.clear();
    auto data = openData();
    ASSERT_TRUE(data->isConnected());
    EXPECT_EQ(workplaceRows(*data), 1);
    // On failure, prints every prompt text that the second start produced.
    EXPECT_TRUE(m_prompt.messages().empty()) << m_prompt.texts().join('\n').toStdString();
}

TEST_F(TmdDataTest, UnopenableDatabaseIsReportedAndTheStartGoesOn)
{
    // A server that does not exist: not created, reported, no crash.
    auto data = openData({QStringLiteral("DBName=127.0.0.1/1:/no/such/base.fdb")});
    // The server address cannot be reached, so the module stays unconnected instead of creating a
    // database.
    EXPECT_FALSE(data->isConnected());
    ASSERT_EQ(m_prompt.messages().size(), 1u) << m_prompt.texts().join('\n').toStdString();
    EXPECT_EQ(m_prompt.messages()[0].icon, Prompt::Icon::Error);
    EXPECT_EQ(m_prompt.messages()[0].text,
              QStringLiteral("Нет связи с сервером базы данных 127.0.0.1/1:/no/such/base.fdb."));
    // Without a connection, execSQL reports failure by returning false, while openQuery throws
    // fb::Error.
    EXPECT_FALSE(data->execSQL(QStringLiteral("SELECT 1 FROM RDB$DATABASE")));
    EXPECT_THROW(data->openQuery(QStringLiteral("SELECT 1 FROM RDB$DATABASE")), fb::Error);
    // Parameters still work from the XML copy.
    data->params().write(QStringLiteral("Params"), QStringLiteral("X"), QStringLiteral("1"));
    // Parameters still round-trip with no database behind them.
    EXPECT_EQ(data->params().read(QStringLiteral("Params"), QStringLiteral("X")), QStringLiteral("1"));
}

TEST(TmdDataBackup, TargetFollowsTheDatabaseText)
{
    // One parsed database text with the server, TCP flag, database path and backup file expected
    // from it.
    struct Case
    {
        QString text;
        QString server;
        bool tcp;
        QString database;
        QString file;
    };
    // A bare local path, or "localhost:" with an alias, gives server "Localhost" without TCP. A
    // named server, "LOCALHOST:" followed by a drive path, or a "host/port" prefix keeps that
    // prefix and uses TCP. The file sits in the database's folder and is named base, underscore,
    // two-digit number, ".fbk". For example, the number 7 gives "lorvantaaccounts_07.fbk", and an
    // alias with no folder gives a bare file name.
    const Case cases[] = {
        {QStringLiteral("C:\\Base\\X.FDB"), QStringLiteral("Localhost"), false,
         QStringLiteral("C:\\Base\\X.FDB"), QStringLiteral("C:\\Base\\lorvantaaccounts_07.fbk")},
        {QStringLiteral("srv:D:\\Base\\X.FDB"), QStringLiteral("srv"), true,
         QStringLiteral("D:\\Base\\X.FDB"), QStringLiteral("D:\\Base\\lorvantaaccounts_07.fbk")},
        {QStringLiteral("localhost:employee"), QStringLiteral("Localhost"), false,
         QStringLiteral("employee"), QStringLiteral("lorvantaaccounts_07.fbk")},
        {QStringLiteral("LOCALHOST:D:\\X.FDB"), QStringLiteral("LOCALHOST"), true,
         QStringLiteral("D:\\X.FDB"), QStringLiteral("D:\\lorvantaaccounts_07.fbk")},
        {QStringLiteral("/var/lib/cash/LORVANTA.FDB"), QStringLiteral("Localhost"), false,
         QStringLiteral("/var/lib/cash/LORVANTA.FDB"),
         QStringLiteral("/var/lib/cash/lorvantaaccounts_07.fbk")},
        {QStringLiteral("srv:/data/x.fdb"), QStringLiteral("srv"), true, QStringLiteral("/data/x.fdb"),
         QStringLiteral("/data/lorvantaaccounts_07.fbk")},
        {QStringLiteral("srv/3051:/data/x.fdb"), QStringLiteral("srv/3051"), true,
         QStringLiteral("/data/x.fdb"), QStringLiteral("/data/lorvantaaccounts_07.fbk")},
    };
    for (const auto &c : cases) {
        // Each case asks for the base name with number 7.
        const auto t = TmdData::backupTarget(c.text, QStringLiteral("lorvantaaccounts"), 7);
        EXPECT_EQ(t.server, c.server) << c.text.toStdString();
        EXPECT_EQ(t.tcp, c.tcp) << c.text.toStdString();
        EXPECT_EQ(t.database, c.database) << c.text.toStdString();
        EXPECT_EQ(t.file, c.file) << c.text.toStdString();
    }
    // A two-digit number is used as it stands: 31 gives "_31".
    EXPECT_TRUE(TmdData::backupTarget(QStringLiteral("/b/x.fdb"), QStringLiteral("backup0930"), 31)
                    .file.endsWith(QStringLiteral("/b/backup0930_31.fbk")));
}

TEST_F(TmdDataTest, BackupWritesTheDayFileAndReportsTheEnd)
{
    auto data = openData();
    ASSERT_TRUE(data->isConnected());
    QStringList statuses;
    std::vector<int> positions;
    // The status callback collects texts. The progress callback records positions and requires the
    // maximum to be 30 on every call.
    TmdData::BackupObserver observer{[&](const QString &s) { statuses << s; },
                                     [&](int pos, int max) {
                                         EXPECT_EQ(max, 30);
                                         positions.push_back(pos);
                                     }};
    // The file is named after the clock's day of month, 7, and lands beside the database in the
    // temporary folder.
    data->backup(QStringLiteral("lorvantaaccounts"), data->connectionParams(), observer);
    EXPECT_TRUE(QFile::exists(m_dir.file(QStringLiteral("lorvantaaccounts_07.fbk"))));
    // It holds every user's password hash: the owner's only.
    EXPECT_EQ(QFile::permissions(m_dir.file(QStringLiteral("lorvantaaccounts_07.fbk")))
                  & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteOther),
              QFileDevice::Permissions());
    // The final status is the completion text.
    ASSERT_FALSE(statuses.isEmpty());
    EXPECT_EQ(statuses.last(), QStringLiteral("Резервная копия создана"));
    // Progress starts at 0, climbs above 1, and is back at 0 when the backup ends.
    ASSERT_GT(positions.size(), 3u);
    EXPECT_EQ(positions.front(), 0);
    EXPECT_EQ(positions.back(), 0);
    EXPECT_GT(*std::max_element(positions.begin(), positions.end()), 1);

    // A failing backup reports its end the same way and passes the error on.
    statuses.clear();
    // The same connection, pointed at a file that does not exist.
    fb::ConnectParams missing = data->connectionParams();
    missing.database = m_dir.file(QStringLiteral("missing.fdb"));
    // The failing backup still ends with the same final status and then rethrows fb::Error.
    EXPECT_THROW(data->backup(QStringLiteral("backup"), missing, observer), fb::Error);
    ASSERT_FALSE(statuses.isEmpty());
    EXPECT_EQ(statuses.last(), QStringLiteral("Резервная копия создана"));
}

TEST(WorkplaceKey, StableFromMachineIdAndMinusOneWithout)
{
    TempDir dir;
    const QString file = dir.file(QStringLiteral("machine-id"));
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The identifier is written with a trailing newline.
        f.write("4c4c4544004d3510804cb4c04f4e3732\n");
    }
    // The key is non-negative and identical on a repeated read of the same file.
    const int key = TmdData::computeWorkplaceKey(file);
    EXPECT_GE(key, 0);
    EXPECT_EQ(TmdData::computeWorkplaceKey(file), key);
    // A missing file gives -1, and so does a file holding only a newline.
    EXPECT_EQ(TmdData::computeWorkplaceKey(dir.file(QStringLiteral("none"))), -1);
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("\n");
    }
    EXPECT_EQ(TmdData::computeWorkplaceKey(file), -1);
}

TEST(SchemaUpgrader, SplitsIsqlScripts)
{
    // Mixes a line comment, a block comment, semicolons inside quoted strings, a doubled quote,
    // "COMMIT WORK", and a SET TERM block that switches the terminator to "^".
    const QString script = QStringLiteral(
        "-- comment; not a statement\n"
        "CREATE TABLE A (S VARCHAR(10) DEFAULT 'x;y');\n"
        "/* block; comment */ INSERT INTO A VALUES ('it''s;');\n"
        "COMMIT WORK;\n"
        "SET TERM ^ ;\n"
        "CREATE PROCEDURE P AS BEGIN EXIT; END^\n"
        "SET TERM ; ^\n"
        "DROP TABLE A;");
    // Five statements come out. Comments are dropped, and quoted semicolons do not split a
    // statement. The SET TERM lines yield nothing. "COMMIT WORK" becomes "COMMIT". The procedure
    // keeps its inner "EXIT;" because "^" ends it.
    const QStringList s = SchemaUpgrader::splitStatements(script);
    ASSERT_EQ(s.size(), 5);
    EXPECT_EQ(s[0], QStringLiteral("CREATE TABLE A (S VARCHAR(10) DEFAULT 'x;y')"));
    EXPECT_EQ(s[1], QStringLiteral("INSERT INTO A VALUES ('it''s;')"));
    EXPECT_EQ(s[2], QStringLiteral("COMMIT"));
    EXPECT_EQ(s[3], QStringLiteral("CREATE PROCEDURE P AS BEGIN EXIT; END"));
    EXPECT_EQ(s[4], QStringLiteral("DROP TABLE A"));
}

TEST(SchemaUpgrader, UpgradesAnOlderDatabaseToTheLatestVersion)
{
    // Scripts are numbered from 1 and strictly increase, so version numbers can be compared by
    // order.
    const auto scripts = SchemaUpgrader::scripts();
    ASSERT_FALSE(scripts.empty());
    EXPECT_EQ(scripts.front().number, 1);
    for (size_t i = 1; i < scripts.size(); ++i)
        EXPECT_LT(scripts[i - 1].number, scripts[i].number);

    TempDir dir;
    fb::ConnectParams p;
    p.database = dir.file(QStringLiteral("u.fdb"));
    // A freshly created database reports version 0.
    fb::Attachment att = fb::Attachment::create(p);
    EXPECT_EQ(SchemaUpgrader::currentVersion(att), 0);
    // On an empty database, upgrade runs every script and returns how many it ran.
    EXPECT_EQ(SchemaUpgrader::upgrade(att), int(scripts.size()));
    EXPECT_EQ(SchemaUpgrader::currentVersion(att), SchemaUpgrader::latestVersion());
    // Up to date: nothing runs again.
    EXPECT_EQ(SchemaUpgrader::upgrade(att), 0);
    // A second upgrade ran nothing and left the version at the latest.
    EXPECT_EQ(SchemaUpgrader::currentVersion(att), SchemaUpgrader::latestVersion());
}

} // namespace
