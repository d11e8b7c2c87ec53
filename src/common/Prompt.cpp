#include "Prompt.h"

std::optional<QString> Prompt::inputChecked(const QString &caption, const QString &label,
                                            const QString &initial, const InputCheck &check)
{
    // Without a field of its own to say it in: refuse the answer with its reason.
    std::optional<QString> text = inputText(caption, label, initial, false);
    if (!text || !check)
        return text;
    if (const QString why = check(*text); !why.isEmpty()) {
        warning(why);
        return std::nullopt;
    }
    return text;
}
