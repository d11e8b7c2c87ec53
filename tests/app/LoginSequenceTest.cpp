/*
 * Tests the main window's login sequence. It covers which pages and landing page each user's
 * rights give, wrong passwords, a service password that only makes a backup, the register driver
 * at every login, reconnecting a dropped database and an error partway through. It also covers hot
 * keys in tab captions, the password panel and the wrong-password throttle. The fixture builds the
 * program over the test database, adds users and short-key rows, and wires Return in the password
 * field to login, with the result kept in m_result. The clock moves only through advanceMs. A
 * second fixture drives HotKeyDispatcher alone through recording callbacks.
 */
#include "app/AppContext.h"
#include "app/HotKeyDispatcher.h"
#include "app/LoginSequence.h"
#include "app/LoginThrottlePanel.h"
#include "app/SettingsSetup.h"
#include "app/TfrmMain.h"
#include "common/Clock.h"
#include "data/TmdData.h"
#include "data/WorkLog.h"
#include "fiscal/TKPObject.h"
#include "fiscal/sim/SimPort.h"
#include "settings/TUsers.h"
#include "support/ScriptedPrompt.h"
#include "support/TempDir.h"
#include "support/TestDatabase.h"

#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace {

// The exact text shown for a wrong password, compared whole.
const QString kWrongPassword = QStringLiteral(
    "Неправильный пароль. Повторите ввод пароля. Пароль вводится с учетом регистра.");

class LoginSequenceTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_db.isValid()); }
    // The throttle goes first: the handler wired in withThrottle calls through it into the login
    // sequence, and it was built over the context and main window.
    void TearDown() override
    {
        m_throttle.reset();
        m_login.reset();
        m_main.reset();
        m_setup.reset();
    }

    // The main window over the test database; withSimulators false leaves the
    // vendor components unregistered, so a register driver cannot be made.
    void start(int kkmKind = 0, bool withSimulators = true)
    {
        m_ctx = std::make_unique<AppContext>(m_prompt, m_clock, m_dir.path(),
                                             QStringList{QStringLiteral("DBName=") + m_db.path()},
                                             QStringLiteral("KASSA1"));
        // Leaving the simulators out is what the test of a register that cannot be made relies on.
        if (withSimulators)
            m_ctx->registerSimulators();
        m_setup = std::make_unique<SettingsSetup>(*m_ctx);
        m_main = std::make_unique<TfrmMain>(*m_ctx);
        m_main->setSettingsFactory([this] { return m_setup->create(*m_main); });
        m_main->FormCreate();
        TmdData &data = m_ctx->data();
        ASSERT_TRUE(data.isConnected());
        // Not the tax system that warns at every settings load.
        data.params().write(QStringLiteral("Params"), QStringLiteral("Налогообложение"),
                            QStringLiteral("1"));
        // The register kind is written after FormCreate but before any login, so the first login
        // uses kkmKind; later tests change it the same way between logins.
        data.params().write(QStringLiteral("Devices_KASSA1"), QStringLiteral("Вид ККМ"),
                            QString::number(kkmKind));
        // Four users with different roles and rights. The fourth has a mixed-case password, used
        // to show that case counts.
        addUser(1, "Иванова", "1111", "Кассир", "EN_CHECK_VIEW");
        addUser(2, "Петров", "2222", "Товаровед", "EN_RASHOD_VIEW");
        addUser(3, "Админ", "3333", "Заведующая", "EN_CHECK_VIEW = 1, EN_ASSORTIMENT_VIEW");
        addUser(4, "Сидоров", "Secret", "Кассир", "EN_CONFIG_VIEW");
        // One short-key row with a key text and one without. 0x4032 is 0x4000 for Ctrl plus '2'
        // (0x32), and only the first row's text is expected in its page caption.
        setKey("Режим \"Остатки\"", 0x4032, "Ctrl+2");
        setKey("Режим \"Чек\"", 0x4031, nullptr);
        // The hooks replace the stock fill with a counter that can be made to throw.
        m_login = std::make_unique<LoginSequence>(*m_ctx, *m_main, *m_setup, hooks());
        // m_result is set only when the handler runs, so an empty optional proves that a Return
        // did nothing.
        m_main->setLoginHandler([this] { m_result = m_login->login(m_main->edtPassword->text()); });
        m_prompt.clear();
    }

    LoginSequence::Hooks hooks()
    {
        LoginSequence::Hooks h;
        // The argument is ignored. Each call counts one fill; with m_stockFails set, the call
        // throws the database error that the test of an error partway through expects to see
        // shown.
        h.fillStock = [this](std::optional<int>) {
            ++m_stockFills;
            if (m_stockFails)
                throw fb::Error(QStringLiteral("lock conflict on no wait transaction"));
        };
        return h;
    }

    // rights: "COLUMN" or "A = 1, B" (the last one gets "= 1").
    void addUser(int id, const char *name, const char *password, const char *function,
                 const char *rights)
    {
        const QString sql = QStringLiteral("INSERT INTO TBL_USERS (ID, USERNAME, PASSWD, "
                                           "USER_FUNCTION) VALUES (:ID, :NAME, :PASSWD, :FUNC)");
        ASSERT_TRUE(
            m_ctx->data().execSQL(sql, {{QStringLiteral("ID"), int64_t(id)},
                                        {QStringLiteral("NAME"), QString::fromUtf8(name)},
                                        {QStringLiteral("PASSWD"), QString::fromUtf8(password)},
                                        {QStringLiteral("FUNC"), QString::fromUtf8(function)}}));
        // The rights string is pasted into the SQL text, not bound. "A = 1, B" becomes "SET A = 1,
        // B = 1 WHERE ...", so every right except the last must carry its own "= 1".
        ASSERT_TRUE(
            m_ctx->data().execSQL(QStringLiteral("UPDATE TBL_USERS SET %1 = 1 WHERE ID = :ID")
                                      .arg(QString::fromLatin1(rights)),
                                  {{QStringLiteral("ID"), int64_t(id)}}));
    }

    // The wrong-password throttle wired as the program wires it.
    void withThrottle()
    {
        // The panel exists before the new sequence is made, so the passwordRejected hook can reach
        // it; the sequence made in start is replaced.
        m_throttle = std::make_unique<LoginThrottlePanel>(*m_ctx, *m_main);
        LoginSequence::Hooks h = hooks();
        h.passwordRejected = [this] { m_throttle->passwordRejected(); };
        m_login = std::make_unique<LoginSequence>(*m_ctx, *m_main, *m_setup, h);
        // Every Return now goes through attempt, which runs the login only when it is allowed and
        // receives the login's result back.
        m_main->setLoginHandler([this] {
            m_throttle->attempt([this] {
                m_result = m_login->login(m_main->edtPassword->text());
                return *m_result;
            });
        });
    }

    void advanceMs(int ms)
    {
        // Only the test clock moves: advanceMs(500) twice uses up a 1 s wait, and each call lets
        // the countdown see the new time.
        m_clock.set(m_clock.now().addMSecs(ms));
        // What the countdown timer does on its own.
        m_throttle->tick();
    }

    // With xmlOnly true the value is read from the file store alone; the restart check uses this
    // to show that both stores hold the count.
    QString storedThrottle(const char *param, bool xmlOnly = false) const
    {
        return m_ctx->data().params().read(m_throttle->paramsItem(), QString::fromLatin1(param),
                                           QString(), xmlOnly);
    }

    bool loginPanelOpen() const
    {
        // The panel counts as open only if the field and a sample keypad key are enabled and the
        // wait label, the waiting state and the countdown are all off.
        auto *key = m_main->pnlLogin->findChild<QPushButton *>(QStringLiteral("btnDigit7"));
        return m_main->edtPassword->isEnabled() && key->isEnabled() &&
               !m_main->lblWait->isVisibleTo(m_main->pnlLogin) && !m_main->isLoginWaiting() &&
               !m_throttle->isCountingDown();
    }

    void setKey(const char *action, int code, const char *keyText)
    {
        // With no key text, NAME_KEY gets an empty fb::Value instead of a string.
        fb::Value key = keyText ? fb::Value(QString::fromUtf8(keyText)) : fb::Value();
        // UPDATE OR INSERT matching NAME_ACTION replaces any row the database already has for that
        // action, so the code and key text are exactly the ones given.
        ASSERT_TRUE(m_ctx->data().execSQL(
            QStringLiteral("UPDATE OR INSERT INTO TBL_SHORT_KEYS (NAME_ACTION, CODE_KEY, NAME_KEY) "
                           "VALUES (:ACTION, :CODE, :NAME_KEY) MATCHING (NAME_ACTION)"),
            {{QStringLiteral("ACTION"), QString::fromUtf8(action)},
             {QStringLiteral("CODE"), int64_t(code)},
             {QStringLiteral("NAME_KEY"), key}}));
    }

    void typeAndEnter(const QString &password)
    {
        // The handler reads the field when Return arrives, so setText followed by Return acts like
        // typing the password and pressing Enter.
        m_main->edtPassword->setText(password);
        QTest::keyClick(m_main->edtPassword, Qt::Key_Return);
    }

    std::vector<TfrmMain::Page> visiblePages() const
    {
        std::vector<TfrmMain::Page> pages;
        // Every page index from 0 to PageCount - 1 is asked in turn, so the list comes out in
        // index order, as the cases write it.
        for (int p = 0; p < TfrmMain::PageCount; ++p) {
            if (m_main->isPageVisible(TfrmMain::Page(p)))
                pages.push_back(TfrmMain::Page(p));
        }
        return pages;
    }

    // Switching to the entry page is the logout, and the switch has to succeed.
    void logout() { ASSERT_TRUE(m_main->setActivePage(TfrmMain::pgEnter)); }

    TestDatabase m_db;
    TempDir m_dir;
    ScriptedPrompt m_prompt;
    SettableClock m_clock{QDateTime(QDate(2026, 12, 13), QTime(9, 0))};
    std::unique_ptr<AppContext> m_ctx;
    std::unique_ptr<SettingsSetup> m_setup;
    std::unique_ptr<TfrmMain> m_main;
    std::unique_ptr<LoginSequence> m_login;
    std::unique_ptr<LoginThrottlePanel> m_throttle;
    std::optional<LoginSequence::Result> m_result;
    int m_stockFills = 0;
    bool m_stockFails = false;
};

