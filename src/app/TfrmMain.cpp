/*
 * The main window: a tab widget of ten pages, each holding a panel for a docked window, the login
 * panel on pgEnter and a status bar of five labels. Every page change goes through setActivePage:
 * sPageControl1Changing asks the invoice-leave question, the tab is switched with m_changing set
 * so the currentChanged handler ignores it, and sPageControl1Change then shows the docked window
 * or returns to the login state. An application-wide event filter feeds key presses to
 * HotKeyDispatcher, handles Enter and Escape in the password field, routes tab clicks and keeps
 * the login panel centred. FormCreate must be called after construction: it opens the data, log
 * and settings, docks the settings window and only then starts the exchange and update timers.
 */
#include "TfrmMain.h"

#include "AppContext.h"
#include "HotKeyDispatcher.h"
#include "ReserveImages.h"
#include "TfrmDBOpening.h"
#include "TfrmNakladQuestion.h"
#include "Version.h"
#include "common/Prompt.h"
#include "data/TmdData.h"
#include "data/WorkLog.h"
#include "fiscal/TKPObject.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Object names and tab caption of one page; kPages is indexed by the Page enum, so its order must
// match the enum's.
struct PageInfo
{
    const char *name;
    const char *panel;
    const char *caption;
};

const PageInfo kPages[TfrmMain::PageCount] = {
    {"pgEnter", "pnlEnter", "Выход"},
    {"pgCheck", "pnlCheck", "Чек кассы"},
    {"pgNaklad", "pnlNaklad", "Накладная"},
    {"pgHelp", "pnlHelp", "Помощь"},
    {"pgAssortiment", "pnlAssortiment", "Остатки"},
    {"pgKartoteka", "pnlKartoteka", "Товары"},
    {"pgReservation", "pnlReserved", "Резерв"},
    {"pgDocs", "pnlPrihod", "Документы"},
    {"pgDefectura", "pnlDefectura", "Дефектура"},
    {"pgConfig", "pnlConfig", "Настройки"},
};

// Minimum widths of the five status panels; panel 1's width also sets the width of the progress
// bar laid over it.
const int kStatusWidths[5] = {150, 240, 150, 300, 50};

} // namespace

TfrmMain::TfrmMain(AppContext &ctx, QWidget *parent) : QMainWindow(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(Prompt::applicationTitle());
    resize(1024, 700);
    buildPages();
    buildStatusBar();
    m_nakladQuestion = new TfrmNakladQuestion(this);

    // The exchange timer fires every 15 minutes and the update timer first after one minute;
    // updateFinished later sets the update interval to 30 minutes.
    TimerObmen.setInterval(900000);
    TimerUpdate.setInterval(60000);
    connect(&TimerObmen, &QTimer::timeout, this, &TfrmMain::TimerObmenTimer);
    connect(&TimerUpdate, &QTimer::timeout, this, &TfrmMain::TimerUpdateTimer);
    connect(ButtonExit, &QPushButton::clicked, this, &TfrmMain::ButtonExitClick);

    HotKeyDispatcher::Pages pages;
    // The dispatcher sees pages as ints; its activations go through setActivePage as user changes,
    // so the invoice-leave question still applies to hot keys.
    pages.isVisible = [this](int page) { return isPageVisible(Page(page)); };
    pages.active = [this] { return int(activePage()); };
    pages.activate = [this](int page) { setActivePage(Page(page), true); };
    pages.closeMain = [this] { close(); };
    m_dispatcher = std::make_unique<HotKeyDispatcher>(std::move(pages));
    // Keys reach the dispatcher before the focused control.
    qApp->installEventFilter(this);
}

TfrmMain::~TfrmMain()
{
    qApp->removeEventFilter(this);
}

