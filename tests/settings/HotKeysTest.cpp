/*
 * Tests the hot-key pieces: HotKeys::keyText turns a shortcut code into its display text, and
 * VirtualKeys::shortcutOf turns a Qt key event into a shortcut of HotKeys modifier flags and a
 * virtual key code. TfrmSelectHotKeys is the dialog that captures a key press in its HotKey1 field
 * and keeps both the code and the text. Cyrillic letters of the Russian layout are mapped to the
 * physical key they sit on, by the event's key codes when it carries them and by the letter's
 * place in the layout otherwise. The dialog tests drive it with sent or simulated key events and,
 * for execFor, with a timer that runs inside its modal loop.
 */
#include "PrintQt.h"
#include "settings/HotKeyEdit.h"
#include "settings/HotKeys.h"
#include "settings/TfrmSelectHotKeys.h"
#include "settings/VirtualKeys.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

TEST(HotKeys, KeyTextShowsCtrlAltAndDigitsLettersAndFunctionKeysOnly)
{
    struct Case
    {
        int shortcut;
        const char *text;
    };
    // A shortcut is HotKeys flags ORed with a virtual key code; keyText shows Ctrl and Alt, the
    // key only when it is a digit, a letter or F1 to F12, and never Shift. So Ctrl with Enter
    // shows just "Ctrl+", and 0x7C, one past F12's 0x7B, shows nothing.
    const Case cases[] = {
        {HotKeys::Ctrl | 0x74, "Ctrl+F5"},
        {HotKeys::Alt | '3', "Alt+3"},
        {HotKeys::Ctrl | HotKeys::Alt | 'K', "Ctrl+Alt+K"},
        {0x0D, ""},                      // Enter alone
        {HotKeys::Ctrl | 0x0D, "Ctrl+"}, // only the modifier shows
        {HotKeys::Shift | 'A', "A"},     // Shift adds nothing
        {0x7B, "F12"},
        {0x7C, ""}, // F13
        {HotKeys::Ctrl | '2', "Ctrl+2"},
        {0, ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(HotKeys::keyText(c.shortcut), QString::fromLatin1(c.text)) << c.shortcut;
}

TEST(HotKeys, KeyPressesBecomeVirtualKeyShortcuts)
{
    struct Case
    {
        int key;
        Qt::KeyboardModifiers mods;
        int shortcut;
    };
    // Shift stays in the shortcut although keyText leaves it out; Ctrl+2 comes out as the number
    // 0x4032, the same code the dialog and list-model tests use for Ctrl+2, and the keypad 5 gives
    // 0x65, inside the 0x60 to 0x6F range treated as keypad below.
    const Case cases[] = {
        {Qt::Key_F5, Qt::ControlModifier, HotKeys::Ctrl | 0x74},
        {Qt::Key_F5, Qt::ControlModifier | Qt::ShiftModifier,
         HotKeys::Ctrl | HotKeys::Shift | 0x74},
        {Qt::Key_2, Qt::ControlModifier, 0x4032},
        {Qt::Key_At, Qt::ShiftModifier, HotKeys::Shift | '2'}, // Shift+2 on a US layout
        {Qt::Key_K, Qt::AltModifier | Qt::ControlModifier, HotKeys::Ctrl | HotKeys::Alt | 'K'},
        {Qt::Key_5, Qt::KeypadModifier, 0x65},
        {Qt::Key_Control, Qt::ControlModifier, 0}, // a modifier alone
        {Qt::Key_unknown, Qt::NoModifier, 0},
    };
    for (const Case &c : cases) {
        QKeyEvent e(QEvent::KeyPress, c.key, c.mods);
        EXPECT_EQ(VirtualKeys::shortcutOf(e), c.shortcut) << c.key;
    }
    // toQtKey gives only a Qt key, so fromQtKey is told separately whether the key is on the
    // keypad, here for the codes 0x60 to 0x6F; each code must come back unchanged.
    for (int vk : {int('7'), int('Q'), 0x70, 0x7B, 0x0D, 0x2E, 0x65})
        EXPECT_EQ(VirtualKeys::fromQtKey(VirtualKeys::toQtKey(vk), vk >= 0x60 && vk <= 0x6F), vk)
            << vk;
}

// With the Russian layout on, Qt reports a letter key as the Cyrillic letter
// (its Unicode value; Qt has no key names for them) or only as its text. The
// shortcut is that of the physical key: Alt+Ч is Alt+X.
TEST(HotKeys, RussianLayoutLettersBecomeTheirPhysicalKeys)
{
    const int che = 0x0427; // Ч, on the X key
    struct Case
    {
        const char *label;
        int key;
        Qt::KeyboardModifiers mods;
        QString text;
        quint32 scanCode;
        quint32 nativeKey;
        int shortcut;
    };
    // Without native codes the letter's place in the Russian layout picks the key: Ч, Ф and Я give
    // X, A and Z, while Х, Ю and Ё give the non-letter codes 0xDB, 0xBE and 0xC0. A letter given
    // only as text, with key 0, is found the same way.
    const Case cases[] = {
        // no native codes: the place of the letter in the Russian layout
        {"Alt+Ч", che, Qt::AltModifier, QStringLiteral("ч"), 0, 0, HotKeys::Alt | 'X'},
        {"Alt+ч by its text", 0, Qt::AltModifier, QStringLiteral("ч"), 0, 0, HotKeys::Alt | 'X'},
        {"Ctrl+Alt+Ф", 0x0424, Qt::ControlModifier | Qt::AltModifier, QString(), 0, 0,
         HotKeys::Ctrl | HotKeys::Alt | 'A'},
        {"Ctrl+Shift+Я", 0x042F, Qt::ControlModifier | Qt::ShiftModifier, QString(), 0, 0,
         HotKeys::Ctrl | HotKeys::Shift | 'Z'},
        {"Ctrl+Х", 0x0425, Qt::ControlModifier, QString(), 0, 0, HotKeys::Ctrl | 0xDB},
        {"Alt+Ю", 0x042E, Qt::AltModifier, QString(), 0, 0, HotKeys::Alt | 0xBE},
        {"Alt+Ё", 0x0401, Qt::AltModifier, QString(), 0, 0, HotKeys::Alt | 0xC0},
        // X11: the xkb key code (evdev + 8) names the key; the keysym is no help
        {"Alt+Ч, X11 codes", che, Qt::AltModifier, QStringLiteral("ч"), 45 + 8, 0x6fe,
         HotKeys::Alt | 'X'},
        {"the key code wins over the letter", che, Qt::AltModifier, QString(), 46 + 8, 0,
         HotKeys::Alt | 'C'},
        {"Shift+3 gives № in the Russian layout", 0x2116, Qt::ShiftModifier, QStringLiteral("№"),
         4 + 8, 0, HotKeys::Shift | '3'},
        // Windows: the virtual key of the key itself
        {"Alt+Ч, Windows codes", che, Qt::AltModifier, QStringLiteral("ч"), 0x2D, 'X',
         HotKeys::Alt | 'X'},
        // neither a letter nor a known key
        {"Alt+€", 0x20AC, Qt::AltModifier, QStringLiteral("€"), 0, 0, 0},
    };
    for (const Case &c : cases) {
        // On X11 the scan code decides, 45 + 8 = 53 for the X key, so 46 + 8 gives C even for the
        // letter Ч and 4 + 8 gives 3 for №; on Windows the native key 'X' is used.
        const QKeyEvent e(QEvent::KeyPress, c.key, c.mods, c.scanCode, c.nativeKey, 0, c.text);
        EXPECT_EQ(VirtualKeys::shortcutOf(e), c.shortcut) << c.label;
    }
    // The Latin key of the same place gives the same shortcut.
    const QKeyEvent latin(QEvent::KeyPress, Qt::Key_X, Qt::AltModifier);
    const QKeyEvent russian(QEvent::KeyPress, che, Qt::AltModifier);
    EXPECT_EQ(VirtualKeys::shortcutOf(latin), VirtualKeys::shortcutOf(russian));
}

TEST(HotKeys, TheDialogCapturesAKeyOfTheRussianLayoutAsItsPhysicalKey)
{
    TfrmSelectHotKeys dlg;
    // Prepared with shortcut 0, the dialog starts with no key.
    dlg.prepare(QStringLiteral("Завершить работу"), 0);
    // Key 0 with only the text ч, as a Russian layout can report it; both the stored key and the
    // field give the physical key, Alt+X, not the letter.
    QKeyEvent withText(QEvent::KeyPress, 0, Qt::AltModifier, QStringLiteral("ч"));
    QApplication::sendEvent(dlg.HotKey1, &withText);
    EXPECT_EQ(dlg.shortcut(), HotKeys::Alt | 'X');
    EXPECT_EQ(dlg.keyText(), QStringLiteral("Alt+X"));
    EXPECT_EQ(dlg.HotKey1->text(), QStringLiteral("Alt+X"));

    // Qt key U+0421 (С) with X11 codes, where scan code 46 + 8 names the C key.
    QKeyEvent withCodes(QEvent::KeyPress, 0x0421, Qt::ControlModifier, 46 + 8, 0x6f3, 0,
                        QStringLiteral("с")); // С, on the C key
    QApplication::sendEvent(dlg.HotKey1, &withCodes);
    EXPECT_EQ(dlg.shortcut(), HotKeys::Ctrl | 'C');
    EXPECT_EQ(dlg.lblKeyText->text(), QStringLiteral("Ctrl+C"));
}

TEST(HotKeys, TheDialogCapturesAKeyAndKeepsItsText)
{
    TfrmSelectHotKeys dlg;
    // prepare fills the title, the action label and the field from an existing shortcut, here
    // Ctrl+2.
    dlg.prepare(QStringLiteral("Режим \"Остатки\""), 0x4032);
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Сочетания клавиш"));
    EXPECT_EQ(dlg.lblAction->text(), QStringLiteral("Режим \"Остатки\""));
    EXPECT_EQ(dlg.shortcut(), 0x4032);
    EXPECT_EQ(dlg.keyText(), QStringLiteral("Ctrl+2"));
    EXPECT_EQ(dlg.HotKey1->text(), QStringLiteral("Ctrl+2"));

    QTest::keyClick(dlg.HotKey1, Qt::Key_F3, Qt::AltModifier);
    EXPECT_EQ(dlg.shortcut(), HotKeys::Alt | 0x72);
    EXPECT_EQ(dlg.keyText(), QStringLiteral("Alt+F3"));
    EXPECT_EQ(dlg.lblKeyText->text(), QStringLiteral("Alt+F3"));

    QTest::keyClick(dlg.HotKey1, Qt::Key_F5, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(dlg.HotKey1->text(), QStringLiteral("Ctrl+Shift+F5"));
    // The field shows what was pressed, Shift included, while keyText drops the Shift the way
    // HotKeys::keyText does.
    EXPECT_EQ(dlg.keyText(), QStringLiteral("Ctrl+F5"));

    // Backspace clears the key instead of being captured: shortcut 0 and empty text.
    QTest::keyClick(dlg.HotKey1, Qt::Key_Backspace);
    EXPECT_EQ(dlg.shortcut(), 0);
    EXPECT_EQ(dlg.keyText(), QString());
}

TEST(HotKeys, OkReturnsTheCapturedKeyAndCancelReturnsFalse)
{
    TfrmSelectHotKeys dlg;
    // execFor runs the dialog modally, so the key press and the click are queued on a zero timer,
    // set before the call, to run inside its event loop.
    QTimer::singleShot(0, [&dlg] {
        QTest::keyClick(dlg.HotKey1, Qt::Key_S, Qt::ControlModifier);
        dlg.findChild<QPushButton *>(QStringLiteral("btnOK"))->click();
    });
    // OK makes execFor return true, with the captured Ctrl+S kept in shortcut and keyText.
    ASSERT_TRUE(dlg.execFor(QStringLiteral("Искать"), 0));
    EXPECT_EQ(dlg.shortcut(), HotKeys::Ctrl | 'S');
    EXPECT_EQ(dlg.keyText(), QStringLiteral("Ctrl+S"));

    QTimer::singleShot(0, [&dlg] {
        QTest::keyClick(dlg.HotKey1, Qt::Key_D, Qt::ControlModifier);
        dlg.findChild<QPushButton *>(QStringLiteral("btnCancel"))->click();
    });
    // Cancel makes execFor return false even though a new key was pressed first.
    EXPECT_FALSE(dlg.execFor(QStringLiteral("Искать"), HotKeys::Ctrl | 'S'));
}

} // namespace
