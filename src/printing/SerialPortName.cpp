/*
 * Turns a trimmed settings port name into a device path, matching "COM" in any case.
 */
#include "SerialPortName.h"

namespace SerialPortName {

QString devicePath(const QString &portName)
{
    const QString name = portName.trimmed();
    if (name.startsWith(QLatin1Char('/')))
        return name;
    if (!name.startsWith(QLatin1String("COM"), Qt::CaseInsensitive))
        return QString();
    bool ok = false;
    const int number = name.mid(3).toInt(&ok);
    // "COM3" gives /dev/ttyS2; "COM", "COM0" and "COM+1" give an empty result.
    if (!ok || number < 1 || name.mid(3).startsWith(QLatin1Char('+')))
        return QString();
    return QStringLiteral("/dev/ttyS%1").arg(number - 1);
}

} // namespace SerialPortName
