#pragma once

#include <QString>

// The register settings a driver is made and connected with. The settings
// object fills it from the "Devices_" + computer name item ("Вид ККМ",
// "ККМ порт", "ККМ скорость", "ККМ таймаут", "Пароль кассира") and from
// "Налогообложение" of "Params"; the defaults are the settings' defaults.
struct KKMSettings
{
    // The register makers' factory cashier password.
    static constexpr int DefaultPassword = 30;
    static constexpr int DefaultBaudRate = 115200;

    int kind = 0;                                // cbTypeKKM item index; outside 1..4: no register
    QString port = QStringLiteral("COM1");       // text of the chosen cbPortKKM entry
    QString baudRate = QStringLiteral("115200"); // text of the chosen cbBaudRate entry
    int timeout = 50;                            // edtTimeout, truncated to an integer (ms)
    QString cashierPassword = QString::number(DefaultPassword); // edtKKMPassword
    int taxSystem = 0;                                          // cmbTypeNalog item index

    // The baud rate as a number; 115200 when the text is not one.
    int baudRateValue() const;
    // The cashier password sent to the register; the default when the text
    // is not a number.
    int passwordValue() const;
};
