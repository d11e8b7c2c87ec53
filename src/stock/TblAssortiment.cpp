/*
 * Holds every stock row of the storage in m_data.records and keeps three index vectors over it
 * consistent. m_order holds every live row, sorted by name rank, then batch id, then marked unit.
 * m_keys is sorted by id and hsId for lookups. m_visible is the part of m_order that the matcher
 * accepts while searching. load() rebuilds everything; applyChanges() and reload() patch the
 * vectors through apply(). Between loads, records are only appended or flagged deleted, so indexes
 * stay valid. Each public change remembers the current row by id and hsId, and relocate() restores
 * it afterwards.
 */
#include "TblAssortiment.h"

#include "Cp1251.h"

#include <algorithm>
#include <numeric>

namespace {

bool keyLess(int32_t id, int32_t hsId, int32_t otherId, int32_t otherHsId)
{
    // Lexicographic order on batch id, then marked unit. m_keys, the ties in m_order and every
    // binary search here rely on it.
    return id != otherId ? id < otherId : hsId < otherHsId;
}

} // namespace

TblAssortiment::TblAssortiment() = default;

bool TblAssortiment::less(uint32_t a, uint32_t b) const
{
    const StockRecord &x = m_data.records[a];
    const StockRecord &y = m_data.records[b];
    // Names whose lower-case texts are equal share a rank, so their rows fall through to id and
    // hsId. Name number 0 is never ranked, keeps rank 0 and sorts first.
    const uint32_t rx = m_nameRank[x.name];
    const uint32_t ry = m_nameRank[y.name];
    if (rx != ry)
        return rx < ry;
    return keyLess(x.id, x.hsId, y.id, y.hsId);
}

// Ranks the trade names as ORDER BY sorts their lower-case forms; NULL first.
void TblAssortiment::rankNames()
{
    const TextPool &names = m_data.names;
    // The ids run 1 to size − 1. For example, with names.size() == 4 they are {1, 2, 3}.
    std::vector<uint32_t> ids(names.size() > 0 ? names.size() - 1 : 0);
    std::iota(ids.begin(), ids.end(), 1u);
    std::sort(ids.begin(), ids.end(), [&names](uint32_t a, uint32_t b) {
        return Cp1251::compare(names.lowerText(a), names.lowerText(b)) < 0;
    });
    m_nameRank.assign(names.size(), 0);
    uint32_t rank = 0;
    for (size_t i = 0; i < ids.size(); ++i) {
        // A new rank starts only where the lower-case text differs from the previous one. For
        // example, lower texts "a", "a", "b" get ranks 1, 1, 2.
        if (i == 0 || Cp1251::compare(names.lowerText(ids[i - 1]), names.lowerText(ids[i])) != 0)
            ++rank;
        m_nameRank[ids[i]] = rank;
    }
}

void TblAssortiment::sortIntoOrder(std::vector<uint32_t> *indexes) const
{
    std::sort(indexes->begin(), indexes->end(),
              [this](uint32_t a, uint32_t b) { return less(a, b); });
}

void TblAssortiment::mergeIntoOrder(std::vector<uint32_t> indexes)
{
    // std::merge needs both inputs in less() order. m_order is kept so, and the indexes must not
    // already be in it, or they would appear twice.
    sortIntoOrder(&indexes);
    std::vector<uint32_t> merged;
    merged.reserve(m_order.size() + indexes.size());
    std::merge(m_order.begin(), m_order.end(), indexes.begin(), indexes.end(),
               std::back_inserter(merged), [this](uint32_t a, uint32_t b) { return less(a, b); });
    m_order.swap(merged);
}

void TblAssortiment::addKeys(const std::vector<uint32_t> &indexes)
{
    // The existing keys are already sorted. Only the appended tail is sorted, then merged in place
    // with them.
    const size_t middle = m_keys.size();
    for (const uint32_t i : indexes) {
        const StockRecord &r = m_data.records[i];
        m_keys.push_back({r.id, r.hsId, i});
    }
    auto byKey = [](const Key &a, const Key &b) { return keyLess(a.id, a.hsId, b.id, b.hsId); };
    std::sort(m_keys.begin() + std::ptrdiff_t(middle), m_keys.end(), byKey);
    std::inplace_merge(m_keys.begin(), m_keys.begin() + std::ptrdiff_t(middle), m_keys.end(),
                       byKey);
}

void TblAssortiment::removeKey(uint32_t index)
{
    const StockRecord &r = m_data.records[index];
    auto it =
        std::lower_bound(m_keys.begin(), m_keys.end(), r, [](const Key &k, const StockRecord &x) {
            return keyLess(k.id, k.hsId, x.id, x.hsId);
        });
    // The key found is erased only when it belongs to this record. A key of another record with
    // the same id and hsId is left alone.
    if (it != m_keys.end() && it->index == index)
        m_keys.erase(it);
}

