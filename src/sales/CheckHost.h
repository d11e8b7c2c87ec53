#pragma once

#include "common/Decimal.h"

#include <QString>

#include <optional>

// What the check model asks of the window that drives it.
class CheckHost
{
public:
    virtual ~CheckHost() = default;

    // One line of the work log.
    virtual void log(const QString &message) = 0;
    // The amount dialog "Введите сумму" for the free-amount goods; nullopt
    // when it was cancelled.
    virtual std::optional<Money> askAmount() = 0;
};

// The settings and state of the window the check model works with.
struct CheckSettings
{
    int userId = 0;
    QString userName;
    int storageId = 0;           // the storage chosen in the settings
    bool discountOnGnvls = true; // frmDiscountOnGNVLS
    bool splitMarked = false;    // cbMarkNoMark
    int saleSumBatch = 0;        // Params/SALE_SUM: the free-amount batch
    qint64 clientKey = 0;
};
