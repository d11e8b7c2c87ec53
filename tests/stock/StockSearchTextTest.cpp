#include "stock/Cp1251.h"
#include "stock/StockSearchText.h"
#include "stock/TextPool.h"

#include <gtest/gtest.h>

namespace {

const QChar GS(0x1D);

// A DataMatrix code as a scanner sends it: GTIN, serial, then the crypto
// parts after group separators.
QString dataMatrixCode(const QString &gtin, const QString &serial)
{
    return QStringLiteral("01") + gtin + QStringLiteral("21") + serial + GS +
           QStringLiteral("91EE10") + GS + QStringLiteral("92") +
           QStringLiteral("dGVzdGNyeXB0b3RhaWxmb3JhZGF0YW1hdHJpeGNvZGU=");
}

// What the same keys type while the Russian layout is on.
QString inRussianLayout(const QString &text)
{
    const QString latin = QStringLiteral("qwertyuiopasdfghjklzxcvbnmQWERTYUIOPASDFGHJKLZXCVBNM/?");
    const QString russian =
        QStringLiteral("йцукенгшщзфывапролдячсмитьЙЦУКЕНГШЩЗФЫВАПРОЛДЯЧСМИТЬ.,");
    QString out = text;
    for (QChar &c : out) {
        const qsizetype i = latin.indexOf(c);
        if (i >= 0)
            c = russian.at(i);
    }
    return out;
}

TEST(StockSearchText, WordsOfTheSearchBox)
{
    struct Case
    {
        QString text;
        QStringList words;
    };
    const Case cases[] = {
        {QStringLiteral("анальгин таб"), {QStringLiteral("анальгин"), QStringLiteral("таб")}},
        {QString(), {}},
        {QStringLiteral("   "), {}},
        {QString(GS), {}},
        // only the first group separator goes
        {GS + QStringLiteral("01a") + GS + QStringLiteral("b"), {QStringLiteral("01a") + GS + "b"}},
        // quotes become blanks, the double blank one
        {QStringLiteral("но_шпа \"форте\""),
         {QStringLiteral("но"), QStringLiteral("шпа"), QStringLiteral("форте")}},
        {QStringLiteral("но_шпа 'форте'"),
         {QStringLiteral("но"), QStringLiteral("шпа"), QStringLiteral("форте")}},
        {QStringLiteral("а  б"), {QStringLiteral("а"), QStringLiteral("б")}},
        // one pass: four blanks leave two, and the empty word ends the list
        {QStringLiteral("а    б"), {QStringLiteral("а")}},
        {QStringLiteral(" а б"), {}},
        {QStringLiteral("а б "), {QStringLiteral("а"), QStringLiteral("б")}},
        {QStringLiteral("анальгин'--"), {QStringLiteral("анальгин"), QStringLiteral("--")}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(StockSearchText::words(c.text), c.words) << c.text.toStdString();
}

TEST(StockSearchText, DataMatrixCodes)
{
    const QString gtin = QStringLiteral("04600000000035");
    const QString serial = QStringLiteral("AbCdEfGhIjKlM");
    const QString code = dataMatrixCode(gtin, serial);

    auto dm = StockSearchText::dataMatrix(code);
    ASSERT_TRUE(dm);
    EXPECT_EQ(dm->gtin, gtin);
    EXPECT_EQ(dm->serial, serial);

    // typed while the Russian layout was on
    dm = StockSearchText::dataMatrix(inRussianLayout(code));
    ASSERT_TRUE(dm);
    EXPECT_EQ(dm->gtin, gtin);
    EXPECT_EQ(dm->serial, serial);

    // the serial further on: found by "21", 13 characters, "91"
    dm = StockSearchText::dataMatrix(QStringLiteral("01") + gtin + QStringLiteral("17270101") +
                                     QStringLiteral("21") + serial + GS + QStringLiteral("91EE10"));
    ASSERT_TRUE(dm);
    EXPECT_EQ(dm->serial, serial);

    // no serial to be found
    dm = StockSearchText::dataMatrix(QStringLiteral("01") + gtin +
                                     QStringLiteral("17270101xxxxxxxxx"));
    ASSERT_TRUE(dm);
    EXPECT_TRUE(dm->serial.isEmpty());

    // not a code: too short, or not starting with "01"
    EXPECT_FALSE(StockSearchText::dataMatrix(code.left(30)));
    EXPECT_FALSE(StockSearchText::dataMatrix(QStringLiteral("02") + code.mid(2)));
    EXPECT_FALSE(StockSearchText::dataMatrix(QStringLiteral("анальгин")));

    EXPECT_TRUE(StockSearchText::isDataMatrixText(code));
    EXPECT_FALSE(StockSearchText::isDataMatrixText(code.left(30)));
}

TEST(StockSearchText, PositiveIntegers)
{
    EXPECT_EQ(StockSearchText::positiveInteger(QStringLiteral("125")), 125);
    EXPECT_EQ(StockSearchText::positiveInteger(QStringLiteral("0125")), 125);
    EXPECT_EQ(StockSearchText::positiveInteger(QStringLiteral("2147483647")), 2147483647);
    for (const char *no : {"0", "-5", "+5", "12.5", "12a", "", "2147483648", "4600000000011"})
        EXPECT_FALSE(StockSearchText::positiveInteger(QString::fromLatin1(no))) << no;
}

TEST(Cp1251, LowerAndOrder)
{
    std::string bytes;
    ASSERT_TRUE(Cp1251::encode(QStringLiteral("АНАЛЬГИН Ёж Їжак Ab"), &bytes));
    EXPECT_EQ(Cp1251::decode(Cp1251::lowered(bytes)), QStringLiteral("анальгин ёж їжак ab"));
    std::string other;
    EXPECT_FALSE(Cp1251::encode(QStringLiteral("ẞ"), &other));
    EXPECT_TRUE(other.empty());

    // trailing blanks do not count; then bytes, a shorter text first
    EXPECT_EQ(Cp1251::compare("ab", "ab  "), 0);
    EXPECT_LT(Cp1251::compare("ab", "ab\t"), 0);
    EXPECT_LT(Cp1251::compare("ab", "abc"), 0);
    EXPECT_LT(Cp1251::compare("z", "\xE0"), 0); // Latin before Cyrillic
}

TEST(TextPool, InternsAndFindsTextsContainingAWord)
{
    TextPool pool(TextPool::DistinctLower);
    const uint32_t a = pool.intern("Abc");
    const uint32_t b = pool.intern("xyz");
    const uint32_t empty = pool.intern("");
    EXPECT_EQ(pool.intern("Abc"), a);
    EXPECT_NE(empty, TextPool::Null);
    EXPECT_EQ(pool.find("xyz"), b);
    EXPECT_EQ(pool.find("nope"), TextPool::Null);
    for (int i = 0; i < 1000; ++i)
        pool.intern(std::to_string(i));
    EXPECT_EQ(pool.find("999"), pool.intern("999"));
    EXPECT_EQ(pool.text(a), "Abc");
    EXPECT_EQ(pool.lowerText(a), "abc");

    std::vector<uint8_t> hits;
    pool.markContaining("bc", false, &hits);
    EXPECT_EQ(hits[a], 1);
    EXPECT_EQ(hits[b], 0);
    hits.clear();
    pool.markContaining("ab", false, &hits); // the stored form is "Abc"
    EXPECT_EQ(hits[a], 0);
    pool.markContaining("ab", true, &hits);
    EXPECT_EQ(hits[a], 1);
    // a word never runs across two texts
    hits.clear();
    pool.markContaining("cx", false, &hits);
    EXPECT_EQ(std::count(hits.begin(), hits.end(), 1), 0);
    hits.clear();
    pool.markContaining(std::string_view("c\0x", 3), false, &hits);
    EXPECT_EQ(std::count(hits.begin(), hits.end(), 1), 0);
    // only the texts from a number on
    hits.clear();
    pool.markContaining("9", false, &hits, pool.find("990"));
    EXPECT_EQ(hits[pool.find("99")], 0);
    EXPECT_EQ(hits[pool.find("990")], 1);
    EXPECT_EQ(hits[pool.find("999")], 1);

    // texts that hardly repeat are appended as they come
    TextPool appended(TextPool::Appended);
    const uint32_t first = appended.intern("A1");
    const uint32_t second = appended.intern("A1");
    EXPECT_NE(first, second);
    EXPECT_EQ(appended.text(second), "A1");
    EXPECT_EQ(appended.find("A1"), TextPool::Null);
    hits.clear();
    appended.markContaining("1", false, &hits);
    EXPECT_EQ(hits[first], 1);
    EXPECT_EQ(hits[second], 1);
}

} // namespace
