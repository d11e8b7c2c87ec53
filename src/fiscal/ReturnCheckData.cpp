/*
 * Every other list must match Names in length; Eans and Marks may also be empty.
 */
#include "ReturnCheckData.h"

bool ReturnCheckData::listsAreConsistent() const
{
    const qsizetype n = Names.size();
    return Prices.size() == n && Quantities.size() == n && Departments.size() == n &&
           Taxes.size() == n && (Eans.isEmpty() || Eans.size() == n) &&
           (Marks.isEmpty() || Marks.size() == n);
}
