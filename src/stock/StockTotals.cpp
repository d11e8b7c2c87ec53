/*
 * Keeps the stock sums per batch line as exact raw products: a 2-decimal price times a 4-decimal
 * quantity gives 6 decimals, held in 128-bit integers. set() replaces a line's part and remove()
 * takes it out, adjusting the running totals each time. The totals are rounded to money only when
 * read.
 */
#include "StockTotals.h"

#include <algorithm>

namespace {

Money rounded(__int128 raw6)
{
    // 6 decimals to 2, half away from zero
    const __int128 unit = 10000;
    const __int128 half = unit / 2;
    // For example, raw 12345 (0.012345) gives (12345 + 5000) / 10000 = 1, that is 0.01. Raw -15000
    // gives -2, that is -0.02.
    const __int128 q = raw6 >= 0 ? (raw6 + half) / unit : -((-raw6 + half) / unit);
    return Money::fromRaw(int64_t(q));
}

} // namespace

int64_t StockTotals::threshold(int32_t fasovka, bool fasovkaNull)
{
    const int64_t parts = fasovkaNull ? 1 : std::max<int64_t>(fasovka, 1);
    // the quotient keeps 7 decimals (truncated); the cast rounds it to 4
    const int64_t q7 = 9000000 / parts;
    return (q7 + 500) / 1000;
}

StockTotals::Part StockTotals::partOf(const Line &l)
{
    Part p;
    if (!l.counts || l.balance + l.reserved < threshold(l.fasovka, l.fasovkaNull))
        return p;
    // 1000000 × 10000 is 1000000.0000 in raw quantity units. Only the balance is compared, not the
    // reserve.
    if (l.balance > int64_t(1000000) * 10000)
        return p;
    const __int128 qnt = __int128(l.balance) + l.reserved;
    if (!l.distrNull)
        p.distr = __int128(l.priceDistr) * qnt;
    if (!l.roznNull)
        p.rozn = __int128(l.priceRozn) * qnt;
    return p;
}

void StockTotals::clear()
{
    m_parts.clear();
    m_distr = 0;
    m_rozn = 0;
}

void StockTotals::set(int lineId, const Line &line)
{
    // The old part leaves the totals first, so setting a line twice never counts it twice.
    remove(lineId);
    const Part p = partOf(line);
    // A line that adds nothing is not stored. Its earlier part has already been removed above.
    if (p.distr == 0 && p.rozn == 0)
        return;
    m_parts.emplace(lineId, p);
    m_distr += p.distr;
    m_rozn += p.rozn;
}

void StockTotals::remove(int lineId)
{
    const auto it = m_parts.find(lineId);
    if (it == m_parts.end())
        return;
    m_distr -= it->second.distr;
    m_rozn -= it->second.rozn;
    m_parts.erase(it);
}

Money StockTotals::byDistr() const
{
    return rounded(m_distr);
}

Money StockTotals::byRozn() const
{
    return rounded(m_rozn);
}
