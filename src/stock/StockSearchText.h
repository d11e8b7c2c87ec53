#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// How the stock search reads the text of its search box.
namespace StockSearchText {

// A scanned DataMatrix code: the GTIN and the serial of the marked unit.
struct DataMatrix
{
    QString gtin;   // 14 characters
    QString serial; // 13 characters, or empty when the code has none
};

// The search words of a search box text: the first group separator goes,
// underscores and quotes become blanks, double blanks become one (one pass),
// then the text splits at blanks and the first empty word ends the list.
QStringList words(const QString &text);

// A word read as a DataMatrix code: typed in the Russian keyboard layout it
// is converted back first; a code is longer than 30 characters and starts
// with "01".
std::optional<DataMatrix> dataMatrix(const QString &word);

// A word of digits only whose value is a positive 32-bit integer.
std::optional<int> positiveInteger(const QString &word);

// The search box holds a scanned DataMatrix code itself: at least 31
// characters starting with "01" (only such a search may take a marked unit).
bool isDataMatrixText(const QString &text);

} // namespace StockSearchText
