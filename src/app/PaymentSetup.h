#pragma once

#include "sales/Payment.h"
#include "sales/PaymentHost.h"

#include <functional>
#include <memory>

class AppContext;
class SettingsSetup;
class TfrmCheck;

// The payment of the check window in the program: the settings at each
// payment, the register of the login, the terminal of the settings, and the
// window's answers. The authorization code is asked through the prompt until
// the terminal's own dialog takes its place.
class PaymentSetup : private PaymentHost
{
public:
    PaymentSetup(AppContext &ctx, SettingsSetup &setup, TfrmCheck &check,
                 std::function<void()> refreshStock);

    // "Провести чек" with what the window holds.
    void pay();
    // The login's reconciliation of payments that a crash cut off.
    void reconcile();

    PaymentSettings settings() const;

private:
    void log(const QString &message) override;
    std::optional<QString> askAuthCode(int length) override;
    void showThanksOnDisplay() override;
    void sendECheck(int checkId) override;
    void stockChanged() override;

    AppContext &m_ctx;
    SettingsSetup &m_setup;
    TfrmCheck &m_check;
    std::function<void()> m_refreshStock;
    std::unique_ptr<Payment> m_payment;
};
