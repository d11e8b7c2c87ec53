/*
 * Connects the current-stock print menu and the print-list window to the report engine, the
 * settings, the prompt and the grid store that the parts hold. fillPrintMenu keeps one print menu
 * for a given QMenu and refills it at each call. The menu window supplies the caption, the forms
 * folder, a report source built on demand and a first item that opens the print list.
 */
#include "StockPrinting.h"

#include "common/Prompt.h"
#include "data/GridLayoutStore.h"
#include "printing/ReportEngine.h"
#include "printing/TfrmListToPrint.h"
#include "settings/GridAppearance.h"
#include "stock/StockReport.h"

#include <QMenu>
#include <QTableView>

StockPrinting::StockPrinting(Parts parts) : m_parts(std::move(parts)) {}

PrintMenu::Window StockPrinting::menuWindow(QWidget *parent)
{
    PrintMenu::Window w;
    w.caption = QStringLiteral("Текущие остатки");
    w.folder = [this] { return m_parts.settings().formsFolder; };
    // Built at each request from the storage current then; report errors go to the prompt as
    // errors.
    w.source = [this] {
        ReportSource source;
        const int storage = m_parts.storage();
        Prompt &prompt = m_parts.prompt;
        StockReport::addTo(source, m_parts.att, storage,
                           [&prompt](const QString &error) { prompt.error(error); });
        return source;
    };
    w.firstItems.append({printListItemCaption(), [this, parent] { openPrintList(parent); }});
    return w;
}

ListToPrintLinks StockPrinting::listLinks()
{
    ListToPrintLinks l;
    l.settings = m_parts.settings;
    ReportEngine &engine = m_parts.engine;
    l.preview = [&engine](QWidget *parent, const QString &path, const ReportSource &source) {
        return engine.preview(parent, path, source);
    };
    l.design = [&engine](QWidget *parent, const QString &path, const ReportSource &source,
                         const QString &savePath) {
        engine.design(parent, path, source, savePath);
    };
    // The grid layout callbacks are set only when a grid store is given; without one they stay
    // empty.
    if (GridLayoutStore *grids = m_parts.grids) {
        auto log = m_parts.log;
        l.restoreGridLayout = [grids, log](const QString &windowClass, QTableView *grid) {
            GridAppearance::restore(*grid, *grids, windowClass, log);
        };
        l.saveGridLayout = [grids](const QString &windowClass, QTableView *grid) {
            GridAppearance::save(*grid, *grids, windowClass);
        };
    }
    l.log = m_parts.log;
    return l;
}

void StockPrinting::openPrintList(QWidget *parent)
{
    TfrmListToPrint window(m_parts.att, m_parts.prompt, listLinks(), parent);
    window.exec();
}

void StockPrinting::fillPrintMenu(QMenu *menu)
{
    // A new print menu is made on the first call or for a different QMenu; the same QMenu is only
    // refilled. The dialogs' parent is the menu's top-level window, or none when the menu has no
    // parent.
    if (!m_menu || m_menu->menu() != menu)
        m_menu = new PrintMenu(
            menu, menuWindow(menu->parentWidget() ? menu->parentWidget()->window() : nullptr),
            m_parts.engine);
    m_menu->fill();
}
