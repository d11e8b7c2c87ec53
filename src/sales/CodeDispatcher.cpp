/*
 * Routes each complete code to one target. With the stock page showing, the code only filters
 * stock. Otherwise it is tried as a discount card, then as a client card in TBL_CLIENTS, then
 * falls to the goods search, and the lines view is reopened. A target left empty is skipped.
 */
#include "CodeDispatcher.h"

#include "common/TextFunctions.h"
#include "data/fb/Fb.h"

CodeDispatcher::CodeDispatcher(fb::Attachment &att, Targets targets)
    : m_att(att), m_targets(std::move(targets))
{
}

bool CodeDispatcher::searchLineAccepts(const QString &text)
{
    // A 31-character text passes only when it starts with "01".
    return text.size() <= MaxCodeLength || text.startsWith(QLatin1String("01"));
}

bool CodeDispatcher::isDiscountCard(const QString &code, const QString &prefix)
{
    // A prefix shorter than two characters matches no code.
    return IsEanCode(code) && prefix.size() >= 2 && code.left(2) == prefix.left(2);
}

CodeDispatcher::Route CodeDispatcher::ProcessEnteredCode(const QString &code)
{
    auto call = [](const auto &f, const auto &...args) {
        if (f)
            f(args...);
    };
    // This route returns before the lines view is reopened.
    if (m_targets.stockPageActive && m_targets.stockPageActive()) {
        call(m_targets.filterStock, code);
        return Route::StockFilter;
    }
    Route route = Route::Goods;
    if (isDiscountCard(code, m_discountPrefix)) {
        route = Route::DiscountCard;
        call(m_targets.discountCard, code);
    } else if (code.size() <= MaxCodeLength) {
        if (const std::optional<ClientRef> card = ClientList::findByCard(m_att, code)) {
            route = Route::ClientCard;
            call(m_targets.clientCard, *card);
        }
    }
    if (route == Route::Goods)
        call(m_targets.findAndSend, code);
    call(m_targets.reopenLines);
    return route;
}
