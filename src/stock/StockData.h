#pragma once

#include "StockRow.h"
#include "TextPool.h"

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

// A barcode or GTIN as one number, so that most codes need no pool and an
// equality test is one comparison: up to 17 digits are their value with
// their length above it; any other text is its number in the code pool with
// the top bit set; NULL is 0.
namespace CodeKey {

constexpr uint64_t Null = 0;
// Interns a text that is not all digits.
uint64_t make(std::string_view text, TextPool &pool);
// The key of a text already there; Null for a text the pool does not hold.
uint64_t find(std::string_view text, const TextPool &pool);
std::string text(uint64_t key, const TextPool &pool);

} // namespace CodeKey

// One stock row held compactly: texts as numbers of their pools, money and
// quantities as raw scaled integers, dates as Julian days.
struct StockRecord
{
    static constexpr int32_t NoDate = std::numeric_limits<int32_t>::min();
    // Fields that may be NULL besides texts and dates.
    enum NullBit : uint16_t {
        NullTradeNameId = 1,
        NullFabrNameId = 2,
        NullPriceDistr = 4,
        NullPriceRozn = 8,
        NullDiscount = 16,
        NullFasovkaPack = 32,
        NullMotivation = 64,
    };

    uint32_t name = 0; // trade name, without the part-batch prefix
    uint32_t maker = 0;
    uint32_t mnn = 0;
    uint32_t series = 0;
    // barcodes and GTINs as code keys (CodeKey)
    uint64_t ean13 = 0, ean13Reserved = 0, ean13Internal = 0;
    uint64_t gtin = 0;               // of the marked unit
    uint64_t lineGtin = 0;           // of the batch line
    uint32_t snDm = 0;               // code pool
    uint32_t dataMatrix = 0;         // DataMatrix code pool
    uint32_t shelf = 0, docType = 0; // other texts
    int32_t id = 0;
    int32_t tradeNameId = 0;
    int32_t fabrNameId = 0;
    int32_t hsId = 0;
    int32_t fasovka = 1; // at least 1
    int32_t fasovkaPack = 1;
    int32_t motivation = 0;
    int32_t gdate = NoDate;
    int32_t distribDate = NoDate;
    int64_t priceDistr = 0; // kopecks
    int64_t priceRozn = 0;
    int64_t discount = 0;
    int64_t balance = 0; // 4 decimals
    int64_t reserved = 0;
    uint16_t nulls = 0;
    bool gnvls = false;
    bool deleted = false;

    bool isNull(NullBit bit) const { return (nulls & bit) != 0; }
    bool hasStock() const { return balance + reserved > 0; }
};

// A stock row as the database gives it, texts as Windows-1251 bytes. A text
// whose data() is nullptr is NULL.
struct StockInput
{
    std::string_view tradeName, fabrName, mnn, series;
    std::string_view ean13, ean13Reserved, ean13Internal, gtin, lineGtin, snDm, dataMatrix;
    std::string_view shelf, docType;
    StockRecord numbers; // the numeric fields; its text numbers are ignored
};

// A StockInput that owns its texts (rows kept past the cursor that read them).
class StockInputCopy
{
public:
    explicit StockInputCopy(const StockInput &input);
    StockInput view() const;

private:
    static constexpr int kTexts = 13;
    std::string m_texts[kTexts];
    bool m_null[kTexts] = {};
    StockRecord m_numbers;
};

// The pools and records of a stock list.
class StockData
{
public:
    StockData();

    TextPool names{TextPool::DistinctLower};
    TextPool makers{TextPool::DistinctLower};
    TextPool mnns{TextPool::DistinctLower};
    // a series and a scanned code mostly belong to one batch or unit only
    TextPool series{TextPool::AppendedLower};
    TextPool codes; // barcodes, GTINs, serials: compared by number
    TextPool dataMatrixCodes{TextPool::Appended};
    TextPool others; // shelves, document kinds
    std::vector<StockRecord> records;

    // A record of `input` with its texts interned in these pools; texts
    // equal to those of `previous` keep their numbers.
    StockRecord make(const StockInput &input, const StockRecord *previous = nullptr);
    // The row as the list shows it.
    StockRow row(const StockRecord &r) const;
    // "(whole balance/pack) " before the name of a part batch.
    static QString tradeNamePrefix(const StockRecord &r);

    static uint32_t internOrNull(TextPool &pool, std::string_view text)
    {
        return text.data() ? pool.intern(text) : TextPool::Null;
    }
};
