#pragma once

class QKeyEvent;

// Qt keys as the Windows virtual key codes that hot key rows store.
namespace VirtualKeys {

// The virtual key code of a Qt key; 0 when it has none. Shifted digits
// ("!" for 1 ...) give their digit, so Shift does not change the key.
int fromQtKey(int qtKey, bool keypad = false);
// A Qt key for a virtual key code, for showing a stored shortcut; 0 when none.
int toQtKey(int virtualKey);
// The virtual key of the key a press came from, for a character key whose
// Qt key has no code of its own (a letter of the Russian layout): the native
// virtual key, else the key's place by its scan code, else the place of the
// Russian letter on the keyboard. Alt+Ч is Alt+X. 0 when none is known.
int physicalKey(const QKeyEvent &event);
// The shortcut value of a key press: virtual key + Ctrl, Alt and Shift bits;
// 0 for a press of a modifier alone or a key without a code.
int shortcutOf(const QKeyEvent &event);

} // namespace VirtualKeys
