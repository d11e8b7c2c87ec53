#pragma once

#include "ClientList.h"

#include <QString>

#include <functional>
#include <optional>

namespace fb {
class Attachment;
} // namespace fb

// Where a complete code goes: the search line and the scanners hand every
// code here. Plain logic, so that tests and the benchmark drive it without
// a window; the window fills the targets.
class CodeDispatcher
{
public:
    enum class Route { StockFilter, DiscountCard, ClientCard, Goods };

    struct Targets
    {
        // The main window shows its stock page.
        std::function<bool()> stockPageActive;
        // The code into the stock view's search box, then its search reload.
        std::function<void(const QString &code)> filterStock;
        // Attach the client of a discount card.
        std::function<void(const QString &code)> discountCard;
        // Attach the client of a card found in TBL_CLIENTS.
        std::function<void(const ClientRef &client)> clientCard;
        // The goods search, then send-to-check with no sender.
        std::function<void(const QString &code)> findAndSend;
        // Reopen the lines view and focus the grid (every route but the stock filter).
        std::function<void()> reopenLines;
    };

    // Longer texts are not typed codes: only a DataMatrix code may be longer.
    static constexpr int MaxCodeLength = 30;

    CodeDispatcher(fb::Attachment &att, Targets targets);

    // The first two characters of the discount-card prefix count.
    void setDiscountPrefix(const QString &prefix) { m_discountPrefix = prefix; }

    Route ProcessEnteredCode(const QString &code);

    // The search line passes a text on when it is short enough or is a
    // DataMatrix code ("01..."); anything else is dropped.
    static bool searchLineAccepts(const QString &text);
    static bool isDiscountCard(const QString &code, const QString &prefix);

private:
    fb::Attachment &m_att;
    Targets m_targets;
    QString m_discountPrefix = QStringLiteral("28");
};
