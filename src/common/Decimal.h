#pragma once

#include <QString>

#include <compare>
#include <cstdint>
#include <stdexcept>

class QLocale;

namespace decimal_detail {

constexpr int64_t pow10(int n)
{
    int64_t r = 1;
    for (int i = 0; i < n; ++i)
        r *= 10;
    return r;
}

// Division rounding half away from zero; the divisor is positive.
int64_t divRound(__int128 value, __int128 divisor);
// Division dropping the fraction (towards zero).
int64_t divTruncate(__int128 value, __int128 divisor);
int64_t checked(__int128 value);

// Parses "-123.456" / "123,4" into an integer with `scale` decimals, rounding
// half away from zero. Returns false on anything that is not a plain number.
bool parseScaled(const QString &text, int scale, int64_t *out);
QString formatScaled(int64_t raw, int scale, QChar separator);
int64_t scaledFromDouble(double value, int scale);

} // namespace decimal_detail

class DecimalOverflow : public std::overflow_error
{
public:
    DecimalOverflow() : std::overflow_error("decimal value out of range") {}
};

// Exact fixed-point number with N decimal places over a 64-bit integer.
// Every operation that could leave the 64-bit range throws DecimalOverflow.
template <int N>
class Decimal
{
    static_assert(N >= 0 && N <= 8);

public:
    static constexpr int Scale = N;
    static constexpr int64_t One = decimal_detail::pow10(N);

    constexpr Decimal() = default;
    constexpr Decimal(int value) : m_raw(int64_t(value) * One) {}

    static constexpr Decimal fromRaw(int64_t raw)
    {
        Decimal d;
        d.m_raw = raw;
        return d;
    }
    static Decimal fromInt(int64_t value)
    {
        return fromRaw(decimal_detail::checked(__int128(value) * One));
    }
    // Rounds half away from zero to N places. Only for values that arrive as
    // real numbers from an interface declared that way.
    static Decimal fromDouble(double value)
    {
        return fromRaw(decimal_detail::scaledFromDouble(value, N));
    }
    // Accepts a point or a comma as the separator; rounds extra digits half
    // away from zero. Sets *ok (when given) and returns 0 on bad text.
    static Decimal fromString(const QString &text, bool *ok = nullptr)
    {
        int64_t raw = 0;
        const bool good = decimal_detail::parseScaled(text, N, &raw);
        if (ok)
            *ok = good;
        return good ? fromRaw(raw) : Decimal();
    }
    // Converts from another scale, rounding half away from zero when it drops digits.
    template <int M>
    static Decimal from(Decimal<M> other)
    {
        if constexpr (M <= N)
            return fromRaw(decimal_detail::checked(__int128(other.raw())
                                                   * decimal_detail::pow10(N - M)));
        else
            return fromRaw(decimal_detail::divRound(other.raw(), decimal_detail::pow10(M - N)));
    }

    constexpr int64_t raw() const { return m_raw; }
    double toDouble() const { return double(m_raw) / double(One); }
    // The value scaled to `places` decimals as an integer (kopecks: 2,
    // thousandths: 3), rounded half away from zero.
    int64_t scaled(int places) const
    {
        if (places >= N)
            return decimal_detail::checked(__int128(m_raw) * decimal_detail::pow10(places - N));
        return decimal_detail::divRound(m_raw, decimal_detail::pow10(N - places));
    }
    int64_t kopecks() const { return scaled(2); }
    int64_t thousandths() const { return scaled(3); }
    // Whole part, dropping the fraction.
    int64_t integerPart() const { return m_raw / One; }

    // Keeps `places` decimals (places <= N), dropping the rest.
    Decimal truncated(int places) const
    {
        if (places >= N)
            return *this;
        const int64_t f = decimal_detail::pow10(N - places);
        return fromRaw(m_raw / f * f);
    }
    // Keeps `places` decimals, rounding half away from zero.
    Decimal rounded(int places) const
    {
        if (places >= N)
            return *this;
        const int64_t f = decimal_detail::pow10(N - places);
        return fromRaw(decimal_detail::checked(__int128(decimal_detail::divRound(m_raw, f)) * f));
    }

    // True when the value fits a NUMERIC(precision, N) column.
    bool fitsPrecision(int precision) const
    {
        if (precision >= 18)
            return true;
        const int64_t limit = decimal_detail::pow10(precision);
        return m_raw < limit && m_raw > -limit;
    }

    QString toString() const { return decimal_detail::formatScaled(m_raw, N, QLatin1Char('.')); }
    QString toString(const QLocale &locale) const;
    // The shortest form with a point: no trailing zeros, no point for a whole number.
    QString toShortString() const
    {
        QString t = toString();
        if (N > 0) {
            while (t.endsWith(QLatin1Char('0')))
                t.chop(1);
            if (t.endsWith(QLatin1Char('.')))
                t.chop(1);
        }
        return t;
    }

    bool isZero() const { return m_raw == 0; }
    bool isNegative() const { return m_raw < 0; }
    Decimal abs() const { return m_raw < 0 ? -*this : *this; }

    Decimal operator-() const { return fromRaw(decimal_detail::checked(-__int128(m_raw))); }
    Decimal operator+(Decimal o) const
    {
        return fromRaw(decimal_detail::checked(__int128(m_raw) + o.m_raw));
    }
    Decimal operator-(Decimal o) const
    {
        return fromRaw(decimal_detail::checked(__int128(m_raw) - o.m_raw));
    }
    Decimal &operator+=(Decimal o) { return *this = *this + o; }
    Decimal &operator-=(Decimal o) { return *this = *this - o; }
    Decimal operator*(int64_t k) const
    {
        return fromRaw(decimal_detail::checked(__int128(m_raw) * k));
    }
    // Product rounded half away from zero to N places.
    template <int M>
    Decimal mul(Decimal<M> o) const
    {
        return fromRaw(decimal_detail::divRound(__int128(m_raw) * o.raw(),
                                                decimal_detail::pow10(M)));
    }
    // Quotient rounded half away from zero to N places; throws on division by zero.
    template <int M>
    Decimal div(Decimal<M> o) const
    {
        if (o.raw() == 0)
            throw std::domain_error("division by zero");
        __int128 num = __int128(m_raw) * decimal_detail::pow10(M);
        __int128 den = o.raw();
        if (den < 0) {
            num = -num;
            den = -den;
        }
        return fromRaw(decimal_detail::divRound(num, den));
    }
    Decimal div(int64_t k) const { return div(Decimal<0>::fromRaw(k)); }

    friend constexpr bool operator==(Decimal a, Decimal b) = default;
    friend constexpr auto operator<=>(Decimal a, Decimal b) = default;

private:
    int64_t m_raw = 0;
};

using Money = Decimal<2>;
using Quantity = Decimal<4>;
