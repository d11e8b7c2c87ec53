/*
 * Translates Qt key presses into Windows virtual key codes and back, and combines a code with
 * modifier bits into a shortcut value. fromQtKey handles keys whose Qt code alone identifies them.
 * physicalKey is the fallback for presses that carry a character without a usable Qt code; it
 * works from the native virtual key, then the scan code, then the Cyrillic letter. shortcutOf
 * tries fromQtKey first, then physicalKey, and adds the modifiers. toQtKey runs the same tables
 * backwards for display.
 */
#include "VirtualKeys.h"

#include "HotKeys.h"
#include "common/TextFunctions.h"

#include <QGuiApplication>
#include <QKeyEvent>

namespace VirtualKeys {

namespace {

// One table entry: a Qt key, a scan code or a character in qt, and the virtual key in vk.
struct Pair
{
    int qt;
    int vk;
};

// Several Qt keys share one virtual key, namely the unshifted and shifted characters of one
// physical key; a reverse lookup returns the first of them.
const Pair kKeys[] = {
    {Qt::Key_Backspace, 0x08},
    {Qt::Key_Tab, 0x09},
    {Qt::Key_Backtab, 0x09},
    {Qt::Key_Return, 0x0D},
    {Qt::Key_Enter, 0x0D},
    {Qt::Key_Pause, 0x13},
    {Qt::Key_Escape, 0x1B},
    {Qt::Key_Space, 0x20},
    {Qt::Key_PageUp, 0x21},
    {Qt::Key_PageDown, 0x22},
    {Qt::Key_End, 0x23},
    {Qt::Key_Home, 0x24},
    {Qt::Key_Left, 0x25},
    {Qt::Key_Up, 0x26},
    {Qt::Key_Right, 0x27},
    {Qt::Key_Down, 0x28},
    {Qt::Key_Print, 0x2C},
    {Qt::Key_Insert, 0x2D},
    {Qt::Key_Delete, 0x2E},
    {Qt::Key_Semicolon, 0xBA},
    {Qt::Key_Colon, 0xBA},
    {Qt::Key_Equal, 0xBB},
    {Qt::Key_Plus, 0xBB},
    {Qt::Key_Comma, 0xBC},
    {Qt::Key_Less, 0xBC},
    {Qt::Key_Minus, 0xBD},
    {Qt::Key_Underscore, 0xBD},
    {Qt::Key_Period, 0xBE},
    {Qt::Key_Greater, 0xBE},
    {Qt::Key_Slash, 0xBF},
    {Qt::Key_Question, 0xBF},
    {Qt::Key_QuoteLeft, 0xC0},
    {Qt::Key_AsciiTilde, 0xC0},
    {Qt::Key_BracketLeft, 0xDB},
    {Qt::Key_BraceLeft, 0xDB},
    {Qt::Key_Backslash, 0xDC},
    {Qt::Key_Bar, 0xDC},
    {Qt::Key_BracketRight, 0xDD},
    {Qt::Key_BraceRight, 0xDD},
    {Qt::Key_Apostrophe, 0xDE},
    {Qt::Key_QuoteDbl, 0xDE},
    // Shifted digits of the US layout.
    {Qt::Key_Exclam, '1'},
    {Qt::Key_At, '2'},
    {Qt::Key_NumberSign, '3'},
    {Qt::Key_Dollar, '4'},
    {Qt::Key_Percent, '5'},
    {Qt::Key_AsciiCircum, '6'},
    {Qt::Key_Ampersand, '7'},
    {Qt::Key_Asterisk, '8'},
    {Qt::Key_ParenLeft, '9'},
    {Qt::Key_ParenRight, '0'},
};

// Consulted only for presses flagged with the keypad modifier, and before the main table.
const Pair kKeypad[] = {
    {Qt::Key_Asterisk, 0x6A}, {Qt::Key_Plus, 0x6B},  {Qt::Key_Minus, 0x6D},
    {Qt::Key_Period, 0x6E},   {Qt::Key_Comma, 0x6E}, {Qt::Key_Slash, 0x6F},
};

// The keys of the main block by position: the evdev code, which is also the
// PC scan code of these keys, and the virtual key of the US layout there.
const Pair kPositions[] = {
    {2, '1'},  {3, '2'},   {4, '3'},   {5, '4'},   {6, '5'},   {7, '6'},   {8, '7'},   {9, '8'},
    {10, '9'}, {11, '0'},  {12, 0xBD}, {13, 0xBB}, {16, 'Q'},  {17, 'W'},  {18, 'E'},  {19, 'R'},
    {20, 'T'}, {21, 'Y'},  {22, 'U'},  {23, 'I'},  {24, 'O'},  {25, 'P'},  {26, 0xDB}, {27, 0xDD},
    {30, 'A'}, {31, 'S'},  {32, 'D'},  {33, 'F'},  {34, 'G'},  {35, 'H'},  {36, 'J'},  {37, 'K'},
    {38, 'L'}, {39, 0xBA}, {40, 0xDE}, {41, 0xC0}, {43, 0xDC}, {44, 'Z'},  {45, 'X'},  {46, 'C'},
    {47, 'V'}, {48, 'B'},  {49, 'N'},  {50, 'M'},  {51, 0xBC}, {52, 0xBE}, {53, 0xBF},
};

// Russian letters on the keys that carry punctuation in the Latin layout.
const Pair kRussianPunctuation[] = {
    {0x0425, 0xDB}, // Х
    {0x042A, 0xDD}, // Ъ
    {0x0416, 0xBA}, // Ж
    {0x042D, 0xDE}, // Э
    {0x0411, 0xBC}, // Б
    {0x042E, 0xBE}, // Ю
    {0x0401, 0xC0}, // Ё
};

bool isCharacterKey(int qtKey)
{
    // Qt key codes below Key_Escape are the values of the typed characters; special keys lie at
    // Key_Escape and above.
    return qtKey > 0 && qtKey < Qt::Key_Escape;
}

QChar cyrillicLetterOf(const QKeyEvent &event)
{
    auto cyrillic = [](QChar c) { return c.isLetter() && c.script() == QChar::Script_Cyrillic; };
    const int key = event.key();
    // Key codes above 0xFFFF do not fit in one QChar, so for them only the event text is tried.
    if (isCharacterKey(key) && key <= 0xFFFF && cyrillic(QChar(key)))
        return QChar(key).toUpper();
    const QString text = event.text();
    if (!text.isEmpty() && cyrillic(text.front()))
        return text.front().toUpper();
    return {};
}

// X11 and Wayland report the xkb key code, the evdev code + 8; Windows the
// scan code itself.
int byScanCode(quint32 scanCode)
{
    if (scanCode == 0)
        return 0;
    const bool windows = QGuiApplication::platformName() == QLatin1String("windows");
    // A code below 8 wraps to a large unsigned value that matches no entry, which gives 0.
    const quint32 code = windows ? scanCode : scanCode - 8;
    for (const Pair &p : kPositions) {
        if (quint32(p.qt) == code)
            return p.vk;
    }
    return 0;
}

} // namespace

int physicalKey(const QKeyEvent &event)
{
    const QChar letter = cyrillicLetterOf(event);
    // A press with no Cyrillic letter, no character Qt key and no text came from no character key,
    // so it has no physical key here.
    if (letter.isNull() && !isCharacterKey(event.key()) && event.text().isEmpty())
        return 0;
    // Windows gives the key's own virtual key whatever the layout.
    const int native = int(event.nativeVirtualKey());
    // Only digits and Latin letters are taken from the native key; anything else falls through to
    // the scan code.
    if ((native >= '0' && native <= '9') || (native >= 'A' && native <= 'Z'))
        return native;
    if (const int vk = byScanCode(event.nativeScanCode()))
        return vk;
    if (letter.isNull())
        return 0;
    // A letter that maps to a Latin letter gives that letter's code; the rest are the Russian
    // letters on punctuation keys, looked up below.
    const QChar latin = LatinKeyOf(letter);
    if (!latin.isNull() && latin.isLetter())
        return latin.toUpper().unicode();
    for (const Pair &p : kRussianPunctuation) {
        if (p.qt == letter.unicode())
            return p.vk;
    }
    return 0;
}

int fromQtKey(int qtKey, bool keypad)
{
    if (keypad) {
        // Keypad digits map to consecutive codes: keypad 5 gives 0x60 + 5 = 0x65.
        if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
            return 0x60 + (qtKey - Qt::Key_0);
        for (const Pair &p : kKeypad) {
            if (p.qt == qtKey)
                return p.vk;
        }
    }
    if ((qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) || (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z))
        return qtKey; // the same codes
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24)
        return 0x70 + (qtKey - Qt::Key_F1);
    for (const Pair &p : kKeys) {
        if (p.qt == qtKey)
            return p.vk;
    }
    return 0;
}

