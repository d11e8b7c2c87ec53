#pragma once

#include "fiscal/TAtolFR_V10.h"

// The driver for "Регистратор Атол ФФД 1.2": sale receipts go to the register
// as one JSON task in fiscal data format 1.2, after every marking code of the
// sale has been validated online.
class TAtol_FFD_1_2 : public TAtolFR_V10
{
public:
    // A code whose validation is not ready after this many minutes counts as
    // not validated.
    static constexpr int MarkValidationMinutes = 120;

    using TAtolFR_V10::TAtolFR_V10;

    void ClearMarkTable() override;

protected:
    qint64 DoPrintCheck(const SaleCheckData &check) override;
    bool DoCheckDataMatrix(const QList<int> &quantities, const QList<int> &packs,
                           const QStringList &codes, bool accept) override;

private:
    // The online result of one code; 0 when it did not validate.
    int validate(const QString &code, int quantity, int pack);
};
