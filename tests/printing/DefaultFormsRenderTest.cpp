/*
 * Renders each shipped default form against the sample report data and checks the printed result.
 * The first test checks that each form fills in its values and leaves no tag behind. The second
 * checks that every tag name in the forms is one the data source or the engine supplies. The last
 * three check page layout: row numbering, how many goods fill an A4 page, and that one-document
 * forms fit on one page.
 */
#include "SampleReports.h"
#include "printing/DefaultForms.h"
#include "printing/ReportDocument.h"
#include "printing/ReportRenderer.h"

#include <QRegularExpression>
#include <QTextDocument>

#include <gtest/gtest.h>

namespace {

// An A4 page less 10 mm margins, in the template's pixels (96 per inch).
const QSizeF kPrintedArea(190 / 25.4 * 96, 277 / 25.4 * 96);

// Builds the named form with a sample source of `goods` rows, lays it out on the printable area
// and returns the page count. A form that fails to build records a test failure and returns 0, and
// no page-count expectation accepts 0.
int pagesOf(const QString &name, int goods)
{
    QString error;
    const auto document =
        ReportDocument::build(DefaultForms::text(name), sampleReportSource(goods), &error);
    EXPECT_TRUE(document) << error.toStdString();
    if (!document)
        return 0;
    document->setPageSize(kPrintedArea);
    return document->pageCount();
}

TEST(DefaultFormsRender, EveryShippedTemplateRendersItsDataAndVariables)
{
    struct Case
    {
        const char *name;
        std::vector<const char *> texts;
    };
    // Each shipped form is listed with texts its output must contain. Quotes and angle brackets
    // appear as HTML entities, so these checks also prove that values are escaped.
    const std::vector<Case> cases = {
        {"ЛорвантаУчет_Ценник.html",
         {"ООО &quot;Аптека Здоровье&quot;", "Парацетамол таб. 500мг №20",
          "Фармстандарт-Лексредства ОАО", "45.50</span> руб.", "110523", "01.05.2028"}},
        {"ЛорвантаУчет_Этикетка.html", {"Нурофен таб. п/о 200мг №10", "189.00</span> руб."}},
        {"ЛорвантаУчет_Стеллажная карточка.html",
         {"Но-шпа таб. 40мг №24", "Хиноин ЗАО", "215.30", "X12345", "31.12.2027",
          "ЗАО &quot;Протек&quot;", "№ ПР-004512 от 02.12.2026"}},
        {"ЛорвантаУчет_Товарный чек.html",
         {"ТОВАРНЫЙ ЧЕК № 10482", "от 13.12.2026", "г. Тверь, ул. Советская, д. 12",
          "+7 (4822) 35-12-40", "ИНН: 6950012345", "Амоксициллин капс. 500мг №16", "Синтез ОАО",
          "41.09 руб.", "780.81 руб.", "Иванова М. С."}},
        {"ЛорвантаУчет_Текущие остатки_Список остатков.html",
         {"Список остатков", "Кагоцел таб. 12мг №10", "Ниармедик Плюс ООО", "Шкаф 3", "289.40"}},
        {"ЛорвантаУчет_Документы_Приходные_Акт приемки.html",
         {"АКТ ПРИЕМКИ ТОВАРА № 312 от 03.12.2026",
          "Накладная поставщика № ПР-004512 от 02.12.2026", "Мезим форте таб. п/о №20",
          "6249.00 руб."}},
        {"ЛорвантаУчет_Отчет по выручке.html",
         {"Период с 11.12.2026 по 12.12.2026", "Петров А. В.", "52 004.90", "&lt;все скидки&gt;",
          "Всего:", "132 090.30", "3 232.65", "297", "452.75"}},
        {"KM-6.html",
         {"0330106", "СПРАВКА-ОТЧЕТ", "КАССИРА-ОПЕРАЦИОНИСТА", "00106712345678", "2 000.00",
          "49 805.30", "52 004.90", "199.60", "6950012345"}},
    };
    QStringList checked;
    for (const Case &c : cases) {
        const QString name = QString::fromUtf8(c.name);
        checked << name;
        const ReportRendering rendering =
            ReportRenderer::render(DefaultForms::text(name), sampleReportSource());
        ASSERT_TRUE(rendering.ok()) << c.name << ": " << rendering.error.toStdString();
        for (const char *text : c.texts)
            EXPECT_TRUE(rendering.html.contains(QString::fromUtf8(text))) << c.name << ": " << text;
        // A leftover "{{" would mean a tag the renderer did not replace.
        EXPECT_FALSE(rendering.html.contains(QStringLiteral("{{"))) << c.name;
    }
    checked.sort();
    QStringList shipped = DefaultForms::names();
    shipped.sort();
    // The sorted lists must match, so a form added to the shipped set without a case here fails
    // this test.
    EXPECT_EQ(checked, shipped) << "a shipped template without a check";
}

// An unknown name prints as nothing: every name a template uses must be one
// the windows hand over, or the engine's own.
TEST(DefaultFormsRender, TemplatesUseOnlyNamesTheWindowsSupply)
{
    const ReportSource source = sampleReportSource();
    // The names the engine provides itself, on top of what the sample source declares.
    QStringList known{"Ряд", "Номер", "Последний", "ean13", "datamatrix"};
    // КМ-6's signature block: nothing fills them; a pharmacy writes them into its copy.
    known << "НаименованиеБанка"
          << "ДолжностьРуководителя"
          << "ФИОРуководителя";
    for (const QString &set : source.dataSetNames())
        known << set << source.fields(set);
    known << source.variableNames();
    // Captures the bare name from {{name}}, {{#name}}, {{^name}} and {{/name}}, dropping blanks on
    // both sides.
    const QRegularExpression tag(QStringLiteral("\\{\\{[#^/]?\\s*([^}]+?)\\s*\\}\\}"));
    // A grouping suffix " по N" (N from 1 to 99) is stripped first, so "Товары по 3" is checked as
    // "Товары".
    const QRegularExpression groups(QStringLiteral(" по [1-9][0-9]?$"));
    for (const QString &name : DefaultForms::names()) {
        for (const QRegularExpressionMatch &m : tag.globalMatch(DefaultForms::text(name))) {
            const QString used = m.captured(1).remove(groups);
            EXPECT_TRUE(known.contains(used)) << name.toStdString() << ": " << used.toStdString();
        }
    }
}
TEST(DefaultFormsRender, NumberedListsCountTheirRows)
{
    const ReportRendering rendering = ReportRenderer::render(
        DefaultForms::text(QStringLiteral("ЛорвантаУчет_Товарный чек.html")), sampleReportSource());
    ASSERT_TRUE(rendering.ok()) << rendering.error.toStdString();
    // Takes the number from each numbered cell that is followed by a plain cell. The expectation
    // needs exactly three rows, counted from 1 with no gap.
    const QRegularExpression number(QStringLiteral("<td class=\"num\">(\\d+)</td>\\s*<td>"));
    QStringList numbers;
    for (const QRegularExpressionMatch &m : number.globalMatch(rendering.html))
        numbers << m.captured(1);
    EXPECT_EQ(numbers, (QStringList{"1", "2", "3"}));
}

TEST(DefaultFormsRender, GoodsTemplatesFillWholeA4PagesAndNoMore)
{
    struct Case
    {
        const char *name;
        int perPage;
    };
    // The number of goods one A4 page holds for each form.
    const Case cases[] = {
        {"ЛорвантаУчет_Ценник.html", 24},
        {"ЛорвантаУчет_Этикетка.html", 40},
        {"ЛорвантаУчет_Стеллажная карточка.html", 8},
    };
    // Exactly a page's worth gives one page, one more spills onto a second, and three times as
    // many fills exactly three. For price tags that is 24 → 1, 25 → 2 and 72 → 3.
    for (const Case &c : cases) {
        const QString name = QString::fromUtf8(c.name);
        EXPECT_EQ(pagesOf(name, c.perPage), 1) << c.name;
        EXPECT_EQ(pagesOf(name, c.perPage + 1), 2) << c.name;
        EXPECT_EQ(pagesOf(name, 3 * c.perPage), 3) << c.name;
    }
}

TEST(DefaultFormsRender, OneDocumentFormsFitOnePage)
{
    // Eight goods rows must still leave each of these forms on a single page.
    for (const char *name :
         {"ЛорвантаУчет_Товарный чек.html", "KM-6.html", "ЛорвантаУчет_Отчет по выручке.html",
          "ЛорвантаУчет_Документы_Приходные_Акт приемки.html"})
        EXPECT_EQ(pagesOf(QString::fromUtf8(name), 8), 1) << name;
}

} // namespace
