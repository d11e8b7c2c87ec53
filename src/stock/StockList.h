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
// the batches changed since the reload before the last one (and drops the
// rows left without stock), which gives the same list in a fraction of the
// time. The margin of one reload takes the changes of a transaction that
// took its history id before a higher one was read and committed after it.
// It reads everything again for another storage or when the names changed.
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
    // The history id the reloads and refreshes read from: that of the
    // reload before the last one.
    qint64 sinceHistoryId() const { return m_sinceHistoryId; }
    bool isLoaded() const { return m_loaded; }

private:
    fb::Attachment &m_att;
    StockLoader m_loader;
    TblAssortiment m_table;
    StockTotals m_totals;
    int m_storage = 0;
    int m_loadedStorage = 0;
    qint64 m_lastHistoryId = 0;
    qint64 m_sinceHistoryId = 0;
    qint64 m_catalog = 0;
    bool m_loaded = false;
};