void TfrmMain::buildLoginPanel()
{
    // The login panel lives on pgEnter itself, centred by hand on every resize.
    QWidget *pnlEnter = m_panels[pgEnter];
    // Its resize events reach eventFilter, which re-centres the login panel.
    pnlEnter->installEventFilter(this);
    pnlLogin = new QWidget(pnlEnter);
    pnlLogin->setObjectName(QStringLiteral("pnlLogin"));
    auto *form = new QVBoxLayout(pnlLogin);
    lblCaption = new QLabel(pnlLogin);
    lblCaption->setObjectName(QStringLiteral("lblCaption"));
    QFont big = lblCaption->font();
    big.setPointSize(big.pointSize() + 6);
    lblCaption->setFont(big);
    lblCaption->setAlignment(Qt::AlignCenter);
    lblWait = new QLabel(pnlLogin);
    lblWait->setObjectName(QStringLiteral("lblWait"));
    lblWait->setAlignment(Qt::AlignCenter);
    lblWait->setStyleSheet(QStringLiteral("color: #b00000;"));
    lblWait->hide();
    edtPassword = new QLineEdit(pnlLogin);
    edtPassword->setObjectName(QStringLiteral("edtPassword"));
    edtPassword->setEchoMode(QLineEdit::Password);
    // The password field takes at most 30 characters, from the keyboard or the keypad.
    edtPassword->setMaxLength(30);
    edtPassword->setMinimumWidth(260);
    form->addWidget(lblCaption);
    form->addWidget(lblWait);
    form->addWidget(edtPassword);

    auto *keypad = new QGridLayout;
    for (int digit = 0; digit <= 9; ++digit) {
        auto *key = new QPushButton(QString::number(digit), pnlLogin);
        key->setObjectName(QStringLiteral("btnDigit%1").arg(digit));
        // Keypad keys take no focus, so clicking them leaves the focus and cursor in the password
        // field.
        key->setFocusPolicy(Qt::NoFocus);
        key->setMinimumSize(64, 48);
        m_digitKeys[size_t(digit)] = key;
        // Digits 1 to 9 fill cells 0 to 8 row by row (5 gives cell 4: row 1, column 1); 0 gets
        // cell 10, which is row 3, and is put in the middle column.
        const int cell = digit == 0 ? 10 : digit - 1;
        keypad->addWidget(key, cell / 3, digit == 0 ? 1 : cell % 3);
        connect(key, &QPushButton::clicked, this, [this, key] {
            // Appends the digit and moves the cursor to the end, so further typing continues after
            // it.
            edtPassword->setText(edtPassword->text() + key->text());
            edtPassword->setCursorPosition(edtPassword->text().size());
        });
    }
    form->addLayout(keypad);

    auto *buttons = new QHBoxLayout;
    btnEnter = new QPushButton(QStringLiteral("Ввести"), pnlLogin);
    btnEnter->setObjectName(QStringLiteral("btnEnter"));
    btnCancel = new QPushButton(QStringLiteral("Сброс"), pnlLogin);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    ButtonExit = new QPushButton(QStringLiteral("Выход"), pnlLogin);
    ButtonExit->setObjectName(QStringLiteral("ButtonExit"));
    // The three buttons take no focus either, for the same reason as the keypad.
    for (QPushButton *b : {btnEnter, btnCancel, ButtonExit}) {
        b->setFocusPolicy(Qt::NoFocus);
        b->setMinimumHeight(48);
        buttons->addWidget(b);
    }
    form->addLayout(buttons);
    // Sizes the panel to its contents before it is first centred.
    fitLoginPanel();

    connect(edtPassword, &QLineEdit::textChanged, this, &TfrmMain::edtPasswordChange);
    connect(btnEnter, &QPushButton::clicked, this, &TfrmMain::btnEnterClick);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmMain::btnCancelClick);
    // The field is empty here, so enter and reset start disabled.
    edtPasswordChange();
}

void TfrmMain::centreLoginPanel()
{
    // A panel larger than pgEnter ends up at negative coordinates, overhanging both edges equally.
    const QWidget *pnlEnter = m_panels[pgEnter];
    // Integer division truncates toward zero, as the panel's placement expects.
    pnlLogin->move((pnlEnter->width() - pnlLogin->width()) / 2,
                   (pnlEnter->height() - pnlLogin->height()) / 2);
}

