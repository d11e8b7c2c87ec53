/*
 * Moves stock rows between three forms: StockInput views of fetched bytes, compact StockRecord
 * entries whose texts are ids in shared text pools, and StockRow values for display. make interns
 * each text into its pool, and when given a previous record it keeps the ids of unchanged series
 * and DataMatrix texts. CodeKey packs short digit codes into the key itself, so they need no pool
 * entry. row decodes everything back into Qt types, and StockInputCopy holds owned copies of an
 * input so its views outlive the buffer they came from.
 */
#include "StockData.h"

#include "Cp1251.h"

namespace {

QString textOf(const TextPool &pool, uint32_t id)
{
    // TextPool::Null stands for SQL NULL and becomes an empty QString; pooled bytes are
    // Windows-1251 and are decoded here.
    return id == TextPool::Null ? QString() : Cp1251::decode(pool.text(id));
}

QString codeOf(const TextPool &pool, uint64_t key)
{
    return key == CodeKey::Null ? QString() : Cp1251::decode(CodeKey::text(key, pool));
}

QString lowerOf(const TextPool &pool, uint32_t id)
{
    return id == TextPool::Null ? QString() : Cp1251::decode(pool.lowerText(id));
}

QDate dateOf(int32_t julian)
{
    // StockRecord::NoDate gives an invalid QDate, which FindTovarModel shows as an empty cell.
    return julian == StockRecord::NoDate ? QDate() : QDate::fromJulianDay(julian);
}

template <int N> std::optional<Decimal<N>> decimalOf(int64_t raw, bool null)
{
    if (null)
        return std::nullopt;
    return Decimal<N>::fromRaw(raw);
}

std::optional<int> intOf(int32_t v, bool null)
{
    if (null)
        return std::nullopt;
    return v;
}

} // namespace

namespace {

// Pointers to the StockInput text members in a fixed order. StockInputCopy copies and rebuilds
// views through this list, so slot i always means the same field, and a text field missing from it
// is not kept.
std::string_view StockInput::*const kTextFields[] = {
    &StockInput::tradeName,     &StockInput::fabrName,   &StockInput::mnn,
    &StockInput::series,        &StockInput::ean13,      &StockInput::ean13Reserved,
    &StockInput::ean13Internal, &StockInput::gtin,       &StockInput::lineGtin,
    &StockInput::snDm,          &StockInput::dataMatrix, &StockInput::shelf,
    &StockInput::docType,
};

} // namespace

namespace CodeKey {

namespace {

// With the top bit set, the low bits are a pool id. With it clear, the key is a numeric code: its
// length sits from bit 58 up and its value below.
constexpr uint64_t kPooled = 1ull << 63;
constexpr int kLengthShift = 58;

// Up to 17 digits: 10^17 stays below 2^57, the length sits above.
bool numeric(std::string_view text, uint64_t *key)
{
    if (text.empty() || text.size() > 17)
        return false;
    uint64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + uint64_t(c - '0');
    }
    *key = (uint64_t(text.size()) << kLengthShift) | value;
    return true;
}

} // namespace

uint64_t make(std::string_view text, TextPool &pool)
{
    // A null view stays NULL, while an empty non-null text is not numeric and goes to the pool, so
    // NULL and empty stay distinct.
    if (!text.data())
        return Null;
    uint64_t key = 0;
    if (numeric(text, &key))
        return key;
    // Codes with other characters or more than 17 digits are interned and marked with the top bit.
    return kPooled | pool.intern(text);
}

uint64_t find(std::string_view text, const TextPool &pool)
{
    uint64_t key = 0;
    if (numeric(text, &key))
        return key;
    // Unlike make, a text not yet in the pool is not added; such a code gets Null.
    const uint32_t id = pool.find(text);
    return id == TextPool::Null ? Null : (kPooled | id);
}

std::string text(uint64_t key, const TextPool &pool)
{
    if (key == Null)
        return {};
    if (key & kPooled)
        return std::string(pool.text(uint32_t(key & ~kPooled)));
    const int length = int(key >> kLengthShift);
    std::string digits(size_t(length), '0');
    uint64_t value = key & ((1ull << kLengthShift) - 1);
    // Digits are written from the right until the value runs out, and the zeros left over are the
    // leading zeros kept by the length: length 4 with value 123 gives "0123".
    for (int i = length - 1; i >= 0 && value; --i, value /= 10)
        digits[size_t(i)] = char('0' + value % 10);
    return digits;
}

} // namespace CodeKey

StockInputCopy::StockInputCopy(const StockInput &input) : m_numbers(input.numbers)
{
    for (int i = 0; i < kTexts; ++i) {
        const std::string_view t = input.*kTextFields[i];
        // std::string cannot hold NULL, so this flag keeps NULL apart from an empty text for
        // view().
        m_null[i] = t.data() == nullptr;
        m_texts[i].assign(t.data() ? t : std::string_view());
    }
}

StockInput StockInputCopy::view() const
{
    StockInput in;
    for (int i = 0; i < kTexts; ++i)
        in.*kTextFields[i] = m_null[i] ? std::string_view() : std::string_view(m_texts[i]);
    in.numbers = m_numbers;
    return in;
}

