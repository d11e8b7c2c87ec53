#pragma once

#include "common/Decimal.h"

#include <cstdint>
#include <unordered_map>

// The stock sums of the totals label: price × (balance + reserve) over the
// posted batches of the storage (0: every storage of the pharmacy) that hold
// at least 0.9 of one sellable part; a batch with a balance above 1000000
// adds nothing. Kept per batch, so that a reload only replaces what its
// changed batches add.
class StockTotals
{
public:
    // One batch as the sums see it: raw money (2 decimals) and quantities (4).
    struct Line
    {
        int64_t priceDistr = 0;
        int64_t priceRozn = 0;
        bool distrNull = false;
        bool roznNull = false;
        int64_t balance = 0;
        int64_t reserved = 0;
        int32_t fasovka = 1;
        bool fasovkaNull = false;
        bool counts = false; // posted, at a storage of the pharmacy that the sums take
    };

    void clear();
    void reserve(size_t lines) { m_parts.reserve(lines); }
    void set(int lineId, const Line &line);
    void remove(int lineId);

    // The sums, exact (6 decimals), and rounded for the label.
    Money byDistr() const;
    Money byRozn() const;
    __int128 rawByDistr() const { return m_distr; }
    __int128 rawByRozn() const { return m_rozn; }

    // CAST(0.9000000 / COALESCE(MAXVALUE(FASOVKA, 1), 1) AS TQNT), raw (4 decimals).
    static int64_t threshold(int32_t fasovka, bool fasovkaNull);

private:
    struct Part
    {
        __int128 distr = 0;
        __int128 rozn = 0;
    };
    static Part partOf(const Line &line);

    std::unordered_map<int, Part> m_parts;
    __int128 m_distr = 0;
    __int128 m_rozn = 0;
};
