#pragma once

#include <QString>

// Port names of the settings as device paths: "COM1", "COM2", ... are the
// serial ports /dev/ttyS0, /dev/ttyS1, ...; a name starting with "/" is a
// device path already. Anything else names no port (empty result).
namespace SerialPortName {

QString devicePath(const QString &portName);

} // namespace SerialPortName
