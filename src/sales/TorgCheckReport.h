#pragma once

#include "printing/ReportSource.h"

#include <QString>

class CheckLinesModel;
class CheckModel;

// The commodity receipt ("товарный чек") of the open check: the data set
// "Товары в чеке" (the lines as the check window shows them) and the
// receipt's variables.
class TorgCheckReport
{
public:
    static QString dataSetName() { return QStringLiteral("Товары в чеке"); }

    // What the receipt takes from the settings and the window.
    struct Values
    {
        QString orgName;      // edtNameOrg
        QString pointAddress; // edtPointAddress
        QString phoneOrg;     // edtPhoneOrg
        QString inn;          // edtINN
        QString cash;         // the cash field's text
        QString discount;     // the discount label's text
        QString change;       // the change label's text
        QString userName;
        QString userPosition;
        QString date; // "dd.MM.yyyy"
    };

    // The check and the lines must outlive the source: rows are read when a
    // template asks for them.
    static ReportSource source(const CheckModel &check, const CheckLinesModel &lines,
                               const Values &values);
    // The discount label's text: the check's discount with two decimals when
    // above 0, else empty.
    static QString discountText(const CheckModel &check);
};
