/*
 * Drives the main window's update timer through SelfUpdate, with every run aimed at a local
 * exchange server. The fixture builds a context and a main window, then writes a placeholder
 * program file. It gives SelfUpdate three lambdas: the on/off switch, a factory that builds one
 * TThreadUpdateExe per run, and a log sink. Those lambdas read and write fixture fields, so each
 * test flips m_enabled or reads m_made and m_log directly. A typical test calls runUpdateTick,
 * waits with QTRY until isRunning is false, and then checks the timer, status slot 3, the program
 * file and the log.
 */
#include "app/AppContext.h"
#include "app/SelfUpdate.h"
#include "app/TfrmMain.h"
#include "common/Clock.h"
#include "exchange/UpdateSignature.h"
#include "support/ScriptedPrompt.h"
#include "support/TempDir.h"
#include "support/TestExchangeServer.h"

#include <QFile>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using Endpoint = TestExchangeServer::Endpoint;

namespace {

// The main window with its update timer, the runs going to a local server.
class MainWindowUpdate : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Every path below lives in this temporary folder, so setup stops before anything is built
        // if the folder is missing.
        ASSERT_TRUE(m_dir.isValid());
        m_ctx = std::make_unique<AppContext>(m_prompt, m_clock, m_dir.path(), QStringList{},
                                             QStringLiteral("KASSA1"));
        m_main = std::make_unique<TfrmMain>(*m_ctx);
        // FormCreate starts TimerUpdate, and the first test expects it already active at 60000 ms
        // before any tick.
        m_main->FormCreate();
        m_program = m_dir.file("cash");
        QFile f(m_program);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The original bytes let the refused-build test prove that nothing was written over the
        // program.
        f.write("old program");
        f.close();
        // The factory bumps m_made once per thread it builds, so m_made counts the runs actually
        // started, not the ticks.
        m_update = std::make_unique<SelfUpdate>(
            *m_main, [this] { return m_enabled; },
            [this] {
                ++m_made;
                TThreadUpdateExe::Params p;
                // Each request goes to the local server, and the short timeouts keep a stuck run
                // well under the 20 s QTRY waits.
                p.http.baseUrl = m_server.baseUrl();
                p.http.connectTimeoutMs = 2000;
                p.http.requestTimeoutMs = 5000;
                // The running build matches the Cash56=700 entry served in the first test, so that
                // list offers nothing newer.
                p.runningBuild = 700;
                p.databaseVersion = 56;
                p.programPath = m_program;
                p.publicKey = m_key.publicKey;
                return new TThreadUpdateExe(p);
            },
            [this](const QString &line) { m_log << line; });
    }

    // Serves a one-entry zip holding "cash" as 40000 'n' bytes, signed with the fixture's secret
    // key. The thread holds the matching public key, so it accepts this archive.
    void serveSignedBuild()
    {
        const QByteArray archive =
            TestExchangeServer::makeZip({{QStringLiteral("cash"), QByteArray(40000, 'n')}});
        m_server.setAnswer(Endpoint::Update, archive);
        m_server.setAnswer(Endpoint::UpdateSignature,
                           UpdateSignature::sign(archive, m_key.secretKey));
    }

    TempDir m_dir;
    ScriptedPrompt m_prompt;
    SettableClock m_clock;
    TestExchangeServer m_server;
    // Each fixture gets its own key pair; only the public half reaches the thread.
    UpdateSignature::KeyPair m_key = UpdateSignature::generateKeyPair();
    std::unique_ptr<AppContext> m_ctx;
    std::unique_ptr<TfrmMain> m_main;
    std::unique_ptr<SelfUpdate> m_update;
    QString m_program;
    bool m_enabled = true;
    int m_made = 0;
    QStringList m_log;
};

} // namespace

