/*
 * True only when each of the eight other per-line lists has as many entries as Names.
 */
#include "SaleCheckData.h"

bool SaleCheckData::listsAreConsistent() const
{
    const qsizetype n = Names.size();
    return Prices.size() == n && Quantities.size() == n && Packs.size() == n &&
           Discounts.size() == n && Departments.size() == n && Codes.size() == n &&
           Serials.size() == n && Taxes.size() == n;
}
