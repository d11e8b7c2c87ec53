#pragma once

#include <QString>

#include <optional>

// What the payment asks of the window that drives it. The window answers
// with its dialogs; tests answer from queues.
class PaymentHost
{
public:
    virtual ~PaymentHost() = default;

    // One line of the work log.
    virtual void log(const QString &message) = 0;
    // The authorization code of the terminal's receipt, exactly `length`
    // characters after trimming; nullopt when cancelled.
    virtual std::optional<QString> askAuthCode(int length) = 0;
    // After a sale: the customer display thanks the buyer.
    virtual void showThanksOnDisplay() = 0;
    // After a sale with the e-check button down: the request for the
    // customer's electronic receipt; its failure never undoes the sale.
    virtual void sendECheck(int checkId, const QString &contact) = 0;
    // The stock view refreshes its changed rows.
    virtual void stockChanged() = 0;
};
