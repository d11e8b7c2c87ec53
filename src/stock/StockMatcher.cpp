/*
 * Decides row by row whether a stock record belongs to the search result by working against the
 * pools of the loaded stock data instead of running SQL. The constructor sorts the words into one
 * kind and encodes them once: a lone DataMatrix code, a lone positive integer price, or text
 * words. matches then dispatches on that kind. Pool hits and code lookups are cached in the words
 * and codes and are extended only after a pool grows, which is why matching changes the matcher.
 */
#include "StockMatcher.h"

#include "Cp1251.h"
#include "StockSearchText.h"

namespace {

// TRUNC(PRICE * PACK) in whole roubles; false when either is NULL.
bool packPrice(const StockRecord &r, int64_t *roubles)
{
    if (r.isNull(StockRecord::NullPriceRozn) || r.isNull(StockRecord::NullFasovkaPack))
        return false;
    *roubles = int64_t(__int128(r.priceRozn) * r.fasovkaPack / 100);
    return true;
}

} // namespace

StockMatcher::StockMatcher(const QStringList &words, const StockData &data) : m_data(&data)
{
    if (words.isEmpty())
        return;
    // A DataMatrix reading wins over a price, and either applies only when the search is a single
    // word; a number among several words is searched as text.
    if (words.size() == 1) {
        if (const auto dm = StockSearchText::dataMatrix(words.front())) {
            m_kind = Kind::DataMatrix;
            m_gtin.usable = Cp1251::encode(dm->gtin, &m_gtin.bytes);
            m_serial.usable = Cp1251::encode(dm->serial, &m_serial.bytes);
            return;
        }
        if (const auto price = StockSearchText::positiveInteger(words.front())) {
            m_kind = Kind::Price;
            m_price = *price;
            return;
        }
    }
    m_kind = Kind::Text;
    for (const QString &text : words) {
        Word w;
        std::string bytes;
        // A word that Windows-1251 cannot encode stays unusable, and since a text search needs
        // every word, such a search matches no row.
        w.usable = Cp1251::encode(text, &bytes);
        if (w.usable) {
            w.lower = Cp1251::lowered(bytes);
            w.len13 = text.size() == 13;
            w.len14 = text.size() == 14;
            // The code keeps the typed case, because the query binds codes unlowered; its length
            // is counted in UTF-16 units of the original text.
            w.code.bytes = bytes;
            w.code.usable = w.len13 || w.len14;
        }
        m_words.push_back(std::move(w));
    }
}

bool StockMatcher::hit(const TextPool &pool, PoolHits &h, const std::string &needle, bool lowerForm,
                       uint32_t id)
{
    if (id == TextPool::Null)
        return false;
    // Texts from upTo to the end of the pool are scanned once and marked, so a record pointing at
    // a text added after compiling causes one catch-up scan of the new tail.
    if (id >= h.upTo) {
        pool.markContaining(needle, lowerForm, &h.hits, h.upTo);
        h.upTo = pool.size();
    }
    return h.hits[id] != 0;
}

uint64_t StockMatcher::codeKey(const TextPool &pool, Code &code)
{
    if (!code.usable)
        return CodeKey::Null;
    // A key once found is kept; a missing one is looked up again only after the pool has grown
    // since the last try.
    if (code.key == CodeKey::Null && code.poolSize != pool.size()) {
        code.key = CodeKey::find(code.bytes, pool);
        code.poolSize = pool.size();
    }
    return code.key;
}

uint32_t StockMatcher::poolId(const TextPool &pool, Code &code)
{
    if (!code.usable)
        return TextPool::Null;
    if (code.key == CodeKey::Null && code.poolSize != pool.size()) {
        code.key = pool.find(code.bytes);
        code.poolSize = pool.size();
    }
    return uint32_t(code.key);
}

bool StockMatcher::wordMatches(Word &w, const StockRecord &r)
{
    if (!w.usable)
        return false;
    // every text field without regard to case, as the query compares them
    if (hit(m_data->names, w.names, w.lower, true, r.name) ||
        hit(m_data->makers, w.makers, w.lower, true, r.maker) ||
        hit(m_data->mnns, w.mnns, w.lower, true, r.mnn) ||
        hit(m_data->series, w.series, w.lower, true, r.series))
        return true;
    if (w.len13 || w.len14) {
        const uint64_t code = codeKey(m_data->codes, w.code);
        if (code == CodeKey::Null)
            return false;
        if (w.len13)
            return r.ean13 == code || r.ean13Reserved == code || r.ean13Internal == code;
        return r.gtin == code;
    }
    return false;
}

bool StockMatcher::matches(const StockRecord &r)
{
    switch (m_kind) {
    case Kind::All:
        return true;
    case Kind::Text:
        if (!r.hasStock())
            return false;
        for (Word &w : m_words) {
            if (!wordMatches(w, r))
                return false;
        }
        return true;
    case Kind::Price: {
        if (!r.hasStock())
            return false;
        int64_t roubles = 0;
        // The package price is tried first; a marked unit also matches by its own retail price,
        // e.g. 12399 hundredths against the word 123.
        if (packPrice(r, &roubles) && roubles == m_price)
            return true;
        // the query lists every marked unit; the filter also takes its own price
        return r.hsId != 0 && !r.isNull(StockRecord::NullPriceRozn) && r.priceRozn / 100 == m_price;
    }
    case Kind::DataMatrix: {
        // Only a marked unit row with a serial and a GTIN can match, and both scanned codes must
        // exist in the code pool, so an unknown code matches nothing.
        if (!r.hasStock() || r.hsId == 0 || r.snDm == TextPool::Null || r.gtin == CodeKey::Null)
            return false;
        const uint64_t gtin = codeKey(m_data->codes, m_gtin);
        const uint32_t serial = poolId(m_data->codes, m_serial);
        return gtin != CodeKey::Null && serial != TextPool::Null && r.gtin == gtin &&
               r.snDm == serial;
    }
    }
    return false;
}
