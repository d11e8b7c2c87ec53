/*
 * Wires the deferred-checks window, the check list and the return of a sold check to the main
 * window, the check window, the payment and the settings. The constructor builds the
 * deferred-checks window once, with callbacks into the main and check windows, and docks it in the
 * reservation page. The check list and a return are built anew at each request and read the
 * settings at that moment. All three write to the context's work log.
 */
#include "ReservedSetup.h"

#include "AppContext.h"
#include "PaymentSetup.h"
#include "ReserveImages.h"
#include "SettingsSetup.h"
#include "SettingsValues.h"
#include "TfrmMain.h"
#include "common/Clock.h"
#include "data/TmdData.h"
#include "data/WorkLog.h"
#include "sales/ECheckOfCheck.h"
#include "sales/TFormChekList.h"
#include "sales/TfrmCheck.h"
#include "sales/TfrmReserved.h"
#include "settings/GridAppearance.h"
#include "settings/Settings.h"
#include "settings/TUsers.h"

#include <QTabWidget>
#include <QTableView>

ReservedSetup::ReservedSetup(AppContext &ctx, SettingsSetup &setup, TfrmMain &main,
                             TfrmCheck &check, PaymentSetup &payment,
                             std::function<void()> findAssortiment)
    : m_ctx(ctx), m_setup(setup), m_main(main), m_check(check),
      m_findAssortiment(std::move(findAssortiment))
{
    TfrmReserved::Links links;
    // Asked each time, so the window sees whichever check the check window holds now.
    links.currentCheckId = [&check] { return check.check().checkId(); };
    links.showInCheck = [&main, &check](int checkId) {
        main.setActivePage(TfrmMain::pgCheck, false);
        check.takeCheck(checkId);
    };
    links.payCheck = [&payment] { payment.pay(); };
    // Judged at each request: allowed when the invoice page is visible, or when the user's rights
    // include viewing invoices.
    links.invoiceAllowed = [&main, &setup] {
        return main.isPageVisible(TfrmMain::pgNaklad) || setup.users().rights().EN_NAKLAD_VIEW;
    };
    links.runExchange = [&main] { main.runExchangeTick(); };
    // The tab icon follows the row count: 0 rows clear it (index -1), 4 rows show "4", and 12 rows
    // show "9+".
    links.reserveCount = [&main](int rows) {
        main.sPageControl1->setTabIcon(TfrmMain::pgReservation,
                                       ReserveImages::image(ReserveImages::indexFor(rows)));
    };
    // the window outlives this object (the main window frees it)
    links.log = [&ctx](const QString &line) { ctx.log().append(line); };
    links.restoreGridLayout = [&ctx](const QString &windowClass, QTableView *grid) {
        GridAppearance::restore(*grid, ctx.data().grids(), windowClass,
                                [&ctx](const QString &line) { ctx.log().append(line); });
    };
    links.saveGridLayout = [&ctx](const QString &windowClass, QTableView *grid) {
        GridAppearance::save(*grid, ctx.data().grids(), windowClass);
    };
    m_window = new TfrmReserved(ctx.data().DB(), ctx.prompt(), &ctx.data().params(),
                                ctx.computerName(), links);
    TfrmReserved *w = m_window;
    // The dock entry carries the window with lambdas that run its FormShow and put the focus on
    // its document grid.
    main.dock(TfrmMain::pgReservation,
              {w, [w] { w->FormShow(); }, nullptr, [w] { w->gridDocs->setFocus(); }});
    // The main window is the connection's context object, so Qt drops the connection when the main
    // window is destroyed.
    QObject::connect(&check, &TfrmCheck::checkListRequested, &main, [this] { openCheckList(); });
}

CheckReturnSettings ReservedSetup::returnSettings() const
{
    // Copied from the settings at each call, so a return uses the register, terminal and tax
    // settings current at that moment.
    const Settings &s = m_setup.settings();
    CheckReturnSettings r;
    r.useKKM = s.cbUseKKM;
    r.termAmount = s.CBTermAmount;
    r.taxation = s.cmbTypeNalog;
    r.kkmPassword = s.edtKKMPassword;
    return r;
}

bool ReservedSetup::returnCheck(int checkId, std::function<void()> reloadList)
{
    CheckReturn::Links links;
    links.log = [this](const QString &line) { log(line); };
    links.reloadList = std::move(reloadList);
    links.findAssortiment = m_findAssortiment;
    links.showCheckPage = [this] { m_main.setActivePage(TfrmMain::pgCheck, false); };
    links.runExchange = [this] { m_main.runExchangeTick(); };
    // The register and the terminal are passed as getters, so they are read when the operation
    // calls them rather than now. The terminal is the one of the type the settings name at that
    // moment.
    CheckReturn operation(
        m_ctx.data().DB(), m_ctx.prompt(), [this] { return m_ctx.kkm(); },
        [this] {
            return m_setup.terminals().current(
                SettingsValues::terminal(m_setup.settings()).typeTerminal);
        },
        links);
    return operation.run(checkId, returnSettings());
}

void ReservedSetup::openCheckList()
{
    const Settings &s = m_setup.settings();
    TFormChekList::Links links;
    // Without a storage in the settings, the list gets storage 0.
    links.storageId = s.storageId().value_or(0);
    links.today = m_ctx.clock().today();
    links.log = [this](const QString &line) { log(line); };
    // The e-check request is filled from the settings at the moment of sending, not at the opening
    // of the list.
    links.sendECheck = [this](int checkId, const QString &contact) {
        const Settings &s = m_setup.settings();
        ECheckRequest base;
        base.contact = contact;
        base.userCode = s.lblUserCode;
        base.pointCode = s.edtPointCode;
        base.orgName = s.edtNameOrg;
        base.pointAddress = s.edtPointAddress;
        base.inn = s.edtINN;
        ECheckOfCheck::send(m_ctx.data().DB(), SettingsValues::http(s), checkId, base,
                            m_ctx.prompt());
    };
    // The form is a local with the main window as parent, and it is freed when exec returns.
    TFormChekList form(m_ctx.data().DB(), m_ctx.prompt(), links, &m_main);
    form.exec();
}

void ReservedSetup::log(const QString &line)
{
    m_ctx.log().append(line);
}
