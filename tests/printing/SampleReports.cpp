/*
 * Builds one ReportSource with fixed sample data for each report: price tags, receipt lines,
 * current stock, an incoming invoice and its lines, takings and the КМ-6 variables. Rows cycle
 * through the kGoods table with goodsAt. Prices stay strings in the table and are turned into
 * integer kopecks by kopecks for derived sums, which money formats back. Each data set callback
 * captures `goods` by value and builds its rows only when called, while variables are plain
 * strings. Internal barcodes come from internalEan, which appends an EAN-13 check digit to a batch
 * id.
 */
#include "SampleReports.h"

#include "stock/StockReport.h"

#include <QString>

namespace {

// Every field is text; price uses a dot and two decimals so kopecks can parse it.
struct Goods
{
    const char *name;
    const char *maker;
    const char *price;
    const char *ean;
    const char *series;
    const char *expiry;
};

const Goods kGoods[] = {
    {"Парацетамол таб. 500мг №20", "Фармстандарт-Лексредства ОАО", "45.50", "4607041470180",
     "110523", "01.05.2028"},
    {"Нурофен таб. п/о 200мг №10", "Рекитт Бенкизер Хелскэр", "189.00", "4002154052719", "NG4471",
     "30.09.2027"},
    {"Амоксициллин капс. 500мг №16", "Синтез ОАО", "132.80", "4601875000766", "650722",
     "01.07.2026"},
    {"Но-шпа таб. 40мг №24", "Хиноин ЗАО", "215.30", "5998000498505", "X12345", "31.12.2027"},
    {"Аскорбиновая кислота драже 50мг №200", "Марбиофарм ОАО", "58.90", "4603014070814", "241023",
     "01.10.2026"},
    {"Кагоцел таб. 12мг №10", "Ниармедик Плюс ООО", "289.40", "4607049100140", "0512",
     "01.05.2028"},
    {"Лоратадин таб. 10мг №10", "Озон ООО", "41.20", "4607074603029", "L0923", "01.09.2026"},
    {"Мезим форте таб. п/о №20", "Берлин-Хеми АГ", "98.60", "4005056100465", "D2231", "28.02.2027"},
};
constexpr int kKinds = int(std::size(kGoods));

const Goods &goodsAt(int i)
{
    // Indices wrap every kKinds rows; i must be non-negative, since % on a negative int gives a
    // negative index.
    return kGoods[i % kKinds];
}

// The pharmacy's own code of batch `id`: 2 + zeros + id + check digit.
QString internalEan(int id)
{
    // The id is zero-padded to 11 digits behind the leading 2, giving the 12 digits the
    // check-digit loop reads; an id must fit in 11 digits for the result to stay 13 long.
    const QString digits = QStringLiteral("2%1").arg(id, 11, 10, QLatin1Char('0'));
    int sum = 0;
    for (int i = 0; i < 12; ++i)
        sum += digits.at(i).digitValue() * (i % 2 ? 3 : 1);
    return digits + QString::number((10 - sum % 10) % 10);
}

QString money(int kopecks)
{
    // The remainder is padded to two digits: 4550 gives "45.50" and 5 gives "0.05".
    return QStringLiteral("%1.%2").arg(kopecks / 100).arg(kopecks % 100, 2, 10, QLatin1Char('0'));
}

int kopecks(const char *price)
{
    // Adding 0.5 before truncating rounds to the nearest kopeck, so a product like 13279.999… from
    // "132.80" still gives 13280.
    return int(QString::fromLatin1(price).toDouble() * 100 + 0.5);
}

} // namespace

