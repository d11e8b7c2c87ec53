#include "common/CodePage.h"
#include "data/RegParamsXml.h"
#include "data/fb/Fb.h"
#include "support/TempDir.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>

#include <gtest/gtest.h>

namespace {

// Starts the real program with its own program folder and lock folder.
class ProcessTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_home.isValid());
        ASSERT_TRUE(m_runtime.isValid());
        // An existing (empty) database: a missing one would stop the start at
        // the "will be created" message, waiting for a person. It is made by
        // another process so that this one's embedded engine holds nothing of it.
        QProcess isql;
        isql.start(QStringLiteral("isql-fb"), {QStringLiteral("-q")});
        ASSERT_TRUE(isql.waitForStarted());
        isql.write(QStringLiteral("create database '%1' user 'SYSDBA' default character set "
                                  "WIN1251;\n")
                       .arg(m_home.file(QStringLiteral("LORVANTA.FDB")))
                       .toUtf8());
        isql.closeWriteChannel();
        ASSERT_TRUE(isql.waitForFinished(30000));
        ASSERT_TRUE(QFile::exists(m_home.file(QStringLiteral("LORVANTA.FDB"))));
    }

    // A tax system other than the default ЕНВД keeps the start from stopping
    // at its warning, waiting for a person.
    std::unique_ptr<QProcess> start(const QStringList &arguments = {
                                        QStringLiteral("Налогообложение=1")})
    {
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("CASH_HOME"), m_home.path());
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        p->setProcessEnvironment(env);
        p->setProcessChannelMode(QProcess::ForwardedChannels);
        p->start(QStringLiteral(CASH_EXECUTABLE), arguments);
        p->waitForStarted(10000);
        return p;
    }

    // Waits until the run has written its program version into a log of its own.
    bool waitUntilStarted(QProcess &p, const QStringList &earlierLogs, int timeoutMs = 60000)
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < timeoutMs && p.state() == QProcess::Running) {
            const QDir tmp(m_home.file(QStringLiteral("Tmp")));
            for (const QString &f : tmp.entryList({QStringLiteral("*.log")})) {
                if (earlierLogs.contains(f))
                    continue;
                QFile log(tmp.filePath(f));
                if (log.open(QIODevice::ReadOnly)
                    && log.readAll().contains("Версия программы - "))
                    return true;
            }
            QThread::msleep(100);
        }
        return false;
    }

    QStringList logs() const
    {
        return QDir(m_home.file(QStringLiteral("Tmp"))).entryList({QStringLiteral("*.log")});
    }

    // Waits until a log of this run (not one of the earlier logs) holds the text.
    bool waitForLog(QProcess &p, const QStringList &earlierLogs, const QByteArray &text,
                    int timeoutMs = 60000)
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < timeoutMs && p.state() == QProcess::Running) {
            const QDir tmp(m_home.file(QStringLiteral("Tmp")));
            for (const QString &f : tmp.entryList({QStringLiteral("*.log")})) {
                QFile log(tmp.filePath(f));
                if (!earlierLogs.contains(f) && log.open(QIODevice::ReadOnly)
                    && log.readAll().contains(text))
                    return true;
            }
            QThread::msleep(50);
        }
        return false;
    }

    void stop(QProcess &p)
    {
        p.terminate();
        ASSERT_TRUE(p.waitForFinished(30000));
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    }

    TempDir m_home;
    TempDir m_runtime;
};

