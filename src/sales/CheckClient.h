#pragma once

#include "ClientList.h"

#include <functional>
#include <optional>

class CheckModel;
namespace fb {
class Attachment;
}

// The client of the check window: its key (TBL_CLIENTS.ID, kept in the check
// model's settings, so that opening a check clears it) and its name, the
// card lookups and the client's discount.
class CheckClient
{
public:
    // Presses the discount button of a tag; false when the bar has none.
    using PressButton = std::function<bool(int tag)>;

    CheckClient(fb::Attachment &att, CheckModel &model);

    void setPressButton(PressButton press) { m_press = std::move(press); }

    qint64 key() const;
    // Empty whenever there is no client.
    QString name() const;

    // A code of 13 or 8 digits that begins with the first two characters of
    // the discount-card prefix.
    static bool isDiscountCard(const QString &code, const QString &prefix);
    // A code that may be a card number (the column holds 30 characters).
    static bool mayBeCardNumber(const QString &code);
    std::optional<ClientRef> findByCard(const QString &code);

    // The chooser's choice: false (and nothing written) for the client
    // already attached.
    bool choose(const ClientRef &client);
    // A client found by a card or created for it.
    void attach(const ClientRef &client);
    // The clear button.
    void clear();
    // A finished payment: the window forgets the client, nothing is written.
    void forget();

    // Reads the client's percent, presses its button and re-applies it to the
    // lines. A client that is gone (deleted by another terminal) is cleared.
    // Returns the percent applied.
    int ApplyClientDiscount();

private:
    void setClient(const ClientRef &client);
    void writeCheckClient();

    fb::Attachment &m_att;
    CheckModel &m_model;
    QString m_name;
    PressButton m_press;
};
