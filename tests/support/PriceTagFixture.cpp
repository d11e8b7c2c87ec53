/*
 * Builds the price-tag print data. It supplies a data set named "Товары для печати" with count
 * generated rows in kFields order and an AptName variable, plus a template that groups the rows 24
 * to a table and 3 to a table row.
 */
#include "PriceTagFixture.h"

#include "printing/BarcodeImage.h"

namespace PriceTagFixture {

namespace {
// Each row pushed in source() must give its values in exactly this order, twelve in all.
const QStringList kFields = {"TRADE_NAME", "FABR_NAME",  "PRICE_ROZN",   "EAN_EXTERNAL",
                             "EAN_INTERNAL", "QNT_TO_PRINT", "DISTRIB_NAME", "DISTRIB_DOC",
                             "DISTRIB_DATA", "QNT",        "SERIES_TOVAR", "GDATE"};
} // namespace

QString tradeName(int i)
{
    return QStringLiteral("Парацетамол-%1 таб. 500 мг №20").arg(i + 1);
}

QString price(int i)
{
    // Gives a comma decimal with two-digit kopecks: i = 5 gives "105,05", and i = 123 gives
    // "223,23".
    return QStringLiteral("%1,%2").arg(100 + i).arg(i % 100, 2, 10, QLatin1Char('0'));
}

QString eanInternal(int i)
{
    // The prefix "2000" plus eight zero-padded digits makes twelve; i = 0 gives "200000000001"
    // before the check digit is added. This holds twelve digits only while i + 1 has at most eight
    // digits.
    const QString twelve = QStringLiteral("2000%1").arg(i + 1, 8, 10, QLatin1Char('0'));
    return twelve + QString::number(BarcodeImage::ean13CheckDigit(twelve));
}

ReportSource source(int count)
{
    ReportSource source;
    // count is captured by value, so the row generator stays valid after this function returns.
    source.addDataSet(QStringLiteral("Товары для печати"), kFields, [count] {
        ReportSource::Rows rows;
        rows.reserve(size_t(count));
        for (int i = 0; i < count; ++i) {
            rows.push_back({tradeName(i), QStringLiteral("Фармстандарт-Лексредства ОАО"), price(i),
                            QStringLiteral("4601234567893"), eanInternal(i), "1",
                            QStringLiteral("Протек"), QStringLiteral("ПР-%1").arg(i),
                            "01.03.2024", "1", QStringLiteral("S%1").arg(i), "01.03.2027"});
        }
        return rows;
    });
    source.addVariable(QStringLiteral("AptName"), QStringLiteral("ООО \"Аптека №1\""));
    return source;
}

QString templateText()
{
    // The page-break style sits in a Последний section opened with ^, as is done for every table
    // but the last. The ean13 section wraps the internal code to fill the image source.
    return QStringLiteral(R"(<html><body>
{{#Товары для печати по 24}}
<table width="100%" cellspacing="0" cellpadding="3" border="1"
 {{^Последний}}style="page-break-after: always"{{/Последний}}>
{{#Ряд по 3}}
<tr>
{{#Ряд}}
<td width="33%" valign="top">
<div style="font-size: 7pt">{{AptName}}</div>
<div style="font-size: 8pt; font-weight: bold">{{TRADE_NAME}}</div>
<div style="font-size: 7pt">{{FABR_NAME}}</div>
<div style="font-size: 14pt; font-weight: bold">{{PRICE_ROZN}} руб.</div>
<img src="{{#ean13}}{{EAN_INTERNAL}}{{/ean13}}" width="100">
</td>
{{/Ряд}}
</tr>
{{/Ряд по 3}}
</table>
{{/Товары для печати по 24}}
</body></html>
)");
}

} // namespace PriceTagFixture
