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
