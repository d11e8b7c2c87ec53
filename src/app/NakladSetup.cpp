/*
 * Builds the outgoing-invoice window and hands it all it needs through its Links. Each link is a
 * lambda over the settings, the stock window, the main window or the context. The window is then
 * docked into the page "Накладная", its save, defer and is-open answers are given to the main
 * window, and the reserved window's invoice request is connected to openInvoice. The lambdas hold
 * references to the objects in Parts, so those objects must outlive the window.
 */
#include "NakladSetup.h"

#include "AppContext.h"
#include "SettingsSetup.h"
#include "TfrmMain.h"
#include "data/TmdData.h"
#include "data/WorkLog.h"
#include "documents/TfrmRashodNaklad.h"
#include "sales/TfrmReserved.h"
#include "sales/TfrmSelClient.h"
#include "settings/GridAppearance.h"
#include "settings/Settings.h"
#include "stock/TfrmAssortiment.h"

#include <QTableView>

NakladSetup::NakladSetup(Parts parts) : m_main(parts.main)
{
    AppContext &ctx = parts.ctx;
    SettingsSetup &setup = parts.settings;
    TfrmMain &main = parts.main;
    TfrmAssortiment &stock = parts.stock;
    TfrmRashodNaklad::Links links;
    // The names are read on each call, so a change to the settings is seen. Their order is pay
    // types 1 to 4.
    links.fiscalPayNames = [&setup] {
        const Settings &s = setup.settings();
        return QStringList{s.cbPayType1, s.cbPayType2, s.cbPayType3, s.cbPayType4};
    };
    links.recalcAll = [&stock] { stock.recalcAllBalances(); };
    links.showCheckPage = [&main] { main.setActivePage(TfrmMain::pgCheck, false); };
    // The chooser starts on the current client. A dialog not accepted returns nullopt, and the
    // invoice window is left to keep its client.
    links.chooseClient = [&ctx, &main](const ClientRef &current) -> std::optional<ClientRef> {
        TfrmSelClient chooser(ctx.data().DB(), &main);
        chooser.ClientResult = current;
        if (chooser.exec() != QDialog::Accepted)
            return std::nullopt;
        return chooser.ClientResult;
    };
    // as the check window's input line: search, then send the found goods
    links.sendToCheck = [&stock](const QString &text) {
        stock.setSearchText(text);
        stock.FindAssortiment();
        stock.DBGridEhAssortDblClick(false);
    };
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
    m_window = new TfrmRashodNaklad(ctx.data().DB(), ctx.prompt(), std::move(links));
    attach(main, m_window);
    // The main window is the connection's context. The lambda holds this, so this object must live
    // as long as that connection.
    QObject::connect(&parts.reserved, &TfrmReserved::invoiceRequested, &main,
                     [this](int checkId) { openInvoice(checkId); });
}

void NakladSetup::attach(TfrmMain &main, TfrmRashodNaklad *w)
{
    // The page gets the window, its show and hide handlers, and focus on its lines grid.
    main.dock(TfrmMain::pgNaklad, {w, [w] { w->FormShow(); }, [w] { w->FormHide(); },
                                   [w] { w->gridLines->setFocus(); }});
    main.setNakladActions([w] { return w->saveDocument(); }, [w] { w->deferDocument(); },
                          [w] { return w->isOpen(); });
}

void NakladSetup::open(TfrmMain &main, TfrmRashodNaklad &window, int checkId)
{
    // The document is set before the page is shown, so the show handler docked in attach finds the
    // chosen check.
    window.setDocument(checkId);
    main.setActivePage(TfrmMain::pgNaklad);
}
