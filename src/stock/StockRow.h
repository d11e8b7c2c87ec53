#pragma once

#include "common/Decimal.h"

#include <QDate>
#include <QString>

#include <optional>

// One row of the stock list (`TblAssortiment`), its fields in their order:
// a batch with a balance, or one accepted marked unit of a marked batch.
// Nullable database values stay empty (std::nullopt, null QString/QDate).
struct StockRow
{
    QString TRADE_NAME_LOWER;
    QString FABR_NAME_LOWER;
    int ID = 0; // the batch line
    std::optional<int> TRADE_NAME_ID;
    QString TRADE_NAME; // with "(whole balance/pack) " for a part batch
    std::optional<int> FABR_NAME_ID;
    QString FABR_NAME;
    std::optional<Money> PRICE_DISTR;
    std::optional<Money> PRICE_ROZN;
    std::optional<int> PRICE_RUB; // whole roubles of PRICE_ROZN
    Quantity QNT_BALANCE;
    QString EAN13;
    QString EAN13_RESERVED;
    QString SERIES;
    QDate GDATE;
    QString MNN_NAME;
    bool IS_GNVLS = false;
    Quantity SELECTEDQNT; // always 0 here
    Quantity QNT_RESERVED;
    QDate DISTRIB_DATA_DOC;
    int FASOVKA = 1; // at least 1
    std::optional<Money> SET_DISCOUNT;
    QString SHELF_NAME;
    QString EAN13_INTERNAL;
    QString NAME_TYPE_DOC;
    QString GTIN; // of a marked unit; empty for other rows
    QString SN_DM;
    QString DATA_MATRIX_CODE;
    int HS_ID = 0; // marked unit; 0 for other rows
    std::optional<int> FASOVKA_PACK;
    std::optional<int> MOTIVATION_VALUE;

    bool isMarked() const { return HS_ID >= 1; }
};