TEST_F(LoginSequenceTest, RightsDecideThePagesAndTheFirstPage)
{
    using P = TfrmMain;
    start();
    struct Case
    {
        const char *password;
        std::vector<TfrmMain::Page> visible;
        TfrmMain::Page landing;
        const char *status;
    };
    // Each case logs in, checks the visible pages, the landing page and the status bar's field 2,
    // then logs out back to the entry page alone.
    const Case cases[] = {
        {"2222",
         {P::pgEnter, P::pgHelp, P::pgKartoteka, P::pgDocs},
         P::pgHelp,
         "Товаровед: Петров"},
        {"1111",
         {P::pgEnter, P::pgCheck, P::pgHelp, P::pgReservation},
         P::pgCheck,
         "Кассир: Иванова"},
        {"3333",
         {P::pgEnter, P::pgCheck, P::pgHelp, P::pgAssortiment, P::pgReservation},
         P::pgCheck,
         "Заведующая: Админ"},
    };
    for (const Case &c : cases) {
        typeAndEnter(QString::fromUtf8(c.password));
        EXPECT_EQ(m_result, LoginSequence::Result::LoggedIn) << c.password;
        EXPECT_EQ(visiblePages(), c.visible) << c.password;
        EXPECT_EQ(m_main->activePage(), c.landing) << c.password;
        EXPECT_EQ(m_main->statusText(2), QString::fromUtf8(c.status));
        EXPECT_TRUE(m_main->edtPassword->text().isEmpty());
        EXPECT_EQ(m_main->lblCaption->text(), QStringLiteral("Введите пароль"));
        logout();
        EXPECT_EQ(visiblePages(), std::vector<TfrmMain::Page>{P::pgEnter});
        EXPECT_TRUE(m_main->statusText(2).isEmpty());
    }
    // Three logins give three stock fills, whatever rights each user holds.
    EXPECT_EQ(m_stockFills, 3);
    EXPECT_TRUE(m_prompt.texts().isEmpty()) << m_prompt.texts().join(u'|').toStdString();
    const QString log = m_ctx->log().text();
    // Each line is searched as "]:" + text + "\r", the framing of a work log entry, so a line
    // matches only as a whole entry.
    for (const char *line :
         {"Открытие базы данных", "База данных открыта", "Проверка пароля", "Пароль верен",
          "Идет подготовка остатков...", "Показываю окно чека", "Подготавливаю остатки",
          "Показываю окно товаров", "Показываю окно зарезервированных товаров",
          "Показываю окно документов", "Открываю служебные списки", "Загрузка бонусных товаров",
          "Подключаю ККМ", "ККМ подключена (тип ККМ - 0)", "Вход в программу: Петров",
          "Вход в программу: Админ"})
        EXPECT_TRUE(log.contains(QStringLiteral("]:") + QString::fromUtf8(line) + u'\r')) << line;
}

TEST_F(LoginSequenceTest, WrongPasswordShowsTheMessageAndKeepsNothingOfThePreviousUser)
{
    start();
    typeAndEnter(QStringLiteral("1111"));
    ASSERT_EQ(m_result, LoginSequence::Result::LoggedIn);
    logout();
    // Case counts; a password of no user at all fails the same way.
    for (const QString &wrong : {QStringLiteral("secret"), QStringLiteral("0000")}) {
        m_prompt.clear();
        typeAndEnter(wrong);
        EXPECT_EQ(m_result, LoginSequence::Result::WrongPassword);
        // Exactly one error message per wrong attempt. Nothing of the earlier user stays behind:
        // no id, name, rights or pay types.
        ASSERT_EQ(m_prompt.messages().size(), 1u);
        EXPECT_EQ(m_prompt.messages()[0].text, kWrongPassword);
        EXPECT_EQ(m_prompt.messages()[0].icon, Prompt::Icon::Error);
        EXPECT_EQ(m_setup->users().userId(), 0);
        EXPECT_TRUE(m_setup->users().userName().isEmpty());
        EXPECT_EQ(m_setup->users().rights(), UserRights{});
        EXPECT_TRUE(m_setup->users().payTypes().isEmpty());
        EXPECT_EQ(visiblePages(), std::vector<TfrmMain::Page>{TfrmMain::pgEnter});
        EXPECT_EQ(m_main->activePage(), TfrmMain::pgEnter);
        EXPECT_TRUE(m_main->statusText(2).isEmpty());
        EXPECT_TRUE(m_main->edtPassword->text().isEmpty());
        // the heading asks for the password again
        EXPECT_EQ(m_main->lblCaption->text(), QStringLiteral("Введите пароль"));
    }
    // The log says the password was wrong without recording it, and its last entry is a login line
    // with an empty name.
    EXPECT_TRUE(m_ctx->log().text().contains(QStringLiteral("]:Пароль введен неверно\r")));
    EXPECT_TRUE(m_ctx->log().text().endsWith(QStringLiteral("]:Вход в программу: \r\n")));

    // The fourth user's password with its proper case logs in, so the refusal of the all-lowercase
    // form was about case.
    typeAndEnter(QStringLiteral("Secret"));
    EXPECT_EQ(m_result, LoginSequence::Result::LoggedIn);
}

