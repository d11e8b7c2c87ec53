/*
 * Turns the takings query rows into a report source: each row becomes one printed row of texts in
 * the column order of kFields, the column totals become footer variables, and the window's values
 * become header variables. The register's shift figures come from TKPObject only when a template
 * first asks for one of them. A single cache shared by the seven figure lambdas makes that read
 * happen once per source. readShift takes the number from currentRegister and each sum from
 * figure, so one failing call empties only its own field and the derived start figure.
 */
#include "PaysSumReport.h"

#include "fiscal/TKPObject.h"
#include "stock/StockFormat.h"

#include <memory>
#include <optional>

namespace {

// The field names of the data set, in the order in which each printed row lists its values; a
// printed row must keep this length and order.
const char *const kFields[] = {"DATA_CHECKS",        "PAYS_ON_NUM_KKM", "USER_NAME",
                               "NAME_PAY",           "SUM_PAYS",        "SUM_DISCOUNT",
                               "NAME_PROC_DISCOUNT", "COUNT_CHECKS",    "COUNT_VOZVRATS",
                               "AVG_LINES_IN_CHECK", "AVG_CHECK"};

// A register figure, or nothing when the call throws or the driver reports
// an error for it.
std::optional<Money> figure(TKPObject &kkm, double (TKPObject::*get)())
{
    try {
        const double value = (kkm.*get)();
        // The driver can report a failure through ErrorCode instead of throwing, so a value read
        // without an exception is still checked.
        if (kkm.ErrorCode() != 0)
            return std::nullopt;
        return Money::fromDouble(value);
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

} // namespace

QString PaysSumReport::money(Money m)
{
    return StockFormat::money(m);
}

QString PaysSumReport::currentRegister(TKPObject *kkm)
{
    // No register, a disconnected one, an empty number or an error all give the allRegisters()
    // text, so callers compare against it to learn that there is no number.
    if (!kkm || !kkm->Connected())
        return PaysSumQuery::allRegisters();
    try {
        const QString number = kkm->GetKKMNumber().trimmed();
        if (number.isEmpty() || kkm->ErrorCode() != 0)
            return PaysSumQuery::allRegisters();
        return number;
    } catch (const std::exception &) {
        return PaysSumQuery::allRegisters();
    }
}

PaysSumReport::ShiftFigures PaysSumReport::readShift(TKPObject *kkm)
{
    ShiftFigures out;
    if (!kkm || !kkm->Connected())
        return out;
    const QString number = currentRegister(kkm);
    // The allRegisters() text is not a register number, so kkmNumber stays empty when the register
    // does not answer.
    if (number != PaysSumQuery::allRegisters())
        out.kkmNumber = number;
    const auto nal = figure(*kkm, &TKPObject::GetNalInKKM);
    const auto reg = figure(*kkm, &TKPObject::GetSumRegistration);
    const auto vozvrat = figure(*kkm, &TKPObject::GetSumVozvrat);
    const auto in = figure(*kkm, &TKPObject::GetCachIncomeSum);
    const auto outSum = figure(*kkm, &TKPObject::GetCachOutcomeSum);
    const auto text = [](const std::optional<Money> &m) { return m ? money(*m) : QString(); };
    out.nalInKKM = text(nal);
    out.regSumm = text(reg);
    out.vozvratSumm = text(vozvrat);
    out.cachIncomeSum = text(in);
    out.cachOutcomeSum = text(outSum);
    // Derived only when all five sums were read. For example, drawer 1500, takings 1200, returns
    // 100, cash in 200 and cash out 50 give 1500 − 1200 + 100 − 200 + 50 = 250.
    if (nal && reg && vozvrat && in && outSum)
        out.nalInKKMStart = money(*nal - *reg + *vozvrat - *in + *outSum);
    return out;
}

ReportSource PaysSumReport::source(const std::vector<PaysSumQuery::Row> &rows, const Values &values,
                                   std::function<TKPObject *()> kkm)
{
    ReportSource source;
    QStringList fields;
    for (const char *f : kFields)
        fields << QLatin1String(f);
    ReportSource::Rows printed;
    Money sumPays, sumDiscount, sumAvg;
    int checks = 0, vozvrats = 0;
    for (const PaysSumQuery::Row &r : rows) {
        printed.push_back({r.day.toString(QStringLiteral("dd.MM.yyyy")), r.numKkm, r.userName,
                           r.namePay, money(r.sumPays), money(r.sumDiscount), r.nameProcDiscount,
                           QString::number(r.countChecks), QString::number(r.countVozvrats),
                           QStringLiteral("0"), money(r.avgCheck())});
        sumPays += r.sumPays;
        sumDiscount += r.sumDiscount;
        // The footer's average check is the mean of the rows' averages, not the total takings over
        // the total checks: rows averaging 100 and 300 give 200, whatever their check counts.
        sumAvg += r.avgCheck();
        checks += r.countChecks;
        vozvrats += r.countVozvrats;
    }
    // The lambda holds its own copy of the printed rows, so the data set still has them after the
    // caller's rows are gone.
    source.addDataSet(dataSetName(), fields, [printed] { return printed; });

    const QString date = QStringLiteral("dd.MM.yyyy");
    source.addVariable(QStringLiteral("ДатаС"), values.from.toString(date));
    source.addVariable(QStringLiteral("ДатаПо"), values.to.toString(date));
    source.addVariable(QStringLiteral("Пользователь"), values.user);
    source.addVariable(QStringLiteral("Вид оплаты"), values.typePay);
    source.addVariable(QStringLiteral("Касса"), values.register_);
    // The footer: sums of the columns and the average of the average check.
    source.addVariable(QStringLiteral("Итого выручка"), money(sumPays));
    source.addVariable(QStringLiteral("Итого скидки"), money(sumDiscount));
    source.addVariable(QStringLiteral("Итого чеков"), QString::number(checks));
    source.addVariable(QStringLiteral("Итого возвратов"), QString::number(vozvrats));
    // With no rows the average is zero, so there is no division by zero.
    source.addVariable(QStringLiteral("Средний чек"),
                       money(rows.empty() ? Money() : sumAvg.div(int64_t(rows.size()))));
    if (!values.orgName.isEmpty())
        source.addVariable(QStringLiteral("OrgName"), values.orgName);
    if (!values.orgAddress.isEmpty())
        source.addVariable(QStringLiteral("OrgAddress"), values.orgAddress);
    if (!values.inn.isEmpty())
        source.addVariable(QStringLiteral("ИННОрганизации"), values.inn);

    // Empty until first use; shared so that every figure's lambda sees the same single read.
    auto shift = std::make_shared<std::optional<ShiftFigures>>();
    auto read = [shift, kkm](QString ShiftFigures::*field) {
        return [shift, kkm, field] {
            // The register is fetched and read only here; a null function passes a null pointer,
            // which leaves all figures empty but still fills the cache, so it is not asked again.
            if (!*shift)
                *shift = readShift(kkm ? kkm() : nullptr);
            return (**shift).*field;
        };
    };
    source.addVariable(QStringLiteral("KKMNumber"), read(&ShiftFigures::kkmNumber));
    source.addVariable(QStringLiteral("NalInKKM"), read(&ShiftFigures::nalInKKM));
    source.addVariable(QStringLiteral("RegSumm"), read(&ShiftFigures::regSumm));
    source.addVariable(QStringLiteral("VozvratSumm"), read(&ShiftFigures::vozvratSumm));
    source.addVariable(QStringLiteral("CachIncomeSum"), read(&ShiftFigures::cachIncomeSum));
    source.addVariable(QStringLiteral("CachOutcomeSum"), read(&ShiftFigures::cachOutcomeSum));
    source.addVariable(QStringLiteral("NalInKKMStart"), read(&ShiftFigures::nalInKKMStart));
    return source;
}
