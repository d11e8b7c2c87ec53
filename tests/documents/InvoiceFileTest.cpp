/*
 * Checks the invoice text parser. Each line after the first header line splits on "|" into name,
 * quantity and price, and Windows-1251, UTF-8 and UTF-8 with a byte-order mark decode to the same
 * lines. Numbers that cannot be read become zero and are counted, while lines that cannot be
 * decoded are listed by number and left out. Whole-file problems such as empty or binary input and
 * negative or too-large values refuse the parse with a reason. load adds a check that the file
 * opens and a check against a size limit.
 */
#include "documents/InvoiceFile.h"

#include "common/CodePage.h"
#include "support/TempDir.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

// Turns the test's UTF-8 source literals into raw bytes for parse.
QByteArray utf8(const char *text)
{
    return QByteArray(text);
}

} // namespace

// Fields count from 1; a field past the last separator, or the empty text before a leading
// separator, gives an empty string.
TEST(InvoiceFile, FieldsAreTheTextsBetweenSeparators)
{
    struct Case
    {
        const char *line;
        int n;
        const char *expected;
    } cases[] = {
        {"Аспирин|10|25,50", 1, "Аспирин"},
        {"Аспирин|10|25,50", 2, "10"},
        {"Аспирин|10|25,50", 3, "25,50"},
        {"Аспирин|10|25,50|лишнее|еще", 3, "25,50"},
        {"Аспирин|10", 3, ""},
        {"Аспирин", 2, ""},
        {"|10|5", 1, ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(InvoiceFile::field(QString::fromUtf8(c.line), c.n), QString::fromUtf8(c.expected))
            << c.line << " field " << c.n;
}

TEST(InvoiceFile, Cp1251AndUtf8WithOrWithoutBomGiveTheSameLines)
{
    // The data lines use a comma decimal, a dot decimal and no decimals, and the header line is
    // not returned as a line.
    const QString text = QStringLiteral("Наименование|Кол-во|Цена\r\n"
                                        "Аспирин Упса таб. №10|3|125,50\r\n"
                                        "Ёршик для посуды|1|10.00\r\n"
                                        "Nurofen|2|99\r\n");
    // The same text as Windows-1251 bytes, as plain UTF-8, and as UTF-8 after the EF BB BF mark.
    const QByteArray variants[] = {CodePage::toCp1251(text), text.toUtf8(),
                                   QByteArray("\xEF\xBB\xBF") + text.toUtf8()};
    const InvoiceFile::Encoding expected[] = {
        InvoiceFile::Encoding::Cp1251, InvoiceFile::Encoding::Utf8, InvoiceFile::Encoding::Utf8Bom};
    std::vector<std::vector<QString>> seen;
    for (int i = 0; i < 3; ++i) {
        InvoiceFile f;
        ASSERT_TRUE(f.parse(variants[i])) << f.error().toStdString();
        EXPECT_EQ(f.encoding(), expected[i]);
        std::vector<QString> rows;
        for (const InvoiceFile::Line &l : f.lines())
            rows.push_back(
                QStringLiteral("%1|%2|%3").arg(l.tradeName).arg(l.qnt).arg(l.price.toString()));
        seen.push_back(rows);
    }
    const std::vector<QString> want = {QStringLiteral("Аспирин Упса таб. №10|3|125.50"),
                                       QStringLiteral("Ёршик для посуды|1|10.00"),
                                       QStringLiteral("Nurofen|2|99.00")};
    for (const auto &rows : seen)
        EXPECT_EQ(rows, want);
}

TEST(InvoiceFile, BadNumbersBecomeZeroAndAreCounted)
{
    InvoiceFile f;
    ASSERT_TRUE(f.parse(utf8("header\n"
                             "Один|abc|10\n"        // quantity not a number
                             "Два|2|дорого\n"       // price not a number
                             "Три\n"                // fewer fields
                             "Четыре|1,5|7\n"       // quantity is a whole number
                             "Пять|4|5|лишнее\n"    // more fields: ignored
                             "Шесть|Семь|3|8\n"))); // "|" inside a name
    ASSERT_EQ(f.lines().size(), 6u);
    const struct
    {
        qint64 qnt;
        const char *price;
        bool unparsed;
    } want[] = {{0, "10.00", true}, {2, "0.00", true},  {0, "0.00", true},
                {0, "7.00", true},  {4, "5.00", false}, {0, "3.00", true}};
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(f.lines()[i].qnt, want[i].qnt) << i;
        EXPECT_EQ(f.lines()[i].price.toString(), QString::fromUtf8(want[i].price)) << i;
        EXPECT_EQ(f.lines()[i].numberUnparsed, want[i].unparsed) << i;
    }
    // Five of the six lines had a number that could not be read; only the line with an extra field
    // did not.
    EXPECT_EQ(f.unparsedCount(), 5);
    EXPECT_EQ(f.lines()[5].tradeName, QStringLiteral("Шесть"));
}

TEST(InvoiceFile, RefusedFilesNameTheReason)
{
    const struct
    {
        QByteArray bytes;
        const char *reasonPart;
    } cases[] = {
        {QByteArray(), "пуст"},
        {QByteArray("\xEF\xBB\xBF"), "пуст"},
        {QByteArray("  \r\n\r\n"), "пуст"},
        {QByteArray("PK\x03\x04\x00\x00binary", 14), "двоичные"},
        {utf8("h\nА|1|2\nБ|-3|2\n"), "Строка 3: отрицательное"},
        {utf8("h\nА|1|-0,01\n"), "Строка 2: отрицательное"},
        {utf8("h\nА|1|2\nБ|123456789012345678901|2\n"), "Строка 3: количество или цена слишком"},
        {utf8("h\nА|100000000000000|2\n"), "Строка 2: количество или цена слишком"},
        {utf8("h\nА|1|99999999999999999999999\n"), "Строка 2: количество или цена слишком"},
    };
    for (const auto &c : cases) {
        InvoiceFile f;
        // The bytes are printed in hex so that a failure names its case.
        EXPECT_FALSE(f.parse(c.bytes)) << c.bytes.toHex().toStdString();
        EXPECT_TRUE(f.error().contains(QString::fromUtf8(c.reasonPart))) << f.error().toStdString();
        // A refused parse leaves no lines behind.
        EXPECT_TRUE(f.lines().empty());
    }
}

TEST(InvoiceFile, HeaderOnlyAndBlankLinesGiveNoLines)
{
    // Blank and whitespace-only lines after the header neither make lines nor count as unreadable.
    for (const char *text :
         {"Наименование|Кол-во|Цена", "Наименование|Кол-во|Цена\r\n", "Наименование\n\n   \n"}) {
        InvoiceFile f;
        ASSERT_TRUE(f.parse(utf8(text))) << text;
        EXPECT_TRUE(f.lines().empty()) << text;
        EXPECT_TRUE(f.unreadableLines().isEmpty()) << text;
    }
}

TEST(InvoiceFile, UnreadableLinesAreReportedNotTurnedIntoZero)
{
    // UTF-8 with one line of broken bytes; a Windows-1251 line with a byte
    // the code page lacks (0x98) and one with a control character
    QByteArray utf =
        utf8("h\nАнальгин|1|2\nЦитрамон|2|3\n") + QByteArray("\xD0|1|2\n") + utf8("Но-шпа|3|4\n");
    InvoiceFile u;
    ASSERT_TRUE(u.parse(utf));
    EXPECT_EQ(u.encoding(), InvoiceFile::Encoding::Utf8);
    EXPECT_EQ(u.lines().size(), 3u);
    EXPECT_EQ(u.unreadableLines(), QList<int>({4}));

    QByteArray cp = CodePage::toCp1251(QStringLiteral("h\nАнальгин|1|2\n")) +
                    QByteArray("\x98\xC0|1|2\n") + QByteArray("\xC0\x01|1|2\n") +
                    CodePage::toCp1251(QStringLiteral("|5|5\n"));
    InvoiceFile c;
    ASSERT_TRUE(c.parse(cp));
    EXPECT_EQ(c.encoding(), InvoiceFile::Encoding::Cp1251);
    EXPECT_EQ(c.lines().size(), 1u);
    EXPECT_EQ(c.unreadableLines(), QList<int>({3, 4, 5}));
}

TEST(InvoiceFile, LongNamesAreCutToTheColumn)
{
    const QString name(1000, QChar(0x0416)); // "Ж" x 1000
    InvoiceFile f;
    ASSERT_TRUE(f.parse("h\n" + (name + QStringLiteral("|1|1\nКороткое|1|1\n")).toUtf8()));
    ASSERT_EQ(f.lines().size(), 2u);
    // The name is cut to TradeNameWidth characters, and its line number, 2 counting the header,
    // goes into cutLines.
    EXPECT_EQ(f.lines()[0].tradeName.size(), InvoiceFile::TradeNameWidth);
    EXPECT_TRUE(f.lines()[0].nameCut);
    EXPECT_FALSE(f.lines()[1].nameCut);
    EXPECT_EQ(f.cutLines(), QList<int>({2}));
}

TEST(InvoiceFile, LoadRefusesMissingAndOversizedFiles)
{
    TempDir dir;
    InvoiceFile f;
    // A file that does not exist fails at opening.
    EXPECT_FALSE(f.load(dir.file(QStringLiteral("нет.csv"))));
    EXPECT_TRUE(f.error().contains(QStringLiteral("Не удалось открыть")))
        << f.error().toStdString();

    const QString big = dir.file(QStringLiteral("big.csv"));
    QFile out(big);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write("h\n");
    out.write(QByteArray(4096, 'x'));
    out.close();
    // The file is 2 + 4096 = 4098 bytes, which is over the 1024 limit but under 8192.
    EXPECT_FALSE(f.load(big, 1024));
    EXPECT_TRUE(f.error().contains(QStringLiteral("слишком велик"))) << f.error().toStdString();
    EXPECT_TRUE(f.lines().empty());
    EXPECT_TRUE(f.load(big, 8192)) << f.error().toStdString();

    // a 100 MB file (sparse: no disk is spent) at the default limit
    ASSERT_TRUE(out.open(QIODevice::ReadWrite));
    // resize extends the same file to 100 MB, which the default limit refuses.
    ASSERT_TRUE(out.resize(100LL * 1024 * 1024));
    out.close();
    EXPECT_FALSE(f.load(big));
    EXPECT_TRUE(f.error().contains(QStringLiteral("слишком велик"))) << f.error().toStdString();
}