TEST_F(LoginSequenceTest, ServicePasswordMakesABackupAndLogsNobodyIn)
{
    start();
    // The backup goes into the database's folder, and the full path is part of the status bar and
    // log text checked below.
    const QString backup = m_db.folder() + QStringLiteral("/lorvantaaccounts_13.fbk");
    typeAndEnter(QStringLiteral("KeepCopyOfFile"));
    EXPECT_EQ(m_result, LoginSequence::Result::Backup);
    EXPECT_TRUE(QFile::exists(backup));
    // said on the status bar and in the work log; the secret leaves the field
    const QString done = QStringLiteral("Архивная копия базы создана: ") + backup;
    EXPECT_EQ(m_main->statusText(0), done);
    EXPECT_TRUE(m_ctx->log().text().contains(QStringLiteral("]:") + done + QStringLiteral("\r")));
    EXPECT_TRUE(m_main->edtPassword->text().isEmpty());
    EXPECT_EQ(m_setup->users().userId(), 0);
    EXPECT_EQ(visiblePages(), std::vector<TfrmMain::Page>{TfrmMain::pgEnter});
    EXPECT_TRUE(m_prompt.texts().isEmpty());
    // Nobody logs in, so no login line appears in the log.
    EXPECT_FALSE(m_ctx->log().text().contains(QStringLiteral("Вход в программу")));

    // The service password is a setting: once changed, the old one is just wrong.
    QFile::remove(backup);
    // Writing the setting under Params changes which password makes the backup. The old one then
    // fails like any wrong password and makes no file.
    m_ctx->data().params().write(QStringLiteral("Params"), LoginSequence::servicePasswordParam(),
                                 QStringLiteral("Копия-2026"));
    typeAndEnter(QStringLiteral("KeepCopyOfFile"));
    EXPECT_EQ(m_result, LoginSequence::Result::WrongPassword);
    EXPECT_FALSE(QFile::exists(backup));
    typeAndEnter(QStringLiteral("Копия-2026"));
    EXPECT_EQ(m_result, LoginSequence::Result::Backup);
    EXPECT_TRUE(QFile::exists(backup));
}

TEST_F(LoginSequenceTest, RegisterOfTheChosenKindConnectsAtEveryLogin)
{
    // Kind 0 still leaves a driver in the context that reports itself connected.
    start(0);
    typeAndEnter(QStringLiteral("1111"));
    ASSERT_NE(m_ctx->kkm(), nullptr);
    EXPECT_TRUE(m_ctx->kkm()->Connected());
    EXPECT_TRUE(m_ctx->log().text().contains(QStringLiteral("]:ККМ подключена (тип ККМ - 0)\r")));
    logout();

    // The Atol v10 simulator, chosen between two logins.
    m_ctx->data().params().write(QStringLiteral("Devices_KASSA1"), QStringLiteral("Вид ККМ"),
                                 QStringLiteral("3"));
    typeAndEnter(QStringLiteral("1111"));
    // After the kind changes between logins, the context holds a connected driver of the new kind,
    // and the login still lands on the check page with nothing told.
    TKPObject *driver = m_ctx->kkm();
    ASSERT_NE(driver, nullptr);
    EXPECT_TRUE(driver->Connected());
    EXPECT_TRUE(m_ctx->log().text().contains(QStringLiteral("]:ККМ подключена (тип ККМ - 3)\r")));
    EXPECT_EQ(m_main->activePage(), TfrmMain::pgCheck);
    EXPECT_TRUE(m_prompt.texts().isEmpty()) << m_prompt.texts().join(u'|').toStdString();
}

// Every register kind (0 none, 1 Shtrih-M, 2 Atol v8, 3 and 4 Atol v10): a
// logout lets the port go and the next login connects a new driver; a login
// over a driver still connected releases it before the new one opens the port.
TEST_F(LoginSequenceTest, RegisterOfEveryKindConnectsAgainAfterLogout)
{
    start();
    // Kinds 0 to 4 in turn; for kind 0 the port is never expected in use.
    for (int kind = 0; kind <= 4; ++kind) {
        SCOPED_TRACE(kind);
        m_ctx->data().params().write(QStringLiteral("Devices_KASSA1"), QStringLiteral("Вид ККМ"),
                                     QString::number(kind));
        const QString connected = QStringLiteral("]:ККМ подключена (тип ККМ - %1)\r").arg(kind);
        // Two rounds of login and logout per kind, each connecting a driver again; COM1 is in use
        // while logged in for every kind except 0.
        for (int login = 0; login < 2; ++login) {
            typeAndEnter(QStringLiteral("1111"));
            ASSERT_NE(m_ctx->kkm(), nullptr);
            EXPECT_TRUE(m_ctx->kkm()->Connected());
            EXPECT_EQ(SimPort::inUse(QStringLiteral("COM1")), kind != 0);
            logout();
        }
        // A login over a driver still connected releases it before the new one opens the port.
        typeAndEnter(QStringLiteral("1111"));
        // A direct second login over the typed one, with no logout between. It must still log in
        // and connect, so the driver already holding COM1 has to let it go first.
        EXPECT_EQ(m_login->login(QStringLiteral("1111")), LoginSequence::Result::LoggedIn);
        ASSERT_NE(m_ctx->kkm(), nullptr);
        EXPECT_TRUE(m_ctx->kkm()->Connected());
        // Four connection lines for this kind: two rounds, the typed login and the direct one.
        // Lines of earlier kinds do not match because the kind number is part of the text.
        EXPECT_EQ(m_ctx->log().text().count(connected), 4);
        EXPECT_TRUE(m_prompt.texts().isEmpty()) << m_prompt.texts().join(u'|').toStdString();
        logout();
    }
    // With the context's driver cleared after the last kind, COM1 must be free.
    m_ctx->setKkm(nullptr);
    EXPECT_FALSE(SimPort::inUse(QStringLiteral("COM1")));
}