TEST_F(MainWindowUpdate, FirstTickAfterAMinuteThenEveryHalfHour)
{
    EXPECT_TRUE(m_main->TimerUpdate.isActive());
    EXPECT_EQ(m_main->TimerUpdate.interval(), 60000);
    // The list offers build 700, the one running: nothing to do.
    m_server.setAnswer(Endpoint::VersionList, "VersionList\r\nCash56=700\r\n");
    // Slot 3 is cleared first, so the version text found afterwards must have been written back by
    // the run's end.
    m_main->setStatusText(3, QString());
    m_main->runUpdateTick();
    EXPECT_EQ(m_made, 1);
    // The tick stops the timer as it starts a run, so no further tick can fire while the thread
    // works.
    EXPECT_FALSE(m_main->TimerUpdate.isActive()); // stopped while the run goes
    // QTRY processes events while it waits, which lets the thread's finish reach the window.
    QTRY_VERIFY_WITH_TIMEOUT(!m_update->isRunning(), 20000);
    EXPECT_TRUE(m_main->TimerUpdate.isActive());
    // After a run that found nothing to install, the timer restarts at the 30-minute interval
    // rather than the 60 s first one.
    EXPECT_EQ(m_main->TimerUpdate.interval(), 1800000);
    EXPECT_EQ(m_main->statusText(3), "Версия программы - " + TfrmMain::programVersion());
}

TEST_F(MainWindowUpdate, UpdatesOffStopTheTimerUntilTheNextStart)
{
    // With the switch off, the tick stops the timer before building any thread or sending any
    // request.
    m_enabled = false;
    m_main->runUpdateTick();
    EXPECT_EQ(m_made, 0);
    EXPECT_FALSE(m_main->TimerUpdate.isActive());
    EXPECT_EQ(m_server.requestCount(), 0u);
}

TEST_F(MainWindowUpdate, ASecondTickWhileRunningStartsNothing)
{
    // Slowed answers keep the first run alive while the extra ticks arrive.
    m_server.setFailure(TestExchangeServer::Failure::Slow, 500);
    m_main->runUpdateTick();
    ASSERT_TRUE(m_update->isRunning());
    m_main->runUpdateTick();
    m_main->runUpdateTick();
    EXPECT_EQ(m_made, 1);
    QTRY_VERIFY_WITH_TIMEOUT(!m_update->isRunning(), 20000);
    // The count is still 1 after the run ends, which shows the extra ticks were dropped rather
    // than queued.
    EXPECT_EQ(m_made, 1);
}

TEST_F(MainWindowUpdate, AnUpdatedProgramStopsTheTimerAndAsksForARestart)
{
    serveSignedBuild();
    m_main->runUpdateTick();
    QTRY_VERIFY_WITH_TIMEOUT(!m_update->isRunning(), 20000);
    // Once the program has been replaced, the timer stays off, and status slot 3 asks for a
    // restart instead of showing the version.
    EXPECT_FALSE(m_main->TimerUpdate.isActive());
    EXPECT_EQ(m_main->statusText(3), "Обновлено до версии 812. Перезапустите программу");
    QFile f(m_program);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray(40000, 'n'));
    EXPECT_EQ(m_log, QStringList{"Программа обновлена до версии 812"});
}

TEST_F(MainWindowUpdate, ARefusedBuildIsLoggedAndTriedAgainLater)
{
    serveSignedBuild();
    // An empty signature answer means the archive cannot be verified. The run is refused with one
    // log line about the signature, the timer resumes at 30 minutes, and the file keeps its old
    // bytes.
    m_server.setAnswer(Endpoint::UpdateSignature, QByteArray());
    m_main->runUpdateTick();
    QTRY_VERIFY_WITH_TIMEOUT(!m_update->isRunning(), 20000);
    EXPECT_TRUE(m_main->TimerUpdate.isActive());
    EXPECT_EQ(m_main->TimerUpdate.interval(), 1800000);
    EXPECT_EQ(m_main->statusText(3), "Версия программы - " + TfrmMain::programVersion());
    ASSERT_EQ(m_log.size(), 1);
    EXPECT_TRUE(m_log[0].contains("подпись")) << m_log[0].toStdString();
    QFile f(m_program);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "old program");
}

// Exit during a run waits for its end, then the window closes.
TEST_F(MainWindowUpdate, ExitWaitsForTheRunningUpdate)
{
    m_server.setFailure(TestExchangeServer::Failure::Slow, 300);
    m_main->show();
    m_main->runUpdateTick();
    // Exit during a run only sets exitRequested and leaves the window open. The window hides once
    // the run ends, and the timer is then off.
    m_main->ButtonExit->click();
    EXPECT_TRUE(m_main->isVisible());
    EXPECT_TRUE(m_main->exitRequested());
    QTRY_VERIFY_WITH_TIMEOUT(!m_main->isVisible(), 20000);
    EXPECT_FALSE(m_main->TimerUpdate.isActive());
}
