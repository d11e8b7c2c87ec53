/*
 * Tests ReportRenderer::render on template strings against small ReportSource objects, checking
 * ok(), error, errorLine and html on each result. The cases cover syntax errors with their line
 * numbers, fields and variables with HTML escaping, "по N" row groups with Номер, Ряд and
 * Последний, how often the source is asked, barcode URLs from ean13 and datamatrix sections, and
 * the size and depth limits. The last test checks that ReportTemplate::load refuses files it
 * cannot use.
 */
#include "printing/BarcodeImage.h"
#include "printing/ReportRenderer.h"
#include "printing/ReportTemplate.h"
#include "support/TempDir.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

// One data set "Товары" with two fields; each row is a name and "2". The rows are built inside the
// callback, so nothing is produced until the renderer asks.
ReportSource goods(const QStringList &names)
{
    ReportSource source;
    source.addDataSet(QStringLiteral("Товары"), {QStringLiteral("NAME"), QStringLiteral("Кол-во шт.")},
                      [names] {
                          ReportSource::Rows rows;
                          for (const QString &name : names)
                              rows.push_back({name, QStringLiteral("2")});
                          return rows;
                      });
    return source;
}

TEST(ReportRenderer, SyntaxErrorsNameTheirLine)
{
    struct Case
    {
        const char *templateText;
        int line;
        const char *says;
    };
    // An unclosed section is reported at the line where it opens, and a crossed end at the line of
    // the wrong end, naming both sections. Plain {{ean13}} gets a hint showing the section form,
    // and after a delimiter change the new delimiters count. A change with only one delimiter is
    // an error.
    const Case cases[] = {
        {"<p>\n<p>\n{{#Товары}}\n{{NAME}}\n", 3, "раздел «Товары» не закрыт"},
        {"{{#Товары}}\n{{#Ряд}}\n{{NAME}}\n{{/Товары}}\n{{/Ряд}}", 4,
         "ожидался конец раздела «Ряд» (начат в строке 2), а найден конец раздела «Товары»"},
        {"<b>\n{{AptName}}\n<i>{{NAME</i>\n\n", 3, "тег не закрыт"},
        {"a\nb\n{{/Товары}}", 3, "конец раздела «Товары» без его начала"},
        {"<img src=\"\n{{ean13}}\">", 2, "{{#ean13}}код{{/ean13}}"},
        {"{{=<% %>=}}\n<%#Товары%>\n<%/Товар%>", 3, "найден конец раздела «Товар»"},
        {"{{= x =}}\n", 1, "неверная смена разделителей"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.templateText);
        const ReportRendering r = ReportRenderer::render(QString::fromUtf8(c.templateText),
                                                         goods({"A"}));
        EXPECT_FALSE(r.ok());
        EXPECT_EQ(r.errorLine, c.line);
        EXPECT_TRUE(r.error.startsWith(QStringLiteral("Ошибка в шаблоне, строка %1: ").arg(c.line)))
            << r.error.toStdString();
        EXPECT_TRUE(r.error.contains(QString::fromUtf8(c.says))) << r.error.toStdString();
        // A failed rendering produces no partial HTML.
        EXPECT_TRUE(r.html.isEmpty());
    }
}

TEST(ReportRenderer, FieldsVariablesAndUnknownNames)
{
    ReportSource source = goods({QStringLiteral("Ромашка <б> & Ко"), QStringLiteral("Йод")});
    source.addVariable(QStringLiteral("Адрес аптеки"), QStringLiteral("ул. Ленина, 1"));
    // Unknown variables, sets and fields render as nothing without an error. The inverted {{^Нет
    // набора}} renders because the set is absent, and the partial renders nothing. Values are
    // HTML-escaped (< > & become entities), and names with spaces and punctuation such as "Кол-во
    // шт." work as keys.
    const ReportRendering r = ReportRenderer::render(
        QStringLiteral("[{{Адрес аптеки}}][{{Нет такой}}][{{#Нет набора}}x{{/Нет набора}}]"
                       "{{#Товары}}({{NAME}}|{{Кол-во шт.}}|{{НЕТ_ПОЛЯ}}){{/Товары}}"
                       "{{^Нет набора}}!{{/Нет набора}}{{>partial}}"),
        source);
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    EXPECT_EQ(r.html, QStringLiteral("[ул. Ленина, 1][][](Ромашка &lt;б&gt; &amp; Ко|2|)(Йод|2|)!"));
}

