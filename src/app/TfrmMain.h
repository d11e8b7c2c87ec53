#pragma once

#include <QMainWindow>
#include <QTimer>

#include <array>
#include <functional>
#include <memory>

class AppContext;
class HotKeyDispatcher;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTabWidget;
class TfrmDBOpening;
class TfrmNakladQuestion;

// The main window: mode pages with the working windows docked in them, the
// login panel, the status bar, the exchange and update timers.
class TfrmMain : public QMainWindow
{
    Q_OBJECT

public:
    enum Page {
        pgEnter = 0,
        pgCheck,
        pgNaklad,
        pgHelp,
        pgAssortiment,
        pgKartoteka,
        pgReservation,
        pgDocs,
        pgDefectura,
        pgConfig,
        PageCount
    };

    // A working window docked into a page, with the handlers the page change
    // runs. Windows arrive with their own features and register here.
    struct DockedWindow
    {
        QWidget *window = nullptr;
        std::function<void()> onShow;  // the window's show handler
        std::function<void()> onHide;  // its hide handler (run at logout when set)
        std::function<void()> focus;   // focus its main control
    };

    explicit TfrmMain(AppContext &ctx, QWidget *parent = nullptr);
    ~TfrmMain() override;

    // The creation steps: data module, settings, work log, version, pages, kiosk mode.
    void FormCreate();

    void dock(Page page, DockedWindow window);
    // The page's show handler alone, its window staying hidden (the login's preparation).
    void runShowHandler(Page page);
    // Makes a page active (and visible) and runs the page change handling;
    // false when the page being left refuses.
    bool setActivePage(Page page, bool fromUser = true);
    Page activePage() const;
    bool isPageVisible(Page page) const;
    void setPageVisible(Page page, bool visible);
    // Invoice page: what the question's answers press on the invoice window;
    // a save that refuses keeps the page. `unsaved` (when given) tells whether
    // there is anything to ask about.
    void setNakladActions(std::function<bool()> save, std::function<void()> reserve,
                          std::function<bool()> unsaved = {});

    // The deferred checks counter on pgReservation.
    void updateReservedCount();
    int reserveImageIndex() const { return m_reserveImage; }

    // Seams filled by the exchange and update features.
    void setExchangeStarter(std::function<void()> start) { m_exchangeStarter = std::move(start); }
    void setUpdateStarter(std::function<void()> start) { m_updateStarter = std::move(start); }
    void setUpdateRunning(std::function<bool()> running) { m_updateRunning = std::move(running); }
    // The exchange timer's tick, once (after a deferred check is taken back
    // or a check returned).
    void runExchangeTick() { TimerObmenTimer(); }
    // The update timer's tick; also "Обновить" in the settings.
    void runUpdateTick() { TimerUpdateTimer(); }
    // The end of an update run: the timer's next tick in 30 minutes unless the
    // program was updated or is waiting to close; a waiting close happens now.
    void updateFinished(bool updated);
    // The settings window, made in the creation step that loads the settings.
    void setSettingsFactory(std::function<DockedWindow()> create)
    {
        m_settingsFactory = std::move(create);
    }

    // "Ввести" on the login panel runs this (the login sequence).
    void setLoginHandler(std::function<void()> login) { m_login = std::move(login); }
    // A wait before the next login attempt: the text says why and how long;
    // the password field, its keypad and "Ввести" stay disabled meanwhile.
    // An empty text ends the wait.
    void setLoginWait(const QString &text);
    bool isLoginWaiting() const { return m_loginWaiting; }
    HotKeyDispatcher &dispatcher() const { return *m_dispatcher; }

    bool exitRequested() const { return m_exitRequested; }
    int runningExchanges() const { return m_runningExchanges; }
    QString statusText(int panel) const;
    void setStatusText(int panel, const QString &text);
    QProgressBar *progressBar() const { return m_progress; }
    static QString programVersion();

    // Controls other features and tests reach by name.
    QTabWidget *sPageControl1;
    QWidget *pnlLogin;
    QLabel *lblCaption;
    QLabel *lblWait;
    QLineEdit *edtPassword;
    QPushButton *btnEnter;
    QPushButton *btnCancel;
    QPushButton *ButtonExit;
    QTimer TimerObmen;
    QTimer TimerUpdate;

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildPages();
    void buildLoginPanel();
    void centreLoginPanel();
    void fitLoginPanel();
    void edtPasswordChange();
    void btnEnterClick();
    void btnCancelClick();
    bool dispatchKey(QObject *watched, QEvent *event);
    void buildStatusBar();
    bool sPageControl1Changing(Page leaving);
    void sPageControl1Change(bool fromUser);
    void showDocked(Page page);
    void hideWorkingWindows();
    void ButtonExitClick();
    void TimerObmenTimer();
    void TimerUpdateTimer();
    void applyKioskMode();

    AppContext &m_ctx;
    std::array<QWidget *, PageCount> m_panels{};
    std::array<DockedWindow, PageCount> m_docked{};
    std::array<QLabel *, 5> m_statusPanels{};
    std::array<QPushButton *, 10> m_digitKeys{};
    QProgressBar *m_progress = nullptr;
    TfrmNakladQuestion *m_nakladQuestion = nullptr;
    std::function<bool()> m_nakladSave;
    std::function<bool()> m_nakladUnsaved;
    std::function<void()> m_nakladReserve;
    std::function<void()> m_exchangeStarter;
    std::function<void()> m_updateStarter;
    std::function<bool()> m_updateRunning;
    std::function<DockedWindow()> m_settingsFactory;
    std::function<void()> m_login;
    std::unique_ptr<HotKeyDispatcher> m_dispatcher;
    Page m_current = pgEnter;
    int m_reserveImage = -1;
    int m_runningExchanges = 0;
    bool m_exitRequested = false;
    bool m_changing = false;
    bool m_loginWaiting = false;
};