TEST_F(LoginSequenceTest, RegisterThatCannotBeMadeShowsTheMessageAndTheLoginGoesOn)
{
    // Kind 3 with no simulators registered, so the driver cannot be made.
    start(3, false);
    typeAndEnter(QStringLiteral("1111"));
    EXPECT_EQ(m_result, LoginSequence::Result::LoggedIn);
    EXPECT_EQ(m_ctx->kkm(), nullptr);
    ASSERT_EQ(m_prompt.messages().size(), 1u);
    // One message, captioned as an error but shown with the information icon. Only its fixed
    // opening lines are compared, as a prefix.
    EXPECT_EQ(m_prompt.messages()[0].caption, QStringLiteral("Ошибка"));
    EXPECT_EQ(m_prompt.messages()[0].icon, Prompt::Icon::Information);
    EXPECT_TRUE(m_prompt.messages()[0].text.startsWith(
        QStringLiteral("ККМ НЕ подключена.\r\nСообщите об этом в техподдержку.\r\n")));
    // The login still finishes on the check page, with no driver in the context.
    EXPECT_EQ(m_main->activePage(), TfrmMain::pgCheck);
    EXPECT_TRUE(m_ctx->log().text().contains(QStringLiteral("]:ККМ НЕ подключена\r")));
}

TEST_F(LoginSequenceTest, DroppedDatabaseIsReconnectedByTheNextLogin)
{
    start();
    typeAndEnter(QStringLiteral("2222"));
    logout();
    // The database connection is dropped outside the login sequence; the next login has to reopen
    // it and still land on the help page.
    m_ctx->data().disconnect();
    ASSERT_FALSE(m_ctx->data().isConnected());
    typeAndEnter(QStringLiteral("2222"));
    EXPECT_EQ(m_result, LoginSequence::Result::LoggedIn);
    EXPECT_TRUE(m_ctx->data().isConnected());
    EXPECT_EQ(m_main->activePage(), TfrmMain::pgHelp);
}

TEST_F(LoginSequenceTest, DatabaseErrorInTheMiddleShowsItAndLeavesNobodyLoggedIn)
{
    start();
    // The stock hook now throws, so the login fails partway through.
    m_stockFails = true;
    typeAndEnter(QStringLiteral("1111"));
    EXPECT_EQ(m_result, LoginSequence::Result::Failed);
    // The database error's text is the only thing told. Nothing of the user stays: no id, only the
    // entry page, an empty status field and a heading asking for the password again.
    EXPECT_EQ(m_prompt.texts(),
              QStringList{QStringLiteral("lock conflict on no wait transaction")});
    EXPECT_EQ(m_setup->users().userId(), 0);
    EXPECT_EQ(visiblePages(), std::vector<TfrmMain::Page>{TfrmMain::pgEnter});
    EXPECT_TRUE(m_main->statusText(2).isEmpty());
    EXPECT_EQ(m_main->lblCaption->text(), QStringLiteral("Введите пароль"));

    // With the hook working again, the same password logs in, so the failure left nothing that
    // blocks a retry.
    m_stockFails = false;
    typeAndEnter(QStringLiteral("1111"));
    EXPECT_EQ(m_result, LoginSequence::Result::LoggedIn);
}

TEST_F(LoginSequenceTest, HotKeyGoesIntoTheCaptionOnceAndOpensItsPage)
{
    start();
    // A control of the check page that shows where unhandled keys go.
    auto *field = new QLineEdit;
    // Docking the field as the check page's window, with a focus callback, lets the test see where
    // keys go once that page is active.
    TfrmMain::DockedWindow check;
    check.window = field;
    check.focus = [field] { field->setFocus(); };
    m_main->dock(TfrmMain::pgCheck, check);
    m_main->show();
    m_main->activateWindow();
    // The window has to be active for the focus check and the key clicks below.
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_main.get()));

    // Two logins with a logout between. The caption must read the same after the second login, so
    // the key text is added once and not again at each login.
    for (int round = 0; round < 2; ++round) {
        typeAndEnter(QStringLiteral("3333"));
        ASSERT_EQ(m_result, LoginSequence::Result::LoggedIn);
        EXPECT_EQ(m_main->sPageControl1->tabText(TfrmMain::pgAssortiment),
                  QStringLiteral("Остатки Ctrl+2"));
        // A row without a key text leaves its caption alone.
        EXPECT_EQ(m_main->sPageControl1->tabText(TfrmMain::pgCheck), QStringLiteral("Чек кассы"));
        if (round == 0)
            logout();
    }

    ASSERT_EQ(m_main->activePage(), TfrmMain::pgCheck);
    ASSERT_EQ(QApplication::focusWidget(), field);
    // A plain digit has no row and reaches the field. Ctrl+2 matches its row, opens the stock page
    // and adds nothing to the field.
    QTest::keyClick(field, Qt::Key_7);
    EXPECT_EQ(field->text(), QStringLiteral("7"));
    QTest::keyClick(field, Qt::Key_2, Qt::ControlModifier);
    EXPECT_EQ(m_main->activePage(), TfrmMain::pgAssortiment);
    EXPECT_EQ(field->text(), QStringLiteral("7"));
}

