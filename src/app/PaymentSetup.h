#pragma once

#include "sales/Payment.h"
#include "sales/PaymentHost.h"
#include "sales/TfrmCheck.h"

#include <functional>
#include <memory>

class AppContext;
class SettingsSetup;

// The payment of the check window in the program: the settings at each
// payment, the register of the login, the terminal of the settings, and the
// window's answers: the pay type, the cash and the e-check of the window, the
// authorization code through the terminal's own dialog. The register's
// reports and the payments report answer that they are not available until
// their windows arrive.
class PaymentSetup : private PaymentHost
{
public:
    PaymentSetup(AppContext &ctx, SettingsSetup &setup, TfrmCheck &check,
                 std::function<void()> refreshStock);

    // "Провести чек" with what the window holds.
    void pay();
    // The login's reconciliation of payments, returns and Z reports that a
    // crash cut off.
    void reconcile();

    PaymentSettings settings() const;
    // The check window's pay-type buttons for the logged-in user.
    static CheckPayPanel::Setup payButtons(const SettingsSetup &setup);

private:
    void log(const QString &message) override;
    std::optional<QString> askAuthCode(int length) override;
    void showThanksOnDisplay() override;
    void sendECheck(int checkId, const QString &contact) override;
    void stockChanged() override;

    AppContext &m_ctx;
    SettingsSetup &m_setup;
    TfrmCheck &m_check;
    std::function<void()> m_refreshStock;
    std::unique_ptr<Payment> m_payment;
};