TEST(ReportRenderer, GroupsOfRows)
{
    const ReportSource source = goods({"a", "b", "c", "d", "e", "f", "g"});
    struct Case
    {
        const char *templateText;
        const char *html;
    };
    // "по 3" splits 7 rows into groups of 3, 3 and 1; Номер counts groups from 1, Ряд walks the
    // group's rows, and Последний holds only in the last group. "по 7" and "по 99" each give a
    // single group. In the nested case each group of 4 splits into 3 and 1, and the numbering
    // restarts in every outer group.
    const Case cases[] = {
        {"{{#Товары по 3}}{{Номер}}:{{#Ряд}}{{NAME}}{{/Ряд}}{{#Последний}}!{{/Последний}};"
         "{{/Товары по 3}}",
         "1:abc;2:def;3:g!;"},
        {"{{#Товары по 7}}{{Номер}}{{#Последний}}!{{/Последний}}{{/Товары по 7}}", "1!"},
        {"{{#Товары по 99}}{{#Ряд}}{{NAME}}{{/Ряд}}{{/Товары по 99}}", "abcdefg"},
        // Groups of a group's rows, numbered within the group.
        {"{{#Товары по 4}}<{{#Ряд по 3}}{{Номер}}({{#Ряд}}{{NAME}}{{/Ряд}})"
         "{{^Последний}},{{/Последний}}{{/Ряд по 3}}>{{/Товары по 4}}",
         "<1(abc),2(d)><1(efg)>"},
        // Not a group: N outside 1..99 or a list that is not there.
        {"{{#Товары по 0}}x{{/Товары по 0}}{{#Товары по 100}}x{{/Товары по 100}}"
         "{{#Нет по 2}}x{{/Нет по 2}}",
         ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.templateText);
        const ReportRendering r = ReportRenderer::render(QString::fromUtf8(c.templateText), source);
        ASSERT_TRUE(r.ok()) << r.error.toStdString();
        EXPECT_EQ(r.html, QString::fromUtf8(c.html));
    }
}

// Товары appears twice (plain and "по 2") yet its callback must run once, and AptName is used on
// three rows yet asked once. The unused set and variable are never asked. Three rows in groups of
// 2 give two groups, hence "..".
TEST(ReportRenderer, AsksTheSourceOnlyForWhatTheTemplateUses)
{
    int rowsAsked = 0;
    int unusedRowsAsked = 0;
    int nameAsked = 0;
    int unusedAsked = 0;
    ReportSource source;
    source.addDataSet(QStringLiteral("Товары"), {QStringLiteral("NAME")}, [&rowsAsked] {
        ++rowsAsked;
        return ReportSource::Rows{{"a"}, {"b"}, {"c"}};
    });
    source.addDataSet(QStringLiteral("Продажи"), {QStringLiteral("NAME")}, [&unusedRowsAsked] {
        ++unusedRowsAsked;
        return ReportSource::Rows{};
    });
    source.addVariable(QStringLiteral("AptName"), [&nameAsked] {
        ++nameAsked;
        return QStringLiteral("Аптека");
    });
    source.addVariable(QStringLiteral("Фармацевт"), [&unusedAsked] {
        ++unusedAsked;
        return QStringLiteral("Иванова");
    });
    const ReportRendering r = ReportRenderer::render(
        QStringLiteral("{{#Товары}}{{NAME}}-{{AptName}};{{/Товары}}{{#Товары по 2}}.{{/Товары по 2}}"),
        source);
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    EXPECT_EQ(r.html, QStringLiteral("a-Аптека;b-Аптека;c-Аптека;.."));
    EXPECT_EQ(rowsAsked, 1);
    EXPECT_EQ(nameAsked, 1);
    EXPECT_EQ(unusedRowsAsked, 0);
    EXPECT_EQ(unusedAsked, 0);
}

