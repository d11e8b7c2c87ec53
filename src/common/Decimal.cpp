/*
 * Implements the out-of-line parts of Decimal: range checks, rounded division over 128-bit
 * intermediates, parsing and formatting of scaled integers, and the explicit instantiations for
 * scales 0, 2, 3 and 4. Decimal's inline operations compute in __int128 and pass the result
 * through checked or divRound, so leaving the 64-bit range surfaces as DecimalOverflow. fromDouble
 * goes through parseScaled, and both toString forms go through formatScaled.
 */
#include "Decimal.h"

#include <QLocale>

#include <cmath>
#include <limits>

namespace decimal_detail {

int64_t checked(__int128 value)
{
    if (value > std::numeric_limits<int64_t>::max() || value < std::numeric_limits<int64_t>::min())
        throw DecimalOverflow();
    return int64_t(value);
}

// C++ division truncates towards zero, so a quotient is pushed one step away from zero when twice
// the absolute remainder reaches the divisor. The divisor must be positive. Example: -7 / 2 gives
// q = -3 and r = 1; 2 >= 2, so the result is -4.
int64_t divRound(__int128 value, __int128 divisor)
{
    __int128 q = value / divisor;
    __int128 r = value % divisor;
    if (r < 0)
        r = -r;
    if (r * 2 >= divisor)
        q += value < 0 ? -1 : 1;
    return checked(q);
}

int64_t divTruncate(__int128 value, __int128 divisor)
{
    return checked(value / divisor);
}

// Only the first digit past `scale` decides the rounding, and it is applied to the magnitude
// before the sign. Example: "-1.235" at scale 2 gives whole 1, frac 23 and roundDigit 5, so the
// value is 124 and then -124. "1.2349" gives 123.
bool parseScaled(const QString &text, int scale, int64_t *out)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    int i = 0;
    bool negative = false;
    if (t[0] == QLatin1Char('-') || t[0] == QLatin1Char('+')) {
        negative = t[0] == QLatin1Char('-');
        ++i;
    }
    __int128 whole = 0;
    int digits = 0;
    for (; i < t.size() && t[i].isDigit(); ++i) {
        whole = whole * 10 + t[i].digitValue();
        // Capping the whole part at the int64 maximum on every digit keeps the 128-bit arithmetic
        // below from overflowing.
        if (whole > __int128(std::numeric_limits<int64_t>::max()))
            return false;
        ++digits;
    }
    __int128 frac = 0;
    int fracDigits = 0;
    int roundDigit = -1;
    if (i < t.size() && (t[i] == QLatin1Char('.') || t[i] == QLatin1Char(','))) {
        ++i;
        for (; i < t.size() && t[i].isDigit(); ++i) {
            if (fracDigits < scale) {
                frac = frac * 10 + t[i].digitValue();
                ++fracDigits;
            } else if (roundDigit < 0) {
                roundDigit = t[i].digitValue();
            }
            ++digits;
        }
    }
    // Rejects trailing characters and texts with no digit at all, such as "-" or ".". ".5" and
    // "5." are accepted.
    if (i != t.size() || digits == 0)
        return false;
    for (; fracDigits < scale; ++fracDigits)
        frac *= 10;
    __int128 value = whole * pow10(scale) + frac;
    if (roundDigit >= 5)
        value += 1;
    if (negative)
        value = -value;
    if (value > std::numeric_limits<int64_t>::max() || value < std::numeric_limits<int64_t>::min())
        return false;
    *out = int64_t(value);
    return true;
}

// Example: raw -5 at scale 2 gives magnitude 5 and divisor 100, so "0" plus the separator plus
// "05" makes "-0.05".
QString formatScaled(int64_t raw, int scale, QChar separator)
{
    const bool negative = raw < 0;
    // Work in unsigned space so that the minimum value formats too.
    const unsigned long long mag = negative ? 0ULL - static_cast<unsigned long long>(raw)
                                            : static_cast<unsigned long long>(raw);
    const unsigned long long f = static_cast<unsigned long long>(pow10(scale));
    QString s = QString::number(mag / f);
    if (scale > 0)
        s += separator + QString::number(mag % f).rightJustified(scale, QLatin1Char('0'));
    return negative ? QLatin1Char('-') + s : s;
}

int64_t scaledFromDouble(double value, int scale)
{
    if (!std::isfinite(value))
        throw DecimalOverflow();
    // Go through the shortest decimal text of the double, so 0.29 stays 0.29
    // instead of 0.28999999999999998 before rounding.
    int64_t raw = 0;
    const QString shortest = QString::number(value, 'f', QLocale::FloatingPointShortest);
    // A double whose shortest text has a whole part beyond the int64 range makes parseScaled fail,
    // which is reported as overflow.
    if (parseScaled(shortest, scale, &raw))
        return raw;
    throw DecimalOverflow();
}

} // namespace decimal_detail

// Only the first character of the locale's decimal point is used. An empty one falls back to '.'.
template <int N>
QString Decimal<N>::toString(const QLocale &locale) const
{
    const QString sep = locale.decimalPoint();
    return decimal_detail::formatScaled(m_raw, N, sep.isEmpty() ? QLatin1Char('.') : sep[0]);
}

// This member is defined only in this file, so toString(const QLocale &) is available only for the
// four scales instantiated here.
template class Decimal<0>;
template class Decimal<2>;
template class Decimal<3>;
template class Decimal<4>;
