#pragma once

#include "common/Decimal.h"

#include <QDate>
#include <QString>

#include <vector>

// One row of the lines view of the open check, as the database computed it.
struct CheckLine
{
    int id = 0;
    int checkId = 0;
    int batchId = 0; // PRIHOD_DOC_TOVAR
    int hsId = 0;
    int pickingId = 0;
    QString tradeName; // with "(1/N) " before it for a part batch
    QString fabrName;
    Money priceSale;
    Quantity qntSale;
    Decimal<2> discountProc;
    Money discountSum;
    Money priceWithDiscount;
    Money pickingPriceWithDiscount;
    Decimal<6> sumLine;    // QNT_SALE * PRICE_SALE
    Money sumWithDiscount; // the TRUNC rule of the view
    int fasovka = 1;       // the line's FASOVKA
    int qntFasovka = 0;
    int fasovkaPack = 1; // of the batch
    int gnvls = 0;
    Quantity qntBalance;
    Quantity qntReserved;
    QDate gdate;
    Decimal<2> setDiscount; // the batch's own discount
    QString shelfName;
    int nds = 0;
    QString ean13;
    QString ean13Reserved;
    QString ean13Internal;
    Quantity minQnt; // the lowest batch balance the line tolerates
    Money newPrice;
    QString gtin;
    QString snDm;
    QString dataMatrixCode;

    // "3/10 " for three parts of a package of ten; empty for whole packages.
    QString textFasovka() const;
    bool isMarked() const { return hsId > 0; }
    bool meetsBalance() const { return qntBalance >= minQnt; }
};

// The sums of the open check, recomputed on every read of its lines.
struct CheckTotals
{
    Decimal<6> undiscounted; // sum of SUM_LINE
    Quantity discounted;     // sum of SUM_WITH_DISCOUNT
    int packages = 0;        // whole packages over whole-package lines
    int lines = 0;

    static CheckTotals of(const std::vector<CheckLine> &lines);
    // What SUM_DISCOUNT_CHECK stores: undiscounted less discounted.
    Decimal<6> discount() const { return undiscounted - Decimal<6>::from(discounted); }
    // The title of the quantity column.
    QString quantityTitle() const;
};
