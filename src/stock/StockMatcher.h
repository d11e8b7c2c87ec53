#pragma once

#include "StockData.h"

#include <QStringList>

#include <string>
#include <vector>

// The search of the stock list compiled against its pools: tells whether a
// row is one that the stock rows query with the search words returns and the
// record filter then keeps.
//
// The query returns rows matching any word (marked units: all of them, or
// the scanned unit); the filter keeps those matching every word. For text
// words the filter's test is the query's (lower(x) CONTAINING w holds
// wherever w occurs in lower(x)), so a row is shown when it has stock
// and passes the filter; a price word and a DataMatrix code keep the query's
// own condition for the rows the query restricts.
class StockMatcher
{
public:
    // No search: every row, also those without stock.
    StockMatcher() = default;
    StockMatcher(const QStringList &words, const StockData &data);

    bool isSearching() const { return m_kind != Kind::All; }
    // Not const: texts added to the pools after compiling are examined on
    // first sight.
    bool matches(const StockRecord &r);

private:
    enum class Kind { All, Text, Price, DataMatrix };
    // The texts of one pool that contain a word, found so far.
    struct PoolHits
    {
        std::vector<uint8_t> hits;
        uint32_t upTo = 1; // texts from here on are not examined yet
    };
    // A code compared for equality; looked up again when the pool grows.
    struct Code
    {
        std::string bytes;
        bool usable = false;
        uint64_t key = CodeKey::Null;
        uint32_t poolSize = 0;
    };
    struct Word
    {
        bool usable = false; // false: a character Windows-1251 lacks
        std::string lower;
        PoolHits names, makers, mnns, series;
        bool len13 = false;
        bool len14 = false;
        Code code;
    };

    bool hit(const TextPool &pool, PoolHits &h, const std::string &needle, bool lowerForm,
             uint32_t id);
    uint64_t codeKey(const TextPool &pool, Code &code);
    uint32_t poolId(const TextPool &pool, Code &code);
    bool wordMatches(Word &w, const StockRecord &r);

    const StockData *m_data = nullptr;
    Kind m_kind = Kind::All;
    std::vector<Word> m_words;
    int64_t m_price = 0;
    Code m_gtin;
    Code m_serial;
};
