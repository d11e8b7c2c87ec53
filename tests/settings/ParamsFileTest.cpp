/*
 * Tests how the program folder's parameters file regparams.xml behaves through a full start: when
 * it is broken, cut or unreadable, when values come from the command line, and when it is large.
 * ParamsFileTest::start builds the data module, the work log and the settings in the program's
 * order. The tests then look at the file, its .bak copy, the files set aside, the prompts shown
 * and the parameters stored in the database. Each test writes its own parameters file into a
 * temporary folder before calling start, and inXml reads the file anew on each call, so it sees
 * what the last save wrote.
 */
#include "common/Clock.h"
#include "common/CodePage.h"
#include "data/RegParamsXml.h"
#include "data/TmdData.h"
#include "data/WorkLog.h"
#include "settings/Settings.h"
#include "support/ScriptedPrompt.h"
#include "support/FilePrivileges.h"
#include "support/ParamsFiles.h"
#include "support/TempDir.h"
#include "support/TestDatabase.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <gtest/gtest.h>

#include <functional>
#include <iostream>


namespace {

// Gives an empty array when the file cannot be opened, so a missing file reads as empty content.
QByteArray readFile(const QString &name)
{
    QFile f(name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// ASSERT_TRUE in a void helper only returns from the helper; the calling test goes on.
void writeFile(const QString &name, const QByteArray &bytes)
{
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A program folder started the way the program starts: the data module
// (parameters file, connection), the work log, the settings window's
// creation and its load, which ends with a save.
class ParamsFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Both the test database and the temporary folder must exist before any start.
        ASSERT_TRUE(m_db.isValid());
        ASSERT_TRUE(m_dir.isValid());
    }

    void start(const QStringList &commandLine = {}, bool withoutPrivileges = false)
    {
        // The settings and the log are built on the current data module, so they are dropped
        // before it is replaced.
        m_settings.reset();
        m_log.reset();
        m_data = std::make_unique<TmdData>(m_prompt, m_clock, m_dir.path(), commandLine,
                                           QStringLiteral("KASSA1"));
        // The engine needs its own files: only the first reading of the
        // parameters runs without the right to read other people's files.
        if (withoutPrivileges)
            withoutFilePrivileges([this] { m_data->params().openXml(); });
        m_data->DataModuleCreate();
        m_log = std::make_unique<WorkLog>(*m_data, m_clock, m_dir.file(QStringLiteral("Tmp")));
        m_log->start(QStringLiteral("KASSA1"));
        // From here on, data-module messages go into the work log; logEarlyNotices then writes
        // those raised before the log existed, such as the unreadable-file notice the first test
        // looks for.
        m_data->setLogger([this](const QString &line) { m_log->append(line); });
        m_log->setEnabled(true);
        m_data->logEarlyNotices();
        m_settings = std::make_unique<Settings>(*m_data, m_prompt, commandLine);
        m_settings->setLog(m_log.get());
        // load ends with a save, so every start writes the parameters file once (see the
        // large-file test).
        m_settings->create();
        m_settings->load();
    }

    QString xml() const { return m_dir.file(QStringLiteral("regparams.xml")); }
    QString bak() const { return m_dir.file(QStringLiteral("regparams.bak")); }

    // Reads the file anew on each call and gives nullopt when the item or parameter is absent.
    std::optional<QString> inXml(const QString &item, const QString &param) const
    {
        RegParamsXml doc;
        doc.load(xml());
        QString value;
        if (!doc.find(item, param, &value))
            return std::nullopt;
        return value;
    }

    std::optional<QString> inDatabase(const QString &item, const QString &param)
    {
        return storedParam(*m_data, item, param);
    }

    // A minimal file: the database path for KASSA1 and two shared Params values. fillerItems adds
    // that many items of 25 parameters each, so 1750 give 43,750 parameters.
    static QByteArray paramsFile(const QString &dbName, int fillerItems = 0)
    {
        RegParamsXml doc;
        doc.set(QStringLiteral("DBParams_KASSA1"), QStringLiteral("DBName"), dbName);
        doc.set(QStringLiteral("Params"), QStringLiteral("Налогообложение"), QStringLiteral("1"));
        doc.set(QStringLiteral("Params"), QStringLiteral("Наименование_организации"),
                QStringLiteral("ООО «Ромашка»"));
        // Layouts and window positions of many windows and grids pile up over the years.
        for (int i = 0; i < fillerItems; ++i) {
            for (int j = 0; j < 25; ++j)
                doc.set(QStringLiteral("TfrmWindow%1_DBGridEh").arg(i),
                        QStringLiteral("Колонка_%1_Width").arg(j),
                        QStringLiteral("Ширина колонки %1 (%2) в точках экрана").arg(j).arg(i));
        }
        return doc.toBytes();
    }

    TestDatabase m_db;
    TempDir m_dir;
    ScriptedPrompt m_prompt;
    // A fixed clock, so nothing timed by it depends on when the test runs.
    SettableClock m_clock{QDateTime(QDate(2026, 3, 9), QTime(14, 37, 5))};
    std::unique_ptr<TmdData> m_data;
    std::unique_ptr<WorkLog> m_log;
    std::unique_ptr<Settings> m_settings;
};

TEST_F(ParamsFileTest, BrokenFileKeepsItsBytesAndTheDatabasePathAndNoDatabaseIsMade)
{
    // The good file is the source of every broken kind and the content of the .bak.
    const QByteArray good = paramsFile(m_db.path());
    // The database the program would create if it lost the path; it must never appear.
    const QString defaultDb = m_dir.file(QStringLiteral("LORVANTA.FDB"));
    // Each kind from paramsFileKinds runs with and without a good .bak, in a folder emptied of
    // files and with no earlier prompts.
    for (const ParamsFileKind &c : paramsFileKinds(good)) {
        for (const bool withBak : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (withBak ? ", with .bak" : ", no .bak"));
            for (const QString &f : QDir(m_dir.path()).entryList(QDir::Files))
                QFile::remove(m_dir.file(f));
            m_prompt.clear();
            writeFile(xml(), c.bytes);
            if (withBak)
                writeFile(bak(), good);
            // With no permissions at all the file cannot be read; start then reads it first
            // without privileges, so it stays unreadable.
            if (c.noReadPermission)
                QFile::setPermissions(xml(), QFileDevice::Permissions());

            start({}, c.noReadPermission);

            EXPECT_FALSE(QFile::exists(defaultDb)) << "a new database was made";
            const QStringList aside =
                QDir(m_dir.path())
                    .entryList({QStringLiteral("regparams.xml.unreadable-*")}, QDir::Files);
            // The path comes from the file itself when it is readable, else from the .bak.
            const bool knowsTheDatabase = c.readable || withBak;
            EXPECT_EQ(m_data->isConnected(), knowsTheDatabase)
                << m_data->lastConnectError().toStdString();
            if (knowsTheDatabase) {
                // The settings load ended with a save: the path is still there.
                EXPECT_EQ(inXml(QStringLiteral("DBParams_KASSA1"), QStringLiteral("DBName")),
                          m_db.path());
                EXPECT_EQ(m_settings->edtNameOrg, QStringLiteral("ООО «Ромашка»"));
            }
            // A readable file is used as it is and nothing is set aside; the save at the end of
            // the load leaves the bytes the test wrote in the .bak.
            if (c.readable) {
                EXPECT_TRUE(aside.isEmpty());
                EXPECT_EQ(readFile(bak()), c.bytes); // one version back
                continue;
            }
            // An unreadable file is set aside once, as regparams.xml.unreadable- with a suffix,
            // with its bytes unchanged; it gets owner read permission first, since it may keep the
            // permissions it had.
            ASSERT_EQ(aside.size(), 1);
            QFile::setPermissions(m_dir.file(aside[0]), QFileDevice::ReadOwner);
            EXPECT_EQ(readFile(m_dir.file(aside[0])), c.bytes);
            // Told first, before anything else of the start, and in the work log.
            ASSERT_FALSE(m_prompt.messages().empty());
            const QString notice = m_prompt.messages()[0].text;
            EXPECT_TRUE(
                notice.startsWith(QStringLiteral("Файл параметров «%1» не прочитан: ").arg(xml())))
                << notice.toStdString();
            EXPECT_EQ(m_prompt.messages()[0].icon, Prompt::Icon::Warning);
            EXPECT_TRUE(m_log->text().contains(notice));
            // A good .bak is not overwritten by the broken file.
            if (withBak)
                EXPECT_EQ(readFile(bak()), good);
        }
    }
}

TEST_F(ParamsFileTest, CommandLineValuesAreForTheRunOnly)
{
    // The stored parameters, then a run with overrides: a relative database
    // path (taken in the program folder, not the current one), a password and
    // a shared setting.
    writeFile(xml(), paramsFile(m_db.path()));
    {
        // Adds a stored password to compare with the override.
        RegParamsXml doc;
        ASSERT_TRUE(doc.load(xml()));
        doc.set(QStringLiteral("DBParams_KASSA1"), QStringLiteral("DBPassword"),
                QStringLiteral("stored-password"));
        ASSERT_TRUE(doc.save(xml()));
    }
    ASSERT_TRUE(QDir(m_dir.path()).mkpath(QStringLiteral("copy")));
    ASSERT_TRUE(QFile::copy(m_db.path(), m_dir.file(QStringLiteral("copy/PHARM.FDB"))));
    // The relative path has to be taken in the program folder, which this checks is not the
    // current one.
    ASSERT_NE(QDir::currentPath(), m_dir.path());
    // Overrides take the form name=value: a relative database path, a password and a shared Params
    // value.
    const QStringList overrides{QStringLiteral("DBName=copy/PHARM.FDB"),
                                QStringLiteral("DBPassword=override-password"),
                                QStringLiteral("Наименование_организации=ООО Временное")};
    start(overrides);
    ASSERT_TRUE(m_data->isConnected()) << m_prompt.texts().join('\n').toStdString();
    EXPECT_EQ(m_data->connectionParams().database, m_dir.file(QStringLiteral("copy/PHARM.FDB")));
    // No copy/PHARM.FDB under the current folder, so the connection used the copy in the program
    // folder.
    EXPECT_FALSE(QFile::exists(QDir::current().filePath(QStringLiteral("copy/PHARM.FDB"))));
    // This run works with them...
    EXPECT_EQ(m_settings->edtUserPassword, QStringLiteral("override-password"));
    EXPECT_EQ(m_settings->edtNameOrg, QStringLiteral("ООО Временное"));
    // ...and a save, also one that changes another value, stores none of them.
    m_settings->edtPhoneOrg = QStringLiteral("+7 495 000-00-00");
    m_settings->save();
    const QString db = QStringLiteral("DBParams_KASSA1");
    const QString org = QStringLiteral("Наименование_организации");
    // The stored values for all three overrides are what the file holds after the save.
    EXPECT_EQ(inXml(db, QStringLiteral("DBName")), m_db.path());
    EXPECT_EQ(inXml(db, QStringLiteral("DBPassword")), QStringLiteral("stored-password"));
    EXPECT_EQ(inXml(QStringLiteral("Params"), org), QStringLiteral("ООО «Ромашка»"));
    EXPECT_EQ(inXml(QStringLiteral("Params"), QStringLiteral("Телефон_организации")),
              QStringLiteral("+7 495 000-00-00"));
    // The password override reaches neither the file nor its .bak.
    EXPECT_FALSE(readFile(xml()).contains("override-password"));
    EXPECT_FALSE(readFile(bak()).contains("override-password"));
    // The database copy of the parameters keeps none of the overrides but takes the phone change.
    EXPECT_NE(inDatabase(db, QStringLiteral("DBName")), QStringLiteral("copy/PHARM.FDB"));
    EXPECT_NE(inDatabase(db, QStringLiteral("DBPassword")), QStringLiteral("override-password"));
    EXPECT_NE(inDatabase(QStringLiteral("Params"), org), QStringLiteral("ООО Временное"));
    EXPECT_EQ(inDatabase(QStringLiteral("Params"), QStringLiteral("Телефон_организации")),
              QStringLiteral("+7 495 000-00-00"));
}

TEST_F(ParamsFileTest, LargeFileStartsWithOneWritePerSave)
{
    // About 5 MB of parameters.
    writeFile(xml(), paramsFile(m_db.path(), 1750));
    const qint64 size = QFileInfo(xml()).size();
    ASSERT_GT(size, 5 * 1000 * 1000);
    QElapsedTimer timer;
    timer.start();
    start();
    const qint64 startMs = timer.elapsed();
    ASSERT_TRUE(m_data->isConnected());
    // The load wrote every default once (it ends with a save).
    EXPECT_EQ(m_data->params().fileWrites(), 1);
    timer.restart();
    m_settings->save();
    const qint64 saveMs = timer.elapsed();
    EXPECT_EQ(m_data->params().fileWrites(), 2);
    // The times are only printed, not checked.
    std::cout << "parameters file of " << size << " bytes: start with the settings load " << startMs
              << " ms, one settings save " << saveMs << " ms" << std::endl;
    // The last filler parameter survives both writes, so items the settings do not use are kept.
    EXPECT_EQ(inXml(QStringLiteral("TfrmWindow1749_DBGridEh"), QStringLiteral("Колонка_24_Width")),
              QStringLiteral("Ширина колонки 24 (1749) в точках экрана"));
}

} // namespace
