/*
 * Covers two things: SettingsValues, which maps Settings fields into device and HTTP option
 * structs, and SettingsSetup, which builds and docks the settings window when TfrmMain::FormCreate
 * runs. SettingsSetupTest builds a context on a TestDatabase and registers simulators. It creates
 * the SettingsSetup and installs its create as the main window's settings factory before
 * FormCreate, because creation is what loads the settings. BlockedFolderStart repeats that wiring
 * in a folder where a plain file occupies a folder's name. It defers FormCreate to start(), so a
 * test can first check that the blocker exists.
 */
#include "app/AppContext.h"
#include "app/SettingsSetup.h"
#include "app/SettingsValues.h"
#include "app/TfrmMain.h"
#include "common/Clock.h"
#include "data/TmdData.h"
#include "data/WorkLog.h"
#include "printing/DefaultForms.h"
#include "settings/Settings.h"
#include "settings/TfrmConfig.h"
#include "support/ScriptedPrompt.h"
#include "support/TempDir.h"
#include "support/TestDatabase.h"
#include "terminals/TfrmArcusParams.h"
#include "terminals/TfrmSBRFParams.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Works on a bare TmdData and Settings, with no main window, so only the value mapping is
// exercised.
class SettingsValuesTest : public ::testing::Test
{
protected:
    TempDir m_dir;
    ScriptedPrompt m_prompt;
    SettableClock m_clock;
    TmdData m_data{m_prompt, m_clock, m_dir.path(), {}, QStringLiteral("KASSA1")};
    Settings m_settings{m_data, m_prompt, {}};
};

TEST_F(SettingsValuesTest, RegisterDisplayAndTerminalTakeTheChosenEntries)
{
    // Untouched settings give the defaults COM1, 115200 and cashier password "30".
    const KKMSettings defaults = SettingsValues::kkm(m_settings);
    EXPECT_EQ(defaults.port, QStringLiteral("COM1"));
    EXPECT_EQ(defaults.baudRate, QStringLiteral("115200"));
    EXPECT_EQ(defaults.cashierPassword, QStringLiteral("30"));

    // Combo indexes, not texts, are stored: port index 4 comes out as COM5, and baud index 3 comes
    // out as 9600.
    m_settings.cbTypeKKM = 3;
    m_settings.cbPortKKM = 4;
    m_settings.cbBaudRate = 3;
    m_settings.edtTimeout = 70;
    m_settings.edtKKMPassword = QStringLiteral("12");
    m_settings.cmbTypeNalog = 2;
    const KKMSettings k = SettingsValues::kkm(m_settings);
    EXPECT_EQ(k.kind, 3);
    EXPECT_EQ(k.port, QStringLiteral("COM5"));
    EXPECT_EQ(k.baudRateValue(), 9600);
    EXPECT_EQ(k.timeout, 70);
    EXPECT_EQ(k.passwordValue(), 12);
    EXPECT_EQ(k.taxSystem, 2);

    // The display takes its port and baud rate as text fields, not combo indexes like the
    // register.
    m_settings.CBBoard = true;
    m_settings.CBBoardPort = QStringLiteral("COM3");
    m_settings.cmbBaudRate = QStringLiteral("2400");
    const DisplaySettings d = SettingsValues::display(m_settings);
    EXPECT_TRUE(d.useBoard);
    EXPECT_EQ(d.port, QStringLiteral("COM3"));
    EXPECT_EQ(d.baudRateValue(), 2400);

    m_settings.CBTermAmount = true;
    m_settings.cmbTypeTerminal = 1;
    const TerminalSettings t = SettingsValues::terminal(m_settings);
    EXPECT_TRUE(t.useTerminal);
    EXPECT_EQ(t.typeTerminal, 1);
}

