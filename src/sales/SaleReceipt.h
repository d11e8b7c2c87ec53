#pragma once

#include "CheckLine.h"

#include "fiscal/SaleCheckData.h"

#include <QDate>
#include <QMap>
#include <QString>
#include <QStringList>

#include <vector>

// How the lines of a check become the register's sale receipt: names,
// kopecks, sections, taxes, product codes and the extra lines.
struct SaleReceiptSettings
{
    // The taxation items of the settings (cmbTypeNalog and the marking ones).
    enum Taxation { Envd = 0, Usno6 = 1, Usno15 = 2, General = 3 };
    // The register kinds that take the scanned DataMatrix text as the code.
    enum KkmKind { TestKkm = 0, AtolFfd12 = 4 };

    QString kkmPassword;      // edtKKMPassword
    int kkmKind = 0;          // cbTypeKKM
    int taxation = 0;         // cmbTypeNalog
    bool splitMarked = false; // cbMarkNoMark
    int sectionMark = 1;      // cbSectionMark (index)
    int sectionNoMark = 0;    // cbSectionNoMark (index)
    int taxationMark = 0;     // cbSectionMarkNalog
    int taxationNoMark = 0;   // cbSectionNoMarkNalog
    int defaultSection = 1;   // the storage's default section
};

// What the window adds to the lines.
struct SaleReceiptInput
{
    Money checkSum;   // the discounted total
    QString cashText; // edtNal
    int payType = 1;
    bool sendByEMail = false; // cbSendCheckByEMail
    QString emailForChecks;   // edtEMailForChecks
    int lastDoc = 0;          // the register's last document number
    QDate today;
    QString recipeSeries;
    QString recipeNumber;
    QDate recipeDate;
    QMap<int, QString> dmCodes; // marked unit id -> scanned text
};

class SaleReceipt
{
public:
    // The 46 product codes the register takes for goods without a GTIN.
    static const QStringList &eanMasks();
    // The taxation of a receipt of these lines.
    static int taxationOf(const std::vector<CheckLine> &lines, const SaleReceiptSettings &s);
    // The product code of one line.
    static QString codeOf(const CheckLine &line, const SaleReceiptSettings &s,
                          const QMap<int, QString> &dmCodes);
    // The larger of the check sum and the cash given; an empty or invalid
    // cash field counts as the check sum.
    static Money tendered(Money checkSum, const QString &cashText);
    static SaleCheckData build(const std::vector<CheckLine> &lines, const CheckTotals &totals,
                               const SaleReceiptSettings &s, const SaleReceiptInput &in);
};
