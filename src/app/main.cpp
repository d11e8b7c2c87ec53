/*
 * Starts the program: answers the options that need no display, restricts new files to their
 * owner, blocks signals and takes the single-instance lock, then builds the application, the
 * context, the settings and the main window and wires each feature window into it. The wiring is
 * done with lambdas that capture main's locals by reference or pointer; these locals all live
 * until main returns, past app.exec(). Some links are filled before the object they reach exists
 * (frmCheck, frmAssortiment), through pointers assigned later, so the order of creation matters.
 * The event loop runs only if no signal arrived during start-up.
 */
#include "AppContext.h"
#include "CommandLine.h"
#include "DocsSetup.h"
#include "GoodsSetup.h"
#include "NakladSetup.h"
#include "HotKeyDispatcher.h"
#include "KKMReportsSetup.h"
#include "LoginSequence.h"
#include "LoginThrottlePanel.h"
#include "MessageBoxPrompt.h"
#include "PaymentSetup.h"
#include "PaysSumSetup.h"
#include "ProgramIcon.h"
#include "QtTranslations.h"
#include "QuitOnSignal.h"
#include "ReservedSetup.h"
#include "SettingsSetup.h"
#include "SingleInstance.h"
#include "ReserveImages.h"
#include "SelfUpdate.h"
#include "TfrmHelp.h"
#include "SettingsValues.h"
#include "StockPrinting.h"
#include "TfrmMain.h"
#include "common/Clock.h"
#include "common/OwnerOnlyFiles.h"
#include "common/ProgramFolder.h"
#include "common/Prompt.h"
#include "data/TmdData.h"
#include "data/WorkLog.h"
#include "exchange/ObmenScheduler.h"
#include "fiscal/TKPObject.h"
#include "printing/FormsFolder.h"
#include "printing/ReportEngine.h"
#include "printing/TESCTablo.h"
#include "sales/SerialScanner.h"
#include "sales/TfrmCheck.h"
#include "settings/GridAppearance.h"
#include "settings/Settings.h"
#include "settings/TUsers.h"
#include "stock/StockOperations.h"
#include "stock/TfrmAssortiment.h"
#include "stock/TfrmFindTovar.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QProgressBar>
#include <QAction>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTableView>

#include <chrono>
#include <thread>

