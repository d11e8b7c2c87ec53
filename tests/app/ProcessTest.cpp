#include "common/CodePage.h"
#include "data/fb/Fb.h"
#include "support/TempDir.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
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

    std::unique_ptr<QProcess> start()
    {
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("CASH_HOME"), m_home.path());
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        p->setProcessEnvironment(env);
        p->setProcessChannelMode(QProcess::ForwardedChannels);
        // A tax system other than the default ЕНВД: the settings load would
        // otherwise stop the start at its warning, waiting for a person.
        p->start(QStringLiteral(CASH_EXECUTABLE), {QStringLiteral("Налогообложение=1")});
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

    void stop(QProcess &p)
    {
        p.terminate();
        ASSERT_TRUE(p.waitForFinished(30000));
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    }

    TempDir m_home;
    TempDir m_runtime;
};

TEST_F(ProcessTest, SecondStartEndsSilentlyAndTwoRunsLeaveOneWorkplace)
{
    auto first = start();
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

} // namespace
