#pragma once

#include <QIcon>

// The program's icon (the one the desktop entry shows) for its windows.
namespace ProgramIcon {

QIcon icon();

} // namespace ProgramIcon