TEST_F(LoginSequenceTest, LoginPanelTakesAtMostThirtyCharactersAndTheKeypad)
{
    start();
    EXPECT_FALSE(m_main->btnEnter->isEnabled());
    EXPECT_FALSE(m_main->btnCancel->isEnabled());
    // 31 letters are typed but 30 kept, so the field's limit drops the last one; once the field
    // has text, Enter and Cancel become enabled.
    QTest::keyClicks(m_main->edtPassword, QString(31, u'a'));
    EXPECT_EQ(m_main->edtPassword->text(), QString(30, u'a'));
    EXPECT_TRUE(m_main->btnEnter->isEnabled());
    EXPECT_TRUE(m_main->btnCancel->isEnabled());
    // Escape empties the field and disables Enter again.
    QTest::keyClick(m_main->edtPassword, Qt::Key_Escape);
    EXPECT_TRUE(m_main->edtPassword->text().isEmpty());
    EXPECT_FALSE(m_main->btnEnter->isEnabled());

    // Enter with an empty field does nothing.
    QTest::keyClick(m_main->edtPassword, Qt::Key_Return);
    EXPECT_FALSE(m_result.has_value());

    // Keypad buttons are found by "btnDigit" plus the digit. Each click appends its digit and
    // leaves the cursor at the end, position 4 after four clicks.
    for (const char *digit : {"2", "2", "2", "2"})
        m_main->pnlLogin->findChild<QPushButton *>(QStringLiteral("btnDigit") + digit)->click();
    EXPECT_EQ(m_main->edtPassword->text(), QStringLiteral("2222"));
    EXPECT_EQ(m_main->edtPassword->cursorPosition(), 4);
    m_main->btnEnter->click();
    EXPECT_EQ(m_result, LoginSequence::Result::LoggedIn);
}

TEST_F(LoginSequenceTest, WrongPasswordsInARowCloseTheLoginPanelForAGrowingWait)
{
    start();
    withThrottle();
    const int panelHeight = m_main->pnlLogin->height();
    auto wrong = [](int n) { return QStringLiteral("Угадай%1").arg(n); };
    // Four wrong passwords in a row leave the panel open, with no wait.
    for (int n = 1; n <= 4; ++n) {
        typeAndEnter(wrong(n));
        ASSERT_EQ(m_result, LoginSequence::Result::WrongPassword);
        EXPECT_TRUE(loginPanelOpen()) << n;
    }
    // The fifth makes the next attempt wait; the panel says why and for how long.
    typeAndEnter(wrong(5));
    ASSERT_EQ(m_result, LoginSequence::Result::WrongPassword);
    // While the wait runs, every way to enter a password is disabled, the keypad included.
    EXPECT_FALSE(m_main->edtPassword->isEnabled());
    EXPECT_FALSE(m_main->btnEnter->isEnabled());
    EXPECT_FALSE(
        m_main->pnlLogin->findChild<QPushButton *>(QStringLiteral("btnDigit1"))->isEnabled());
    EXPECT_TRUE(m_main->lblWait->isVisibleTo(m_main->pnlLogin));
    EXPECT_EQ(m_main->lblWait->text(),
              QStringLiteral("Слишком много неверных паролей.\nПовторите ввод через 1 с"));
    EXPECT_TRUE(m_throttle->isCountingDown());
    // The panel grows by the text's lines (a fixed panel would cut them off).
    EXPECT_GT(m_main->pnlLogin->height(), panelHeight);

    // Enter does nothing while waiting, even with the right password typed,
    // and no other way in gets past the wait either.
    m_result.reset();
    // The field is disabled, but setText still fills it; Return then runs no login, so m_result
    // stays empty.
    typeAndEnter(QStringLiteral("1111"));
    EXPECT_FALSE(m_result.has_value());
    bool ran = false;
    // attempt itself refuses to run a login while the countdown runs, so no other caller gets past
    // the wait either.
    m_throttle->attempt([&ran] {
        ran = true;
        return LoginSequence::Result::LoggedIn;
    });
    EXPECT_FALSE(ran);
    EXPECT_EQ(m_setup->users().userId(), 0);

    // Half of the 1 s wait leaves the panel closed. The second half opens it and brings its height
    // back to where it started.
    advanceMs(500);
    EXPECT_FALSE(loginPanelOpen());
    advanceMs(500);
    EXPECT_TRUE(loginPanelOpen());
    EXPECT_EQ(m_main->pnlLogin->height(), panelHeight);

    // The sixth waits two seconds, counted down.
    typeAndEnter(wrong(6));
    EXPECT_EQ(m_main->lblWait->text(), LoginThrottlePanel::waitText(2));
    advanceMs(1000);
    EXPECT_EQ(m_main->lblWait->text(), LoginThrottlePanel::waitText(1));
    EXPECT_FALSE(loginPanelOpen());

    // The log records each wait with the count that caused it, never the wrong passwords
    // themselves.
    const QString log = m_ctx->log().text();
    EXPECT_TRUE(
        log.contains(QStringLiteral("]:Вход задержан на 1 с: неверных паролей подряд - 5\r")));
    EXPECT_TRUE(
        log.contains(QStringLiteral("]:Вход задержан на 2 с: неверных паролей подряд - 6\r")));
    EXPECT_FALSE(log.contains(QStringLiteral("Угадай")));

    // Closing the program buys nothing: the next run reads the count and its
    // time back (from the database and from the file alike) and waits the rest.
    EXPECT_EQ(storedThrottle("WrongPasswords"), QStringLiteral("6"));
    // The count is kept in the database and in the file alike, and the time of the last wrong
    // password is stored without the password.
    EXPECT_EQ(storedThrottle("WrongPasswords", true), QStringLiteral("6"));
    EXPECT_FALSE(storedThrottle("LastWrongPassword").contains(QStringLiteral("Угадай")));
    // Dropping the throttle and clearing the wait label, as a restart would, then wiring a new
    // one. The new throttle reads 6 failures back and shows 1 s left, since one of the 2 s has
    // already passed.
    m_throttle.reset();
    m_main->setLoginWait(QString());
    withThrottle();
    EXPECT_EQ(m_throttle->throttle().failures(), 6);
    EXPECT_FALSE(loginPanelOpen());
    EXPECT_EQ(m_main->lblWait->text(), LoginThrottlePanel::waitText(1));
    advanceMs(1000);
    EXPECT_TRUE(loginPanelOpen());

    // A right password logs in and starts the count again, kept as well.
    typeAndEnter(QStringLiteral("1111"));
    // A right password logs in and brings the count back to 0, in the stored value as well.
    EXPECT_EQ(m_result, LoginSequence::Result::LoggedIn);
    EXPECT_EQ(m_throttle->throttle().failures(), 0);
    EXPECT_EQ(storedThrottle("WrongPasswords"), QStringLiteral("0"));
    EXPECT_TRUE(loginPanelOpen());
}

