/*
 * Decides whether one stock row passes the search words. The constructor picks the mode once: a
 * single word is tried as a DataMatrix code, then as a positive whole price; otherwise every word
 * must match the row on its own.
 */
#include "StockRecordFilter.h"

StockRecordFilter::StockRecordFilter(QStringList words) : m_words(std::move(words))
{
    if (m_words.size() != 1)
        return;
    m_dataMatrix = StockSearchText::dataMatrix(m_words.front());
    if (!m_dataMatrix)
        m_price = StockSearchText::positiveInteger(m_words.front());
}

bool StockRecordFilter::accepts(const StockRow &row) const
{
    if (m_words.isEmpty())
        return true;
    // Once there are words, a row whose balance plus reserve is zero or less never passes,
    // whatever the words say.
    if (row.QNT_BALANCE + row.QNT_RESERVED <= Quantity(0))
        return false;
    if (m_dataMatrix)
        return row.SN_DM == m_dataMatrix->serial && row.GTIN == m_dataMatrix->gtin;
    if (m_price) {
        if (row.PRICE_RUB == *m_price)
            return true;
        if (!row.PRICE_ROZN || !row.FASOVKA_PACK)
            return false;
        // This is the price of a whole pack from the retail price times its parts, cut to whole
        // roubles. For example 12.50 × 10 = 125.00 matches the word "125".
        return (*row.PRICE_ROZN * *row.FASOVKA_PACK).integerPart() == *m_price;
    }
    for (const QString &word : m_words) {
        if (!wordMatches(word, row))
            return false;
    }
    return true;
}

bool StockRecordFilter::wordMatches(const QString &word, const StockRow &row) const
{
    // МНН and series without regard to case, as names and makers
    const QString lower = word.toLower();
    if (row.TRADE_NAME_LOWER.contains(lower) || row.FABR_NAME_LOWER.contains(lower) ||
        row.MNN_NAME.toLower().contains(lower) || row.SERIES.toLower().contains(lower))
        return true;
    // Barcodes are compared only after the name, maker, МНН and series have failed, and only at
    // their exact lengths.
    if (word.size() == 13)
        return word == row.EAN13 || word == row.EAN13_RESERVED || word == row.EAN13_INTERNAL;
    if (word.size() == 14)
        return word == row.GTIN;
    return false;
}
