#pragma once

#include <QString>

// The customer display settings, filled by the settings object from the
// "Devices_" + computer name item.
struct DisplaySettings
{
    static constexpr int DefaultBaudRate = 9600;

    bool useBoard = false; // CBBoard "Использовать табло покупателя"
    QString port = QStringLiteral("COM1");     // CBBoardPort
    QString baudRate = QStringLiteral("9600"); // cmbBaudRate: "2400", "4800" or "9600"

    // The baud rate as a number; 9600 when the text is not a positive number.
    int baudRateValue() const;
};