int main(int argc, char **argv)
{
    // --help and --version need no display and no lock.
    if (const std::optional<int> code = CommandLine::handle(argc, argv))
        return *code;
    // Parameters, logs and backups hold passwords: nothing the program makes
    // is open to others.
    OwnerOnlyFiles::setForProcess();
    // Before any thread starts: every thread inherits the blocked signals.
    QuitOnSignal quitOnSignal;
    // Give a program that is just closing the moment to let go of its lock.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    // A signal during the one-second wait ends the program with 0 before it takes the lock or
    // opens a display.
    if (quitOnSignal.requested())
        return 0;
    SingleInstance instance;
    // Only one instance may hold the lock. A later start makes a non-GUI application just to
    // message the running one, then exits with 0.
    if (!instance.tryAcquire()) {
        // The running program shows its window; this start still ends quietly.
        QCoreApplication core(argc, argv);
        instance.askRunningToShow();
        return 0;
    }

    // The GUI application is created only once the lock is held.
    QApplication app(argc, argv);
    QApplication::setApplicationName(Prompt::applicationTitle());
    QApplication::setApplicationDisplayName(Prompt::applicationTitle());
    QtTranslations::installRussian(app);
    QApplication::setWindowIcon(ProgramIcon::icon());

    MessageBoxPrompt prompt;
    // The prompt's ending test is the signal flag, read at each call rather than copied now.
    prompt.setEnding([&quitOnSignal] { return quitOnSignal.requested(); });
    SystemClock clock;
    // Every argument is a "name=value" line for the parameters store.
    const QStringList commandLine = QApplication::arguments().mid(1);
    // The arguments after the program name go to the context as parameter lines.
    AppContext ctx(prompt, clock, ProgramFolder::path(), commandLine, TmdData::localComputerName());
    ctx.registerSimulators();
    // Made before the main window, which owns the settings window that uses it.
    SettingsSetup settingsSetup(ctx);
    TfrmMain frmMain(ctx);
    // The factory captures settingsSetup and frmMain by reference. It must be set before
    // FormCreate, whose settings step makes the settings window through it.
    frmMain.setSettingsFactory([&] { return settingsSetup.create(frmMain); });
    prompt.setParent(&frmMain);
    frmMain.FormCreate();
    // The stock view: prepared (a full reload) at each login while hidden,
    // refreshed as by a stock event whenever its page is shown.
    AssortimentLinks stockLinks;
    // Selling from the stock view is allowed only while the check page is visible, checked at each
    // call.
    stockLinks.canSell = [&frmMain] { return frmMain.isPageVisible(TfrmMain::pgCheck); };
    stockLinks.stockPageActive = [&frmMain] {
        return frmMain.activePage() == TfrmMain::pgAssortiment;
    };
    stockLinks.mainProgress = [&frmMain](int position, int count) {
        // std::max keeps the range from being 0..0, which QProgressBar shows as a busy indicator.
        // For example, count 0 gives range 0..1 with value 0.
        frmMain.progressBar()->setRange(0, std::max(count, 1));
        frmMain.progressBar()->setValue(position);
    };
    stockLinks.log = [&ctx](const QString &line) { ctx.log().append(line); };
    // Stays null until the check window is made below. Until then addPosition drops the position
    // instead of forwarding it.
    TfrmCheck *frmCheck = nullptr;
    stockLinks.addPosition = [&frmCheck](int id, int quantity, const QString &code, int hsId) {
        if (frmCheck)
            frmCheck->addPosition(id, quantity, code, hsId);
    };
    stockLinks.status = [&frmMain](const QString &text) { frmMain.setStatusText(0, text); };
    ReportEngine reportEngine(prompt, QString());
    // The printer name and forms folder are passed as getters, so each report reads the settings
    // current at that moment.
    reportEngine.followSettings([&settingsSetup] { return settingsSetup.settings().edtNamePrinter; },
                                [&settingsSetup] { return settingsSetup.settings().edtDirForms; });
    StockPrinting stockPrinting(
        {ctx.data().DB(), prompt, reportEngine,
         [&settingsSetup] {
             // Built anew on each call, so a change in the settings reaches the next print without
             // any rewiring.
             const Settings &s = settingsSetup.settings();
             return ListToPrintSettings{s.edtDirForms, s.edtFormEtiketka, s.edtFormCennik,
                                        s.edtFormStelag, s.edtNameOrg};
         },
         [&settingsSetup] { return settingsSetup.settings().storageId().value_or(0); },
         &ctx.data().grids(), [&ctx](const QString &line) { ctx.log().append(line); }});
    stockLinks.fillPrintMenu = [&stockPrinting](QMenu *menu) { stockPrinting.fillPrintMenu(menu); };
    stockLinks.restoreGridLayout = [&ctx](const QString &windowClass, QTableView *grid) {
        GridAppearance::restore(*grid, ctx.data().grids(), windowClass,
                                [&ctx](const QString &line) { ctx.log().append(line); });
    };
    stockLinks.saveGridLayout = [&ctx](const QString &windowClass, QTableView *grid) {
        GridAppearance::save(*grid, ctx.data().grids(), windowClass);
    };
    // The stock view's settings are also produced on demand. storageId falls back to 0 when no
    // storage is set, and cbGDateSrok gets the same +1 as expiryMonths below (index 2 gives 3).
    auto stockSettings = [&settingsSetup] {
        const Settings &s = settingsSetup.settings();
        return AssortimentSettings{s.storageId().value_or(0), s.cbGDateSrok + 1,
                                   AssortimentSettings::fromColorRef(s.clGDateSelColor),
                                   AssortimentSettings::fromColorRef(s.clMarkSelColor)};
    };
    GoodsSetup goodsSetup(ctx, settingsSetup, frmMain, stockLinks);
    // The goods chooser, made once; it searches through the stock view.
    TfrmAssortiment *frmAssortiment = nullptr;
    TfrmFindTovar::Links chooserLinks;
    chooserLinks.search = [&frmAssortiment](const QString &text) {
        frmAssortiment->setSearchText(text);
        frmAssortiment->FindAssortiment();
        // The chooser's result is the rows the stock view found for the text.
        return frmAssortiment->stock().table().rows();
    };
    // The chooser shares the stock view's grid layout store and log.
    chooserLinks.restoreGridLayout = stockLinks.restoreGridLayout;
    chooserLinks.saveGridLayout = stockLinks.saveGridLayout;
    chooserLinks.log = stockLinks.log;
    TfrmFindTovar frmFindTovar(prompt, clock, stockSettings, &ctx.data().params(),
                               ctx.computerName(), chooserLinks, &frmMain);
    stockLinks.chooseGoods = [&frmFindTovar](const QString &searchText,
                                             const std::vector<StockRow> &rows) {
        return frmFindTovar.choose(searchText, rows);
    };
    // Made after chooseGoods is filled in, so the links it receives include it; the pointer
    // captured by search is valid from here on.
    frmAssortiment = new TfrmAssortiment(ctx.data().DB(), prompt, clock, stockSettings, stockLinks);
    frmAssortiment->followConnection(ctx.data());
    frmMain.dock(TfrmMain::pgAssortiment,
                 {frmAssortiment,
                  [frmAssortiment] {
                      // A view that is already visible only gets the stock event's refresh; a
                      // hidden one gets its full show handling.
                      if (frmAssortiment->isVisible())
                          frmAssortiment->handleEvent(QStringLiteral("UPDATE_ASSORTIMENT"));
                      else
                          frmAssortiment->FormShow();
                  },
                  nullptr, [frmAssortiment] { frmAssortiment->edtFind->setFocus(); }});
    frmMain.dispatcher().setStockRepack([frmAssortiment] { frmAssortiment->Action1Execute(); });

    // The check window, with the stock view as its goods finder.
    TfrmCheck::Links checkLinks;
    checkLinks.stockPageActive = stockLinks.stockPageActive;
    checkLinks.log = stockLinks.log;
    checkLinks.restoreGridLayout = stockLinks.restoreGridLayout;
    checkLinks.saveGridLayout = stockLinks.saveGridLayout;
    // A storage picked in the check window becomes the settings' storage, and the stock view is
    // then recalculated for it.
    checkLinks.storageChosen = [&settingsSetup, frmAssortiment](int storageId) {
        settingsSetup.settings().selectStorage(storageId);
        frmAssortiment->btnRecalcAssortimentClick();
    };
    checkLinks.showOnDisplay = [&settingsSetup](const QString &name, Money sum,
                                                const QString &total) {
        // A display object is made for each line shown, with its port and format taken from the
        // current settings.
        TESCTablo tablo(20, 2);
        tablo.showCheckLine(SettingsValues::display(settingsSetup.settings()), name, sum, total);
    };
    checkLinks.setTabIcon = [&frmMain](int index) {
        frmMain.sPageControl1->setTabIcon(TfrmMain::pgCheck, ReserveImages::image(index));
    };
    checkLinks.kkm = [&ctx, &settingsSetup]() -> TKPObject * {
        // No register object is handed out while the settings have the register turned off.
        return settingsSetup.settings().cbUseKKM ? ctx.kkm() : nullptr;
    };
    checkLinks.reportEngine = &reportEngine;
    checkLinks.receipt = [&ctx, &settingsSetup] {
        const Settings &s = settingsSetup.settings();
        TfrmCheck::Receipt r;
        r.templatePath = FormsFolder(s.edtDirForms).templatePath(s.edtFormTorgCheck);
        r.preview = s.cbPreviewTovCheck;
        // The design copy is saved under the program folder's Forms with the default form name,
        // whatever edtDirForms holds.
        r.designSavePath = QDir(ctx.programFolder())
                               .filePath(QStringLiteral("Forms/") + Settings::defaultTorgCheckForm());
        r.values.orgName = s.edtNameOrg;
        r.values.pointAddress = s.edtPointAddress;
        r.values.phoneOrg = s.edtPhoneOrg;
        r.values.inn = s.edtINN;
        r.values.userName = settingsSetup.users().userName();
        r.values.userPosition = settingsSetup.users().userFunction();
        return r;
    };
    checkLinks.codesQuery = [&settingsSetup] {
        const Settings &s = settingsSetup.settings();
        return CodesQuery{s.conturAddress(), s.edtTokenApt,
                          SettingsValues::http(settingsSetup.settings())};
    };
    // The check window's options are read from the settings and the logged-in user at each call,
    // so they follow logins and setting changes.
    auto checkOptions = [&settingsSetup] {
        const Settings &s = settingsSetup.settings();
        TfrmCheck::Options o;
        o.userId = settingsSetup.users().userId();
        o.userName = settingsSetup.users().userName();
        o.storageId = s.storageId().value_or(0);
        o.discountPrefix = s.EditEAN13Discount;
        o.expiryMonths = s.cbGDateSrok + 1;
        o.expiryColour = AssortimentSettings::fromColorRef(s.clGDateSelColor);
        o.discountOnGnvls = s.frmDiscountOnGNVLS;
        o.splitMarked = s.cbMarkNoMark;
        o.pay = PaymentSetup::payButtons(settingsSetup);
        return o;
    };
    // From this assignment on, stockLinks.addPosition forwards positions to the check window.
    frmCheck = new TfrmCheck(ctx.data().DB(), prompt, clock, checkOptions, checkLinks);
    frmCheck->useStockView(frmAssortiment);
    // The payment callback updates the changed stock positions, then re-runs the stock search.
    PaymentSetup payment(ctx, settingsSetup, *frmCheck, [frmAssortiment] {
        frmAssortiment->UpdateChangedPositions();
        frmAssortiment->FindAssortiment();
    });
    QObject::connect(frmCheck, &TfrmCheck::payRequested, &frmMain, [&payment] { payment.pay(); });
    // "Отчет об оплатах": the takings window.
    PaysSumSetup paysSum(ctx, settingsSetup, reportEngine);
    // The takings window opens over the check window; focus then goes back to the check grid.
    QObject::connect(frmCheck, &TfrmCheck::paysReportRequested, &frmMain, [&paysSum, frmCheck] {
        paysSum.open(frmCheck);
        frmCheck->focusGrid();
    });
    // The deferred checks on the page "Резерв", the check list and returns.
    ReservedSetup reserved(ctx, settingsSetup, frmMain, *frmCheck, payment,
                           [frmAssortiment] { frmAssortiment->FindAssortiment(); });
    // The documents page; its "Возврат чека" is the return of the deferred checks' side.
    DocsSetup docs({ctx, settingsSetup, frmMain, *frmAssortiment, frmFindTovar, reportEngine,
                    checkLinks.receipt});
    // A check return on the documents page is carried out by the deferred checks' side.
    docs.setReturnCheck([&reserved](int checkId) { return reserved.returnCheck(checkId); });
    // The outgoing invoice on the hidden page "Накладная", from "В накладную".
    NakladSetup naklad({ctx, settingsSetup, frmMain, *frmAssortiment, reserved.window(),
                        reportEngine});
    // The serial scanner of the settings; its codes take the typed codes' path.
    SerialScanner scanner(prompt);
    scanner.setLog(stockLinks.log);
    // A scanned code is offered to the documents side first; only a code it does not take reaches
    // the check window, as a typed code would.
    QObject::connect(&scanner, &SerialScanner::codeScanned, frmCheck,
                     [&docs, frmCheck](const QString &code) {
                         if (!docs.takeScan(code))
                             frmCheck->codeScanned(code);
                     });
    // The port is reopened only when the setting names a different port than the open one, so an
    // unchanged setting leaves the scanner alone.
    auto followScannerSetting = [&scanner, &settingsSetup] {
        const QString port = SerialScanner::portOfSetting(settingsSetup.settings().CBScaner);
        if (port != scanner.portName())
            scanner.open(port);
    };
    frmMain.dock(TfrmMain::pgCheck, {frmCheck,
                                     [frmCheck, followScannerSetting] {
                                         followScannerSetting();
                                         frmCheck->FormShow();
                                     },
                                     nullptr, [frmCheck] { frmCheck->focusGrid(); }});
    // The main window's hot keys act on the check window through its buttons and methods.
    HotKeyDispatcher::CheckWindow checkKeys;
    checkKeys.hasCheck = [frmCheck] { return frmCheck->hasOpenCheck(); };
    checkKeys.defer = [frmCheck] { frmCheck->btnDefer->click(); };
    checkKeys.pay = [frmCheck] { frmCheck->btnPay->click(); };
    checkKeys.printGoodsReceipt = [frmCheck] { frmCheck->printGoodsReceipt(); };
    checkKeys.openDrawer = [frmCheck] { frmCheck->btnOpenDrawerClick(); };
    checkKeys.focusSearch = [frmCheck] { frmCheck->focusSearch(); };
    checkKeys.deleteAllLines = [frmCheck] { frmCheck->btnDeleteAll->click(); };
    checkKeys.repack = [frmCheck] { frmCheck->actFasovka->trigger(); };
    checkKeys.nextPayType = [frmCheck] { frmCheck->NextPayType(); };
    checkKeys.focusCash = [frmCheck] { frmCheck->focusCash(); };
    checkKeys.paymentsReport = [frmCheck] { frmCheck->btnPaysReport->click(); };
    checkKeys.cashReports = [frmCheck] { frmCheck->btnKKMOtch->click(); };
    frmMain.dispatcher().setCheckWindow(std::move(checkKeys));
    LoginSequence::Hooks loginHooks;
    // With no storage chosen, no stock snapshot is filled at login.
    loginHooks.fillStock = [&ctx](std::optional<int> storage) {
        if (storage)
            StockOperations(ctx.data().DB()).fillSnapshot(*storage);
    };
    loginHooks.reconcileRegister = [&payment] { payment.reconcile(); };
    LoginThrottlePanel loginThrottle(ctx, frmMain);
    // A rejected password is reported to the throttle, which decides the wait before the next
    // attempt.
    loginHooks.passwordRejected = [&loginThrottle] { loginThrottle.passwordRejected(); };
    // The bonus goods and the working windows' handlers join in with their windows.
    LoginSequence login(ctx, frmMain, settingsSetup, loginHooks);
    // The help page: remote-support tools and the support request.
    TfrmHelp::Links helpLinks;
    helpLinks.http = [&settingsSetup] { return SettingsValues::http(settingsSetup.settings()); };
    helpLinks.requestBase = [&ctx, &settingsSetup] {
        const Settings &s = settingsSetup.settings();
        HelpRequest r;
        r.userCode = s.lblUserCode;
        r.regCode = ctx.workplaceKey();
        r.nameOrg = s.edtNameOrg;
        r.pointAddress = s.edtPointAddress;
        return r;
    };
    helpLinks.phoneOrg = [&settingsSetup] { return settingsSetup.settings().edtPhoneOrg; };
    helpLinks.programFolder = ctx.programFolder();
    auto *frmHelp = new TfrmHelp(prompt, ctx.data().params(), helpLinks);
    // The help page has no hide handler and no control to focus.
    frmMain.dock(TfrmMain::pgHelp, {frmHelp, [frmHelp] { frmHelp->FormShow(); }, nullptr, nullptr});
    // The update timer's runs, each with its own parameters of the moment.
    SelfUpdate selfUpdate(
        frmMain, [&settingsSetup] { return settingsSetup.settings().cbUpdateEXE; },
        [&ctx, &settingsSetup]() -> TThreadUpdateExe * {
            try {
                return new TThreadUpdateExe(SelfUpdate::params(ctx, settingsSetup.settings()));
            } catch (const fb::Error &e) {
                ctx.log().append(QStringLiteral("Обновление отложено: нет версии БД (%1)")
                                     .arg(e.text()));
                return nullptr;
            }
        },
        [&ctx](const QString &line) { ctx.log().append(line); });
    // "Ввести" passes through the throttle; the password is read from the field only when the
    // attempt runs.
    frmMain.setLoginHandler(
        [&] { loginThrottle.attempt([&] { return login.login(frmMain.edtPassword->text()); }); });
    // The exchange: the timer's balance runs on a thread of their own.
    ObmenScheduler obmen([&]() -> std::optional<ObmenParams> {
        // No exchange runs without an open, connected database. nullopt tells the scheduler there
        // is nothing to do.
        if (!ctx.hasData() || !ctx.data().isConnected())
            return std::nullopt;
        const Settings &s = settingsSetup.settings();
        ObmenParams p;
        try {
            // The main connection's own id, 0 when the query returns no row. A database error on
            // this query also cancels the run.
            auto q = ctx.data().openQuery(
                QStringLiteral("select current_connection from rdb$database"));
            p.mainConnectionId = q->next() ? q->row().toInt64(0) : 0;
        } catch (const fb::Error &) {
            return std::nullopt;
        }
        p.connection = ctx.data().connectionParams();
        p.compId = ctx.workplaceKey();
        p.pointCode = s.edtPointCode;
        p.clientCode = s.lblUserCode;
        p.http = SettingsValues::http(s);
        p.day = ctx.clock().today();
        return p;
    });
    QObject::connect(&obmen, &ObmenScheduler::logLine,
                     [&ctx](const QString &line) { ctx.log().append(line); });
    // The exchange timer's tick, and runExchangeTick, reach the scheduler through this starter.
    frmMain.setExchangeStarter([&obmen] { obmen.tick(); });
    // The register operations window, made once, opened by the check window's "Кассовые
    // отчеты". Its reports delete this terminal's open check: the window then forgets it.
    KKMReportsSetup kkmReports(ctx, settingsSetup, frmMain, obmen, login);
    QObject::connect(frmCheck, &TfrmCheck::cashReportsRequested, &frmMain,
                     [&kkmReports, frmCheck, frmAssortiment] {
                         // showWindow reports whether the reports ended in a logout. A check the
                         // reports deleted is forgotten, and the stock search rerun, before focus
                         // is considered.
                         const bool loggedOut = kkmReports.showWindow();
                         if (frmCheck->check().forgetIfDeleted())
                             frmAssortiment->FindAssortiment();
                         // Focus goes back to the check grid only while someone is still logged
                         // in.
                         if (!loggedOut)
                             frmCheck->focusGrid();
                     });
    // From here the running program answers later starts that ask it to show its window.
    instance.serve(&frmMain, [&ctx](const QString &line) { ctx.log().append(line); });
    // Without a window manager "maximised" means nothing: take the screen.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        frmMain.setGeometry(screen->availableGeometry());
    int rc = 0;
    // A signal during the start-up ends the program here, the normal way.
    if (!quitOnSignal.requested()) {
        frmMain.showMaximized();
        rc = app.exec();
    }
    // A signal that ended the loop, or came during start-up, is logged, and the exit code is 0
    // either way.
    if (quitOnSignal.requested()) {
        ctx.log().append(
            QStringLiteral("Программа завершена по сигналу %1").arg(quitOnSignal.signalNumber()));
        rc = 0;
    }
    // The log is flushed before main's locals, the context among them, are destroyed.
    ctx.log().flush();
    return rc;
}
