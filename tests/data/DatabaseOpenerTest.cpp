/*
 * Exercises the database opening that TmdData::DataModuleCreate performs on the file named by a
 * DBName argument. Helpers build three kinds of file: a legacy terminal database from the early
 * scripts, a foreign database with its own BASE_VERSION, and one whose script table lists a script
 * newer than the program. Each test then starts the program on such a file and checks whether it
 * connected, the single prompt it showed, and that refused files and their folder are left as they
 * were. Further tests cover the DBChecked identity that lets a known file skip the check on a
 * copy, scripts rerun over existing objects, unopenable files, creation of a missing file and
 * decoding of exception text.
 */
#include "common/Clock.h"
#include "data/DatabaseOpener.h"
#include "data/SchemaUpgrader.h"
#include "data/TmdData.h"
#include "support/ScriptedPrompt.h"
#include "support/TempDir.h"
#include "support/TestDatabase.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <set>

namespace {

QByteArray bytesOf(const QString &file)
{
    QFile f(file);
    // A missing or unreadable file gives an empty array, which callers treat as a failed build.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QStringList entriesOf(const QString &folder)
{
    // Hidden entries are listed too, so any lock, copy or temporary file left in the folder shows
    // up when listings are compared.
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
}

fb::ConnectParams paramsOf(const QString &file)
{
    fb::ConnectParams p;
    // Only the file is set; every other connection parameter keeps its default.
    p.database = file;
    return p;
}

// A database as the program made it before the scripts table: every script
// run as it stands, BASE_VERSION moved to the last one.
void buildLegacy(const QString &file)
{
    fb::Attachment att = fb::Attachment::create(paramsOf(file));
    fb::Transaction tr = att.startTransaction();
    int last = 0;
    // Scripts are taken in the order scripts() returns them, and the first one numbered beyond
    // kLegacyScripts ends the loop. So last ends as the number of the last legacy script run.
    for (const SchemaUpgrader::Script &s : SchemaUpgrader::scripts()) {
        if (s.number > SchemaUpgrader::kLegacyScripts)
            break;
        for (const QString &stmt : SchemaUpgrader::splitStatements(s.text)) {
            // A COMMIT line is not sent as SQL. It commits the running transaction and opens a new
            // one for the statements that follow.
            if (stmt == QLatin1String("COMMIT")) {
                tr.commit();
                tr = att.startTransaction();
                continue;
            }
            fb::Statement(att, tr, stmt).execute();
        }
        last = s.number;
    }
    // Nothing is written to a script table, so the file is told apart only by its objects and by
    // BASE_VERSION, which is set to the last script run.
    fb::Statement(att, tr, QStringLiteral("ALTER SEQUENCE BASE_VERSION RESTART WITH %1").arg(last))
        .execute();
    tr.commit();
}

void buildForeign(const QString &file, int baseVersion)
{
    fb::Attachment att = fb::Attachment::create(paramsOf(file));
    att.executeImmediate(QStringLiteral("CREATE TABLE CUSTOMERS (ID INTEGER, NAME VARCHAR(50))"));
    // names the terminal uses too, with other columns
    att.executeImmediate(QStringLiteral("CREATE TABLE TBL_USERS (LOGIN VARCHAR(20))"));
    // A foreign database may also have a BASE_VERSION sequence; the tests show that having it, at
    // either tested value, is not enough to be taken for a terminal database.
    att.executeImmediate(QStringLiteral("CREATE SEQUENCE BASE_VERSION"));
    att.executeImmediate(
        QStringLiteral("ALTER SEQUENCE BASE_VERSION RESTART WITH %1").arg(baseVersion));
    att.executeImmediate(QStringLiteral("INSERT INTO CUSTOMERS VALUES (1, 'Иванов')"));
}

void buildNewer(const QString &file)
{
    // The template copy is made owner read-write because it is attached and written next.
    QFile::copy(TestDatabase().path(), file);
    QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    fb::Attachment att = fb::Attachment::attach(paramsOf(file));
    // Records a script number above any the program knows, which the opener must report as a newer
    // schema.
    att.executeImmediate(QStringLiteral("INSERT INTO TBL_SCHEMA_SCRIPTS (NUMBER, NAME) "
                                        "VALUES (999, '999_future.sql')"));
}

int64_t scalar(fb::Attachment &att, const QString &sql)
{
    fb::Transaction tr = att.startTransaction();
    fb::Statement st(att, tr, sql);
    // -1 stands for a query that returned no row.
    return st.next() ? st.row().toInt64(0) : -1;
}

class DatabaseOpenerTest : public ::testing::Test
{
protected:
    // The program's start with DBName pointing at `file`.
    std::unique_ptr<TmdData> start(const QString &file)
    {
        // Each start builds a fresh TmdData from the scripted prompt, the fixed clock, the
        // fixture's home folder and a DBName argument, and DataModuleCreate runs the whole
        // opening, so its messages land in m_prompt. The home folder is shared by every start in a
        // test, so a DBChecked value written by one start is seen by the next.
        auto data = std::make_unique<TmdData>(m_prompt, m_clock, m_home.path(),
                                              QStringList{QStringLiteral("DBName=") + file},
                                              QStringLiteral("KASSA1"));
        data->DataModuleCreate();
        return data;
    }

    TempDir m_home;
    TempDir m_dir;
    ScriptedPrompt m_prompt;
    SettableClock m_clock{QDateTime(QDate(2026, 12, 7), QTime(9, 30))};
};

TEST_F(DatabaseOpenerTest, ForeignAndNewerDatabasesAreRefusedUntouched)
{
    struct Case
    {
        const char *name;
        std::function<void(const QString &)> build;
        const char *expected;
    };
    // Both foreign builds and the newer schema must end in exactly one Error prompt containing the
    // expected phrase.
    const Case cases[] = {
        {"foreign, vendor version 7", [](const QString &f) { buildForeign(f, 7); },
         "не является базой данных кассового терминала"},
        {"foreign, vendor version 2", [](const QString &f) { buildForeign(f, 2); },
         "не является базой данных кассового терминала"},
        {"newer schema", buildNewer, "обновите программу"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const QString file = dir.file(QStringLiteral("base.fdb"));
        c.build(file);
        // The bytes and the folder listing are taken before the start, so any write, rename or
        // extra file made by the refused open is caught afterwards.
        const QByteArray before = bytesOf(file);
        ASSERT_FALSE(before.isEmpty());
        const QStringList entries = entriesOf(dir.path());

        m_prompt.clear();
        auto data = start(file);
        EXPECT_FALSE(data->isConnected());
        // Exactly one message: the refusal, with no creation notice or second error beside it.
        ASSERT_EQ(m_prompt.messages().size(), 1u) << m_prompt.texts().join('\n').toStdString();
        EXPECT_EQ(m_prompt.messages()[0].icon, Prompt::Icon::Error);
        EXPECT_TRUE(m_prompt.messages()[0].text.contains(QString::fromUtf8(c.expected)))
            << m_prompt.messages()[0].text.toStdString();
        EXPECT_FALSE(m_prompt.texts().join('\n').contains(QStringLiteral("будет создана")));
        // A login tries again: refused again.
        EXPECT_THROW(data->connect(), fb::Error);
        // The TmdData is destroyed before the comparisons, so whatever it does on closing is
        // included in what is checked.
        data.reset();

        EXPECT_TRUE(bytesOf(file) == before) << "the database file changed";
        EXPECT_EQ(entriesOf(dir.path()), entries);
    }
}

// The file opened last time is attached straight away (no copy at every
// start); another file put at its path is checked on a copy again, and even a
// file overwritten in place is refused before any change to its schema.
TEST_F(DatabaseOpenerTest, OnlyTheFileOpenedBeforeSkipsTheCheckOnACopy)
{
    // The template copy is opened once so that the opener checks it and stores its identity under
    // DBChecked.
    const QString file = m_dir.file(QStringLiteral("base.fdb"));
    ASSERT_TRUE(QFile::copy(TestDatabase().path(), file));
    QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    {
        auto data = start(file);
        ASSERT_TRUE(data->isConnected()) << m_prompt.texts().join('\n').toStdString();
        EXPECT_EQ(data->params().read(data->paramsItem(), QStringLiteral("DBChecked"), {}, true),
                  DatabaseOpener::fileIdentity(file));
    }

    // Replaced by another file (a new inode): checked on a copy, untouched.
    const QString foreign = m_dir.file(QStringLiteral("foreign.fdb"));
    buildForeign(foreign, 7);
    // Removing and renaming puts a different file at the path, whose identity no longer matches
    // DBChecked, so the check on a copy runs and refuses it.
    ASSERT_TRUE(QFile::remove(file));
    ASSERT_TRUE(QFile::rename(foreign, file));
    const QByteArray before = bytesOf(file);
    m_prompt.clear();
    start(file);
    EXPECT_TRUE(m_prompt.texts().join('\n').contains(
        QStringLiteral("не является базой данных кассового терминала")));
    EXPECT_TRUE(bytesOf(file) == before) << "the database file changed";

    // The same inode with foreign content, once this identity is the known one.
    {
        const QString other = m_dir.file(QStringLiteral("other.fdb"));
        buildForeign(other, 2);
        // This argument-less TmdData is used only for its params. openXml comes before write, and
        // DBChecked is set to the identity of the file now at the path, so the next start takes it
        // as known.
        TmdData data(m_prompt, m_clock, m_home.path(), {}, QStringLiteral("KASSA1"));
        data.params().openXml();
        data.params().write(data.paramsItem(), QStringLiteral("DBChecked"),
                            DatabaseOpener::fileIdentity(file));
        QFile f(file);
        // Truncating and writing in place keeps the file's identity while its content becomes the
        // second foreign database.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytesOf(other));
    }
    m_prompt.clear();
    start(file);
    EXPECT_TRUE(m_prompt.texts().join('\n').contains(
        QStringLiteral("не является базой данных кассового терминала")));
    // A direct attach counts the user tables afterwards. The only two are CUSTOMERS and TBL_USERS,
    // so no terminal table was added even though the identity was known.
    fb::Attachment att = fb::Attachment::attach(paramsOf(file));
    EXPECT_EQ(scalar(att, QStringLiteral("SELECT COUNT(*) FROM RDB$RELATIONS "
                                         "WHERE RDB$SYSTEM_FLAG = 0")),
              2);
}

TEST_F(DatabaseOpenerTest, LegacyDatabaseIsAdoptedWithItsData)
{
    const QString file = m_dir.file(QStringLiteral("old.fdb"));
    buildLegacy(file);
    {
        fb::Attachment att = fb::Attachment::attach(paramsOf(file));
        // A row written before the start must still be readable through params afterwards, showing
        // that adoption keeps existing data.
        att.executeImmediate(
            QStringLiteral("INSERT INTO TBL_PROG_PARAMS (ITEM_NAME, PARAM_NAME, "
                           "VALUE_PARAM) VALUES ('Params', 'Аптека', 'Здоровье')"));
        // Even before the start, inspect() classifies the file as a legacy terminal database.
        EXPECT_EQ(SchemaUpgrader::inspect(att).kind, SchemaUpgrader::Kind::LegacyTerminal);
    }
    auto data = start(file);
    ASSERT_TRUE(data->isConnected()) << m_prompt.texts().join('\n').toStdString();
    // Adoption shows no prompt at all.
    EXPECT_TRUE(m_prompt.messages().empty()) << m_prompt.texts().join('\n').toStdString();
    // BASE_VERSION is the vendor's and stays as it was.
    EXPECT_EQ(data->databaseVersion(), SchemaUpgrader::kLegacyScripts);
    EXPECT_EQ(data->params().read(QStringLiteral("Params"), QStringLiteral("Аптека")),
              QStringLiteral("Здоровье"));
    // Afterwards TBL_SCHEMA_SCRIPTS must hold every script number, legacy and later alike, and a
    // further upgrade must find nothing to run.
    std::set<int> recorded;
    auto q = data->openQuery(QStringLiteral("SELECT NUMBER FROM TBL_SCHEMA_SCRIPTS"));
    while (q->next())
        recorded.insert(q->row().toInt(0));
    std::set<int> expected;
    for (const auto &s : SchemaUpgrader::scripts())
        expected.insert(s.number);
    EXPECT_EQ(recorded, expected);
    EXPECT_EQ(SchemaUpgrader::upgrade(data->DB()), 0);
}

TEST_F(DatabaseOpenerTest, ScriptsMeetObjectsThatExist)
{
    // Scripts recorded as not applied over a database that has their objects
    // (a crash between the DDL and the record) run again without harm.
    TestDatabase db;
    fb::Attachment att = db.attach();
    att.executeImmediate(QStringLiteral("INSERT INTO TBL_USERS (USERNAME, PASSWD) "
                                        "VALUES ('Петрова', '1')"));
    // Only script 1 stays recorded. upgrade must run every other script again over objects that
    // already exist, return that count, reach the latest version and keep the user row.
    att.executeImmediate(QStringLiteral("DELETE FROM TBL_SCHEMA_SCRIPTS WHERE NUMBER > 1"));
    EXPECT_EQ(SchemaUpgrader::upgrade(att), int(SchemaUpgrader::scripts().size()) - 1);
    EXPECT_EQ(SchemaUpgrader::currentVersion(att), SchemaUpgrader::latestVersion());
    EXPECT_EQ(scalar(att, QStringLiteral("SELECT COUNT(*) FROM TBL_USERS")), 1);
}

TEST_F(DatabaseOpenerTest, UnopenableFileGetsItsReasonAndNothingIsCreated)
{
    // Another program holding the database: a second embedded engine.
    const QString isql = QStandardPaths::findExecutable(QStringLiteral("isql-fb"));
    // isql-fb is used in the last case to hold the database open from another process.
    ASSERT_FALSE(isql.isEmpty()) << "isql-fb (firebird3.0-utils) is needed for this test";

    struct Case
    {
        const char *name;
        std::function<void(const QString &)> make;
        const char *reason;
    };
    // An ASSERT inside a lambda returns only from the lambda, so a failed write stops that case's
    // preparation but not the loop.
    auto write = [](const QString &f, const QByteArray &bytes) {
        QFile out(f);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
    };
    auto templateCopy = [](const QString &f) {
        ASSERT_TRUE(QFile::copy(TestDatabase().path(), f));
        QFile::setPermissions(f, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    };
    // Each case makes the path unopenable in a different way and names a phrase that the single
    // error must contain. "folder missing" makes nothing and relies on the path chosen below.
    const Case cases[] = {
        {"a folder", [](const QString &f) { QDir().mkpath(f); }, "папка, а не файл"},
        {"not a database", [&](const QString &f) { write(f, QByteArray(65536, 'x')); },
         "не является базой данных"},
        {"cut short", [&](const QString &f) { write(f, QByteArray("hello")); }, "повреждён"},
        {"damaged pages",
         [&](const QString &f) {
             templateCopy(f);
             QFile out(f);
             ASSERT_TRUE(out.open(QIODevice::ReadWrite));
             // Overwrites twenty 8192-byte blocks from offset 3 × 8192 onward with one repeated
             // byte, leaving the file's start as it was.
             out.seek(3 * 8192);
             out.write(QByteArray(20 * 8192, char(0x43)));
         },
         "повреждён"},
        {"no permission",
         [&](const QString &f) {
             templateCopy(f);
             // Empty permissions take reading and writing away from everyone, owner included.
             QFile::setPermissions(f, QFileDevice::Permissions());
         },
         "Нет прав на чтение и запись"},
        {"folder missing", [](const QString &) {}, "не существует"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        // Only the folder-missing case points into a subfolder that is never made.
        const QString file = QString::fromUtf8(c.name) == QLatin1String("folder missing")
                                 ? dir.file(QStringLiteral("gone/base.fdb"))
                                 : dir.file(QStringLiteral("base.fdb"));
        c.make(file);
        const QStringList entries = entriesOf(dir.path());

        m_prompt.clear();
        auto data = start(file);
        EXPECT_FALSE(data->isConnected());
        const QString all = m_prompt.texts().join('\n');
        // No case may fall back to creating a new database, which would show as the creation
        // notice.
        EXPECT_FALSE(all.contains(QStringLiteral("будет создана"))) << all.toStdString();
        ASSERT_EQ(m_prompt.messages().size(), 1u) << all.toStdString();
        EXPECT_TRUE(all.contains(QString::fromUtf8(c.reason))) << all.toStdString();
        data.reset();
        EXPECT_EQ(entriesOf(dir.path()), entries);
        // Restores owner read-write after each case, undoing what the no-permission case took
        // away.
        QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }

    TestDatabase busy;
    QProcess holder;
    // isql-fb attaches to a fresh template copy as SYSDBA and keeps it open while its input stays
    // open.
    holder.start(isql, {QStringLiteral("-q"), QStringLiteral("-user"), QStringLiteral("SYSDBA"),
                        busy.path()});
    ASSERT_TRUE(holder.waitForStarted());
    // Waiting for the answer to this query ensures the holder has attached before the program
    // tries the same file.
    holder.write("SELECT 'ready' FROM RDB$DATABASE;\n");
    ASSERT_TRUE(holder.waitForReadyRead(10000));
    m_prompt.clear();
    auto data = start(busy.path());
    EXPECT_FALSE(data->isConnected());
    const QString all = m_prompt.texts().join('\n');
    EXPECT_TRUE(all.contains(QStringLiteral("занята другой программой"))) << all.toStdString();
    EXPECT_FALSE(all.contains(QStringLiteral("будет создана")));
    // Closing isql's input ends the holder, which then is waited for.
    holder.closeWriteChannel();
    holder.waitForFinished(10000);
}

TEST_F(DatabaseOpenerTest, MissingFileInAnExistingFolderIsCreated)
{
    // The folder exists but the file does not, the one case where a new database is made; it is
    // announced by a single message.
    const QString file = m_dir.file(QStringLiteral("new.fdb"));
    auto data = start(file);
    ASSERT_TRUE(data->isConnected()) << m_prompt.texts().join('\n').toStdString();
    ASSERT_EQ(m_prompt.messages().size(), 1u);
    EXPECT_TRUE(m_prompt.messages()[0].text.contains(QStringLiteral("будет создана")));
    EXPECT_EQ(SchemaUpgrader::currentVersion(data->DB()), SchemaUpgrader::latestVersion());
    // The schema reaches the latest script, while BASE_VERSION stays 0.
    EXPECT_EQ(data->databaseVersion(), 0); // BASE_VERSION is left to the vendor
}

TEST(FbError, SchemaExceptionTextIsDecodedInTheConnectionCharset)
{
    TestDatabase db;
    // The exception is created over a UTF8 connection, and that attachment is detached before the
    // others attach.
    fb::Attachment utf8 = db.attach(QStringLiteral("UTF8"));
    utf8.executeImmediate(QStringLiteral("CREATE EXCEPTION E_NO_STOCK "
                                         "'Недостаточно товара на остатке'"));
    utf8.detach();
    // Raising it over WIN1251 and over UTF8 must give the same text, so fb::Error has to decode it
    // in each connection's charset.
    for (const QString charset : {QStringLiteral("WIN1251"), QStringLiteral("UTF8")}) {
        SCOPED_TRACE(charset.toStdString());
        fb::Attachment att = db.attach(charset);
        try {
            att.executeImmediate(
                QStringLiteral("EXECUTE BLOCK AS BEGIN EXCEPTION E_NO_STOCK; END"));
            ADD_FAILURE() << "no exception";
        } catch (const fb::Error &e) {
            EXPECT_TRUE(e.text().contains(QStringLiteral("Недостаточно товара на остатке")))
                << e.text().toStdString();
        }
    }
}

} // namespace