void TfrmMain::fitLoginPanel()
{
    // The fixed size from the last fit is lifted first so adjustSize can grow or shrink the panel
    // to its new contents; the result is then fixed again at exactly the size hint.
    pnlLogin->setMinimumSize(0, 0);
    pnlLogin->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    pnlLogin->adjustSize();
    pnlLogin->setFixedSize(pnlLogin->sizeHint());
}

void TfrmMain::edtPasswordChange()
{
    const bool typed = !edtPassword->text().isEmpty();
    // Enter needs typed text and no wait in progress; reset needs only typed text.
    btnEnter->setEnabled(typed && !m_loginWaiting);
    btnCancel->setEnabled(typed);
}

void TfrmMain::setLoginWait(const QString &text)
{
    // A non-empty text starts the wait or just updates its message; an empty text ends it.
    const bool waiting = !text.isEmpty();
    lblWait->setText(text);
    // With the state unchanged only the text is replaced, and nothing is refitted or re-enabled.
    if (waiting == m_loginWaiting)
        return;
    m_loginWaiting = waiting;
    lblWait->setVisible(waiting);
    edtPassword->setEnabled(!waiting);
    // Keypad keys follow the field: disabled during the wait, enabled after it.
    for (QPushButton *key : m_digitKeys)
        key->setEnabled(!waiting);
    edtPasswordChange();
    // The panel grows by the text's lines while it is shown.
    fitLoginPanel();
    centreLoginPanel();
    // The focus goes back to the field only when the wait ends and the login page is the current
    // one.
    if (!waiting && activePage() == pgEnter)
        edtPassword->setFocus();
}

void TfrmMain::btnEnterClick()
{
    // Without a login callback the button does nothing.
    if (m_login)
        m_login();
}

void TfrmMain::btnCancelClick()
{
    edtPassword->clear();
    edtPassword->setFocus();
}

bool TfrmMain::dispatchKey(QObject *watched, QEvent *event)
{
    // The filter is installed on the whole application, so a key press passes it once for each
    // object it is delivered to; anything but a key press, or any key while the dispatcher is
    // inactive, is passed on.
    if (event->type() != QEvent::KeyPress || !m_dispatcher->isActive())
        return false;
    // Once per key: at the control that has the focus (the window itself without one).
    QWidget *focus = QApplication::focusWidget();
    // With no focus, or the focus in another window, the main window stands in as the only
    // receiver whose copy of the key is dispatched.
    if (!focus || focus->window() != this)
        focus = this;
    if (watched != focus)
        return false;
    // Returns true only when the dispatcher handled the key, which then goes no further.
    return m_dispatcher->dispatch(HotKeyDispatcher::keyCode(*static_cast<QKeyEvent *>(event)));
}

void TfrmMain::buildPages()
{
    sPageControl1 = new QTabWidget(this);
    sPageControl1->setObjectName(QStringLiteral("sPageControl1"));
    // The tab bar takes no focus and its mouse presses are filtered, so mouse changes of page go
    // through setActivePage.
    sPageControl1->tabBar()->setFocusPolicy(Qt::NoFocus);
    sPageControl1->tabBar()->installEventFilter(this);
    for (int i = 0; i < PageCount; ++i) {
        auto *page = new QWidget;
        page->setObjectName(QString::fromLatin1(kPages[i].name));
        auto *layout = new QVBoxLayout(page);
        layout->setContentsMargins(0, 0, 0, 0);
        auto *panel = new QWidget(page);
        panel->setObjectName(QString::fromLatin1(kPages[i].panel));
        auto *panelLayout = new QVBoxLayout(panel);
        panelLayout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(panel);
        // Docked windows are later put into this panel by dock; the page widget only wraps it.
        m_panels[size_t(i)] = panel;
        sPageControl1->addTab(page, QString::fromUtf8(kPages[i].caption));
    }

    buildLoginPanel();

    // A negative index means no current tab and is ignored, as are changes made while m_changing
    // is set.
    connect(sPageControl1, &QTabWidget::currentChanged, this, [this](int index) {
        if (m_changing || index < 0)
            return;
        // A change that did not come through setActivePage (the keyboard on
        // the tabs): go back and take the proper way, with its question.
        m_changing = true;
        // m_current still holds the old page, so the tab goes back to it; m_changing keeps this
        // handler from running again on the revert.
        sPageControl1->setCurrentIndex(m_current);
        m_changing = false;
        // setActivePage may refuse, leaving the old page in place.
        setActivePage(Page(index), true);
    });
    setCentralWidget(sPageControl1);
}

