#pragma once

#include "sales/CheckHost.h"
#include "sales/PaymentHost.h"

#include <QStringList>

// The check's and the payment's host of a till without windows: every
// question is cancelled, nothing is shown, the log lines are kept.
class TillHost : public CheckHost, public PaymentHost
{
public:
    void log(const QString &message) override { logLines << message; }
    std::optional<Money> askAmount() override { return std::nullopt; }
    std::optional<QString> askAuthCode(int) override { return std::nullopt; }
    void showThanksOnDisplay() override {}
    void sendECheck(int, const QString &) override {}
    void stockChanged() override {}

    QStringList logLines;
};
