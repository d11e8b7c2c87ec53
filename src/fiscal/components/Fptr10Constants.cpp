/*
 * Looks up a constant's value by its exact, case-sensitive name in a table that is built once from
 * the same list as the enum.
 */
#include "Fptr10Constants.h"

#include <QHash>

namespace Fptr10 {

std::optional<int> constantByName(const QString &name)
{
    static const QHash<QString, int> table = {
#define CASH_FPTR10_ENTRY(n, value) {QStringLiteral(#n), value},
        CASH_FPTR10_CONSTANTS(CASH_FPTR10_ENTRY)
#undef CASH_FPTR10_ENTRY
    };
    const auto it = table.constFind(name);
    if (it == table.constEnd())
        return std::nullopt;
    return *it;
}

} // namespace Fptr10