void TfrmMain::buildStatusBar()
{
    // Panel 4 gets a stretch factor and takes what is left of the bar.
    for (int i = 0; i < 5; ++i) {
        auto *label = new QLabel(this);
        label->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        label->setMinimumWidth(kStatusWidths[i]);
        if (i == 4)
            statusBar()->addPermanentWidget(label, 1);
        else
            statusBar()->addPermanentWidget(label);
        m_statusPanels[size_t(i)] = label;
    }
    // The progress bar is a child of status panel 1, drawn over its text, at the width
    // kStatusWidths gives that panel.
    m_progress = new QProgressBar(m_statusPanels[1]);
    m_progress->setObjectName(QStringLiteral("ProgressBar"));
    m_progress->setRange(0, 100);
    m_progress->setValue(0);
    m_progress->setTextVisible(false);
    m_progress->setGeometry(0, 2, kStatusWidths[1], 14);
}

QString TfrmMain::programVersion()
{
    return QStringLiteral(CASH_VERSION_STRING);
}

void TfrmMain::FormCreate()
{
    // 1-3: state, pages, login caption.
    m_exitRequested = false;
    m_runningExchanges = 0;
    // Clears the context's fiscal device object; sPageControl1Change later finds none to
    // disconnect.
    m_ctx.setKkm(nullptr);
    // The tabs are hidden under m_changing so the currentChanged handler ignores these changes;
    // only pgEnter stays visible.
    m_changing = true;
    sPageControl1->setCurrentIndex(pgEnter);
    m_current = pgEnter;
    for (int i = 0; i < PageCount; ++i)
        sPageControl1->setTabVisible(i, i == pgEnter);
    m_changing = false;
    lblCaption->setText(QStringLiteral("Идет подключение к БД"));
    edtPassword->clear();
    // Enter stays disabled while the database connects, even if text gets typed.
    btnEnter->setEnabled(false);

    // 5: splash.
    auto *splash = new TfrmDBOpening;
    // Shown and painted before the blocking database open, so the window is on screen during it.
    splash->show();
    QApplication::processEvents();

    // 6: the data module opens the parameters and the database.
    m_ctx.createData();
    // The callback puts the data module's progress messages onto the splash.
    m_ctx.data().DataModuleCreate([splash](const QString &text) { splash->setInfo(text); });

    // 7: the work log (old logs go to the database first), then the settings.
    m_ctx.createLog();
    WorkLog &log = m_ctx.log();
    log.start(m_ctx.computerName());
    log.setEnabled(true);
    // Needs the log started and enabled, since the early notices are written into it.
    m_ctx.data().logEarlyNotices();
    DockedWindow settings;
    // Without a factory the settings page gets no window and stays empty.
    if (m_settingsFactory)
        settings = m_settingsFactory();
    // After the settings load, which clears the panel: it must stay in sight.
    if (!log.isWritable())
        setStatusText(0, QStringLiteral("Журнал не ведется: папка Tmp недоступна"));

    // 8: versions into the log.
    int version = 0;
    // The version stays 0 without a connection or when reading fails, and that 0 is what the log
    // and the status bar show.
    if (m_ctx.data().isConnected()) {
        try {
            version = m_ctx.data().readDatabaseVersion();
        } catch (const fb::Error &) {
        }
    }
    log.append(QStringLiteral("Версия БД - %1").arg(version));
    log.append(QStringLiteral("Версия программы - %1").arg(programVersion()));

    // 9: the settings window lives on its page.
    if (settings.window)
        dock(pgConfig, settings);

    // 10-12.
    splash->setInfo(QStringLiteral("Подготовка данных"));
    // Runs the handler for pgEnter without taking the focus: it hides working windows, keeps only
    // the pgEnter tab and shows the login panel.
    sPageControl1Change(false);
    splash->hide();
    // deleteLater because the splash has no parent; it is destroyed when control returns to the
    // event loop.
    splash->deleteLater();

    // 13.
    lblCaption->setText(QStringLiteral("Введите пароль"));
    setStatusText(3, QStringLiteral("Версия программы - ") + programVersion());
    // Shows the connection's database with its version, for example the database followed by (v0)
    // when the version could not be read.
    setStatusText(4, QStringLiteral("%1 (v%2)")
                         .arg(m_ctx.data().connectionParams().database)
                         .arg(version));

    // 14: kiosk mode, from the command line or the XML copy only.
    if (m_ctx.data().params().read(QStringLiteral("Params"), QStringLiteral("OnlySelf"),
                                   QStringLiteral("0"), true)
        == QLatin1String("1"))
        applyKioskMode();

    // The timers start only after all setup, so no tick meets a half-built data module.
    TimerObmen.start();
    TimerUpdate.start();
}

