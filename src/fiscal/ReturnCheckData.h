#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The return receipt handed to TKPObject::PrintReturnCheck: parallel lists
// with one entry per line plus single values. Eans and Marks may also be
// left without entries (the return does not fill them); every other list
// must have one entry per line.
struct ReturnCheckData
{
    QString KKMPassword; // not read by the drivers
    QStringList Names;
    QList<double> Prices;     // price per unit after discount, rubles
    QList<double> Quantities; // quantity returned
    QList<int> Departments;
    double Sum = 0;    // the check's total with discount, rubles
    int PayType = 1;   // payment type stored with the check
    QStringList Eans;  // 13-digit EAN to send as a nomenclature code, or empty
    QStringList Marks; // read by no driver
    QList<int> Taxes;  // VAT percent, -1 without VAT; read by no driver

    int lineCount() const { return int(Names.size()); }
    bool listsAreConsistent() const;
    // The line's EAN, empty when the list has no entries.
    QString ean(int line) const
    {
        return line >= 0 && line < Eans.size() ? Eans.at(line) : QString();
    }
};