TEST_F(SettingsValuesTest, HttpTakesTheServerAndTheProxy)
{
    struct Case
    {
        const char *server;
        const char *port;
        const char *baseUrl;
        int proxyPort;
    };
    // A blank or whitespace server gives DefaultBaseUrl, and a given server is trimmed. A proxy
    // port that is not a number, or is above 65535 as 70000 is, falls back to 3128; 8080 is kept
    // as is.
    const Case cases[] = {
        {"", "8080", HttpOptions::DefaultBaseUrl, 8080},
        {"  ", "abc", HttpOptions::DefaultBaseUrl, 3128},
        {" https://obmen.example:8443 ", "70000", "https://obmen.example:8443", 3128},
    };
    // The proxy fields stay fixed across the cases. The host is trimmed, but the password keeps
    // its inner space.
    m_settings.cbUseProxy = true;
    m_settings.edtProxyAddress = QStringLiteral(" proxy.local ");
    m_settings.edtProxyUser = QStringLiteral("user");
    m_settings.edtProxyPassword = QStringLiteral("p w");
    for (const Case &c : cases) {
        m_settings.edtServerAddress = QString::fromUtf8(c.server);
        m_settings.edtProxyPort = QString::fromUtf8(c.port);
        const HttpOptions h = SettingsValues::http(m_settings);
        EXPECT_EQ(h.baseUrl, QString::fromUtf8(c.baseUrl)) << c.server;
        EXPECT_EQ(h.proxyPort, c.proxyPort) << c.port;
        EXPECT_TRUE(h.useProxy);
        EXPECT_EQ(h.proxyHost, QStringLiteral("proxy.local"));
        EXPECT_EQ(h.proxyUser, QStringLiteral("user"));
        EXPECT_EQ(h.proxyPassword, QStringLiteral("p w"));
    }
}

class SettingsSetupTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_db.isValid());
        m_ctx = std::make_unique<AppContext>(m_prompt, m_clock, m_dir.path(),
                                             QStringList{QStringLiteral("DBName=") + m_db.path()},
                                             QStringLiteral("KASSA1"));
        // Registers the simulators so that device buttons such as btnTestBoard have something to
        // talk to.
        m_ctx->registerSimulators();
        m_setup = std::make_unique<SettingsSetup>(*m_ctx);
        m_main = std::make_unique<TfrmMain>(*m_ctx);
        // The factory must be set before FormCreate, since that is where the settings window gets
        // made. The first test finds it already docked.
        m_main->setSettingsFactory([this] { return m_setup->create(*m_main); });
        m_main->FormCreate();
    }
    // Resets in the reverse of creation order, main window first, before the context, database and
    // folder members are destroyed.
    void TearDown() override
    {
        m_main.reset();
        m_setup.reset();
    }

    // Looks up a child of the settings window by objectName. It returns null if no child has that
    // name, which would crash the tests that call through it.
    template <class T> T *button(const char *name)
    {
        return m_setup->window()->findChild<T *>(QString::fromLatin1(name));
    }

    TestDatabase m_db;
    TempDir m_dir;
    ScriptedPrompt m_prompt;
    SettableClock m_clock;
    std::unique_ptr<AppContext> m_ctx;
    std::unique_ptr<SettingsSetup> m_setup;
    std::unique_ptr<TfrmMain> m_main;
};

TEST_F(SettingsSetupTest, TheMainWindowsCreationLoadsTheSettingsAndDocksTheirWindow)
{
    TfrmConfig *w = m_setup->window();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->parentWidget()->objectName(), QStringLiteral("pnlConfig"));
    // Loading the settings stores values in the params store under a section named after the till
    // passed to AppContext.
    EXPECT_EQ(m_ctx->data().params().read(QStringLiteral("Devices_KASSA1"),
                                          QStringLiteral("ККМ скорость")),
              QStringLiteral("8"));
    // The load itself raises the tax-mode warning and writes the payment-type step to the work
    // log.
    EXPECT_TRUE(m_prompt.texts().contains(
        QStringLiteral("Установлен режим налогообложения ЕНВД. Проверьте режим налогообложения!")));
    EXPECT_TRUE(m_ctx->log().text().contains(QStringLiteral("Загрузка типов оплат")));
    // The expense reasons and the self-update are there.
    EXPECT_TRUE(button<QPushButton>("btnOsnov")->isEnabled());
    EXPECT_TRUE(button<QPushButton>("btnUpdateNow")->isEnabled());
    EXPECT_TRUE(button<QPushButton>("btnTestBoard")->isEnabled());
}

