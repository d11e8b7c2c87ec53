/*
 * Holds the current storage's stock table and totals, and decides between a full read and an
 * incremental one. The loader's history ids, catalog hash and storage are remembered after each
 * read. A reload compares them to decide whether it can apply changes instead of reading
 * everything again.
 */
#include "StockList.h"

#include "StockSearchText.h"

StockList::StockList(fb::Attachment &att) : m_att(att), m_loader(att) {}

void StockList::loadFromScratch()
{
    StockLoader::FullLoad full = m_loader.loadAll(m_storage);
    m_table.load(std::move(full.data));
    m_totals = std::move(full.totals);
    m_lastHistoryId = full.lastHistoryId;
    m_sinceHistoryId = full.lastHistoryId;
    m_catalog = full.catalog;
    m_loadedStorage = m_storage;
    m_loaded = true;
}

void StockList::LoadAssortiment()
{
    // Changing the storage or the names catalog invalidates the in-memory records, so everything
    // is read again.
    if (!m_loaded || m_loadedStorage != m_storage || m_loader.catalogHash() != m_catalog) {
        loadFromScratch();
        return;
    }
    const StockLoader::Changes changes = m_loader.changesSince(m_storage, m_sinceHistoryId, true);
    std::vector<StockInput> rows;
    rows.reserve(changes.rows.size());
    for (const StockInputCopy &row : changes.rows)
        rows.push_back(row.view());
    m_table.reload(changes.ids, rows);
    for (const int id : changes.ids)
        m_totals.remove(id);
    for (const auto &[id, line] : changes.totals)
        m_totals.set(id, line);
    // The window moves forward by one reload. The next reload reads from the id this reload
    // started with, not the one it just read.
    m_sinceHistoryId = m_lastHistoryId;
    m_lastHistoryId = changes.lastHistoryId;
}

void StockList::FindAssortiment(const QString &searchText)
{
    m_table.setSearchWords(StockSearchText::words(searchText));
}

TblAssortiment::RefreshResult StockList::UpdateChangedPositions()
{
    // Before the first load there is nothing to patch. The refresh leaves both history ids
    // unchanged, so repeated refreshes reread the same window.
    if (!m_loaded)
        return {};
    const StockLoader::Changes changes = m_loader.changesSince(m_storage, m_sinceHistoryId, false);
    std::vector<StockInput> rows;
    rows.reserve(changes.rows.size());
    for (const StockInputCopy &row : changes.rows)
        rows.push_back(row.view());
    return m_table.applyChanges(changes.ids, rows);
}
