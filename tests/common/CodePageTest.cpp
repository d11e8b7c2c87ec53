#include "common/CodePage.h"

#include <gtest/gtest.h>

TEST(CodePage, RoundTripsCyrillic)
{
    const QString text = QStringLiteral("Аптека №1: ёЁ Щ щ «»");
    const QByteArray cp1251 = CodePage::toCp1251(text);
    EXPECT_EQ(cp1251.size(), text.size());
    EXPECT_EQ(uchar(cp1251[0]), 0xC0); // А
    EXPECT_EQ(CodePage::fromCp1251(cp1251), text);

    const QString dos = QStringLiteral("Оплата картой");
    const QByteArray cp866 = CodePage::toCp866(dos);
    EXPECT_EQ(uchar(cp866[0]), 0x8E); // О
    EXPECT_EQ(CodePage::fromCp866(cp866), dos);
}

TEST(CodePage, MissingCharactersBecomeQuestionMarks)
{
    EXPECT_EQ(CodePage::toCp1251(QStringLiteral("a€b\u4E2Dc")), QByteArray("a\x88" "b?c"));
    EXPECT_EQ(CodePage::toCp866(QStringLiteral("x\u4E2Dy")), QByteArray("x?y"));
    QString out;
    EXPECT_FALSE(CodePage::decode("abc", "NO-SUCH-CODEPAGE", &out));
}

// The table decoder gives the text of decode() (and its toUtf8()) for every byte of
// each single-byte code page the connection may use (undefined bytes too), in
// runs of ASCII and mixed; it refuses UTF-8 and unknown names.
TEST(CodePage, SingleByteDecoderMatchesIconv)
{
    QByteArray every;
    for (int b = 0; b < 256; ++b)
        every += char(b);
    const QByteArray texts[] = {every, "", "plain ASCII only", "\xC0\xEF\xF2\xE5\xEA\xE0 12"};
    for (const char *encoding : {"CP1251", "CP866", "CP1252", "KOI8-R"}) {
        SCOPED_TRACE(encoding);
        const CodePage::SingleByteDecoder *decoder =
            CodePage::SingleByteDecoder::forEncoding(encoding);
        ASSERT_NE(decoder, nullptr);
        EXPECT_EQ(CodePage::SingleByteDecoder::forEncoding(encoding), decoder) << "made once";
        for (const QByteArray &text : texts) {
            QString viaIconv;
            ASSERT_TRUE(CodePage::decode(text, encoding, &viaIconv));
            QByteArray out = "kept|";
            decoder->appendUtf8(text.constData(), text.size(), out);
            EXPECT_EQ(out, "kept|" + viaIconv.toUtf8());
            EXPECT_EQ(decoder->toString(text.constData(), text.size()), viaIconv);
        }
    }
    EXPECT_EQ(CodePage::SingleByteDecoder::forEncoding("UTF-8"), nullptr);
    EXPECT_EQ(CodePage::SingleByteDecoder::forEncoding("NO-SUCH-CODEPAGE"), nullptr);
}
