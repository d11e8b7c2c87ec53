#pragma once

#include "printing/ReportSource.h"
#include "sales/PaysSumQuery.h"

#include <QDate>
#include <QString>

#include <functional>
#include <vector>

class TKPObject;

// The takings window's printed reports: the takings report (data set
// "Выручка") and the cashier's statement on form КМ-6, whose shift figures
// are read from the connected register when the template asks for them.
class PaysSumReport
{
public:
    static QString dataSetName() { return QStringLiteral("Выручка"); }
    // The built-in templates; КМ-6 is taken from the forms folder first.
    static QString takingsTemplate()
    {
        return QStringLiteral("ЛорвантаУчет_Отчет по выручке.html");
    }
    static QString km6Template() { return QStringLiteral("KM-6.html"); }

    // What the reports take from the window and the settings.
    struct Values
    {
        QDate from;
        QDate to;
        QString user;       // the text shown in the user list
        QString typePay;    // the text shown in the payment-type list
        QString register_;  // the text shown in the register list
        QString orgName;    // edtNameOrg
        QString orgAddress; // edtPointAddress
        QString inn;        // edtINN
    };

    // The register's figures as printed; all empty when the register is not
    // connected or a call fails.
    struct ShiftFigures
    {
        QString kkmNumber;
        QString nalInKKM;
        QString regSumm;
        QString vozvratSumm;
        QString cachIncomeSum;
        QString cachOutcomeSum;
        // The drawer at the start of the shift: the end less the takings,
        // plus the returns, less the cash put in, plus the cash taken out.
        QString nalInKKMStart;
    };
    static ShiftFigures readShift(TKPObject *kkm);

    // The number of the connected register; allRegisters() when there is
    // none or it does not answer.
    static QString currentRegister(TKPObject *kkm);

    // The rows are copied; the register is asked at most once, when a
    // template first uses one of its figures.
    static ReportSource source(const std::vector<PaysSumQuery::Row> &rows, const Values &values,
                               std::function<TKPObject *()> kkm);

    // "#,##0.00" with Russian separators, as the grid shows money.
    static QString money(Money m);
};