// A till's screen is 1366x768 or 1024x768: on every tab of the settings the
// main window keeps that size, with "Сохранить" and the status bar on it.
TEST_F(SettingsSetupTest, TheSettingsPageFitsTheScreensOfATill)
{
    TfrmConfig *w = m_setup->window();
    ASSERT_NE(w, nullptr);
    m_main->setPageVisible(TfrmMain::pgConfig, true);
    m_main->setActivePage(TfrmMain::pgConfig, false);
    m_main->show();
    for (const QSize screen : {QSize(1366, 768), QSize(1024, 768)}) {
        for (int tab = 0; tab < w->pcConfig->count(); ++tab) {
            const std::string at = std::to_string(screen.width()) + "x" +
                                   std::to_string(screen.height()) + " " +
                                   w->pcConfig->tabText(tab).toStdString();
            w->pcConfig->setCurrentIndex(tab);
            m_main->resize(screen);
            QApplication::processEvents();
            // The larger of minimumSizeHint and minimumSize is the least size the window can take,
            // so it must fit each screen on every tab.
            const QSize least = m_main->minimumSizeHint().expandedTo(m_main->minimumSize());
            EXPECT_LE(least.width(), screen.width()) << at;
            EXPECT_LE(least.height(), screen.height()) << at;
            EXPECT_EQ(m_main->size(), screen) << at;
            // Maps btnSave's top-left into main-window coordinates, so its rectangle can be
            // compared with the window and with the status bar's top edge.
            const QRect save(w->btnSave->mapTo(m_main.get(), QPoint(0, 0)), w->btnSave->size());
            EXPECT_TRUE(m_main->rect().contains(save)) << at;
            EXPECT_LE(save.bottom(), m_main->statusBar()->geometry().top()) << at;
            EXPECT_TRUE(m_main->rect().contains(m_main->statusBar()->geometry())) << at;
        }
    }
}

// The main window's creation in a program folder where a file stands in
// place of one of the program's folders.
class BlockedFolderStart
{
public:
    // Creates an empty file under the folder's name, so the program cannot make that folder.
    // m_blocked records whether the file was actually made.
    explicit BlockedFolderStart(const QString &folder)
    {
        QFile blocker(m_dir.file(folder));
        m_blocked = blocker.open(QIODevice::WriteOnly);
        blocker.close();
        m_ctx = std::make_unique<AppContext>(m_prompt, m_clock, m_dir.path(),
                                             QStringList{QStringLiteral("DBName=") + m_db.path()},
                                             QStringLiteral("KASSA1"));
        m_setup = std::make_unique<SettingsSetup>(*m_ctx);
        m_main = std::make_unique<TfrmMain>(*m_ctx);
        m_main->setSettingsFactory([this] { return m_setup->create(*m_main); });
    }
    // Both the database and the blocker must exist, or the test would not be starting in a blocked
    // folder.
    bool isValid() const { return m_db.isValid() && m_blocked; }
    // Kept apart from the constructor, so a test asserts isValid before FormCreate runs.
    void start() { m_main->FormCreate(); }

    TestDatabase m_db;
    TempDir m_dir;
    bool m_blocked = false;
    ScriptedPrompt m_prompt;
    SettableClock m_clock;
    std::unique_ptr<AppContext> m_ctx;
    std::unique_ptr<SettingsSetup> m_setup;
    std::unique_ptr<TfrmMain> m_main;
};

TEST(SettingsSetupStart, UnwritableTmpWarningStaysAfterTheSettingsLoad)
{
    // With Tmp taken by a file, the log cannot be written. The status slot 0 warning set for this
    // must survive the later settings load.
    BlockedFolderStart start(QStringLiteral("Tmp"));
    ASSERT_TRUE(start.isValid());
    start.start();
    ASSERT_NE(start.m_setup->window(), nullptr); // the settings were loaded
    EXPECT_EQ(start.m_main->statusText(0),
              QStringLiteral("Журнал не ведется: папка Tmp недоступна"));
}

