#pragma once

#include <QString>
#include <QStringList>

// Shortcut values of TBL_SHORT_KEYS.CODE_KEY: the Windows virtual key code
// in the low byte plus the modifier bits below.
namespace HotKeys {

constexpr int Shift = 0x2000;
constexpr int Ctrl = 0x4000;
constexpr int Alt = 0x8000;

// The display text of a shortcut: "Ctrl+", "Alt+", then a digit, a letter
// or "F1".."F12"; Shift and any other key add nothing.
QString keyText(int shortcut);

// The action names a shortcut can be bound to.
QStringList actions();

} // namespace HotKeys
