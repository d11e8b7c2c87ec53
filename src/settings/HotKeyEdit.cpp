/*
 * Shows a key combination as a virtual key code plus the HotKeys modifier bits. Only key presses
 * change it: keyPressEvent turns a press into that code, and setShortcut stores it, refreshes the
 * text through describe and signals the change.
 */
#include "HotKeyEdit.h"

#include "HotKeys.h"
#include "VirtualKeys.h"

#include <QKeyEvent>
#include <QKeySequence>

HotKeyEdit::HotKeyEdit(QWidget *parent) : QLineEdit(parent)
{
    setReadOnly(true);
    setText(describe(0));
}

QString HotKeyEdit::describe(int shortcut)
{
    const int qtKey = VirtualKeys::toQtKey(shortcut & 0xFF);
    // A code that VirtualKeys cannot map also shows as "Нет", whatever its modifiers.
    if (shortcut == 0 || qtKey == 0)
        return QStringLiteral("Нет");
    QString text;
    if (shortcut & HotKeys::Ctrl)
        text += QLatin1String("Ctrl+");
    if (shortcut & HotKeys::Shift)
        text += QLatin1String("Shift+");
    if (shortcut & HotKeys::Alt)
        text += QLatin1String("Alt+");
    return text + QKeySequence(qtKey).toString(QKeySequence::PortableText);
}

void HotKeyEdit::setShortcut(int shortcut)
{
    // A repeat of the same value is skipped unless the text was cleared, so shortcutChanged fires
    // only for a new value or to restore the text.
    if (shortcut == m_shortcut && !text().isEmpty())
        return;
    m_shortcut = shortcut;
    setText(describe(shortcut));
    emit shortcutChanged(shortcut);
}

void HotKeyEdit::keyPressEvent(QKeyEvent *event)
{
    const Qt::KeyboardModifiers mods =
        event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
    const int key = event->key();
    if (mods == Qt::NoModifier && (key == Qt::Key_Tab || key == Qt::Key_Return ||
                                   key == Qt::Key_Enter || key == Qt::Key_Escape)) {
        // Ignored, these keys pass on to the parent, as does Shift+Backtab below, which Qt reports
        // for Shift+Tab.
        event->ignore();
        return;
    }
    if ((mods == Qt::ShiftModifier) && key == Qt::Key_Backtab) {
        event->ignore();
        return;
    }
    if (mods == Qt::NoModifier && key == Qt::Key_Backspace) {
        setShortcut(0);
        event->accept();
        return;
    }
    const int shortcut = VirtualKeys::shortcutOf(*event);
    if (shortcut != 0)
        setShortcut(shortcut);
    event->accept();
}
