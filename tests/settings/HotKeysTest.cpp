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
    for (int vk : {int('7'), int('Q'), 0x70, 0x7B, 0x0D, 0x2E, 0x65})
        EXPECT_EQ(VirtualKeys::fromQtKey(VirtualKeys::toQtKey(vk), vk >= 0x60 && vk <= 0x6F), vk)
            << vk;
}

TEST(HotKeys, TheDialogCapturesAKeyAndKeepsItsText)
{
    TfrmSelectHotKeys dlg;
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
    EXPECT_EQ(dlg.keyText(), QStringLiteral("Ctrl+F5"));

    QTest::keyClick(dlg.HotKey1, Qt::Key_Backspace);
    EXPECT_EQ(dlg.shortcut(), 0);
    EXPECT_EQ(dlg.keyText(), QString());
}

TEST(HotKeys, OkReturnsTheCapturedKeyAndCancelReturnsFalse)
{
    TfrmSelectHotKeys dlg;
    QTimer::singleShot(0, [&dlg] {
        QTest::keyClick(dlg.HotKey1, Qt::Key_S, Qt::ControlModifier);
        dlg.findChild<QPushButton *>(QStringLiteral("btnOK"))->click();
    });
    ASSERT_TRUE(dlg.execFor(QStringLiteral("Искать"), 0));
    EXPECT_EQ(dlg.shortcut(), HotKeys::Ctrl | 'S');
    EXPECT_EQ(dlg.keyText(), QStringLiteral("Ctrl+S"));

    QTimer::singleShot(0, [&dlg] {
        QTest::keyClick(dlg.HotKey1, Qt::Key_D, Qt::ControlModifier);
        dlg.findChild<QPushButton *>(QStringLiteral("btnCancel"))->click();
    });
    EXPECT_FALSE(dlg.execFor(QStringLiteral("Искать"), HotKeys::Ctrl | 'S'));
}

} // namespace