TEST_F(LoginSequenceTest, ServicePasswordCountsInTheThrottleLikeAUserPassword)
{
    start();
    withThrottle();
    // Wrong service passwords are wrong passwords.
    for (int n = 1; n <= 5; ++n)
        typeAndEnter(QStringLiteral("KeepCopyOfFil") + QString::number(n));
    // Five near misses of the service password count as five failures and close the panel like any
    // wrong password.
    EXPECT_EQ(m_throttle->throttle().failures(), 5);
    EXPECT_FALSE(loginPanelOpen());
    // Waiting out the 1 s opens the panel again for the right service password.
    advanceMs(1000);
    // The right one makes its backup and starts the count again.
    typeAndEnter(QStringLiteral("KeepCopyOfFile"));
    EXPECT_EQ(m_result, LoginSequence::Result::Backup);
    EXPECT_EQ(m_throttle->throttle().failures(), 0);
    EXPECT_TRUE(loginPanelOpen());
    // After the reset, four more wrong passwords leave the panel open and the fifth brings the 1 s
    // wait back, so the count really restarted at 0.
    for (int n = 1; n <= 4; ++n)
        typeAndEnter(QStringLiteral("0000"));
    EXPECT_TRUE(loginPanelOpen());
    typeAndEnter(QStringLiteral("0000"));
    EXPECT_EQ(m_main->lblWait->text(), LoginThrottlePanel::waitText(1));
}

// The dispatcher on its own, with the pages and check window as seams.
class HotKeyDispatcherTest : public ::testing::Test
{
protected:
    // The page and check-window callbacks only record what they are asked to do, so activating
    // page 1 and then paying leaves {"page1", "pay"}. m_visible, m_active and m_hasCheck are the
    // state the dispatcher sees.
    HotKeyDispatcherTest()
    {
        HotKeyDispatcher::Pages pages;
        pages.isVisible = [this](int p) { return m_visible.count(p) > 0; };
        pages.active = [this] { return m_active; };
        pages.activate = [this](int p) {
            m_active = p;
            m_calls << QStringLiteral("page%1").arg(p);
        };
        pages.closeMain = [this] { m_calls << QStringLiteral("close"); };
        // No lookup is set here; each test sets its own rows when it needs them.
        m_dispatcher = std::make_unique<HotKeyDispatcher>(std::move(pages));
        HotKeyDispatcher::CheckWindow check;
        check.hasCheck = [this] { return m_hasCheck; };
        check.pay = [this] { m_calls << QStringLiteral("pay"); };
        check.openDrawer = [this] { m_calls << QStringLiteral("drawer"); };
        check.focusSearch = [this] { m_calls << QStringLiteral("search"); };
        check.cashReports = [this] { m_calls << QStringLiteral("reports"); };
        m_dispatcher->setCheckWindow(check);
    }

    // At the start the entry, check and help pages are visible, and the help page is active.
    std::set<int> m_visible{TfrmMain::pgEnter, TfrmMain::pgCheck, TfrmMain::pgHelp};
    int m_active = TfrmMain::pgHelp;
    bool m_hasCheck = false;
    QStringList m_calls;
    std::unique_ptr<HotKeyDispatcher> m_dispatcher;
};

