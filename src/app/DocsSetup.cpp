/*
 * Builds the documents window and docks it into the documents page. The window reaches the
 * settings, the stock view, the goods chooser and the context's data and log only through the
 * lambdas placed in its links. Each lambda reads its partner's current state when called, and
 * holds references, so those partners must outlive the window. takeScan hands a scanned code to
 * the window only while its page is active.
 */
#include "DocsSetup.h"

#include "AppContext.h"
#include "SettingsSetup.h"
#include "TfrmMain.h"
#include "common/Clock.h"
#include "common/Prompt.h"
#include "data/TmdData.h"
#include "data/WorkLog.h"
#include "documents/TfrmDocs.h"
#include "printing/ReportEngine.h"
#include "settings/GridAppearance.h"
#include "settings/Settings.h"
#include "settings/TUsers.h"
#include "stock/TfrmAssortiment.h"
#include "stock/TfrmFindTovar.h"

DocsSetup::DocsSetup(Parts parts) : m_main(parts.main)
{
    AppContext &ctx = parts.ctx;
    SettingsSetup &setup = parts.settings;
    TfrmAssortiment &stock = parts.stock;
    TfrmFindTovar &chooser = parts.chooser;
    DocsLinks links;
    // A storage id not set in the settings is passed as 0.
    links.storage = [&setup] { return setup.settings().storageId().value_or(0); };
    links.recalcAll = [&stock] { stock.recalcAllBalances(); };
    links.refreshAll = [&stock] { stock.handleEvent(QStringLiteral("UPDATE_ALL_ASSORTIMENT")); };
    links.searchReload = [&stock] { stock.FindAssortiment(); };
    // The chooser is offered the stock rows as they stand after the stock view has searched the
    // same text.
    links.chooseBatch = [&stock, &chooser](const QString &searchText) {
        stock.setSearchText(searchText);
        stock.FindAssortiment();
        return chooser.choose(searchText, stock.stock().table().rows());
    };
    // Registration counts as on only when the settings switch is set and a register driver exists,
    // that is, between a login and the logout.
    links.registerOn = [&ctx, &setup] { return setup.settings().cbUseKKM && ctx.kkm(); };
    // Captures this, so a handler set later by setReturnCheck is found at call time. Until one is
    // set, the user is warned and false is returned.
    links.returnCheck = [this, &ctx](int checkId) {
        if (m_returnCheck)
            return m_returnCheck(checkId);
        ctx.prompt().warning(QStringLiteral("Возврат чека из этого окна пока не подключен."));
        return false;
    };
    links.receipt = parts.receipt;
    links.reportEngine = &parts.engine;
    links.formsFolder = [&setup] { return setup.settings().edtDirForms; };
    links.restoreGridLayout = [&ctx](const QString &windowClass, QTableView *grid) {
        GridAppearance::restore(*grid, ctx.data().grids(), windowClass,
                                [&ctx](const QString &line) { ctx.log().append(line); });
    };
    links.saveGridLayout = [&ctx](const QString &windowClass, QTableView *grid) {
        GridAppearance::save(*grid, ctx.data().grids(), windowClass);
    };
    links.log = [&ctx](const QString &line) { ctx.log().append(line); };
    m_window = new TfrmDocs(ctx.data().DB(), ctx.prompt(), ctx.clock(), &ctx.data().params(),
                            ctx.computerName(), std::move(links));
    TfrmDocs *w = m_window;
    parts.main.dock(TfrmMain::pgDocs, {w,
                                       [w, &setup] {
                                           w->applyRights(setup.users().rights());
                                           w->FormShow();
                                       },
                                       [w] { w->FormHide(); }, nullptr});
}

bool DocsSetup::takeScan(const QString &code)
{
    if (m_main.activePage() != TfrmMain::pgDocs)
        return false;
    m_window->codeScanned(code);
    return true;
}
