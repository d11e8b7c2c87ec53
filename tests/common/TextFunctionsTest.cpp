/*
 * Runs one table of cases over the text helpers: URL encoding, delimited field extraction, EAN
 * checking and keyboard layout conversion. Each case defers its call in a std::function, so a
 * single loop compares all results and labels any failure with the case's description.
 */
#include "common/TextFunctions.h"

#include <gtest/gtest.h>

#include <functional>

TEST(TextFunctions, Cases)
{
    struct Case
    {
        const char *what;
        std::function<QString()> actual;
        QString expected;
    };
    // Booleans are turned into "true" or "false" strings so the EAN cases fit the same QString
    // table. In the layout cases, Cyrillic letters such as ЙЦУК become the Latin letters on the
    // same keys (QWER), and some punctuation changes too. Text without Cyrillic, or with one
    // Cyrillic and one Latin letter, comes back unchanged.
    const auto yes = QStringLiteral("true");
    const auto no = QStringLiteral("false");
    // IsEanCode accepts only 8 or 13 ASCII digits. Twelve or fourteen digits, a letter, empty text
    // or non-ASCII digits are refused.
    const auto ean = [&](const QString &text) { return IsEanCode(text) ? yes : no; };
    // GetDelimitedField counts fields from 1 and treats 0 as 1. A field past the end, an empty
    // field between delimiters or after a trailing one, and any field of empty text all come back
    // empty.
    const auto field = [](int n, const char *text, const char *delim) {
        return GetDelimitedField(n, QString::fromUtf8(text), QString::fromUtf8(delim));
    };
    // EncodeUrlText percent-encodes every character, letters and digits included, and writes
    // Cyrillic as its CP1251 byte: "А" as %C0 and "ё" as %B8.
    const Case cases[] = {
        {"url CR LF", [] { return EncodeUrlText(QStringLiteral("\r\n")); }, "%0D%0A"},
        {"url Аб 1", [] { return EncodeUrlText(QStringLiteral("Аб 1")); }, "%C0%E1%20%31"},
        {"url empty", [] { return EncodeUrlText(QString()); }, ""},
        {"url letters and symbols", [] { return EncodeUrlText(QStringLiteral("a&=ё")); },
         "%61%26%3D%B8"},

        {"field 2 of A|B|C", [&] { return field(2, "A|B|C", "|"); }, "B"},
        {"field 4 of A|B|C", [&] { return field(4, "A|B|C", "|"); }, ""},
        {"field 1 of ABC", [&] { return field(1, "ABC", "|"); }, "ABC"},
        {"field 1 of A|B|C", [&] { return field(1, "A|B|C", "|"); }, "A"},
        {"last field", [&] { return field(3, "A|B|C", "|"); }, "C"},
        {"empty middle field", [&] { return field(2, "A||C", "|"); }, ""},
        {"field after empty one", [&] { return field(3, "A||C", "|"); }, "C"},
        {"empty first field", [&] { return field(1, "|B", "|"); }, ""},
        {"field after trailing delimiter", [&] { return field(3, "A|B|", "|"); }, ""},
        {"build of a version", [&] { return field(4, "1.2.3.845", "."); }, "845"},
        {"search word", [&] { return field(2, "аспирин упса", " "); }, "упса"},
        {"field 0 reads as 1", [&] { return field(0, "A|B", "|"); }, "A"},
        {"empty text", [&] { return field(2, "", "|"); }, ""},

        {"ean 13 digits", [&] { return ean(QStringLiteral("4607001234567")); }, yes},
        {"ean 8 digits", [&] { return ean(QStringLiteral("46070012")); }, yes},
        {"ean 12 digits", [&] { return ean(QStringLiteral("460700123456")); }, no},
        {"ean 14 digits", [&] { return ean(QStringLiteral("46070012345678")); }, no},
        {"ean 8 with a letter", [&] { return ean(QStringLiteral("4607A012")); }, no},
        {"ean empty", [&] { return ean(QString()); }, no},
        {"ean other digits", [&] { return ean(QStringLiteral("١٢٣٤٥٦٧٨")); }, no},

        {"layout щйццй", [] { return ConvertKeyboardLayout(QStringLiteral("щйццй")); }, "oqwwq"},
        {"layout abc.", [] { return ConvertKeyboardLayout(QStringLiteral("abc.")); }, "abc."},
        {"layout scanned code",
         [] { return ConvertKeyboardLayout(QStringLiteral("0104ЙЦУК21Ф.,б")); },
         "0104QWER21A/?б"},
        {"layout tie stays", [] { return ConvertKeyboardLayout(QStringLiteral("йq")); }, "йq"},
        {"layout empty", [] { return ConvertKeyboardLayout(QString()); }, ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.actual(), c.expected) << c.what;
}
