#pragma once

#include "StockData.h"
#include "StockMatcher.h"

#include <QStringList>

#include <vector>

// The stock list: every stock row of the current storage in memory, ordered
// by the lower-cased trade name (then batch and marked unit), with the search
// as a record filter over it, so typing never queries the database. The
// incremental refresh keeps the rows current; a search then shows exactly
// the rows the stock rows query with the search words would return after the
// record filter.
class TblAssortiment
{
public:
    struct RefreshResult
    {
        int changed = 0; // rows written over or put to zero
        int added = 0;
        bool duplicateRemoved = false;
    };

    TblAssortiment();
    // The search keeps a pointer to the rows: the list stays where it is made.
    TblAssortiment(const TblAssortiment &) = delete;
    TblAssortiment &operator=(const TblAssortiment &) = delete;

    // Full reload: the rows the stock rows query gives now. Clears the search
    // words; the current row stays on its batch when it is still there.
    void load(StockData data);
    // Incremental refresh. Every row of a changed batch goes to zero balance
    // and reserve (it stays in the list, shown grey), then each row of `rows`
    // (the changed batches' rows as the query gives them now) is written
    // over the row of its batch and marked unit, or added.
    RefreshResult applyChanges(const std::vector<int> &changedIds,
                               const std::vector<StockInput> &rows);
    // Full reload from the rows in memory: the changes since the last one
    // are applied, rows left without stock leave the list, the search words
    // are cleared. The same list as load() of everything would give.
    void reload(const std::vector<int> &changedIds, const std::vector<StockInput> &rows);

    // The search words (empty: no search, every row).
    void setSearchWords(const QStringList &words);
    const QStringList &searchWords() const { return m_words; }
    bool isSearching() const { return m_matcher.isSearching(); }

    // The rows the filter lets through, in order.
    int count() const;
    // Every row of the list.
    int totalCount() const { return int(m_order.size()); }
    const StockRecord &record(int pos) const { return m_data.records[index(pos)]; }
    StockRow row(int pos) const { return m_data.row(record(pos)); }
    std::vector<StockRow> rows() const;
    const StockData &data() const { return m_data; }
    // The position of a row, -1 when it is not shown. With hsId -1 the first
    // row of the batch.
    int find(int id, int hsId = -1) const;

    // The current row (the grid's cursor); -1 when the list shows nothing.
    int current() const;
    void setCurrent(int pos);

private:
    struct Key
    {
        int32_t id;
        int32_t hsId;
        uint32_t index;
    };

    uint32_t index(int pos) const
    {
        return isSearching() ? m_visible[size_t(pos)] : m_order[size_t(pos)];
    }
    bool less(uint32_t a, uint32_t b) const;
    void rankNames();
    void sortIntoOrder(std::vector<uint32_t> *indexes) const;
    void mergeIntoOrder(std::vector<uint32_t> indexes);
    void addKeys(const std::vector<uint32_t> &indexes);
    void removeKey(uint32_t index);
    int64_t lookup(int id, int hsId) const;
    void refilter();
    void refilter(const std::vector<uint32_t> &touched);
    RefreshResult apply(const std::vector<int> &changedIds, const std::vector<StockInput> &rows);
    bool removeDuplicate();
    void relocate(int id, int hsId);

    StockData m_data;
    std::vector<uint32_t> m_nameRank; // by name number; equal lower-case names rank equal
    std::vector<uint32_t> m_order;    // every row, ordered
    std::vector<uint32_t> m_visible;  // the rows shown while searching
    std::vector<Key> m_keys;          // by batch and marked unit
    QStringList m_words;
    StockMatcher m_matcher;
    int32_t m_currentId = 0;
    int32_t m_currentHsId = -1;
    bool m_hasCurrent = false;
};