StockData::StockData() = default;

namespace {

// An Appended pool grows by every text given to it: a row written over
// with the text it had keeps its number.
uint32_t appendOrKeep(TextPool &pool, std::string_view text, const StockRecord *previous,
                      uint32_t StockRecord::*field)
{
    if (previous) {
        const uint32_t old = previous->*field;
        // The old id is kept only when both are NULL or both hold the same bytes; anything else
        // goes through internOrNull.
        if (old == TextPool::Null ? text.data() == nullptr
                                  : text.data() != nullptr && pool.text(old) == text)
            return old;
    }
    return StockData::internOrNull(pool, text);
}

} // namespace

StockRecord StockData::make(const StockInput &in, const StockRecord *previous)
{
    StockRecord r = in.numbers;
    r.name = internOrNull(names, in.tradeName);
    r.maker = internOrNull(makers, in.fabrName);
    r.mnn = internOrNull(mnns, in.mnn);
    r.series = appendOrKeep(series, in.series, previous, &StockRecord::series);
    r.ean13 = CodeKey::make(in.ean13, codes);
    r.ean13Reserved = CodeKey::make(in.ean13Reserved, codes);
    r.ean13Internal = CodeKey::make(in.ean13Internal, codes);
    r.gtin = CodeKey::make(in.gtin, codes);
    r.lineGtin = CodeKey::make(in.lineGtin, codes);
    r.snDm = internOrNull(codes, in.snDm);
    r.dataMatrix = appendOrKeep(dataMatrixCodes, in.dataMatrix, previous, &StockRecord::dataMatrix);
    r.shelf = internOrNull(others, in.shelf);
    r.docType = internOrNull(others, in.docType);
    // A record built here is live whatever the input numbers held.
    r.deleted = false;
    return r;
}

QString StockData::tradeNamePrefix(const StockRecord &r)
{
    // No prefix when the pack size is NULL or at most 1; a balance of 3 whole units with pack 10
    // gives "(3/10) " before the name.
    if (r.isNull(StockRecord::NullFasovkaPack) || r.fasovkaPack <= 1)
        return QString();
    return QStringLiteral("(%1/%2) ")
        .arg(Quantity::fromRaw(r.balance).integerPart())
        .arg(r.fasovkaPack);
}

StockRow StockData::row(const StockRecord &r) const
{
    StockRow row;
    row.TRADE_NAME_LOWER = lowerOf(names, r.name);
    row.FABR_NAME_LOWER = lowerOf(makers, r.maker);
    row.ID = r.id;
    row.TRADE_NAME_ID = intOf(r.tradeNameId, r.isNull(StockRecord::NullTradeNameId));
    const QString name = textOf(names, r.name);
    const QString prefix = tradeNamePrefix(r);
    row.TRADE_NAME = prefix.isEmpty() ? name : prefix + name;
    row.FABR_NAME_ID = intOf(r.fabrNameId, r.isNull(StockRecord::NullFabrNameId));
    row.FABR_NAME = textOf(makers, r.maker);
    row.PRICE_DISTR = decimalOf<2>(r.priceDistr, r.isNull(StockRecord::NullPriceDistr));
    row.PRICE_ROZN = decimalOf<2>(r.priceRozn, r.isNull(StockRecord::NullPriceRozn));
    // PRICE_RUB is set only when there is a retail price, as the price's whole part.
    if (row.PRICE_ROZN)
        row.PRICE_RUB = int(row.PRICE_ROZN->integerPart());
    row.QNT_BALANCE = Quantity::fromRaw(r.balance);
    row.EAN13 = codeOf(codes, r.ean13);
    row.EAN13_RESERVED = codeOf(codes, r.ean13Reserved);
    row.SERIES = textOf(series, r.series);
    row.GDATE = dateOf(r.gdate);
    row.MNN_NAME = textOf(mnns, r.mnn);
    row.IS_GNVLS = r.gnvls;
    row.QNT_RESERVED = Quantity::fromRaw(r.reserved);
    row.DISTRIB_DATA_DOC = dateOf(r.distribDate);
    row.FASOVKA = r.fasovka;
    row.SET_DISCOUNT = decimalOf<2>(r.discount, r.isNull(StockRecord::NullDiscount));
    row.SHELF_NAME = textOf(others, r.shelf);
    row.EAN13_INTERNAL = codeOf(codes, r.ean13Internal);
    row.NAME_TYPE_DOC = textOf(others, r.docType);
    row.GTIN = codeOf(codes, r.gtin);
    // SN_DM went into the codes pool as plain text, not as a CodeKey, so it is read with textOf.
    row.SN_DM = textOf(codes, r.snDm);
    row.DATA_MATRIX_CODE = textOf(dataMatrixCodes, r.dataMatrix);
    row.HS_ID = r.hsId;
    row.FASOVKA_PACK = intOf(r.fasovkaPack, r.isNull(StockRecord::NullFasovkaPack));
    row.MOTIVATION_VALUE = intOf(r.motivation, r.isNull(StockRecord::NullMotivation));
    return row;
}