TEST_F(SettingsSetupTest, FirstStartCopiesTheShippedTemplatesIntoTheFormsFolder)
{
    const QDir forms(m_dir.file(QStringLiteral("Forms")));
    // The *.html files in Forms, sorted by name, must equal exactly the names in DefaultForms,
    // with none missing and none extra.
    EXPECT_EQ(forms.entryList({QStringLiteral("*.html")}, QDir::Files, QDir::Name),
              DefaultForms::names());
    EXPECT_TRUE(forms.exists(Settings::defaultCennikForm()));
    EXPECT_TRUE(forms.exists(Settings::defaultEtiketkaForm()));
    EXPECT_TRUE(forms.exists(Settings::defaultStelagForm()));
    EXPECT_TRUE(forms.exists(Settings::defaultTorgCheckForm()));
    EXPECT_TRUE(m_ctx->log().text().contains(QStringLiteral("Печатные формы по умолчанию")));
}

TEST(SettingsSetupStart, FormsFolderThatCannotBeMadeGivesOneWarningAndTheStartGoesOn)
{
    BlockedFolderStart start(QStringLiteral("Forms"));
    ASSERT_TRUE(start.isValid());
    start.start();
    ASSERT_NE(start.m_setup->window(), nullptr);

    // Counts every prompt about the forms folder, so a warning repeated during the start shows up
    // as a count above 1.
    int warnings = 0;
    QString text;
    for (const ScriptedPrompt::Message &m : start.m_prompt.messages()) {
        if (m.text.startsWith(QStringLiteral("Каталог печатных форм"))) {
            ++warnings;
            text = m.text;
            EXPECT_EQ(m.icon, Prompt::Icon::Warning);
        }
    }
    EXPECT_EQ(warnings, 1);
    EXPECT_TRUE(start.m_ctx->log().text().contains(text));
    // The blocker is left as a file, and the start still reaches the login caption.
    EXPECT_TRUE(QFileInfo(start.m_dir.file(QStringLiteral("Forms"))).isFile());
    EXPECT_EQ(start.m_main->lblCaption->text(), QStringLiteral("Введите пароль"));
}

TEST_F(SettingsSetupTest, TerminalButtonOpensTheChosenTerminalsWindow)
{
    QStringList shown;
    // Runs from the modal's own event loop, started by singleShot 0 inside click(). It records
    // which terminal window is shown, then rejects it so click() returns.
    auto closeDialog = [&shown] {
        QWidget *modal = QApplication::activeModalWidget();
        if (qobject_cast<TfrmSBRFParams *>(modal))
            shown << QStringLiteral("sberbank");
        else if (qobject_cast<TfrmArcusParams *>(modal))
            shown << QStringLiteral("arcus");
        if (auto *dlg = qobject_cast<QDialog *>(modal))
            dlg->reject();
    };
    auto *terminalButton = button<QPushButton>("btnTerminalSettings");
    ASSERT_TRUE(terminalButton->isEnabled());
    // Terminal kind 0 must open the first terminal window and kind 1 the second, in that order.
    for (int kind : {0, 1}) {
        m_setup->settings().cmbTypeTerminal = kind;
        QTimer::singleShot(0, closeDialog);
        terminalButton->click();
    }
    EXPECT_EQ(shown, (QStringList{QStringLiteral("sberbank"), QStringLiteral("arcus")}));
}

TEST_F(SettingsSetupTest, DisplayTestReportsAPortThatDoesNotOpen)
{
    m_prompt.clear();
    // A path in the temp folder that does not exist, so opening the port fails. The test then sees
    // the failure message followed by the closing advice.
    m_setup->settings().CBBoardPort = m_dir.file(QStringLiteral("no-such-port"));
    button<QPushButton>("btnTestBoard")->click();
    EXPECT_EQ(m_prompt.texts(),
              (QStringList{QStringLiteral("Не удалось подключиться."),
                           QStringLiteral("Проверка закончена. Если вы не увидели на табло "
                                          "информации, проверте правильность настройки порта.")}));
}

} // namespace