void TfrmMain::applyKioskMode()
{
    // Changing window flags on a shown widget hides it; showMaximized shows it again.
    setWindowFlag(Qt::FramelessWindowHint, true);
    // The disabled exit button is also what makes closeEvent refuse to close the window.
    ButtonExit->setEnabled(false);
    showMaximized();
}

void TfrmMain::dock(Page page, DockedWindow window)
{
    if (window.window) {
        // Reparented into the page's panel and turned from a top-level window into a child widget,
        // added to the panel's layout and hidden until its page is shown.
        window.window->setParent(m_panels[size_t(page)]);
        window.window->setWindowFlags(Qt::Widget);
        m_panels[size_t(page)]->layout()->addWidget(window.window);
        window.window->hide();
    }
    // Stored even without a window, so the page's show, hide and focus handlers still run.
    m_docked[size_t(page)] = std::move(window);
}

void TfrmMain::runShowHandler(Page page)
{
    // Only the show handler runs: the window is neither shown nor focused.
    if (const DockedWindow &d = m_docked[size_t(page)]; d.onShow)
        d.onShow();
}

TfrmMain::Page TfrmMain::activePage() const
{
    return m_current;
}

bool TfrmMain::isPageVisible(Page page) const
{
    // Visibility here is that of the page's tab, not of its docked window.
    return sPageControl1->isTabVisible(page);
}

void TfrmMain::setPageVisible(Page page, bool visible)
{
    // Hiding the current tab can move the current index; m_changing keeps the currentChanged
    // handler out of it.
    m_changing = true;
    sPageControl1->setTabVisible(page, visible);
    m_changing = false;
}

void TfrmMain::setNakladActions(std::function<bool()> save, std::function<void()> reserve,
                                std::function<bool()> unsaved)
{
    m_nakladSave = std::move(save);
    m_nakladReserve = std::move(reserve);
    m_nakladUnsaved = std::move(unsaved);
}

bool TfrmMain::setActivePage(Page page, bool fromUser)
{
    // Asking for the current page skips the leave question but still reruns the page handler.
    const Page leaving = activePage();
    // A refused leave, such as the user choosing to stay on the invoice, changes nothing and
    // returns false.
    if (page != leaving && !sPageControl1Changing(leaving))
        return false;
    m_changing = true;
    // The target tab is made visible first, since a hidden tab cannot become the current one.
    sPageControl1->setTabVisible(page, true);
    sPageControl1->setCurrentIndex(page);
    m_current = page;
    m_changing = false;
    // m_current is already the new page, which the handler reads through activePage.
    sPageControl1Change(fromUser);
    return true;
}