TEST_F(HotKeyDispatcherTest, ShiftIsNotPartOfTheCode)
{
    // Ctrl+F5 gives 0x4074 (0x4000 for Ctrl plus 0x74) with or without Shift. Ctrl+Alt+K adds
    // 0x8000 for Alt to Ctrl and 'K'.
    const QKeyEvent ctrlShift(QEvent::KeyPress, Qt::Key_F5,
                              Qt::ControlModifier | Qt::ShiftModifier);
    const QKeyEvent ctrl(QEvent::KeyPress, Qt::Key_F5, Qt::ControlModifier);
    const QKeyEvent ctrlAltK(QEvent::KeyPress, Qt::Key_K, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(HotKeyDispatcher::keyCode(ctrlShift), 0x4074);
    EXPECT_EQ(HotKeyDispatcher::keyCode(ctrl), 0x4074);
    EXPECT_EQ(HotKeyDispatcher::keyCode(ctrlAltK), 0x4000 + 0x8000 + 'K');
}

// The usual state at a Russian till: letter keys arrive as Cyrillic letters.
// A row stored as Alt+X answers Alt+Ч, by the letter, its text or its codes.
TEST_F(HotKeyDispatcherTest, LetterKeysWorkWithTheRussianLayout)
{
    m_visible.insert(TfrmMain::pgAssortiment);
    // Rows are keyed by code: 0x8058 is Alt plus 'X', 0x4046 is Ctrl plus 'F', and 0xC000 + 'O' is
    // Ctrl+Alt plus 'O'.
    const std::map<int, QString> rows{{0x8058, QStringLiteral("Завершить работу")},
                                      {0x4046, QStringLiteral("Искать")},
                                      {0xC000 + 'O', QStringLiteral("Режим \"Остатки\"")}};
    m_dispatcher->setLookup([&rows](int code) {
        const auto it = rows.find(code);
        return it == rows.end() ? QString() : it->second;
    });
    struct Case
    {
        const char *label;
        int key;
        Qt::KeyboardModifiers mods;
        QString text;
        quint32 scanCode;
        quint32 nativeKey;
        QStringList calls;
    };
    const Qt::KeyboardModifiers alt = Qt::AltModifier;
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
    // Each case sends a Cyrillic key, or only its text, or its native codes. Each must produce the
    // code of the Latin letter on the same physical key and trigger that row's action. The
    // Ctrl+Alt case reaches the stock page made visible above.
    const Case cases[] = {
        {"Alt+X", Qt::Key_X, alt, QString(), 0, 0, {"close"}},
        {"Alt+Ч", 0x0427, alt, QString(), 0, 0, {"close"}},
        {"Alt+ч as text only", 0, alt, QStringLiteral("ч"), 0, 0, {"close"}},
        {"Alt+Ч with X11 codes", 0x0427, alt, QStringLiteral("ч"), 45 + 8, 0x6fe, {"close"}},
        {"Alt+Ч with Windows codes", 0x0427, alt, QStringLiteral("ч"), 0x2D, 'X', {"close"}},
        {"Alt+Shift+Ч", 0x0427, alt | Qt::ShiftModifier, QString(), 0, 0, {"close"}},
        {"Ctrl+А (the F key)", 0x0410, ctrl, QString(), 0, 0, {"page1", "search"}},
        {"Ctrl+Alt+Щ (the O key)", 0x0429, ctrl | alt, QString(), 0, 0, {"page4"}},
    };
    for (const Case &c : cases) {
        m_calls.clear();
        // The active page is reset to help before each case, so every page switch shows in the
        // record.
        m_active = TfrmMain::pgHelp;
        const QKeyEvent e(QEvent::KeyPress, c.key, c.mods, c.scanCode, c.nativeKey, 0, c.text);
        EXPECT_TRUE(m_dispatcher->dispatch(HotKeyDispatcher::keyCode(e))) << c.label;
        EXPECT_EQ(m_calls, c.calls) << c.label;
    }
    // A Russian letter without a row still goes to the control.
    const QKeyEvent plain(QEvent::KeyPress, 0x0427, Qt::NoModifier, QStringLiteral("ч"));
    EXPECT_FALSE(m_dispatcher->dispatch(HotKeyDispatcher::keyCode(plain)));
}

TEST_F(HotKeyDispatcherTest, ActsOnlyOnceTheListIsOpenAndOnlyOnRows)
{
    m_hasCheck = true;
    // Before any lookup is set, even F12 with a check open is left to the control.
    EXPECT_FALSE(m_dispatcher->dispatch(HotKeyDispatcher::KeyF12));
    EXPECT_TRUE(m_calls.isEmpty());

    const std::map<int, QString> rows{{0x4046, QStringLiteral("Искать")},
                                      {0x8051, QStringLiteral("Завершить работу")},
                                      {0x4034, QStringLiteral("Режим \"Остатки\"")},
                                      {0x404B, QStringLiteral("Кассовые отчеты")}};
    m_dispatcher->setLookup([&rows](int code) {
        const auto it = rows.find(code);
        return it == rows.end() ? QString() : it->second;
    });
    struct Case
    {
        int code;
        bool consumed;
        QStringList calls;
    };
    // A code with a row is consumed even when its page is hidden and nothing happens. F11 opens
    // the drawer without a page switch, while F12 and the search and reports rows switch to page1
    // first.
    const Case cases[] = {
        {0x41, false, {}},  // no row
        {0x4034, true, {}}, // its page is hidden
        {0x4046, true, {QStringLiteral("page1"), QStringLiteral("search")}},
        {HotKeyDispatcher::KeyF12, true, {QStringLiteral("page1"), QStringLiteral("pay")}},
        {HotKeyDispatcher::KeyF11, true, {QStringLiteral("drawer")}},
        {0x4000 + HotKeyDispatcher::KeyF12, false, {}}, // fixed keys take no Ctrl
        {0x8051, true, {QStringLiteral("close")}},
        // The key shown beside "Кассовые отчеты" presses it.
        {0x404B, true, {QStringLiteral("page1"), QStringLiteral("reports")}},
    };
    for (const Case &c : cases) {
        m_calls.clear();
        m_active = TfrmMain::pgHelp;
        EXPECT_EQ(m_dispatcher->dispatch(c.code), c.consumed) << c.code;
        EXPECT_EQ(m_calls, c.calls) << c.code;
    }

    // Without an open check F12 does nothing and goes on to the control.
    m_hasCheck = false;
    m_calls.clear();
    EXPECT_FALSE(m_dispatcher->dispatch(HotKeyDispatcher::KeyF12));
    EXPECT_TRUE(m_calls.isEmpty());
}

} // namespace
