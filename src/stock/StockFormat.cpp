/*
 * Formats stock quantities and money as text using Russian locale separators and thousands
 * grouping. Each formatter splits a raw scaled integer into its whole and fractional parts.
 */
#include "StockFormat.h"

#include <QLocale>

namespace {

QString grouped(int64_t whole)
{
    const QLocale ru(QLocale::Russian, QLocale::Russia);
    return ru.toString(qlonglong(whole));
}

QString decimalSeparator()
{
    return QLocale(QLocale::Russian, QLocale::Russia).decimalPoint();
}

} // namespace

namespace StockFormat {

QString quantity(Quantity q)
{
    const int64_t raw = q.raw();
    // The sign is removed before splitting and added back at the end. Otherwise a value such as
    // raw -5000 (-0.5) would have a whole part of 0 and print without its minus.
    const bool negative = raw < 0;
    const uint64_t a = negative ? uint64_t(-raw) : uint64_t(raw);
    QString text = grouped(int64_t(a / 10000));
    QString fraction = QStringLiteral("%1").arg(a % 10000, 4, 10, QLatin1Char('0'));
    // Trailing zeros are trimmed, so raw 12345000 gives fraction "5000", then "5", and prints as 1
    // 234,5. A whole number prints without a separator.
    while (fraction.endsWith(QLatin1Char('0')))
        fraction.chop(1);
    if (!fraction.isEmpty())
        text += decimalSeparator() + fraction;
    return negative ? QLatin1Char('-') + text : text;
}

// Money always keeps two decimals. For example, raw -150 prints as -1,50.
QString money(Money m)
{
    const int64_t raw = m.raw();
    const bool negative = raw < 0;
    const uint64_t a = negative ? uint64_t(-raw) : uint64_t(raw);
    const QString text = grouped(int64_t(a / 100)) + decimalSeparator() +
                         QStringLiteral("%1").arg(a % 100, 2, 10, QLatin1Char('0'));
    return negative ? QLatin1Char('-') + text : text;
}

} // namespace StockFormat
