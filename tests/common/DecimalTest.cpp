/*
 * Checks the fixed-point Money and Quantity types. The raw values below show that Money keeps
 * hundredths and Quantity keeps ten-thousandths, each in an int64. Cases cover parsing with
 * half-away-from-zero rounding, refusal of malformed or oversized text, formatting, rescaling
 * between the two types, exact arithmetic and the overflow exceptions.
 */
#include "common/Decimal.h"

#include <QLocale>

#include <gtest/gtest.h>

TEST(Decimal, ParsesAndRoundsHalfAwayFromZero)
{
    struct Case
    {
        const char *text;
        // Expected raw value in hundredths, so "12.35" is 1235.
        int64_t raw2;
    };
    // A third decimal digit of 5 rounds away from zero on either sign, so "1.995" becomes 200 and
    // "-0.005" becomes -1, while a 4 rounds to 0. A comma is accepted as the separator.
    const Case cases[] = {
        {"0.29", 29},       {"12.35", 1235},  {"-0.005", -1}, {"0.005", 1},
        {"0.004", 0},       {"-0.004", 0},    {"12,5", 1250}, {"+3", 300},
        {"9999999999999.99", 999999999999999}, {"1.995", 200}, {"-1.995", -200},
    };
    for (const auto &c : cases) {
        bool ok = false;
        const auto d = Money::fromString(QString::fromUtf8(c.text), &ok);
        EXPECT_TRUE(ok) << c.text;
        EXPECT_EQ(d.raw(), c.raw2) << c.text;
    }
}

TEST(Decimal, RejectsText)
{
    for (const char *bad : {"", " ", "abc", "1.2.3", "1e5", "-", ".", "12a", "1 000"}) {
        bool ok = true;
        // A refused text yields raw 0 as well as ok false.
        EXPECT_EQ(Money::fromString(QString::fromUtf8(bad), &ok).raw(), 0) << bad;
        EXPECT_FALSE(ok) << bad;
    }
    bool ok = true;
    Money::fromString(QStringLiteral("99999999999999999999"), &ok);
    EXPECT_FALSE(ok);
}

TEST(Decimal, FormatsWithPointOrLocaleSeparator)
{
    EXPECT_EQ(Money::fromRaw(-1).toString(), QStringLiteral("-0.01"));
    EXPECT_EQ(Money::fromRaw(123456).toString(), QStringLiteral("1234.56"));
    EXPECT_EQ(Quantity::fromRaw(3333).toString(), QStringLiteral("0.3333"));
    EXPECT_EQ(Money::fromRaw(1250).toString(QLocale(QLocale::Russian)), QStringLiteral("12,50"));
    // The most negative raw value formats correctly, with no overflow when its sign is dropped.
    EXPECT_EQ(Money::fromRaw(std::numeric_limits<int64_t>::min()).toString(),
              QStringLiteral("-92233720368547758.08"));
}

TEST(Decimal, TruncateRoundAndScale)
{
    // Raw 23456. truncated(2) cuts it to 2.34 (23400) and rounded(2) gives 2.35, both kept in
    // Quantity units; thousandths() rounds it to 2346 and kopecks() to 235.
    const auto q = Quantity::fromString(QStringLiteral("2.3456"));
    EXPECT_EQ(q.truncated(2).raw(), 23400);
    EXPECT_EQ(q.rounded(2).raw(), 23500);
    EXPECT_EQ((-q).rounded(3).raw(), -23460);
    EXPECT_EQ(q.thousandths(), 2346);
    EXPECT_EQ(q.kopecks(), 235);
    EXPECT_EQ(Money::fromString(QStringLiteral("301.5")).kopecks(), 30150);
    EXPECT_EQ(Money::from(Quantity::fromRaw(-50)).raw(), -1); // -0.005 -> -0.01
    EXPECT_EQ(Quantity::from(Money::fromRaw(29)).raw(), 2900);
    // The nearest doubles to 150.505 and -2.675 lie just short of them in magnitude, yet the
    // expected results round as the decimal text would: 15051 and -268.
    EXPECT_EQ(Money::fromDouble(0.29).raw(), 29);
    EXPECT_EQ(Money::fromDouble(150.505).raw(), 15051);
    EXPECT_EQ(Money::fromDouble(-2.675).raw(), -268);
}

TEST(Decimal, ArithmeticIsExact)
{
    // 0.1 + 0.2 is 0.3 exactly, unlike double.
    EXPECT_EQ(Money::fromString(QStringLiteral("0.1")) + Money::fromString(QStringLiteral("0.2")),
              Money::fromString(QStringLiteral("0.3")));
    // 150.50 x 2 packs; 1/3 of a pack at 100.00.
    const Money price = Money::fromString(QStringLiteral("150.50"));
    EXPECT_EQ(price.mul(Quantity::fromInt(2)).raw(), 30100);
    const Quantity third = Quantity::fromInt(1).div(3);
    EXPECT_EQ(third.raw(), 3333);
    EXPECT_EQ(Money::fromInt(100).mul(third).raw(), 3333);
    // 10 / 3 is 3.333… and gives 333, while -10 / 6 is -1.666… and gives -167, so division rounds
    // to nearest rather than cutting. Dividing by a zero Quantity throws std::domain_error.
    EXPECT_EQ(Money::fromInt(10).div(Quantity::fromInt(3)).raw(), 333);
    EXPECT_EQ(Money::fromInt(-10).div(Quantity::fromInt(6)).raw(), -167);
    EXPECT_THROW(Money::fromInt(1).div(Quantity()), std::domain_error);
}

TEST(Decimal, RangeIsChecked)
{
    // Sums, negation, multiplication and conversion from double that leave the int64 range throw
    // DecimalOverflow.
    const Money max = Money::fromRaw(std::numeric_limits<int64_t>::max());
    EXPECT_THROW(max + Money::fromRaw(1), DecimalOverflow);
    EXPECT_THROW(-Money::fromRaw(std::numeric_limits<int64_t>::min()), DecimalOverflow);
    EXPECT_THROW(max * 2, DecimalOverflow);
    EXPECT_THROW(Money::fromDouble(1e30), DecimalOverflow);
    // fitsPrecision(15) counts all digits: 9999999999999.99 has 15, and one more whole digit fails
    // with either sign.
    EXPECT_TRUE(Money::fromString(QStringLiteral("9999999999999.99")).fitsPrecision(15));
    EXPECT_FALSE(Money::fromString(QStringLiteral("10000000000000.00")).fitsPrecision(15));
    EXPECT_FALSE(Money::fromString(QStringLiteral("-10000000000000.00")).fitsPrecision(15));
}

TEST(Decimal, Compares)
{
    EXPECT_LT(Money::fromRaw(-1), Money());
    EXPECT_GT(Quantity::fromRaw(1), Quantity());
    // The integer constructor counts whole units, so Money(3) is raw 300.
    EXPECT_EQ(Money(3), Money::fromRaw(300));
}
