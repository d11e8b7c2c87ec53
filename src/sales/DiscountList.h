#pragma once

#include "common/Decimal.h"

#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

namespace fb {
class Attachment;
}

// One percent discount of the automatic discount list (TBL_DISCOUNT_LIST).
struct ListDiscount
{
    Decimal<2> value;

    // "5%": the percent with no decimals.
    QString caption() const;
    // The button's tag: the percent x 100, truncated.
    int tag() const { return int(value.raw()); }
};

// The automatic discounts in force at a moment, and the percent a check row keeps.
class DiscountList
{
public:
    // Active percent discounts: those without a time window, and those whose
    // weekday flag is set and whose window holds the minute of `now` (both
    // ends included). The order is the database's.
    static std::vector<ListDiscount> active(fb::Attachment &att, const QDateTime &now);
    // PROC_DISCOUNT_CHECK of a check; nullopt when the row is not there.
    static std::optional<Decimal<2>> checkPercent(fb::Attachment &att, int checkId);
};
