#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The sale receipt handed to TKPObject::PrintCheck: parallel lists with one
// entry per receipt line, in the order of the check's lines, plus single
// values. Every per-line list must have the same length; a driver never sees
// lists that do not (TKPObject refuses them).
struct SaleCheckData
{
    QString KKMPassword;     // the settings' cashier password text; drivers send Password
    QStringList Names;       // trade names, double quotes already replaced by apostrophes
    QList<int> Prices;       // price per unit after discount, kopecks
    QList<int> Quantities;   // units sold (parts of a pack when Packs > 1)
    QList<int> Packs;        // parts per pack, 1 for whole packs
    QList<double> Discounts; // discount percent, informative only
    QList<int> Departments;  // register department, from 1
    QStringList Extras;      // "key=value" receipt attributes; not per line
    double TotalSum = 0;     // check total before discounts, rubles
    double Tendered = 0;     // amount tendered, rubles
    int PayType = 1;         // TBL_TYPES_PAY id; 1 is cash
    QStringList Codes;       // marking code or GTIN, EAN-13, or empty
    QStringList Serials;     // DataMatrix serial of a marked line, else empty
    QList<int> Taxes;        // VAT percent, -100 when the tax system has no VAT

    int lineCount() const { return int(Names.size()); }
    // True when every per-line list has one entry per line.
    bool listsAreConsistent() const;
};