bool TfrmMain::eventFilter(QObject *watched, QEvent *event)
{
    if (dispatchKey(watched, event))
        return true;
    // Resizes of pgEnter's panel re-centre the login panel; the event still goes on.
    if (watched == m_panels[pgEnter] && event->type() == QEvent::Resize)
        centreLoginPanel();
    if (watched == edtPassword && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Enter clicks only when the button is enabled, but the key is swallowed either way.
            if (btnEnter->isEnabled())
                btnEnter->click();
            return true;
        }
        if (key == Qt::Key_Escape) {
            // Escape resets the password like the reset button and is swallowed; the clear also
            // covers the case of a disabled reset button.
            btnCancel->click();
            edtPassword->clear();
            return true;
        }
    }
    // Clicks on the page tabs go through the page-leave question.
    if (watched == sPageControl1->tabBar() && event->type() == QEvent::MouseButtonPress) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        // tabAt gives -1 for a point outside every tab.
        const int index = sPageControl1->tabBar()->tabAt(mouse->position().toPoint());
        if (index >= 0 && index != sPageControl1->currentIndex())
            setActivePage(Page(index), true);
        // Every press on the tab bar is swallowed, so the bar itself never changes the tab.
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

bool TfrmMain::sPageControl1Changing(Page leaving)
{
    bool allow = true;
    // The question is asked on leaving the invoice page when it has unsaved changes, or always
    // when no unsaved check is set.
    if (leaving == pgNaklad && (!m_nakladUnsaved || m_nakladUnsaved())) {
        switch (m_nakladQuestion->ask()) {
        case TfrmNakladQuestion::Save:
            if (m_nakladSave)
                allow = m_nakladSave();
            break;
        case TfrmNakladQuestion::Reserve:
            // Choosing to reserve always allows leaving.
            if (m_nakladReserve)
                m_nakladReserve();
            break;
        case TfrmNakladQuestion::Continue:
            allow = false;
            break;
        }
    }
    // Repainted before the new page is shown, so what the question covered is redrawn.
    repaint();
    return allow;
}

void TfrmMain::sPageControl1Change(bool fromUser)
{
    const Page page = activePage();
    m_changing = true;
    // The invoice tab is visible only while the invoice page is the current one.
    sPageControl1->setTabVisible(pgNaklad, page == pgNaklad);
    m_changing = false;

    if (page == pgEnter) {
        // Returning to the login page disconnects a connected fiscal device, hides the working
        // windows and hides every tab but pgEnter.
        if (TKPObject *kkm = m_ctx.kkm(); kkm && kkm->Connected())
            kkm->DriverDisconnect();
        hideWorkingWindows();
        m_changing = true;
        for (int i = 0; i < PageCount; ++i) {
            if (i != pgEnter)
                sPageControl1->setTabVisible(i, false);
        }
        m_changing = false;
        // Focus and selection follow user changes only, so FormCreate's call does not take the
        // focus.
        if (fromUser) {
            edtPassword->setFocus();
            edtPassword->selectAll();
        }
        pnlLogin->show();
        // Status panel 2 is cleared on every return to the login page.
        setStatusText(2, QString());
        return;
    }
    showDocked(page);
}

void TfrmMain::showDocked(Page page)
{
    DockedWindow &d = m_docked[size_t(page)];
    // A page with neither a window nor a show handler is left alone.
    if (!d.window && !d.onShow)
        return;
    if (d.window)
        d.window->show();
    if (d.onShow)
        d.onShow();
    // Order: the window is shown first, then its show handler runs, then the focus handler.
    if (d.focus)
        d.focus();
}

