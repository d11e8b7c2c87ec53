#pragma once

#include "StockLoader.h"
#include "StockTotals.h"
#include "TblAssortiment.h"

#include <QString>

namespace fb {
class Attachment;
}

// The stock view's data: the stock list of the current storage with its
// three ways of refreshing and the totals.
//
// The list is read from the database once; after that a full reload applies
// the batches changed since the last one (and drops the rows left without
// stock), which gives the same list in a fraction of the time. It reads
// everything again for another storage or when the names changed.
class StockList
{
public:
    explicit StockList(fb::Attachment &att);

    // The current storage (a TBL_TORG_POINTS id).
    void setStorage(int storage) { m_storage = storage; }
    int storage() const { return m_storage; }

    // Full reload: every stock row as the database has it now, the search
    // words cleared, the totals computed.
    void LoadAssortiment();
    // Reads everything from the database, even when the list is in memory.
    void loadFromScratch();
    // Search reload with the search box text.
    void FindAssortiment(const QString &searchText);
    // Incremental refresh: the batches changed since the last full reload.
    TblAssortiment::RefreshResult UpdateChangedPositions();

    TblAssortiment &table() { return m_table; }
    const TblAssortiment &table() const { return m_table; }
    const StockTotals &totals() const { return m_totals; }
    // The highest history id seen at the last full reload.
    qint64 lastHistoryId() const { return m_lastHistoryId; }
    bool isLoaded() const { return m_loaded; }

private:
    fb::Attachment &m_att;
    StockLoader m_loader;
    TblAssortiment m_table;
    StockTotals m_totals;
    int m_storage = 0;
    int m_loadedStorage = 0;
    qint64 m_lastHistoryId = 0;
    qint64 m_catalog = 0;
    bool m_loaded = false;
};
