/*
 * Checks the parallel lists before handing work to the driver's Do methods, so no driver sees
 * lists of unequal lengths.
 */
#include "TKPObject.h"

TKPObject::TKPObject(int password) : m_password(password) {}

TKPObject::~TKPObject() = default;

qint64 TKPObject::PrintCheck(const SaleCheckData &check)
{
    // Refuses before anything reaches the register.
    if (!check.listsAreConsistent())
        return ListsRefused;
    return DoPrintCheck(check);
}

int TKPObject::PrintReturnCheck(const ReturnCheckData &check)
{
    if (!check.listsAreConsistent())
        return ListsRefused;
    return DoPrintReturnCheck(check);
}

bool TKPObject::CheckDataMatrix(const QList<int> &quantities, const QList<int> &packs,
                                const QStringList &codes, bool accept)
{
    // Only the lengths are compared here; the contents are left to the driver.
    if (quantities.size() != codes.size() || packs.size() != codes.size())
        return false;
    return DoCheckDataMatrix(quantities, packs, codes, accept);
}
