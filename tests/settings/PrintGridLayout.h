#pragma once

#include "settings/GridLayout.h"

#include <ostream>

// A layout in a failure message as its text.
inline void PrintTo(const GridLayout &layout, std::ostream *os)
{
    *os << '\n' << layout.toXml().toStdString();
}