int toQtKey(int virtualKey)
{
    // Digits and letters come back unchanged, so a stored '1' shows as 1 even if it was captured
    // as "!".
    if ((virtualKey >= '0' && virtualKey <= '9') || (virtualKey >= 'A' && virtualKey <= 'Z'))
        return virtualKey;
    if (virtualKey >= 0x70 && virtualKey <= 0x87)
        return Qt::Key_F1 + (virtualKey - 0x70);
    // Keypad digits come back as plain digits.
    if (virtualKey >= 0x60 && virtualKey <= 0x69)
        return Qt::Key_0 + (virtualKey - 0x60);
    for (const Pair &p : kKeypad) {
        if (p.vk == virtualKey)
            return p.qt;
    }
    // The first matching entry wins: 0x09 gives Key_Tab, never Key_Backtab.
    for (const Pair &p : kKeys) {
        if (p.vk == virtualKey)
            return p.qt;
    }
    return 0;
}

int shortcutOf(const QKeyEvent &event)
{
    const int key = event.key();
    if (key == Qt::Key_Control || key == Qt::Key_Alt || key == Qt::Key_Shift ||
        key == Qt::Key_Meta || key == Qt::Key_AltGr)
        return 0;
    // The keypad flag changes the lookup only for keypad digits and the keys in the keypad table;
    // other keypad keys fall through to the main mapping.
    int vk = fromQtKey(key, event.modifiers() & Qt::KeypadModifier);
    if (vk == 0)
        vk = physicalKey(event);
    if (vk == 0)
        return 0;
    // Example: Shift+1 arrives as Key_Exclam, which maps to '1', so the result is '1' with the
    // Shift bit set.
    int shortcut = vk;
    if (event.modifiers() & Qt::ControlModifier)
        shortcut |= HotKeys::Ctrl;
    if (event.modifiers() & Qt::AltModifier)
        shortcut |= HotKeys::Alt;
    if (event.modifiers() & Qt::ShiftModifier)
        shortcut |= HotKeys::Shift;
    return shortcut;
}

} // namespace VirtualKeys