void TfrmMain::hideWorkingWindows()
{
    for (int i = 0; i < PageCount; ++i) {
        // Only visible tabs other than pgEnter are handled, so windows of pages not shown are not
        // touched.
        if (i == pgEnter || !sPageControl1->isTabVisible(i))
            continue;
        DockedWindow &d = m_docked[size_t(i)];
        // The invoice, goods, deferred checks and documents windows have hide
        // handlers; the check and stock windows are just hidden.
        const bool withHandler = i == pgNaklad || i == pgKartoteka || i == pgReservation
                                 || i == pgDocs;
        if (withHandler && d.onHide)
            d.onHide();
        if (d.window)
            d.window->hide();
    }
}

void TfrmMain::updateReservedCount()
{
    // No data or no connection leaves the icon as it is.
    if (!m_ctx.hasData() || !m_ctx.data().isConnected())
        return;
    try {
        // Reconnects first when the transaction is not active.
        if (!m_ctx.data().Tr().isActive())
            m_ctx.data().connect();
        auto q = m_ctx.data().openQuery(QStringLiteral(
            "SELECT COUNT(ID) FROM TBL_CHECK WHERE STATE_CHECK = 2 AND POSITIONS_IN_CHECK > 0"));
        // No row counts as zero; the count picks one of the reserve images for the tab icon.
        const int count = q->next() ? q->row().toInt(0) : 0;
        m_reserveImage = ReserveImages::indexFor(count);
        sPageControl1->setTabIcon(pgReservation, ReserveImages::image(m_reserveImage));
    } catch (const fb::Error &) {
        // The counter waits for the next tick.
    }
}

void TfrmMain::TimerObmenTimer()
{
    // The tick is skipped entirely while the data module is still being created.
    if (m_ctx.hasData() && m_ctx.data().isCreating())
        return;
    // A new exchange starts only when none is running; the reserve count is refreshed on every
    // other tick.
    if (m_exchangeStarter && m_runningExchanges == 0)
        m_exchangeStarter();
    updateReservedCount();
}

void TfrmMain::TimerUpdateTimer()
{
    // Started again at the end of the run; with updates off it stays stopped.
    TimerUpdate.stop();
    if (m_updateStarter)
        m_updateStarter();
}

void TfrmMain::updateFinished(bool updated)
{
    // After any run the interval becomes 30 minutes; the timer starts again only when nothing was
    // updated and no exit is waiting.
    TimerUpdate.stop();
    TimerUpdate.setInterval(1800000);
    if (!updated && !m_exitRequested)
        TimerUpdate.start();
    if (!updated)
        setStatusText(3, QStringLiteral("Версия программы - ") + programVersion());
    // An exit asked for during the update takes place now.
    if (m_exitRequested)
        close();
}

void TfrmMain::ButtonExitClick()
{
    // While an update runs, the exit is postponed: the user is told, and updateFinished closes the
    // window when the update ends.
    if (m_updateRunning && m_updateRunning()) {
        m_ctx.prompt().message(
            QStringLiteral("Сообщение"),
            QStringLiteral("В настоящий момент идет обновление программы. \r\nПодождите "
                           "пожалуйста немного. \r\nПрограмма закроется автоматически после "
                           "завершения обновления"),
            Prompt::Icon::Information, Prompt::Ok, Prompt::Ok);
        m_exitRequested = true;
        return;
    }
    close();
}

void TfrmMain::closeEvent(QCloseEvent *event)
{
    // In kiosk mode the exit button is disabled and the window stays.
    if (!ButtonExit->isEnabled()) {
        event->ignore();
        return;
    }
    // Pending log lines are written out before the window closes.
    if (m_ctx.hasLog())
        m_ctx.log().flush();
    event->accept();
}

void TfrmMain::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // The password field gets the focus each time the window is shown.
    edtPassword->setFocus();
}

QString TfrmMain::statusText(int panel) const
{
    // Panel numbers are those built by buildStatusBar, 0 to 4.
    return m_statusPanels.at(size_t(panel))->text();
}

void TfrmMain::setStatusText(int panel, const QString &text)
{
    m_statusPanels.at(size_t(panel))->setText(text);
}
