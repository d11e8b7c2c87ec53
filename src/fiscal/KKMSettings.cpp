/*
 * Parses the trimmed baud rate and password texts as integers, each falling back to its default
 * otherwise.
 */
#include "KKMSettings.h"

int KKMSettings::baudRateValue() const
{
    bool ok = false;
    const int value = baudRate.trimmed().toInt(&ok);
    return ok ? value : DefaultBaudRate;
}

int KKMSettings::passwordValue() const
{
    bool ok = false;
    const int value = cashierPassword.trimmed().toInt(&ok);
    return ok ? value : DefaultPassword;
}