TEST(ReportRenderer, BarcodeUrlOnlyForValidCodes)
{
    // 0x1d is the ASCII group separator, placed between the elements of the GS1 string.
    const QString gs1 = QStringLiteral("0104601234567893215abcdefghijk") + QChar(0x1d)
                        + QStringLiteral("91EE06") + QChar(0x1d) + QStringLiteral("92dGVzdA==");
    struct Case
    {
        QString kind;
        QString code;
        bool valid;
    };
    // EAN-13 must be exactly 13 digits with a correct check digit. DataMatrix takes any non-empty
    // text, special characters included, but 4000 characters are refused.
    const Case cases[] = {
        {"ean13", "4601234567893", true},
        {"ean13", "4601234567890", false}, // wrong check digit
        {"ean13", "460123456789", false},  // 12 digits
        {"ean13", "46012345678AB", false},
        {"ean13", "", false},
        {"datamatrix", gs1, true},
        {"datamatrix", "Просто текст & <знаки>", true},
        {"datamatrix", "", false},
        {"datamatrix", QString(4000, QLatin1Char('x')), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE((c.kind + " " + c.code.left(40)).toStdString());
        ReportSource source;
        source.addVariable("CODE", c.code);
        const ReportRendering r = ReportRenderer::render(
            QStringLiteral("<img src=\"{{#%1}} {{CODE}}\n{{/%1}}\">").arg(c.kind), source);
        ASSERT_TRUE(r.ok()) << r.error.toStdString();
        // `<img src="` is 10 characters and `">` is 2, so mid extracts what lies between them; the
        // next line checks the HTML is exactly that frame.
        const QString url = r.html.mid(10, r.html.size() - 12);
        ASSERT_EQ(r.html, QStringLiteral("<img src=\"%1\">").arg(url));
        if (!c.valid) {
            EXPECT_TRUE(url.isEmpty()) << url.toStdString();
            continue;
        }
        // The URL must not contain a quote or "<", so it cannot end the attribute or open a tag;
        // fromUrl must turn it back into a 1-bit image.
        EXPECT_FALSE(url.contains(QLatin1Char('"')) || url.contains(QLatin1Char('<')));
        const QImage image = BarcodeImage::fromUrl(QUrl(url));
        ASSERT_FALSE(image.isNull()) << url.toStdString();
        EXPECT_EQ(image.format(), QImage::Format_Mono);
    }
}

TEST(ReportRenderer, LargeAndDeepTemplatesDoNotBreakIt)
{
    const ReportSource source = goods({"a"});
    // Just under the limit, full of tags.
    const QString piece = QStringLiteral("<td>{{#Товары}}{{NAME}}{{/Товары}}</td>\n");
    // The limit is counted in UTF-8 bytes, and the piece holds Cyrillic text, so its byte size is
    // larger than its character count.
    const qint64 pieceBytes = piece.toUtf8().size();
    // Repeating floor(kMaxSize / pieceBytes) times gives k·p bytes with kMaxSize − p < k·p ≤
    // kMaxSize, so adding p more bytes on the next render always crosses the limit.
    const QString big = piece.repeated(int(ReportTemplate::kMaxSize / pieceBytes));
    const ReportRendering r = ReportRenderer::render(big, source);
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    EXPECT_EQ(r.html.count(QStringLiteral("<td>a</td>")), big.count(QStringLiteral("<td>")));

    const ReportRendering tooBig = ReportRenderer::render(big + QString(int(pieceBytes), 'x'),
                                                          source);
    EXPECT_FALSE(tooBig.ok());

    QString deep;
    for (int i = 0; i <= ReportRenderer::kMaxDepth; ++i)
        deep += QStringLiteral("{{#Товары}}");
    for (int i = 0; i <= ReportRenderer::kMaxDepth; ++i)
        deep += QStringLiteral("{{/Товары}}");
    const ReportRendering tooDeep = ReportRenderer::render(deep, source);
    EXPECT_FALSE(tooDeep.ok());
    EXPECT_EQ(tooDeep.errorLine, 1);
}

TEST(ReportTemplate, LoadRefusesWhatItCannotUse)
{
    TempDir dir;
    const auto write = [&dir](const QString &name, const QByteArray &bytes) {
        QFile file(dir.file(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    };
    // The file starts with the UTF-8 byte order mark, and the expected text lacks it, so load must
    // strip it.
    const QString good = write("good.html", QByteArray("\xEF\xBB\xBF<p>{{AptName}} Цена</p>"));
    // Exactly kMaxSize bytes loads, while one byte more is refused.
    const QString limit = write("limit.html", QByteArray(ReportTemplate::kMaxSize, 'a'));
    const QString over = write("over.html", QByteArray(ReportTemplate::kMaxSize + 1, 'a'));
    const QString huge = write("huge.html", QByteArray(10 * 1024 * 1024, 'a'));
    // Bytes that are not valid UTF-8, which must be refused rather than read in another encoding.
    const QString cp1251 = write("cp1251.html", QByteArray("<p>\xF6\xE5\xED\xE0</p>"));
    // Cut inside the last character: once read with that character dropped.
    const QString cut = write("cut.html", QByteArray("ql xtdatamatrix}nit,\xC2"));

    const ReportTemplate::Loaded ok = ReportTemplate::load(good);
    ASSERT_TRUE(ok.ok()) << ok.error.toStdString();
    EXPECT_EQ(ok.text, QStringLiteral("<p>{{AptName}} Цена</p>"));
    EXPECT_TRUE(ReportTemplate::load(limit).ok());

    struct Case
    {
        QString path;
        const char *says;
    };
    const Case refused[] = {
        {over, "слишком большой"},
        {huge, "слишком большой"},
        {cp1251, "UTF-8"},
        {cut, "UTF-8"},
        {dir.file("none.html"), "не найден"},
        {dir.path(), "не является файлом"},
    };
    for (const Case &c : refused) {
        SCOPED_TRACE(c.path.toStdString());
        const ReportTemplate::Loaded loaded = ReportTemplate::load(c.path);
        EXPECT_FALSE(loaded.ok());
        // A refused load leaves the text empty, so callers never get partial content.
        EXPECT_TRUE(loaded.text.isEmpty());
        EXPECT_TRUE(loaded.error.contains(QString::fromUtf8(c.says))) << loaded.error.toStdString();
    }
}

} // namespace
