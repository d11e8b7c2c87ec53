#pragma once

#include "common/Decimal.h"

#include <QString>

// Numbers as the stock view shows them: Russian separators, thousands
// grouped.
namespace StockFormat {

// "#,##0.####": up to four decimals, none when whole.
QString quantity(Quantity q);
// "#,##0.00"
QString money(Money m);

} // namespace StockFormat
