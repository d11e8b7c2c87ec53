#pragma once

#include "HttpOptions.h"

#include "common/Decimal.h"

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QStringList>

#include <vector>

class Prompt;

// One sold line of the check, as read from TBL_CHECK_LINES.
struct ECheckLine
{
    QString tradeName;               // TRADE_NAME
    Quantity qntSale;                // QNT_SALE
    Money priceWithDiscount;         // PRICE_WITH_DISCOUNT
    int pickingId = 0;               // PICKING_ID; 1 and above: sold in parts
    int pickingQnt = 0;              // PICKING_QNT
    int fasovka = 1;                 // FASOVKA
    Money pickingPriceWithDiscount;  // PICKING_PRICE_WITH_DISCOUNT
};

// Everything the request for an electronic receipt is built from: the buyer's
// contact, the settings' codes and organisation data, and the check.
struct ECheckRequest
{
    QString contact;        // the buyer's e-mail or phone
    QString userCode;       // client code
    QString pointCode;      // edtPointCode
    QString orgName;        // edtNameOrg
    QString pointAddress;   // edtPointAddress
    QString inn;            // edtINN
    // "%.2f" and "%.3f" numbers use the workstation's decimal separator.
    QString decimalPoint = QLocale::system().decimalPoint();

    // TBL_CHECK
    QDateTime dtCheck;      // DT_CHECK
    Money sumKkm;           // SUM_CHECK
    QString numFn;          // NUM_FN
    QString numKkm;         // NUM_KKM
    QString fpd;            // FPD
    QString docNum;         // DOC_NUM
    std::vector<ECheckLine> lines;
};

// The request's lines: contact, register data, check time and sum, the
// organisation, then one TAB-separated row per check line.
QStringList ECheckLines(const ECheckRequest &request);

// Posts the request to the e-check endpoint (the lines both as the upload file
// and as the extra-field list) and tells the user the outcome. True when the
// server accepted it (first answer line "1").
bool SendECheckRequest(const HttpOptions &options, const ECheckRequest &request, Prompt &prompt);
