/*
 * Runs a login from the typed password, in this order: open the database with a second try, treat
 * the service password as a backup request, load the settings, find the user, show pages by
 * rights, fill the stock, prepare visible windows, open the service lists and wire the hot key
 * lookup, load bonuses, connect the register, then add hot keys to captions and open the first
 * visible page. Hooks let the check and stock windows take part. A database error after opening
 * clears the user and returns to the login page.
 */
#include "LoginSequence.h"

#include "AppContext.h"
#include "HotKeyDispatcher.h"
#include "SettingsSetup.h"
#include "SettingsValues.h"
#include "TfrmMain.h"
#include "common/Clock.h"
#include "common/Prompt.h"
#include "data/TmdData.h"
#include "data/WorkLog.h"
#include "fiscal/TKPObject.h"
#include "fiscal/TShellKKM.h"
#include "settings/HotKeysModel.h"
#include "settings/Settings.h"
#include "settings/TUsers.h"
#include "settings/TfrmConfig.h"

#include <QApplication>
#include <QCursor>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QTabWidget>

#include <exception>

namespace {

// The busy cursor for the length of the login, whichever way it ends.
class BusyCursor
{
public:
    // The destructor restores the cursor, so every return and exception out of login() puts it
    // back.
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor &) = delete;
    BusyCursor &operator=(const BusyCursor &) = delete;
};

struct CaptionAction
{
    const char *caption;
    const char *action;
};

// Tab captions, each with the hot key action that opens its page; putHotKeysInCaptions looks the
// action up in the keys table.
const CaptionAction kCaptionActions[] = {
    {"Чек кассы", "Режим \"Чек\""},       {"Остатки", "Режим \"Остатки\""},
    {"Товары", "Режим \"Товары\""},       {"Резерв", "Режим \"Резерв\""},
    {"Документы", "Режим \"Документы\""}, {"Инвентаризация", "Режим \"Инвентаризация\""},
    {"Дефектура", "Режим \"Дефектура\""}, {"Настройки", "Режим \"Настройки\""},
};

const char kRegisterFailed[] =
    "ККМ НЕ подключена.\r\nСообщите об этом в техподдержку.\r\nДля продолжения работы просто "
    "перезапустите программу.\r\nРабота над поиском ошибки ведется. Спасибо за понимание";

} // namespace

LoginSequence::LoginSequence(AppContext &ctx, TfrmMain &main, SettingsSetup &setup, Hooks hooks)
    : m_ctx(ctx), m_main(main), m_setup(setup), m_hooks(std::move(hooks))
{
}

void LoginSequence::log(const QString &line)
{
    m_ctx.log().append(line);
}

void LoginSequence::caption(const QString &text)
{
    // Repaints at once so the caption shows during the long steps that follow, before the event
    // loop runs again.
    m_main.lblCaption->setText(text);
    m_main.lblCaption->repaint();
}

bool LoginSequence::tryOpenDatabase()
{
    try {
        log(QStringLiteral("Открытие базы данных"));
        TmdData &data = m_ctx.data();
        // A handle is not a connection: after a server restart or a network
        // drop the old attachment is dead and is replaced here.
        data.checkConnection();
        // Reconnects when the connection is gone or its main transaction is no longer active.
        if (!data.isConnected() || !data.Tr().isActive()) {
            // The lists' transaction belongs to the connection that goes away.
            if (TfrmConfig *config = m_setup.window(); config && !data.isConnected())
                config->CloseLists();
            data.connect();
        }
        // Any exception in these steps is a failed try, not an error for the caller.
        return data.isConnected() && data.Tr().isActive();
    } catch (const std::exception &) {
        return false;
    }
}

bool LoginSequence::openDatabase()
{
    // The second try covers a connection that dropped and failed the first.
    return tryOpenDatabase() || tryOpenDatabase();
}

QString LoginSequence::servicePassword()
{
    try {
        // A failed read falls back to the default password, so the backup stays reachable when the
        // parameters cannot be read.
        return m_ctx.data().params().read(QStringLiteral("Params"), servicePasswordParam(),
                                          defaultServicePassword());
    } catch (const std::exception &) {
        return defaultServicePassword();
    }
}

