#include "ProgramIcon.h"

namespace ProgramIcon {

QIcon icon()
{
    // PNGs rendered from packaging/icons/cash.svg: Qt draws SVG only with a plugin.
    QIcon icon;
    for (const int size : {16, 24, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/icons/cash-%1.png").arg(size), QSize(size, size));
    return icon;
}

} // namespace ProgramIcon
