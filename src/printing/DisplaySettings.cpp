/*
 * Parses the stored text: " 4800 " gives 4800; "0" gives 9600.
 */
#include "DisplaySettings.h"

int DisplaySettings::baudRateValue() const
{
    bool ok = false;
    const int value = baudRate.trimmed().toInt(&ok);
    return ok && value > 0 ? value : DefaultBaudRate;
}
