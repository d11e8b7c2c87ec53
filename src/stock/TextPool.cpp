/*
 * Stores texts end to end in one NUL-separated buffer and numbers them in the order they are
 * added, with m_start holding each text's offset and a lower-cased copy of the buffer kept in the
 * same layout when asked. In the distinct modes an open-addressing table of ids, probed by stored
 * hashes, makes intern return the existing number for a repeated text and is doubled before it is
 * half full. markContaining runs one memmem pass over the buffer and maps each hit back to its
 * text by binary search over m_start.
 */
#include "TextPool.h"

#include "Cp1251.h"

#include <algorithm>
#include <cstring>
#include <functional>

TextPool::TextPool(Mode mode)
    : m_keepLower(mode == DistinctLower || mode == AppendedLower),
      m_distinct(mode == Distinct || mode == DistinctLower)
{
    // The leading NUL puts every text after a separator; m_lower gets the same byte, so the
    // offsets in m_start hold for both buffers.
    m_raw.push_back('\0');
    if (m_keepLower)
        m_lower.push_back('\0');
    // id 0 (NULL) owns no text: it starts and ends where text 1 starts
    m_start = {1, 1};
    // m_hash[0] takes the place of Null so that m_hash is indexed by id; 64 is a power of two,
    // which the masks in slotOf and grow rely on.
    m_hash = {0};
    m_slots.assign(64, 0);
}

std::string_view TextPool::text(uint32_t id) const
{
    if (id == Null || id >= m_start.size() - 1)
        return {};
    // The length is the next start minus its separator minus this start: after interning "ab" into
    // a new pool, m_start is {1, 1, 4} and text 1 is substr(1, 2).
    return std::string_view(m_raw).substr(m_start[id], m_start[id + 1] - 1 - m_start[id]);
}

std::string_view TextPool::lowerText(uint32_t id) const
{
    if (!m_keepLower || id == Null || id >= m_start.size() - 1)
        return {};
    return std::string_view(m_lower).substr(m_start[id], m_start[id + 1] - 1 - m_start[id]);
}

uint32_t TextPool::hashOf(std::string_view text)
{
    const size_t h = std::hash<std::string_view>()(text);
    return uint32_t(h ^ (h >> 32));
}

size_t TextPool::slotOf(std::string_view text, uint32_t hash) const
{
    const size_t mask = m_slots.size() - 1;
    size_t i = hash & mask;
    // Linear probing ends because intern doubles the table before more than half its slots are
    // used, so a free slot is always met; stored hashes are compared before the texts.
    for (;; i = (i + 1) & mask) {
        const uint32_t id = m_slots[i];
        if (id == 0 || (m_hash[id] == hash && this->text(id) == text))
            return i;
    }
}

uint32_t TextPool::find(std::string_view text) const
{
    return m_distinct ? m_slots[slotOf(text, hashOf(text))] : Null;
}

void TextPool::grow()
{
    std::vector<uint32_t> table(m_slots.size() * 2, 0);
    const size_t mask = table.size() - 1;
    // The ids are all distinct, so reinsertion needs only their stored hashes, never a text
    // comparison.
    for (uint32_t id = 1; id < size(); ++id) {
        size_t i = m_hash[id] & mask;
        while (table[i] != 0)
            i = (i + 1) & mask;
        table[i] = id;
    }
    m_slots.swap(table);
}

uint32_t TextPool::intern(std::string_view text)
{
    const uint32_t hash = m_distinct ? hashOf(text) : 0;
    // The slot is found before appending, and nothing touches the table until the store below, so
    // it is still this text's free slot then.
    const size_t slot = m_distinct ? slotOf(text, hash) : 0;
    if (m_distinct && m_slots[slot] != 0)
        return m_slots[slot];
    const uint32_t id = size();
    m_raw.append(text);
    m_raw.push_back('\0');
    if (m_keepLower) {
        m_lower.append(Cp1251::lowered(text));
        m_lower.push_back('\0');
    }
    m_start.push_back(uint32_t(m_raw.size()));
    if (!m_distinct)
        return id;
    m_hash.push_back(hash);
    m_slots[slot] = id;
    // Grows once the ids plus Null pass half the slots: with 64 slots, id 31 stays and id 32
    // doubles the table to 128.
    if ((size_t(id) + 1) * 2 > m_slots.size())
        grow();
    return id;
}

void TextPool::markContaining(std::string_view needle, bool lowerForm, std::vector<uint8_t> *hits,
                              uint32_t from) const
{
    std::vector<uint8_t> &h = *hits;
    if (h.size() < size())
        h.resize(size(), 0);
    if (from == Null)
        from = 1;
    if (from >= size())
        return;
    // Without kept lower forms the raw buffer is searched even when lowerForm is asked.
    const std::string &buffer = lowerForm && m_keepLower ? m_lower : m_raw;
    // An empty needle marks every text from `from` on.
    if (needle.empty() || needle.find('\0') != std::string_view::npos) {
        // A needle that could run across the separators: text by text.
        for (uint32_t id = from; id < size(); ++id) {
            const std::string_view t =
                std::string_view(buffer).substr(m_start[id], m_start[id + 1] - 1 - m_start[id]);
            if (t.find(needle) != std::string_view::npos)
                h[id] = 1;
        }
        return;
    }
    const char *base = buffer.data();
    const char *end = base + buffer.size();
    // A needle without NUL cannot cross a separator, so every hit of one memmem pass lies inside a
    // single text.
    const char *p = base + m_start[from];
    // The search for the owning text starts at index `from`, since m_start[0] equals m_start[1]
    // and would name Null.
    auto first = m_start.begin() + from;
    while (p < end) {
        const void *found = memmem(p, size_t(end - p), needle.data(), needle.size());
        if (!found)
            break;
        const auto at = uint32_t(static_cast<const char *>(found) - base);
        // the text the hit lies in: the last one starting at or before it
        first = std::upper_bound(first, m_start.end() - 1, at) - 1;
        // With m_start {1, 1, 4, 8}, a hit at 5 gives upper_bound at index 3 and text 2; `first`
        // only moves forward, narrowing later searches.
        const auto id = uint32_t(first - m_start.begin());
        h[id] = 1;
        // Jumping to the next text's start marks each text once; after the last text this is the
        // buffer end and the loop stops.
        p = base + m_start[id + 1];
    }
}
