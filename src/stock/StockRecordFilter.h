#pragma once

#include "StockRow.h"
#include "StockSearchText.h"

#include <QStringList>

#include <optional>

// The record filter of the stock list on a whole row, word by word as the
// search reload applies it to the rows its query returned: a row is shown
// when it has stock and every word matches it.
class StockRecordFilter
{
public:
    explicit StockRecordFilter(QStringList words);

    bool accepts(const StockRow &row) const;

private:
    bool wordMatches(const QString &word, const StockRow &row) const;

    QStringList m_words;
    std::optional<StockSearchText::DataMatrix> m_dataMatrix;
    std::optional<int> m_price;
};
