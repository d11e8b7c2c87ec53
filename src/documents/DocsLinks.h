#pragma once

#include "sales/TfrmCheck.h"
#include "stock/AssortimentLinks.h"

#include <QString>

#include <functional>
#include <optional>

class ReportEngine;
class QTableView;

// What the documents window calls outside its folder; the program fills
// these in (an empty one does nothing).
struct DocsLinks
{
    // The current storage (a TBL_TORG_POINTS id).
    std::function<int()> storage;
    // The stock view: recalculation of all balances, the refresh as on
    // "UPDATE_ALL_ASSORTIMENT", the search reload.
    std::function<void()> recalcAll;
    std::function<void()> refreshAll;
    std::function<void()> searchReload;
    // The stock view searched with the text and the goods chooser on its
    // rows; nullopt when cancelled.
    std::function<std::optional<StockChoice>(const QString &searchText)> chooseBatch;
    // A switched-on register in the settings.
    std::function<bool()> registerOn;
    // The return of a sold check (card refund, return receipt, state);
    // true when it went through.
    std::function<bool(int checkId)> returnCheck;
    // The sales receipt as the settings print it now.
    std::function<TfrmCheck::Receipt()> receipt;
    ReportEngine *reportEngine = nullptr;
    std::function<QString()> formsFolder;
    std::function<void(const QString &windowClass, QTableView *grid)> restoreGridLayout;
    std::function<void(const QString &windowClass, QTableView *grid)> saveGridLayout;
    std::function<void(const QString &line)> log;
};