TEST_F(ProcessTest, SecondStartShowsTheRunningWindowAndTwoRunsLeaveOneWorkplace)
{
    // Qt's own options go on working beside the overrides.
    auto first = start({QStringLiteral("-platform"), QStringLiteral("offscreen"),
                        QStringLiteral("Налогообложение=1")});
    ASSERT_TRUE(waitUntilStarted(*first, {}));
    const QStringList firstLogs = QDir(m_home.file(QStringLiteral("Tmp")))
                                      .entryList({QStringLiteral("*.log")});
    ASSERT_EQ(firstLogs.size(), 1);

    QElapsedTimer t;
    t.start();
    auto second = start();
    ASSERT_TRUE(second->waitForFinished(5000));
    EXPECT_LT(t.elapsed(), 2000);
    EXPECT_EQ(second->exitCode(), 0);
    EXPECT_EQ(first->state(), QProcess::Running);
    // The running program was asked to show its window, and did.
    EXPECT_TRUE(waitForLog(
        *first, {}, QStringLiteral("Повторный запуск программы: окно программы показано").toUtf8(),
        5000));
    stop(*first);

    auto again = start();
    ASSERT_TRUE(waitUntilStarted(*again, firstLogs));
    stop(*again);

    // regparams.xml: Windows-1251 with the root element.
    QFile xml(m_home.file(QStringLiteral("regparams.xml")));
    ASSERT_TRUE(xml.open(QIODevice::ReadOnly));
    const QByteArray bytes = xml.readAll();
    EXPECT_TRUE(bytes.startsWith("<?xml version=\"1.0\" encoding=\"Windows-1251\"?>"));
    EXPECT_TRUE(bytes.contains(CodePage::toCp1251(QStringLiteral("Регистратор"))));

    fb::ConnectParams p;
    p.database = m_home.file(QStringLiteral("LORVANTA.FDB"));
    fb::Attachment att = fb::Attachment::attach(p);
    fb::Transaction tr = att.startTransaction();
    fb::Statement places(att, tr, QStringLiteral("SELECT COUNT(*) FROM WORKPLACES WHERE TYPE_ID = 2"));
    ASSERT_TRUE(places.next());
    EXPECT_EQ(places.row().toInt(0), 1);

    // Both runs' logs are in the database: the first moved there at the second start.
    fb::Statement logs(att, tr, QStringLiteral("SELECT LOG_FILE_DATA FROM TBL_LOG_FILES"));
    int runs = 0;
    while (logs.next()) {
        const QString text = logs.row().toString(0);
        EXPECT_TRUE(text.contains(QStringLiteral("]:Версия БД - "))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("]:Версия программы - "))) << text.toStdString();
        ++runs;
    }
    EXPECT_EQ(runs, 2);
}

TEST_F(ProcessTest, TermSignalEndsTheProgramCleanlyAtEveryMoment)
{
    // A tax system other than the default ЕНВД keeps the start from stopping
    // at its warning; without it the warning box is open when the signal comes.
    const QString taxSet = QStringLiteral("Налогообложение=1");
    struct Case
    {
        const char *name;
        QStringList arguments;
        QByteArray waitFor; // in the work log; empty: signal at once
        int delayMs;
        bool logged;        // the run got as far as its work log
    };
    const Case cases[] = {
        {"the first second of the start", {taxSet}, {}, 300, false},
        {"a start-up message box open", {}, "Загрузка раздела Params", 700, true},
        {"logged out, waiting for a password", {taxSet}, "Версия программы - ", 300, true},
        {"kiosk mode", {taxSet, QStringLiteral("OnlySelf=1")}, "Версия программы - ", 300, true},
    };
    int runs = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QStringList earlier = logs();
        auto p = start(c.arguments);
        if (!c.waitFor.isEmpty())
            ASSERT_TRUE(waitForLog(*p, earlier, c.waitFor));
        QThread::msleep(c.delayMs);
        ASSERT_EQ(p->state(), QProcess::Running);
        QElapsedTimer t;
        t.start();
        p->terminate();
        ASSERT_TRUE(p->waitForFinished(15000));
        EXPECT_LT(t.elapsed(), 10000);
        EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p->exitCode(), 0);
        runs += c.logged ? 1 : 0;
    }
    // Each run that logged ended its log with the signal and copied it into
    // the database before it ended.
    fb::ConnectParams params;
    params.database = m_home.file(QStringLiteral("LORVANTA.FDB"));
    fb::Attachment att = fb::Attachment::attach(params);
    fb::Transaction tr = att.startTransaction();
    fb::Statement logs(att, tr, QStringLiteral("SELECT LOG_FILE_DATA FROM TBL_LOG_FILES"));
    int ended = 0;
    while (logs.next())
        ended += logs.row().toString(0).contains(
            QStringLiteral("]:Программа завершена по сигналу 15"));
    EXPECT_EQ(ended, runs);
    // Logs are the owner's only, their folder too.
    EXPECT_EQ(QFileInfo(m_home.file(QStringLiteral("Tmp"))).permissions()
                  & (QFileDevice::ReadOther | QFileDevice::ReadGroup | QFileDevice::ExeOther),
              QFileDevice::Permissions());
    // A value given on the command line is for that run only.
    RegParamsXml xml;
    ASSERT_TRUE(xml.load(m_home.file(QStringLiteral("regparams.xml"))));
    QString value;
    EXPECT_FALSE(xml.find(QStringLiteral("Params"), QStringLiteral("OnlySelf"), &value));
    EXPECT_FALSE(xml.find(QStringLiteral("Params"), QStringLiteral("Налогообложение"), &value)
                 && value == QLatin1String("1"));
}

} // namespace
