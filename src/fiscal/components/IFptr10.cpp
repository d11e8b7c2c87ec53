/*
 * Gives a published constant's value by its exact name; for a name missing from the table it
 * raises ComponentError, with the name in the message.
 */
#include "IFptr10.h"

#include "fiscal/components/ComponentError.h"
#include "fiscal/components/Fptr10Constants.h"

int IFptr10::constant(const QString &name) const
{
    const std::optional<int> value = Fptr10::constantByName(name);
    if (!value)
        throw ComponentError(QStringLiteral("Неизвестное имя: ") + name);
    return *value;
}
