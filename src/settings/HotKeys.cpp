/*
 * Turns stored shortcut codes into display text and lists the fixed action names that shortcuts
 * are bound to.
 */
#include "HotKeys.h"

namespace HotKeys {

QString keyText(int shortcut)
{
    QString text;
    if (shortcut & Ctrl)
        text += QLatin1String("Ctrl+");
    if (shortcut & Alt)
        text += QLatin1String("Alt+");
    // Only the low byte is the key, and Shift is never shown. Codes 112..123 print as F1..F12:
    // Ctrl|Alt|'S' gives "Ctrl+Alt+S", Ctrl|115 gives "Ctrl+F4", and a code outside both ranges
    // leaves just the modifiers.
    const int key = shortcut & 0xFF;
    if ((key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z'))
        text += QChar(key);
    else if (key >= 112 && key <= 123)
        text += QLatin1Char('F') + QString::number(key - 111);
    return text;
}

QStringList actions()
{
    // These are the NAME_ACTION values that HotKeysModel adds when the table lacks them.
    return {QStringLiteral("Ввести наличность"),
            QStringLiteral("Искать"),
            QStringLiteral("Отчет об оплатах"),
            QStringLiteral("Удалить все строки чека"),
            QStringLiteral("Очистить чек"),
            QStringLiteral("Кассовые отчеты"),
            QStringLiteral("Расфасовать товар"),
            QStringLiteral("Режим \"Чек\""),
            QStringLiteral("Режим \"Остатки\""),
            QStringLiteral("Режим \"Товары\""),
            QStringLiteral("Режим \"Резерв\""),
            QStringLiteral("Режим \"Документы\""),
            QStringLiteral("Режим \"Дефектура\""),
            QStringLiteral("Режим \"Настройки\""),
            QStringLiteral("Режим \"Инвентаризация\""),
            QStringLiteral("Завершить работу")};
}

} // namespace HotKeys
