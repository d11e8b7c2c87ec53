#pragma once

#include "StockRow.h"

#include <QString>

#include <functional>
#include <optional>
#include <vector>

class QMenu;
class QTableView;

// A row chosen in the goods chooser, with its quantity.
struct StockChoice
{
    StockRow row;
    Quantity quantity;
};

// What the stock view calls outside its folder; the check window, the main
// window and the other windows fill these in. An empty one does nothing.
struct AssortimentLinks
{
    // The check page of the main window is available to the user.
    std::function<bool()> canSell;
    // The stock page is the main window's active page.
    std::function<bool()> stockPageActive;
    // AddPosition of the open check: batch id, whole quantity, scanned
    // code (may be empty), marked unit id (0 = none).
    std::function<void(int id, int quantity, const QString &scanned, int hsId)> addPosition;
    // The goods chooser over several rows; nullopt when it was cancelled.
    std::function<std::optional<StockChoice>(const QString &searchText,
                                             const std::vector<StockRow> &rows)>
        chooseGoods;
    // Deletes the open check's line of this batch (committed); true when
    // there was one.
    std::function<bool(int id)> removeFromOpenCheck;
    // The goods history window for a trade name.
    std::function<void(int tradeNameId)> showGoodsMovement;
    // The main window's progress bar: position of count; (0, 0) resets it.
    std::function<void(int position, int count)> mainProgress;
    // Fills the print button's menu with the report templates.
    std::function<void(QMenu *menu)> fillPrintMenu;
    // The grid's layout on this computer, by the window's class name and the
    // grid's object name: restored at show, saved at hide and at the end.
    std::function<void(const QString &windowClass, QTableView *grid)> restoreGridLayout;
    std::function<void(const QString &windowClass, QTableView *grid)> saveGridLayout;
    // A line of the work log.
    std::function<void(const QString &line)> log;
    // A short confirmation in the main window's status bar.
    std::function<void(const QString &text)> status;
};
