#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The distinct texts of one kind of field (trade names, series, ...), each
// stored once as Windows-1251 bytes and known by a number; 0 stands for NULL.
// The texts lie one after another in one buffer, so finding every text that
// contains a word is one pass of a substring search over the buffer, however
// many rows share the texts.
class TextPool
{
public:
    static constexpr uint32_t Null = 0;

    enum Mode {
        Distinct,      // every text once
        DistinctLower, // once, with its lower-case form kept for searching
        Appended,      // each text as it comes: for texts that hardly repeat
        AppendedLower, // as it comes, with its lower-case form
    };

    explicit TextPool(Mode mode = Distinct);

    // The number of the text (a new one for every text of an Appended pool).
    uint32_t intern(std::string_view text);
    // The number of a text already in the pool; Null when it is not there
    // (always Null in an Appended pool).
    uint32_t find(std::string_view text) const;
    // Numbers run from 1 to size() - 1.
    uint32_t size() const { return uint32_t(m_start.size() - 1); }

    std::string_view text(uint32_t id) const;
    // The lower-case form (only with keepLower).
    std::string_view lowerText(uint32_t id) const;

    // Sets (*hits)[id] for every text containing `needle`, from text `from`
    // on; searches the lower-case forms when `lowerForm`. `hits` is grown to
    // size(); NULL never contains anything.
    void markContaining(std::string_view needle, bool lowerForm, std::vector<uint8_t> *hits,
                        uint32_t from = 1) const;

private:
    void grow();
    size_t slotOf(std::string_view text, uint32_t hash) const;
    static uint32_t hashOf(std::string_view text);

    bool m_keepLower;
    bool m_distinct;
    std::string m_raw;   // "\0" text1 "\0" text2 "\0" ...
    std::string m_lower; // the same layout, lower-cased
    // m_start[id] is where text `id` begins; the last entry is the end.
    std::vector<uint32_t> m_start;
    std::vector<uint32_t> m_hash;  // the hash of each text, for probing and growing
    std::vector<uint32_t> m_slots; // open addressing over the numbers, 0 = free
};