int64_t TblAssortiment::lookup(int id, int hsId) const
{
    auto it = std::lower_bound(m_keys.begin(), m_keys.end(), std::pair<int, int>(id, hsId),
                               [](const Key &k, const std::pair<int, int> &x) {
                                   return keyLess(k.id, k.hsId, x.first, x.second);
                               });
    // With hsId below 0 any unit of the batch is accepted. Because the search starts at (id,
    // hsId), that is the batch's key with the lowest hsId.
    if (it == m_keys.end() || it->id != id || (hsId >= 0 && it->hsId != hsId))
        return -1;
    return it->index;
}

void TblAssortiment::load(StockData data)
{
    // The current row is taken before the data is replaced. An id of 0 tells relocate() that
    // nothing is remembered.
    const int id = m_hasCurrent ? m_currentId : 0;
    const int hsId = m_hasCurrent ? m_currentHsId : -1;
    m_data = std::move(data);
    rankNames();

    // The records are laid out in list order, so a search reads them in turn.
    struct SortKey
    {
        uint32_t rank;
        int32_t id;
        int32_t hsId;
        uint32_t index;
    };
    std::vector<SortKey> keys;
    keys.reserve(m_data.records.size());
    // The records themselves are sorted into list order, so m_order becomes simply 0..n−1. Name
    // ranks are indexed by name number, so this reordering leaves them valid.
    for (uint32_t i = 0; i < m_data.records.size(); ++i) {
        const StockRecord &r = m_data.records[i];
        keys.push_back({m_nameRank[r.name], r.id, r.hsId, i});
    }
    std::sort(keys.begin(), keys.end(), [](const SortKey &a, const SortKey &b) {
        if (a.rank != b.rank)
            return a.rank < b.rank;
        return keyLess(a.id, a.hsId, b.id, b.hsId);
    });
    std::vector<StockRecord> sorted;
    sorted.reserve(keys.size());
    // k.index points into the unsorted vector, which is still in m_data.records until the swap.
    for (const SortKey &k : keys)
        sorted.push_back(m_data.records[k.index]);
    m_data.records.swap(sorted);
    m_order.resize(m_data.records.size());
    std::iota(m_order.begin(), m_order.end(), 0u);

    m_keys.clear();
    m_keys.reserve(m_order.size());
    for (uint32_t i = 0; i < m_order.size(); ++i)
        m_keys.push_back({m_data.records[i].id, m_data.records[i].hsId, i});
    std::sort(m_keys.begin(), m_keys.end(),
              [](const Key &a, const Key &b) { return keyLess(a.id, a.hsId, b.id, b.hsId); });

    // A default matcher is not searching, so count() and index() read m_order.
    m_words.clear();
    m_matcher = StockMatcher();
    m_visible.clear();
    relocate(id, hsId);
}

void TblAssortiment::setSearchWords(const QStringList &words)
{
    const int id = m_hasCurrent ? m_currentId : 0;
    const int hsId = m_hasCurrent ? m_currentHsId : -1;
    m_words = words;
    m_matcher = StockMatcher(words, m_data);
    // refilter() walks m_order in turn, so m_visible comes out in the same order, which find() and
    // the merges rely on.
    refilter();
    relocate(id, hsId);
}

void TblAssortiment::refilter()
{
    m_visible.clear();
    if (!m_matcher.isSearching())
        return;
    for (const uint32_t i : m_order) {
        if (m_matcher.matches(m_data.records[i]))
            m_visible.push_back(i);
    }
}

// Re-examines the touched rows only: out of the shown list, then back in
// where the filter takes them.
void TblAssortiment::refilter(const std::vector<uint32_t> &touched)
{
    // Without a search m_visible is unused, so there is nothing to update.
    if (!m_matcher.isSearching() || touched.empty())
        return;
    // A mark of 1 means the row is to be checked again; 2 means it has already been handled.
    std::vector<uint8_t> mark(m_data.records.size(), 0);
    for (const uint32_t i : touched)
        mark[i] = 1;
    // Every touched row leaves the shown list, even one that still matches. The loop below puts it
    // back once.
    std::erase_if(m_visible, [&mark](uint32_t i) { return mark[i] != 0; });
    std::vector<uint32_t> back;
    for (const uint32_t i : touched) {
        // Deleted rows never come back into the shown list.
        if (mark[i] == 1 && !m_data.records[i].deleted && m_matcher.matches(m_data.records[i]))
            back.push_back(i);
        mark[i] = 2; // once, even when listed twice
    }
    // back is sorted and m_visible stays sorted after the erase, so merging them keeps list order.
    // This depends on apply() having already fixed the ranks and m_order.
    sortIntoOrder(&back);
    std::vector<uint32_t> merged;
    merged.reserve(m_visible.size() + back.size());
    std::merge(m_visible.begin(), m_visible.end(), back.begin(), back.end(),
               std::back_inserter(merged), [this](uint32_t a, uint32_t b) { return less(a, b); });
    m_visible.swap(merged);
}

