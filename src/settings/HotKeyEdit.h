#pragma once

#include <QLineEdit>

// A field that captures a key combination instead of text: the next key
// pressed with its Ctrl, Alt and Shift becomes the shortcut. Backspace alone
// clears it; Tab, Enter and Escape alone keep their dialog meaning.
class HotKeyEdit : public QLineEdit
{
    Q_OBJECT

public:
    explicit HotKeyEdit(QWidget *parent = nullptr);

    int shortcut() const { return m_shortcut; }
    void setShortcut(int shortcut);
    // "Ctrl+Shift+F5" and the like, Shift included.
    static QString describe(int shortcut);

signals:
    void shortcutChanged(int shortcut);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    int m_shortcut = 0;
};
