/*
 * Drives the cash register reports window of a logged-in program and checks what a Z report does
 * depending on the backup switch. start builds the program over the test database as it runs. It
 * writes the tax, register kind and backup parameters and adds one user. It then logs in by typing
 * the password into the main window, so each test begins with a connected register and an empty
 * prompt record. A report button is clicked from a zero-delay timer because showWindow does not
 * return until the window is done. Its return value tells whether the user was logged out.
 */
#include "app/AppContext.h"
#include "app/KKMReportsSetup.h"
#include "app/LoginSequence.h"
#include "app/SettingsSetup.h"
#include "app/TfrmMain.h"
#include "common/Clock.h"
#include "data/TmdData.h"
#include "exchange/ObmenScheduler.h"
#include "fiscal/TKPObject.h"
#include "fiscal/TfrmKKMOtch.h"
#include "support/ScriptedPrompt.h"
#include "support/TempDir.h"
#include "support/TestDatabase.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// The window in the program: logged in on the Atol v10 simulator, a Z report
// with the backup switch on makes the backup and logs the user out; without
// the switch the user stays.
class KKMReportsSetupTest : public ::testing::Test
{
protected:
    // backupWithZ is written as "1" or "0" before the login happens, together with the other
    // parameters.
    void start(bool backupWithZ)
    {
        ASSERT_TRUE(m_db.isValid());
        // The single argument line points the program at the test database. The terminal name
        // KASSA1 matches the Devices_KASSA1 section written below.
        m_ctx = std::make_unique<AppContext>(m_prompt, m_clock, m_dir.path(),
                                             QStringList{QStringLiteral("DBName=") + m_db.path()},
                                             QStringLiteral("KASSA1"));
        // The simulators have to be registered before login; otherwise no driver could be made for
        // register kind 3.
        m_ctx->registerSimulators();
        m_setup = std::make_unique<SettingsSetup>(*m_ctx);
        m_main = std::make_unique<TfrmMain>(*m_ctx);
        m_main->setSettingsFactory([this] { return m_setup->create(*m_main); });
        m_main->FormCreate();
        TmdData &data = m_ctx->data();
        ASSERT_TRUE(data.isConnected());
        data.params().write(QStringLiteral("Params"), QStringLiteral("Налогообложение"),
                            QStringLiteral("1"));
        data.params().write(QStringLiteral("Devices_KASSA1"), QStringLiteral("Вид ККМ"),
                            QStringLiteral("3"));
        data.params().write(data.paramsItem(), QStringLiteral("Backup_With_ZOtch"),
                            backupWithZ ? QStringLiteral("1") : QStringLiteral("0"));
        ASSERT_TRUE(data.execSQL(QStringLiteral("INSERT INTO TBL_USERS (ID, USERNAME, PASSWD, "
                                                "USER_FUNCTION, EN_CHECK_VIEW) VALUES (1, "
                                                "'Иванова', '1111', 'Кассир', 1)")));
        m_login = std::make_unique<LoginSequence>(*m_ctx, *m_main, *m_setup);
        // The login handler reads the password field, so the Return pressed below runs the whole
        // login sequence.
        m_main->setLoginHandler([this] { m_login->login(m_main->edtPassword->text()); });
        // The scheduler's callback returns nullopt every time it is asked.
        m_obmen = std::make_unique<ObmenScheduler>([] { return std::nullopt; });
        m_reports =
            std::make_unique<KKMReportsSetup>(*m_ctx, *m_setup, *m_main, *m_obmen, *m_login);
        m_main->edtPassword->setText(QStringLiteral("1111"));
        QTest::keyClick(m_main->edtPassword, Qt::Key_Return);
        // A connected driver after login is a precondition of both tests.
        ASSERT_NE(m_ctx->kkm(), nullptr);
        ASSERT_TRUE(m_ctx->kkm()->Connected());
        // Clearing the prompt record leaves only what the report itself says, which the backup
        // test expects to be nothing.
        m_prompt.clear();
    }

    void TearDown() override
    {
        // Drops the program objects while the fixture's clock, prompt, folder and database still
        // exist. Each object goes before the objects it was built over.
        m_reports.reset();
        m_login.reset();
        m_main.reset();
        m_setup.reset();
    }

    // Presses "Z-отчет" in the window once it is up.
    bool zReportThroughTheWindow()
    {
        // The click is queued before showWindow so it lands while the window's loop is running;
        // showWindow's result is then returned as is.
        QTimer::singleShot(0, [this] { m_reports->window().sBitBtn2->click(); });
        return m_reports->showWindow();
    }

    TestDatabase m_db;
    TempDir m_dir;
    ScriptedPrompt m_prompt;
    SettableClock m_clock{QDateTime(QDate(2026, 12, 13), QTime(9, 0))};
    std::unique_ptr<AppContext> m_ctx;
    std::unique_ptr<SettingsSetup> m_setup;
    std::unique_ptr<TfrmMain> m_main;
    std::unique_ptr<LoginSequence> m_login;
    std::unique_ptr<ObmenScheduler> m_obmen;
    std::unique_ptr<KKMReportsSetup> m_reports;
};

TEST_F(KKMReportsSetupTest, ZWithTheBackupSwitchLogsOut)
{
    start(true);
    EXPECT_TRUE(zReportThroughTheWindow());
    // LastReportTag reads 2 after a Z report; the X report in the other test gives 1.
    EXPECT_EQ(m_reports->window().LastReportTag(), 2);
    // The logout shows as the entry page being active and the register driver gone or
    // disconnected.
    EXPECT_EQ(m_main->activePage(), TfrmMain::pgEnter);
    EXPECT_FALSE(m_ctx->kkm() && m_ctx->kkm()->Connected());
    // The backup is written into the database's folder under the name asserted here.
    EXPECT_TRUE(QFile::exists(m_db.folder() + QStringLiteral("/lorvantaaccounts_13.fbk")));
    // The Z report leaves exactly one row in CHANGE_HISTORY.
    auto boundaries =
        m_ctx->data().openQuery(QStringLiteral("SELECT COUNT(*) FROM CHANGE_HISTORY"));
    ASSERT_TRUE(boundaries->next());
    EXPECT_EQ(boundaries->row().toInt(0), 1);
    // Nothing is asked or told through the prompt on this path; on failure the recorded texts are
    // printed joined by '|'.
    EXPECT_TRUE(m_prompt.texts().isEmpty()) << m_prompt.texts().join(u'|').toStdString();
}

TEST_F(KKMReportsSetupTest, ZWithoutTheBackupSwitchKeepsTheUser)
{
    start(false);
    // Without the switch showWindow returns false. The user stays logged in, the register stays
    // connected and no backup file is made.
    EXPECT_FALSE(zReportThroughTheWindow());
    EXPECT_EQ(m_reports->window().LastReportTag(), 2);
    EXPECT_NE(m_main->activePage(), TfrmMain::pgEnter);
    EXPECT_TRUE(m_ctx->kkm()->Connected());
    EXPECT_FALSE(QFile::exists(m_db.folder() + QStringLiteral("/lorvantaaccounts_13.fbk")));

    // an X report never logs out
    QTimer::singleShot(0, [this] { m_reports->window().sBitBtn1->click(); });
    // The X report also returns false and leaves the tag at 1.
    EXPECT_FALSE(m_reports->showWindow());
    EXPECT_EQ(m_reports->window().LastReportTag(), 1);
}

} // namespace