ReportSource sampleReportSource(int goods)
{
    ReportSource source;
    source.addVariable(QStringLiteral("AptName"), QStringLiteral("ООО \"Аптека Здоровье\""));

    // Row values are positional and follow the field list, 12 of each. Internal codes cycle with
    // the goods (57 + i % kKinds), so they repeat every kKinds rows, unlike the stock set.
    source.addDataSet(QStringLiteral("Товары для печати"),
                      {"TRADE_NAME", "FABR_NAME", "PRICE_ROZN", "EAN_EXTERNAL", "EAN_INTERNAL",
                       "QNT_TO_PRINT", "DISTRIB_NAME", "DISTRIB_DOC", "DISTRIB_DATA", "QNT",
                       "SERIES_TOVAR", "GDATE"},
                      [goods] {
                          ReportSource::Rows rows;
                          for (int i = 0; i < goods; ++i) {
                              const Goods &g = goodsAt(i);
                              rows.push_back({g.name, g.maker, g.price, g.ean,
                                              internalEan(57 + i % kKinds), "1", "ЗАО \"Протек\"",
                                              "ПР-004512", "02.12.2026", "1", g.series, g.expiry});
                          }
                          return rows;
                      });

    // The check window's lines and variables.
    source.addDataSet(QStringLiteral("Товары в чеке"),
                      {"TRADE_NAME", "FABR_NAME", "QNT", "PRICE", "SUMM", "DISCOUNT_SUMM"}, [] {
                          ReportSource::Rows rows;
                          for (int i = 0; i < 3; ++i) {
                              const Goods &g = goodsAt(i);
                              const int qnt = i + 1;
                              const int sum = kopecks(g.price) * qnt;
                              rows.push_back({g.name, g.maker, QString::number(qnt), g.price,
                                              money(sum - sum / 20), money(sum / 20)});
                          }
                          return rows;
                      });
    source.addVariable(QStringLiteral("Наименование организации"),
                       QStringLiteral("ООО \"Аптека Здоровье\""));
    source.addVariable(QStringLiteral("Адрес аптеки"),
                       QStringLiteral("г. Тверь, ул. Советская, д. 12"));
    source.addVariable(QStringLiteral("Телефоны организации"),
                       QStringLiteral("+7 (4822) 35-12-40"));
    source.addVariable(QStringLiteral("ИНН организации"), QStringLiteral("6950012345"));
    source.addVariable(QStringLiteral("Номер товарного чека"), QStringLiteral("10482"));
    source.addVariable(QStringLiteral("Дата"), QStringLiteral("13.12.2026"));
    source.addVariable(QStringLiteral("Фармацевт"), QStringLiteral("Иванова М. С."));
    source.addVariable(QStringLiteral("Должность"), QStringLiteral("Фармацевт"));
    // These totals match the generated lines: discounts 227 + 1890 + 1992 = 4109 and sums 4323 +
    // 35910 + 37848 = 78081 kopecks.
    source.addVariable(QStringLiteral("Сумма скидки"), QStringLiteral("41.09"));
    source.addVariable(QStringLiteral("Сумма чека"), QStringLiteral("780.81"));

    // The stock view.
    source.addDataSet(QStringLiteral("Текущие остатки"), StockReport::fields(),
                      [goods] {
                          ReportSource::Rows rows;
                          for (int i = 0; i < goods; ++i) {
                              const Goods &g = goodsAt(i);
                              const int price = kopecks(g.price);
                              rows.push_back({QString::number(57 + i),
                                              QString::number(1000 + i),
                                              g.name,
                                              QString::number(200 + i),
                                              g.maker,
                                              money(price * 4 / 5),
                                              g.price,
                                              QString::number(3 + i % 5),
                                              g.ean,
                                              "",
                                              g.series,
                                              g.expiry,
                                              "",
                                              i % 2 ? "1" : "0",
                                              "0",
                                              QString::number(i % 2),
                                              "02.12.2026",
                                              "1",
                                              "0",
                                              QStringLiteral("Шкаф %1").arg(1 + i % 3),
                                              internalEan(57 + i),
                                              "Приходная накладная",
                                              ""});
                          }
                          return rows;
                      });

    // The documents window: the chosen invoice and its lines.
    source.addDataSet(QStringLiteral("Приходные документы"),
                      {"ID", "NUM_DOC", "DATA_DOC", "DISTRIB_NAME", "DISTRIB_NUM_DOC",
                       "DISTRIB_DATA_DOC", "SUM_ROZN"},
                      [] {
                          // A single fixed invoice row, independent of `goods`.
                          return ReportSource::Rows{{"312", "312", "03.12.2026", "ЗАО \"Протек\"",
                                                     "ПР-004512", "02.12.2026", "6249.00"}};
                      });
    source.addDataSet(QStringLiteral("Товары в накладной"),
                      {"TRADE_NAME", "FABR_NAME", "SERIES_TOVAR", "GDATE", "QNT", "PRICE_DISTR",
                       "SUM_DISTR", "PRICE_ROZN", "SUM_ROZN"},
                      [goods] {
                          ReportSource::Rows rows;
                          for (int i = 0; i < goods; ++i) {
                              const Goods &g = goodsAt(i);
                              const int price = kopecks(g.price);
                              // (i % 4) · 5 + 5 cycles through 5, 10, 15 and 20.
                              const int qnt = 5 + i % 4 * 5;
                              rows.push_back({g.name, g.maker, g.series, g.expiry,
                                              QString::number(qnt), money(price * 4 / 5),
                                              money(price * 4 / 5 * qnt), g.price,
                                              money(price * qnt)});
                          }
                          return rows;
                      });

    // The takings window.
    source.addDataSet(QStringLiteral("Выручка"),
                      {"DATA_CHECKS", "PAYS_ON_NUM_KKM", "USER_NAME", "NAME_PAY", "SUM_PAYS",
                       "SUM_DISCOUNT", "NAME_PROC_DISCOUNT", "COUNT_CHECKS", "COUNT_VOZVRATS",
                       "AVG_LINES_IN_CHECK", "AVG_CHECK"},
                      [] {
                          // Amounts are preformatted with space thousand separators, so they are
                          // only displayed and never parsed.
                          return ReportSource::Rows{
                              {"11.12.2026", "00106712345678", "Иванова М. С.", "Наличными",
                               "48 215.40", "1 204.10", "<все скидки>", "112", "1", "0", "430.49"},
                              {"11.12.2026", "00106712345678", "Иванова М. С.", "Безналичный",
                               "31 870.00", "640.00", "<все скидки>", "64", "0", "0", "497.97"},
                              {"12.12.2026", "00106712345678", "Петров А. В.", "Наличными",
                               "52 004.90", "1 388.55", "<все скидки>", "121", "2", "0", "429.79"},
                          };
                      });
    source.addVariable(QStringLiteral("ДатаС"), QStringLiteral("11.12.2026"));
    source.addVariable(QStringLiteral("ДатаПо"), QStringLiteral("12.12.2026"));
    source.addVariable(QStringLiteral("Пользователь"), QStringLiteral("<По пользователям>"));
    source.addVariable(QStringLiteral("Вид оплаты"), QStringLiteral("<По видам оплат>"));
    source.addVariable(QStringLiteral("Касса"), QStringLiteral("00106712345678"));
    // The total takings, discounts, checks and returns equal the sums of the three rows above.
    source.addVariable(QStringLiteral("Итого выручка"), QStringLiteral("132 090.30"));
    source.addVariable(QStringLiteral("Итого скидки"), QStringLiteral("3 232.65"));
    source.addVariable(QStringLiteral("Итого чеков"), QStringLiteral("297"));
    source.addVariable(QStringLiteral("Итого возвратов"), QStringLiteral("3"));
    source.addVariable(QStringLiteral("Средний чек"), QStringLiteral("452.75"));

    // КМ-6.
    source.addVariable(QStringLiteral("OrgName"), QStringLiteral("ООО \"Аптека Здоровье\""));
    source.addVariable(QStringLiteral("OrgAddress"),
                       QStringLiteral("г. Тверь, ул. Советская, д. 12"));
    source.addVariable(QStringLiteral("ИННОрганизации"), QStringLiteral("6950012345"));
    source.addVariable(QStringLiteral("KKMNumber"), QStringLiteral("00106712345678"));
    source.addVariable(QStringLiteral("NalInKKMStart"), QStringLiteral("2 000.00"));
    // Cash in the register follows from the other КМ-6 values: 2 000.00 + 52 004.90 − 199.60 − 4
    // 000.00 = 49 805.30, and RegSumm equals the last takings row.
    source.addVariable(QStringLiteral("NalInKKM"), QStringLiteral("49 805.30"));
    source.addVariable(QStringLiteral("RegSumm"), QStringLiteral("52 004.90"));
    source.addVariable(QStringLiteral("VozvratSumm"), QStringLiteral("199.60"));
    source.addVariable(QStringLiteral("CachIncomeSum"), QStringLiteral("0.00"));
    source.addVariable(QStringLiteral("CachOutcomeSum"), QStringLiteral("4 000.00"));
    return source;
}