// Backs up the database named in the current settings with the settings' login. Status lines go to
// the status bar, with events pumped so they show; progress sets the bar's range and value.
void LoginSequence::makeBackup()
{
    const Settings &s = m_setup.settings();
    fb::ConnectParams source;
    source.database = s.edtDBFileName;
    source.user = s.edtUserName;
    source.password = s.edtUserPassword;
    source.charset = s.edtCharsetName;
    source.clientLibrary = s.edtDLLName;
    TmdData::BackupObserver observer;
    observer.status = [this](const QString &line) {
        m_main.setStatusText(0, line);
        // User input is excluded from the processed events, so clicks made during the backup are
        // not handled then.
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
    observer.progress = [this](int position, int maximum) {
        m_main.progressBar()->setRange(0, maximum);
        m_main.progressBar()->setValue(position);
    };
    const QString baseName = QStringLiteral("lorvantaaccounts");
    try {
        m_ctx.data().backup(baseName, source, observer);
        // The file name comes from backupTarget with today's day of month, so the message names
        // this day's file.
        const QString file =
            TmdData::backupTarget(source.database, baseName, m_ctx.clock().today().day()).file;
        const QString done = QStringLiteral("Архивная копия базы создана: %1").arg(file);
        m_main.setStatusText(0, done);
        log(done);
    } catch (const fb::Error &e) {
        m_main.setStatusText(0, QStringLiteral("Архивная копия базы не создана"));
        log(QStringLiteral("Архивная копия базы не создана: %1").arg(e.text()));
        m_ctx.prompt().error(e.text());
    }
}

void LoginSequence::showPages()
{
    const UserRights &r = m_setup.users().rights();
    // The help page is always visible, while pgNaklad and pgDefectura are hidden for every user.
    // pgCheck and pgReservation share EN_CHECK_VIEW, and pgDocs needs EN_PRIHOD_VIEW or
    // EN_RASHOD_VIEW.
    const std::pair<TfrmMain::Page, bool> pages[] = {
        {TfrmMain::pgHelp, true},
        {TfrmMain::pgCheck, r.EN_CHECK_VIEW},
        {TfrmMain::pgReservation, r.EN_CHECK_VIEW},
        {TfrmMain::pgNaklad, false},
        {TfrmMain::pgDocs, r.EN_PRIHOD_VIEW || r.EN_RASHOD_VIEW},
        {TfrmMain::pgKartoteka, r.EN_RASHOD_VIEW},
        {TfrmMain::pgConfig, r.EN_CONFIG_VIEW},
        {TfrmMain::pgAssortiment, r.EN_ASSORTIMENT_VIEW},
        {TfrmMain::pgDefectura, false},
    };
    for (const auto &[page, visible] : pages)
        m_main.setPageVisible(page, visible);
}

void LoginSequence::prepareWindows()
{
    if (m_main.isPageVisible(TfrmMain::pgCheck)) {
        log(QStringLiteral("Показываю окно чека"));
        // The reset hook runs before the check page's show handler.
        if (m_hooks.resetCheck)
            m_hooks.resetCheck();
        m_main.runShowHandler(TfrmMain::pgCheck);
    }
    if (m_main.isPageVisible(TfrmMain::pgNaklad)) {
        log(QStringLiteral("Показываю окно расходных накладных"));
        m_main.runShowHandler(TfrmMain::pgNaklad);
    }
    log(QStringLiteral("Подготавливаю остатки"));
    // The stock page's show handler runs even when the page is hidden from this user.
    m_main.runShowHandler(TfrmMain::pgAssortiment);
    const std::pair<TfrmMain::Page, const char *> others[] = {
        {TfrmMain::pgKartoteka, "Показываю окно товаров"},
        {TfrmMain::pgReservation, "Показываю окно зарезервированных товаров"},
        {TfrmMain::pgDocs, "Показываю окно документов"},
    };
    for (const auto &[page, line] : others) {
        if (m_main.isPageVisible(page)) {
            log(QString::fromUtf8(line));
            m_main.runShowHandler(page);
        }
    }
}

void LoginSequence::connectRegister()
{
    log(QStringLiteral("Подключаю ККМ"));
    const KKMSettings settings = SettingsValues::kkm(m_setup.settings());
    const TUsers &users = m_setup.users();
    const QString operatorText = users.userFunction() + QStringLiteral(": ") + users.userName();
    // The previous login's driver lets its port go first: a register port
    // opens once, and its component cannot share it with the new one.
    m_ctx.setKkm(nullptr);
    std::unique_ptr<TKPObject> kkm;
    try {
        kkm = m_ctx.kkmFactory().connect(settings, operatorText);
    } catch (const std::exception &) {
        // A driver that cannot even be made is a register that did not connect.
        kkm.reset();
    }
    if (kkm) {
        m_ctx.setKkm(std::move(kkm));
        log(QStringLiteral("ККМ подключена (тип ККМ - %1)").arg(settings.kind));
        return;
    }
    // A null driver from the factory is also a failed connection. The slot is cleared so kkm()
    // gives null, and the user is told in a message box.
    m_ctx.setKkm(nullptr);
    log(QStringLiteral("ККМ НЕ подключена"));
    m_ctx.prompt().message(QStringLiteral("Ошибка"), QString::fromUtf8(kRegisterFailed),
                           Prompt::Icon::Information, Prompt::Ok, Prompt::Ok);
}

void LoginSequence::putHotKeysInCaptions()
{
    // Index 0 is skipped. Each visible tab whose text matches a caption in the table gets the
    // action's key appended: "Остатки" becomes "Остатки K" when the table holds key K for that
    // action.
    for (int page = 1; page < TfrmMain::PageCount; ++page) {
        if (!m_main.isPageVisible(TfrmMain::Page(page)))
            continue;
        const QString old = m_main.sPageControl1->tabText(page);
        for (const CaptionAction &c : kCaptionActions) {
            if (old != QString::fromUtf8(c.caption))
                continue;
            auto q = m_ctx.data().openQuery(
                QStringLiteral("SELECT NAME_KEY FROM TBL_SHORT_KEYS WHERE NAME_ACTION = :ACTION"),
                {{QStringLiteral("ACTION"), QString::fromUtf8(c.action)}});
            if (q->next()) {
                const QString key = q->row().isNull(0) ? QString() : q->row().toString(0);
                // A row without a key leaves the caption as it is.
                if (!key.isEmpty())
                    m_main.sPageControl1->setTabText(page, old + QLatin1Char(' ') + key);
            }
            // Only the first matching caption is used for a tab.
            break;
        }
    }
}

void LoginSequence::openFirstPage()
{
    for (int page = 1; page < TfrmMain::PageCount; ++page) {
        if (m_main.isPageVisible(TfrmMain::Page(page))) {
            m_main.setActivePage(TfrmMain::Page(page), false);
            return;
        }
    }
}

LoginSequence::Result LoginSequence::login(const QString &typed)
{
    BusyCursor busy;
    // 1-2: the database, with one more try when it dropped.
    if (!openDatabase())
        return Result::NoDatabase;
    log(QStringLiteral("База данных открыта"));

    // 3: the service password only makes a backup.
    if (typed == servicePassword()) {
        makeBackup();
        m_main.edtPassword->clear();
        return Result::Backup;
    }

    TUsers &users = m_setup.users();
    try {
        // 4: the settings as they stand in the store now.
        caption(QStringLiteral("Загрузка параметров..."));
        // With the settings window present, the window's own load is used; otherwise the settings
        // object loads itself.
        if (TfrmConfig *config = m_setup.window())
            config->LoadSettings();
        else
            m_setup.settings().load();
        caption(QStringLiteral("..."));

        // 5-6: the user.
        log(QStringLiteral("Проверка пароля"));
        // A wrong password is not an exception: steps 7-12 are skipped, the field is still cleared
        // and the result is WrongPassword.
        if (!users.FindUserByPassword(typed)) {
            log(QStringLiteral("Пароль введен неверно"));
            if (m_hooks.passwordRejected)
                m_hooks.passwordRejected();
            m_ctx.prompt().error(QStringLiteral("Неправильный пароль. Повторите ввод пароля. "
                                                "Пароль вводится с учетом регистра."));
            caption(QStringLiteral("Введите пароль"));
        } else {
            // 7: pages by rights.
            log(QStringLiteral("Пароль верен"));
            m_main.setStatusText(2, users.userFunction() + QStringLiteral(": ") + users.userName());
            showPages();

            // 8: the stock snapshot.
            caption(QStringLiteral("Идет подготовка остатков..."));
            log(QStringLiteral("Идет подготовка остатков..."));
            if (m_hooks.fillStock)
                m_hooks.fillStock(m_setup.settings().storageId());
            m_ctx.data().Tr().commitRetaining();
            caption(QStringLiteral("Введите пароль"));

            // 9-12.
            prepareWindows();
            log(QStringLiteral("Открываю служебные списки"));
            if (TfrmConfig *config = m_setup.window()) {
                config->OpenLists();
                HotKeysModel *keys = &config->hotKeys();
                // The lookup is set only when the settings window exists, and from then on the hot
                // keys are live.
                m_main.dispatcher().setLookup(
                    [keys](int code) { return keys->actionForCode(code); });
            }
            log(QStringLiteral("Загрузка бонусных товаров"));
            if (m_hooks.loadBonuses)
                m_hooks.loadBonuses();
            // The register connects after the bonuses load and before the reconcile hook, which
            // thus sees the new driver or none.
            connectRegister();
            if (m_hooks.reconcileRegister)
                m_hooks.reconcileRegister();
        }
        // 13-15.
        m_main.edtPassword->clear();
        // Captions and the first page are set only while a user is logged in.
        if (users.current().isLoggedIn()) {
            putHotKeysInCaptions();
            openFirstPage();
        }
    } catch (const fb::Error &e) {
        // A database failure ends the attempt; nobody stays logged in.
        m_ctx.prompt().error(e.text());
        // Drops any user found so far, so the state matches the login page shown next.
        users.clear();
        m_main.setActivePage(TfrmMain::pgEnter, false);
        caption(QStringLiteral("Введите пароль"));
        m_main.edtPassword->clear();
        return Result::Failed;
    }
    // 16.
    log(QStringLiteral("Вход в программу: %1").arg(users.userName()));
    // WrongPassword also covers a run that ended with no logged-in current user for any other
    // reason.
    return users.current().isLoggedIn() ? Result::LoggedIn : Result::WrongPassword;
}
