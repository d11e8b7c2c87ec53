/*
 * Builds the register reports window once, handing it lambdas for the register, a settings
 * snapshot, the bank terminal operations, status, log, exchange pass and backup. Each lambda reads
 * the context and settings when called, so a driver connected at a later login is seen. showWindow
 * runs the window modally. When its last report was a Z report with the backup switch on,
 * showWindow logs the user out by going to the login page.
 */
#include "KKMReportsSetup.h"

#include "AppContext.h"
#include "LoginSequence.h"
#include "SettingsSetup.h"
#include "SettingsValues.h"
#include "TfrmMain.h"
#include "data/TmdData.h"
#include "data/WorkLog.h"
#include "exchange/ObmenScheduler.h"
#include "fiscal/TKPObject.h"
#include "fiscal/TfrmKKMOtch.h"
#include "settings/Settings.h"
#include "settings/TUsers.h"
#include "terminals/BankTerminals.h"
#include "terminals/TerminalService.h"

namespace {

// An exchange pass with the whole database can take a while on a slow line.
constexpr int ExchangePassTimeoutMs = 10 * 60 * 1000;

} // namespace

KKMReportsSetup::KKMReportsSetup(AppContext &ctx, SettingsSetup &setup, TfrmMain &main,
                                 ObmenScheduler &obmen, LoginSequence &login)
    : m_ctx(ctx), m_setup(setup), m_main(main)
{
    // The terminal of the settings when one is in use, else null.
    auto terminal = [&setup]() -> BankTerminal * {
        const TerminalSettings t = SettingsValues::terminal(setup.settings());
        // No terminal is used unless the settings switch it on; then the terminal registered for
        // the settings' terminal type is used.
        return t.useTerminal ? setup.terminals().current(t.typeTerminal) : nullptr;
    };
    auto connectedKKM = [&ctx]() -> TKPObject * {
        TKPObject *kkm = ctx.kkm();
        // A driver that exists but is not connected is passed on as none.
        return kkm && kkm->Connected() ? kkm : nullptr;
    };
    TfrmKKMOtch::Links links;
    links.kkm = [&ctx] { return ctx.kkm(); };
    links.settings = [&setup] {
        const Settings &s = setup.settings();
        KKMWindowSettings w;
        w.useKKM = s.cbUseKKM;
        w.backupWithZ = s.cbBackupWithZOtch;
        w.extendedZ = s.cbExtendedZOtch;
        w.afterZSpisanieHS = s.cbAfterZSpisanieHS;
        w.userId = setup.users().userId();
        return w;
    };
    links.terminalReport = [terminal, connectedKKM, &ctx] {
        if (BankTerminal *t = terminal())
            TerminalService(*t, connectedKKM(), ctx.prompt()).run(TerminalService::Reconcile);
    };
    links.reports.terminalSettlement = [terminal, connectedKKM, &ctx] {
        if (BankTerminal *t = terminal())
            TerminalService(*t, connectedKKM(), ctx.prompt()).run(TerminalService::CloseShift);
    };
    links.reports.log = [&ctx](const QString &line) { ctx.log().append(line); };
    links.reports.status = [&main](const QString &text) {
        main.setStatusText(0, text);
        main.repaint();
    };
    links.reports.exchangePass = [&main, &obmen] {
        // The timer's own runs wait while the pass goes.
        const bool wasActive = main.TimerObmen.isActive();
        main.TimerObmen.stop();
        // Waits up to 10 × 60 × 1000 ms for the pass and hands its result to the reports window.
        const bool ok = obmen.runPassAndWait(ExchangePassTimeoutMs);
        if (wasActive)
            main.TimerObmen.start();
        return ok;
    };
    links.reports.backup = [&login] { login.makeBackup(); };
    m_window =
        std::make_unique<TfrmKKMOtch>(ctx.data().DB(), ctx.prompt(), std::move(links), &main);
}

KKMReportsSetup::~KKMReportsSetup() = default;

bool KKMReportsSetup::logoutDue(int lastReportTag, bool backupWithZ)
{
    // For example, a Z report with backupWithZ false, or any other report, keeps the user logged
    // in.
    return lastReportTag == KKMReports::ZReport && backupWithZ;
}

bool KKMReportsSetup::showWindow()
{
    m_window->showModal();
    // The switch is read after the window closes, so a change made meanwhile counts.
    if (!logoutDue(m_window->LastReportTag(), m_setup.settings().cbBackupWithZOtch))
        return false;
    m_ctx.log().append(QStringLiteral("Выход после Z-отчета с архивной копией базы"));
    // The login page disconnects the register.
    m_main.setActivePage(TfrmMain::pgEnter, false);
    return true;
}