TblAssortiment::RefreshResult TblAssortiment::applyChanges(const std::vector<int> &changedIds,
                                                           const std::vector<StockInput> &rows)
{
    const int shownBefore = count();
    const int id = m_hasCurrent ? m_currentId : 0;
    const int hsId = m_hasCurrent ? m_currentHsId : -1;
    RefreshResult result = apply(changedIds, rows);
    // The duplicate check runs only when exactly two rows were shown before this refresh.
    if (shownBefore == 2)
        result.duplicateRemoved = removeDuplicate();
    relocate(id, hsId);
    return result;
}

void TblAssortiment::reload(const std::vector<int> &changedIds, const std::vector<StockInput> &rows)
{
    const int id = m_hasCurrent ? m_currentId : 0;
    const int hsId = m_hasCurrent ? m_currentHsId : -1;
    m_words.clear();
    m_matcher = StockMatcher();
    m_visible.clear();
    apply(changedIds, rows);
    // apply() has already zeroed every changed batch that rows did not give back. Those rows, and
    // any other row without stock, are flagged deleted here.
    std::vector<uint8_t> gone(m_data.records.size(), 0);
    for (uint32_t i = 0; i < m_data.records.size(); ++i) {
        StockRecord &r = m_data.records[i];
        if (!r.deleted && !r.hasStock()) {
            r.deleted = true;
            gone[i] = 1;
        }
    }
    // The deleted rows stay in m_data.records and leave only the index vectors. m_visible was
    // already emptied above.
    std::erase_if(m_order, [&gone](uint32_t i) { return gone[i] != 0; });
    std::erase_if(m_keys, [&gone](const Key &k) { return gone[k.index] != 0; });
    relocate(id, hsId);
}

TblAssortiment::RefreshResult TblAssortiment::apply(const std::vector<int> &changedIds,
                                                    const std::vector<StockInput> &rows)
{
    RefreshResult result;

    std::vector<uint32_t> touched;
    for (const int changed : changedIds) {
        // m_keys is sorted by id first, so a search on the id alone reaches every marked unit of
        // the batch in turn.
        auto it = std::lower_bound(m_keys.begin(), m_keys.end(), changed,
                                   [](const Key &k, int x) { return k.id < x; });
        for (; it != m_keys.end() && it->id == changed; ++it) {
            StockRecord &r = m_data.records[it->index];
            // Rows that are already at zero are not counted as changed.
            if (r.balance != 0 || r.reserved != 0) {
                r.balance = 0;
                r.reserved = 0;
                touched.push_back(it->index);
            }
        }
    }

    const uint32_t namesBefore = m_data.names.size();
    std::vector<uint32_t> moved; // rows whose place in the order changes
    std::vector<uint32_t> added;
    for (const StockInput &in : rows) {
        const int64_t found = lookup(in.numbers.id, in.numbers.hsId);
        if (found >= 0) {
            StockRecord &old = m_data.records[size_t(found)];
            const StockRecord r = m_data.make(in, &old);
            // A matching row has the same id and hsId, so only a different name number can move it
            // in the order.
            if (old.name != r.name)
                moved.push_back(uint32_t(found));
            old = r;
            touched.push_back(uint32_t(found));
        } else {
            added.push_back(uint32_t(m_data.records.size()));
            m_data.records.push_back(m_data.make(in));
        }
    }
    // A new name can fall between existing ones, so all ranks are computed again. Existing rows
    // keep their relative order, because ranks follow the text order.
    if (m_data.names.size() != namesBefore)
        rankNames();
    if (!moved.empty()) {
        std::vector<uint8_t> mark(m_data.records.size(), 0);
        for (const uint32_t i : moved)
            mark[i] = 1;
        std::erase_if(m_order, [&mark](uint32_t i) { return mark[i] != 0; });
        std::sort(moved.begin(), moved.end());
        // Duplicates are dropped so that a row given twice in rows goes back into m_order only
        // once.
        moved.erase(std::unique(moved.begin(), moved.end()), moved.end());
    }
    if (!moved.empty() || !added.empty()) {
        std::vector<uint32_t> place = moved;
        place.insert(place.end(), added.begin(), added.end());
        mergeIntoOrder(std::move(place));
        // Moved rows kept their keys; only the new rows need keys.
        addKeys(added);
    }
    touched.insert(touched.end(), added.begin(), added.end());
    refilter(touched);

    std::sort(touched.begin(), touched.end());
    // This counts the distinct touched rows minus the new ones. For example, touched {3, 3, 7}
    // plus added {10} gives 3 distinct rows − 1 = 2.
    result.changed =
        int(std::unique(touched.begin(), touched.end()) - touched.begin()) - int(added.size());
    result.added = int(added.size());
    return result;
}

