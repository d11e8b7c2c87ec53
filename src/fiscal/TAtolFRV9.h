#pragma once

#include "fiscal/TAtolFR_V10.h"

// The driver for "Регистратор Атол v10": the same component as the format
// 1.2 driver, but a sale receipt is built call by call, medicines carry the
// nomenclature code of the older data format (tag 1162) and marking codes
// are not validated online.
class TAtolFRV9 : public TAtolFR_V10
{
public:
    using TAtolFR_V10::TAtolFR_V10;

    void ClearMarkTable() override {}

protected:
    qint64 DoPrintCheck(const SaleCheckData &check) override;
    bool DoCheckDataMatrix(const QList<int> &quantities, const QList<int> &packs,
                           const QStringList &codes, bool accept) override
    {
        return true;
    }

private:
    // Sets the VAT of a line from its percent.
    void setTax(int percent);
    // Cancels the receipt after a failed step; the step's code as a negative result.
    qint64 abandon(int result);
};
