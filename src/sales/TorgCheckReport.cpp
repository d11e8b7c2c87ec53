/*
 * Builds the ReportSource for the commodity receipt. It has one data set whose fields are the
 * lines view's column names followed by four receipt fields, and its rows are produced by a lambda
 * that reads the check and the lines only when the template asks for them. It also sets the
 * receipt variables from Values and from the check, with the check sum again read on demand.
 */
#include "TorgCheckReport.h"

#include "CheckLinesModel.h"
#include "CheckModel.h"

namespace {

// Beside the lines view's own fields, the names the shipped template prints.
const char *const kReceiptFields[] = {"QNT", "PRICE", "DISCOUNT_SUMM", "SUMM"};

QString money(Money m)
{
    return m.toString();
}

} // namespace

ReportSource TorgCheckReport::source(const CheckModel &check, const CheckLinesModel &lines,
                                     const Values &values)
{
    ReportSource source;
    QStringList fields;
    // Fields follow column order, so cell i of each row matches field i.
    for (int c = 0; c < CheckLinesModel::ColumnCount; ++c)
        fields << CheckLinesModel::fieldName(c);
    for (const char *f : kReceiptFields)
        fields << QLatin1String(f);
    // Captured by reference and run on each read, so the rows reflect the check at print time, not
    // at build time.
    source.addDataSet(dataSetName(), fields, [&check, &lines] {
        ReportSource::Rows rows;
        for (int r = 0; r < lines.rowCount(); ++r) {
            ReportSource::Row row;
            for (int c = 0; c < CheckLinesModel::ColumnCount; ++c)
                row << lines.index(r, c).data(Qt::DisplayRole).toString();
            const CheckLine *l = check.line(lines.lineIdAt(r));
            // With no check line behind the row, it keeps only the view's columns and lacks the
            // four receipt fields.
            if (!l) {
                rows.push_back(row);
                continue;
            }
            const QString textFasovka = l->textFasovka().trimmed();
            // QNT is the line's fasovka text when it is not blank, e.g. part of a package, and
            // otherwise the view's quantity cell.
            row << (textFasovka.isEmpty()
                        ? lines.index(r, CheckLinesModel::ColQntSale).data().toString()
                        : textFasovka)
                << money(l->priceSale) << money(l->discountSum) << money(l->sumWithDiscount);
            rows.push_back(row);
        }
        return rows;
    });

    source.addVariable(QStringLiteral("Наименование организации"), values.orgName);
    source.addVariable(QStringLiteral("Адрес аптеки"), values.pointAddress);
    source.addVariable(QStringLiteral("Телефоны организации"), values.phoneOrg);
    source.addVariable(QStringLiteral("ИНН организации"), values.inn);
    source.addVariable(QStringLiteral("Сумма наличности"), values.cash);
    source.addVariable(QStringLiteral("Сумма скидки"), values.discount);
    source.addVariable(QStringLiteral("Сумма сдачи"), values.change);
    // The discount percent and check number are captured as text now, unlike the check sum below.
    source.addVariable(QStringLiteral("Процент скидки"), check.discountPercent().toString());
    source.addVariable(QStringLiteral("Номер товарного чека"), QString::number(check.checkId()));
    source.addVariable(QStringLiteral("Фармацевт"), values.userName);
    source.addVariable(QStringLiteral("Должность"), values.userPosition);
    source.addVariable(QStringLiteral("Дата"), values.date);
    source.addVariable(QStringLiteral("Сумма чека"),
                       [&check] { return Decimal<2>::from(check.totals().discounted).toString(); });
    return source;
}

QString TorgCheckReport::discountText(const CheckModel &check)
{
    const Decimal<2> discount = Decimal<2>::from(check.totals().discount());
    // A zero discount gives an empty string, so the label shows nothing instead of "0.00".
    return discount > Decimal<2>() ? discount.toString() : QString();
}
