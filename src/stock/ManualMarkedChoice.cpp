/*
 * Refuses a marked row picked by hand: writes the work log line when a log function is given, then
 * shows a warning with one OK button.
 */
#include "ManualMarkedChoice.h"

#include "common/Prompt.h"

namespace ManualMarkedChoice {

void refuse(Prompt &prompt, const std::function<void(const QString &)> &log)
{
    if (log)
        log(QStringLiteral("Попытка выбора маркированного товара вручную."));
    prompt.message(QStringLiteral("Ошибка"),
                   QStringLiteral("Вы пытаетесь выбрать вручную маркированный товар. "
                                  "Воспользуйтесь сканером."),
                   Prompt::Icon::Warning, Prompt::Ok, Prompt::Ok);
}

} // namespace ManualMarkedChoice
