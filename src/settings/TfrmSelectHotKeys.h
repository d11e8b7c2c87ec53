#pragma once

#include <QDialog>

class HotKeyEdit;
class QLabel;

// "Сочетания клавиш": captures the key combination for one action.
class TfrmSelectHotKeys : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmSelectHotKeys(QWidget *parent = nullptr);

    // Shows the dialog for an action with its current shortcut; true on OK.
    bool execFor(const QString &action, int shortcut);
    void prepare(const QString &action, int shortcut);

    int shortcut() const;
    // The key text of the captured shortcut (as the hot key rows keep it).
    QString keyText() const { return m_keyText; }

    HotKeyEdit *HotKey1;
    QLabel *lblAction;
    QLabel *lblKeyText;

private:
    void HotKey1Change(int shortcut);

    QString m_keyText;
};
