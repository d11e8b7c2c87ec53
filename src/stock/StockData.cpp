#include "StockData.h"

#include "Cp1251.h"

namespace {

QString textOf(const TextPool &pool, uint32_t id)
{
    return id == TextPool::Null ? QString() : Cp1251::decode(pool.text(id));
}

QString lowerOf(const TextPool &pool, uint32_t id)
{
    return id == TextPool::Null ? QString() : Cp1251::decode(pool.lowerText(id));
}

QDate dateOf(int32_t julian)
{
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

std::string_view StockInput::*const kTextFields[] = {
    &StockInput::tradeName,     &StockInput::fabrName,   &StockInput::mnn,
    &StockInput::series,        &StockInput::ean13,      &StockInput::ean13Reserved,
    &StockInput::ean13Internal, &StockInput::gtin,       &StockInput::lineGtin,
    &StockInput::snDm,          &StockInput::dataMatrix, &StockInput::shelf,
    &StockInput::docType,
};

} // namespace

StockInputCopy::StockInputCopy(const StockInput &input) : m_numbers(input.numbers)
{
    for (int i = 0; i < kTexts; ++i) {
        const std::string_view t = input.*kTextFields[i];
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

StockRecord StockData::make(const StockInput &in)
{
    StockRecord r = in.numbers;
    r.name = internOrNull(names, in.tradeName);
    r.maker = internOrNull(makers, in.fabrName);
    r.mnn = internOrNull(mnns, in.mnn);
    r.series = internOrNull(series, in.series);
    r.ean13 = internOrNull(codes, in.ean13);
    r.ean13Reserved = internOrNull(codes, in.ean13Reserved);
    r.ean13Internal = internOrNull(codes, in.ean13Internal);
    r.gtin = internOrNull(codes, in.gtin);
    r.lineGtin = internOrNull(codes, in.lineGtin);
    r.snDm = internOrNull(codes, in.snDm);
    r.dataMatrix = internOrNull(others, in.dataMatrix);
    r.shelf = internOrNull(others, in.shelf);
    r.docType = internOrNull(others, in.docType);
    r.deleted = false;
    return r;
}

QString StockData::tradeNamePrefix(const StockRecord &r)
{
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
    if (row.PRICE_ROZN)
        row.PRICE_RUB = int(row.PRICE_ROZN->integerPart());
    row.QNT_BALANCE = Quantity::fromRaw(r.balance);
    row.EAN13 = textOf(codes, r.ean13);
    row.EAN13_RESERVED = textOf(codes, r.ean13Reserved);
    row.SERIES = textOf(series, r.series);
    row.GDATE = dateOf(r.gdate);
    row.MNN_NAME = textOf(mnns, r.mnn);
    row.IS_GNVLS = r.gnvls;
    row.QNT_RESERVED = Quantity::fromRaw(r.reserved);
    row.DISTRIB_DATA_DOC = dateOf(r.distribDate);
    row.FASOVKA = r.fasovka;
    row.SET_DISCOUNT = decimalOf<2>(r.discount, r.isNull(StockRecord::NullDiscount));
    row.SHELF_NAME = textOf(others, r.shelf);
    row.EAN13_INTERNAL = textOf(codes, r.ean13Internal);
    row.NAME_TYPE_DOC = textOf(others, r.docType);
    row.GTIN = textOf(codes, r.gtin);
    row.SN_DM = textOf(codes, r.snDm);
    row.DATA_MATRIX_CODE = textOf(others, r.dataMatrix);
    row.HS_ID = r.hsId;
    row.FASOVKA_PACK = intOf(r.fasovkaPack, r.isNull(StockRecord::NullFasovkaPack));
    row.MOTIVATION_VALUE = intOf(r.motivation, r.isNull(StockRecord::NullMotivation));
    return row;
}
