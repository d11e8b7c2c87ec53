/*
 * Creates the goods window, its movement window and the goods history window. All three share one
 * pair of grid lambdas that save and restore column layouts in the data module by window class.
 * The goods window is docked into the goods page, while the other two are parented to the main
 * window. The constructor also fills the stock view's goods-movement link, so it must run before
 * the stock view takes its links.
 */
#include "GoodsSetup.h"

#include "AppContext.h"
#include "SettingsSetup.h"
#include "TfrmMain.h"

#include "data/TmdData.h"
#include "data/WorkLog.h"
#include "documents/TFormGoodsHistoryCash.h"
#include "documents/TfrmProductMovement.h"
#include "documents/TfrmTovars.h"
#include "settings/GridAppearance.h"
#include "settings/Settings.h"
#include "stock/AssortimentLinks.h"

#include <QLineEdit>
#include <QTableView>

GoodsSetup::GoodsSetup(AppContext &ctx, SettingsSetup &settings, TfrmMain &main,
                       AssortimentLinks &stockLinks)
{
    auto restoreGrid = [&ctx](const QString &windowClass, QTableView *grid) {
        GridAppearance::restore(*grid, ctx.data().grids(), windowClass,
                                [&ctx](const QString &line) { ctx.log().append(line); });
    };
    auto saveGrid = [&ctx](const QString &windowClass, QTableView *grid) {
        GridAppearance::save(*grid, ctx.data().grids(), windowClass);
    };
    MovementLinks links;
    links.params = &ctx.data().params();
    links.computerName = ctx.computerName();
    links.storage = [&settings] { return settings.settings().storageId().value_or(0); };
    links.restoreGridLayout = restoreGrid;
    links.saveGridLayout = saveGrid;
    m_movement = new TfrmProductMovement(ctx.data().DB(), ctx.prompt(), links, &main);
    m_history = new TFormGoodsHistoryCash(ctx.data().DB(), ctx.prompt(), ctx.clock(), links, &main);

    TfrmTovars::Links goodsLinks;
    // The goods window opens the movement window through this link, passing a trade name id.
    goodsLinks.showMovement = [this](int tradeNameId) { m_movement->showMovement(tradeNameId); };
    goodsLinks.restoreGridLayout = restoreGrid;
    goodsLinks.saveGridLayout = saveGrid;
    m_goods = new TfrmTovars(ctx.data().DB(), ctx.prompt(), ctx.clock(), goodsLinks);
    TfrmTovars *goods = m_goods;
    // The page's fourth handler puts the focus into the goods search field.
    main.dock(TfrmMain::pgKartoteka,
              {goods, [goods] { goods->FormShow(); }, [goods] { goods->FormHide(); },
               [goods] { goods->edtFindSales->setFocus(); }});

    stockLinks.showGoodsMovement = [this](int tradeNameId) { m_history->showHistory(tradeNameId); };
}