// Two rows were shown: a marked unit of a whole-package batch and its copy on
// the part batch its package was opened into show the same code; the whole
// package row goes.
bool TblAssortiment::removeDuplicate()
{
    std::vector<uint32_t> shown;
    for (int pos = 0; pos < count(); ++pos)
        shown.push_back(index(pos));
    // Rows without a pack count come first, then rows in ascending pack count. The stable sort
    // keeps list order among equal rows. For example, packs 10 and 1 sort to 1, 10.
    std::stable_sort(shown.begin(), shown.end(), [this](uint32_t a, uint32_t b) {
        const StockRecord &x = m_data.records[a];
        const StockRecord &y = m_data.records[b];
        const bool xNull = x.isNull(StockRecord::NullFasovkaPack);
        const bool yNull = y.isNull(StockRecord::NullFasovkaPack);
        if (xNull != yNull)
            return xNull;
        return !xNull && x.fasovkaPack < y.fasovkaPack;
    });
    // The list may no longer hold two rows after the changes, since count() is read again here.
    if (shown.size() < 2)
        return false;
    const StockRecord &first = m_data.records[shown[0]];
    const StockRecord &next = m_data.records[shown[1]];
    const TextPool &codes = m_data.dataMatrixCodes;
    const bool duplicate = first.dataMatrix != TextPool::Null &&
                           !codes.text(first.dataMatrix).empty() &&
                           !first.isNull(StockRecord::NullFasovkaPack) && first.fasovkaPack == 1 &&
                           next.dataMatrix != TextPool::Null &&
                           codes.text(next.dataMatrix) == codes.text(first.dataMatrix);
    if (!duplicate)
        return false;
    // Only the whole-package row is removed from the index vectors. Its record stays, flagged
    // deleted.
    const uint32_t gone = shown[0];
    m_data.records[gone].deleted = true;
    removeKey(gone);
    std::erase(m_order, gone);
    std::erase(m_visible, gone);
    return true;
}

int TblAssortiment::count() const
{
    // While searching, the filtered rows are counted; otherwise every row of m_order is.
    return int(isSearching() ? m_visible.size() : m_order.size());
}

std::vector<StockRow> TblAssortiment::rows() const
{
    std::vector<StockRow> out;
    out.reserve(size_t(count()));
    for (int pos = 0; pos < count(); ++pos)
        out.push_back(row(pos));
    return out;
}

int TblAssortiment::find(int id, int hsId) const
{
    if (hsId < 0) {
        // the first shown row of the batch
        auto it = std::lower_bound(m_keys.begin(), m_keys.end(), id,
                                   [](const Key &k, int x) { return k.id < x; });
        for (; it != m_keys.end() && it->id == id; ++it) {
            const int pos = find(id, it->hsId);
            if (pos >= 0)
                return pos;
        }
        return -1;
    }
    const int64_t found = lookup(id, hsId);
    if (found < 0)
        return -1;
    const auto i = uint32_t(found);
    const std::vector<uint32_t> &list = isSearching() ? m_visible : m_order;
    // The binary search needs the list in less() order, which m_order and m_visible both keep.
    auto it = std::lower_bound(list.begin(), list.end(), i,
                               [this](uint32_t a, uint32_t b) { return less(a, b); });
    if (it == list.end() || *it != i)
        return -1;
    return int(it - list.begin());
}

int TblAssortiment::current() const
{
    if (count() == 0)
        return -1;
    // With nothing remembered, the first row is current.
    if (!m_hasCurrent)
        return 0;
    const int pos = find(m_currentId, m_currentHsId);
    // When the remembered row is filtered out, position 0 is reported, but the remembered row is
    // kept for later.
    return pos >= 0 ? pos : 0;
}

void TblAssortiment::setCurrent(int pos)
{
    // A position out of range, -1 included, forgets the current row.
    if (pos < 0 || pos >= count()) {
        m_hasCurrent = false;
        return;
    }
    const StockRecord &r = record(pos);
    m_currentId = r.id;
    m_currentHsId = r.hsId;
    m_hasCurrent = true;
}

// Back on the remembered row (its batch at least), else on the first row.
void TblAssortiment::relocate(int id, int hsId)
{
    int pos = -1;
    if (id != 0) {
        // The exact unit is tried first, then any shown row of its batch, then the first row. An
        // id of 0 means nothing was remembered.
        pos = hsId >= 0 ? find(id, hsId) : -1;
        if (pos < 0)
            pos = find(id);
    }
    setCurrent(pos >= 0 ? pos : (count() > 0 ? 0 : -1));
}
