/*
 * Checks that a login after the database server restarts reconnects the program, and that the
 * stock view again receives server events afterwards. OwnServer runs the external script named by
 * CASH_FB_SERVER_SCRIPT to start, stop, resume and destroy a private server under a temporary
 * root. It reads the server's address, password and data folder from the script's output. SetUp
 * creates and upgrades a database on that server and adds one user. startProgram builds the
 * program over it, with the stock view following the data module's connection. postEvent posts the
 * stock event through a second attachment of its own.
 */
#include "app/AppContext.h"
#include "app/LoginSequence.h"
#include "app/SettingsSetup.h"
#include "app/TfrmMain.h"
#include "common/Clock.h"
#include "data/SchemaUpgrader.h"
#include "data/TmdData.h"
#include "stock/TfrmAssortiment.h"
#include "support/ScriptedPrompt.h"
#include "support/TempDir.h"
#include "support/TestDatabase.h"

#include <QLineEdit>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// A Firebird server of this test alone (the run's shared server must not be
// restarted under the other server tests), made by the run's server script.
class OwnServer
{
public:
    // m_root is set only after a successful start run, so a server that never started is not
    // destroyed.
    ~OwnServer()
    {
        if (!m_root.isEmpty())
            run({QStringLiteral("destroy"), m_root});
    }

    // Starts it; false with the reason in error() when it could not.
    bool start(const QString &root)
    {
        QString out;
        // A failed script run returns before m_root is set, and the reason is already in m_error.
        if (!run({QStringLiteral("start"), root}, &out))
            return false;
        m_root = root;
        // Each output line is trimmed and matched by its export prefix. section(u'=', 1) keeps
        // everything after the first '=', so "export CASH_FB_SERVER_PASSWORD=ab=c" gives "ab=c".
        for (const QString &line : out.split(u'\n')) {
            const QString l = line.trimmed();
            if (l.startsWith(QLatin1String("export CASH_FB_SERVER=")))
                m_address = l.section(u'=', 1);
            else if (l.startsWith(QLatin1String("export CASH_FB_SERVER_PASSWORD=")))
                m_password = l.section(u'=', 1);
            else if (l.startsWith(QLatin1String("export CASH_FB_SERVER_DIR=")))
                m_folder = l.section(u'=', 1);
        }
        // True only when all three values were printed. A run that succeeded but printed too
        // little returns false with m_root already set, so the destructor still destroys that
        // server.
        return !m_address.isEmpty() && !m_password.isEmpty() && !m_folder.isEmpty();
    }
    // stop and resume reuse the root recorded by start, so they are meaningful only after a
    // successful start.
    bool stop() { return run({QStringLiteral("stop"), m_root}); }
    bool resume() { return run({QStringLiteral("resume"), m_root}); }

    QString address() const { return m_address; }
    QString password() const { return m_password; }
    QString folder() const { return m_folder; }
    QString error() const { return m_error; }

private:
    bool run(const QStringList &args, QString *out = nullptr)
    {
        QProcess p;
        // The script path is read from the environment at every call; SetUp fails or skips before
        // any call when it is unset.
        p.start(qEnvironmentVariable("CASH_FB_SERVER_SCRIPT"), args);
        // A run fails if it does not finish within 60 seconds, crashes or exits with a non-zero
        // code; its standard error then becomes error().
        if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit ||
            p.exitCode() != 0) {
            m_error = QString::fromLocal8Bit(p.readAllStandardError());
            return false;
        }
        // Standard output is kept only on success and only when the caller asks for it.
        if (out)
            *out = QString::fromLocal8Bit(p.readAllStandardOutput());
        return true;
    }

    QString m_root;
    QString m_address;
    QString m_password;
    QString m_folder;
    QString m_error;
};

class LoginReconnectServerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // With no script, the test fails if the run declares a server required and is skipped
        // otherwise; FAIL() returns from SetUp, so the skip is not reached in that case.
        if (qEnvironmentVariable("CASH_FB_SERVER_SCRIPT").isEmpty()) {
            if (TestDatabase::serverRequired())
                FAIL() << "the run needs a Firebird server but CASH_FB_SERVER_SCRIPT is not set";
            GTEST_SKIP() << "no server script (CASH_FB_SERVER_SCRIPT) in this run";
        }
        // The server lives in a "server" folder inside m_root. The database path joins the
        // address, ':' and the data folder, so address A and folder /d give A:/d/reconnect.fdb.
        ASSERT_TRUE(m_server.start(m_root.file(QStringLiteral("server"))))
            << m_server.error().toStdString();
        m_params.database =
            m_server.address() + u':' + m_server.folder() + QStringLiteral("/reconnect.fdb");
        m_params.password = m_server.password();
        // UTF8 is built into the engine; the private server finds no other
        // character set module (WIN1251 fails there for now).
        m_params.charset = QStringLiteral("UTF8");
        // The database is created and brought to the program's schema before the program starts,
        // so startProgram attaches to a complete database. The one user added has the stock view
        // right.
        fb::Attachment att = fb::Attachment::create(m_params, m_params.charset, 16384);
        SchemaUpgrader::upgrade(att);
        att.executeImmediate(QStringLiteral("INSERT INTO TBL_USERS (ID, USERNAME, PASSWD, "
                                            "USER_FUNCTION, EN_ASSORTIMENT_VIEW) "
                                            "VALUES (1, 'Иванова', '1111', 'Кассир', 1)"));
    }

    void TearDown() override
    {
        // Releases the login sequence and stock view first, then the main window, settings setup
        // and context they were built over.
        m_login.reset();
        m_stock.reset();
        m_main.reset();
        m_setup.reset();
        m_ctx.reset();
    }

    void startProgram()
    {
        // The three argument lines give the program the server database, its password and the UTF8
        // character set chosen above.
        m_ctx = std::make_unique<AppContext>(
            m_prompt, m_clock, m_home.path(),
            QStringList{QStringLiteral("DBName=") + m_params.database,
                        QStringLiteral("DBPassword=") + m_params.password,
                        QStringLiteral("DBCharset=") + m_params.charset},
            QStringLiteral("KASSA1"));
        m_setup = std::make_unique<SettingsSetup>(*m_ctx);
        m_main = std::make_unique<TfrmMain>(*m_ctx);
        m_main->setSettingsFactory([this] { return m_setup->create(*m_main); });
        m_main->FormCreate();
        // If the program could not connect, the message shows everything it told through the
        // prompt.
        ASSERT_TRUE(m_ctx->data().isConnected()) << m_prompt.texts().join('\n').toStdString();
        m_ctx->data().params().write(QStringLiteral("Params"), QStringLiteral("Налогообложение"),
                                     QStringLiteral("1"));
        // The stock view starts on the data module's current handle. followConnection keeps it on
        // whatever connection the data module holds later, which the check after the reconnect
        // depends on.
        m_stock = std::make_unique<TfrmAssortiment>(m_ctx->data().DB(), m_prompt, m_clock, nullptr,
                                                    AssortimentLinks());
        m_stock->followConnection(m_ctx->data());
        m_login = std::make_unique<LoginSequence>(*m_ctx, *m_main, *m_setup);
    }

    LoginSequence::Result login()
    {
        // Each login is followed by a switch to the entry page, so the next login starts from a
        // logged-out program.
        const auto result = m_login->login(QStringLiteral("1111"));
        m_main->setActivePage(TfrmMain::pgEnter);
        return result;
    }

    // Another terminal posts the stock event on the server.
    void postEvent()
    {
        // A separate attachment, not the program's own, so the event arrives from outside the
        // connection the stock view listens on.
        fb::Attachment other = fb::Attachment::attach(m_params);
        other.executeImmediate(
            QStringLiteral("EXECUTE BLOCK AS BEGIN POST_EVENT 'UPDATE_ASSORTIMENT'; END"));
    }

    TempDir m_root;
    TempDir m_home;
    OwnServer m_server;
    fb::ConnectParams m_params;
    ScriptedPrompt m_prompt;
    SettableClock m_clock{QDateTime(QDate(2026, 12, 13), QTime(9, 0))};
    std::unique_ptr<AppContext> m_ctx;
    std::unique_ptr<SettingsSetup> m_setup;
    std::unique_ptr<TfrmMain> m_main;
    std::unique_ptr<TfrmAssortiment> m_stock;
    std::unique_ptr<LoginSequence> m_login;
};

TEST_F(LoginReconnectServerTest, LoginAfterAServerRestartReconnectsAndEventsArriveAgain)
{
    startProgram();
    ASSERT_EQ(login(), LoginSequence::Result::LoggedIn)
        << m_prompt.texts().join('\n').toStdString();
    // The spy is created before any event is posted so that no refresh is missed.
    QSignalSpy refreshed(m_stock.get(), &TfrmAssortiment::refreshed);
    QTest::qWait(300); // the listener's first answer carries only the counts so far
    postEvent();
    // Up to five seconds are allowed for the event to reach the stock view as a refresh.
    ASSERT_TRUE(refreshed.wait(5000)) << "no event before the restart";

    // The server restarts between two logins: the old attachment is dead.
    ASSERT_TRUE(m_server.stop()) << m_server.error().toStdString();
    ASSERT_TRUE(m_server.resume()) << m_server.error().toStdString();
    EXPECT_TRUE(m_ctx->data().isConnected()); // a handle, not a connection
    // Clearing the prompt record before the second login lets the next check prove that the
    // reconnect told the user nothing.
    m_prompt.clear();
    ASSERT_EQ(login(), LoginSequence::Result::LoggedIn)
        << m_prompt.texts().join('\n').toStdString();
    EXPECT_TRUE(m_prompt.texts().isEmpty()) << m_prompt.texts().join('\n').toStdString();
    // After the second login, checkConnection must confirm a working connection, which isConnected
    // alone did not show.
    EXPECT_TRUE(m_ctx->data().checkConnection());

    // The stock view listens on the new connection.
    refreshed.clear();
    // The same short wait as before the first event, now on the new connection, before the event
    // is posted.
    QTest::qWait(300);
    postEvent();
    EXPECT_TRUE(refreshed.wait(5000)) << "no event after the reconnect";
}

} // namespace
