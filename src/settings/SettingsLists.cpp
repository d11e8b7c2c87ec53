/*
 * Builds the fixed entry lists of the settings window, a new list on each call. Settings store the
 * index into these lists, so entry order must not change.
 */
#include "SettingsLists.h"

namespace SettingsLists {

QStringList scanners()
{
    // The keyboard emulator sits at index 0, so port COMn is index n: CBScaner 3 means "COM3".
    return QStringList{QStringLiteral("Эмулятор клавиатуры")} + comPorts(15);
}

QStringList kkmKinds()
{
    return {QStringLiteral("Тестовая ККМ"), QStringLiteral("Регистратор Штрих-М"),
            QStringLiteral("Регистратор Атол"), QStringLiteral("Регистратор Атол v10"),
            QStringLiteral("Регистратор Атол ФФД 1.2")};
}

QStringList comPorts(int count)
{
    QStringList ports;
    // Numbering starts at 1; a count of zero or less gives an empty list.
    for (int i = 1; i <= count; ++i)
        ports << QStringLiteral("COM%1").arg(i);
    return ports;
}

QStringList kkmBaudRates()
{
    // Index 8, the default cbBaudRate in Settings, is "115200".
    return {QStringLiteral("1200"),  QStringLiteral("2400"),  QStringLiteral("4800"),
            QStringLiteral("9600"),  QStringLiteral("14400"), QStringLiteral("19200"),
            QStringLiteral("38400"), QStringLiteral("57600"), QStringLiteral("115200")};
}

QStringList displayBaudRates()
{
    return {QStringLiteral("2400"), QStringLiteral("4800"), QStringLiteral("9600")};
}

QStringList sections()
{
    QStringList list;
    // Index 1, the default cbSectionMark, is "Секция 2".
    for (int i = 1; i <= 16; ++i)
        list << QStringLiteral("Секция %1").arg(i);
    return list;
}

QStringList taxSystems()
{
    return {QStringLiteral("ЕНВД"), QStringLiteral("УСНО 6%"), QStringLiteral("УСНО 15%"),
            QStringLiteral("Общее налогообложение")};
}

QStringList expiryPeriods()
{
    // Index 5, the default cbGDateSrok, is "6 месяцев".
    return {QStringLiteral("1 месяц"),    QStringLiteral("2 месяца"),   QStringLiteral("3 месяца"),
            QStringLiteral("4 месяца"),   QStringLiteral("5 месяцев"),  QStringLiteral("6 месяцев"),
            QStringLiteral("7 месяцев"),  QStringLiteral("8 месяцев"),  QStringLiteral("9 месяцев"),
            QStringLiteral("10 месяцев"), QStringLiteral("11 месяцев"), QStringLiteral("1 год")};
}

QStringList terminalKinds()
{
    return {QStringLiteral("Терминал Сбербанка"), QStringLiteral("Терминал Ingenico")};
}

QStringList conturs()
{
    return {QStringLiteral("Тестовый контур"), QStringLiteral("Промышленный контур")};
}

} // namespace SettingsLists
