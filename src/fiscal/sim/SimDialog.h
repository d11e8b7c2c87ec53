#pragma once

#include <QDialog>
#include <QStringList>

#include <functional>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QSpinBox;

// What the register simulators' settings windows share: their controls made
// and named in one way, the device and failures groups side by side with
// OK and Cancel below, and the window as the simulator's settings editor.
class SimDialog : public QDialog
{
    Q_OBJECT

public:
    // The window as a simulator's settings editor: modal over the window with
    // the given native handle (the active window when 0); true when accepted.
    template <class Dialog, class Settings>
    static std::function<bool(Settings &, quintptr)> editorOf()
    {
        return [](Settings &settings, quintptr parent) {
            Dialog dialog(settings, owner(parent));
            if (dialog.exec() != QDialog::Accepted)
                return false;
            settings = dialog.settings();
            return true;
        };
    }

protected:
    explicit SimDialog(QWidget *parent) : QDialog(parent) {}

    static QLineEdit *edit(const QString &text, const char *name);
    static QCheckBox *check(const QString &caption, bool checked, const char *name);
    static QSpinBox *spin(int min, int max, int value, const char *name);
    static QComboBox *combo(const QStringList &items, int current, const char *name);
    // How the port opens: "cmbPortFailure", the index of the settings' PortFailure.
    static QComboBox *portFailureCombo(int current);
    // How long a printed document keeps the printer busy: "seBusyMs".
    static QSpinBox *printTimeSpin(int ms);

    // The device and failures groups side by side, below them more (when
    // given) and the OK and Cancel buttons.
    void layOut(QWidget *device, QWidget *failures, QWidget *below = nullptr);

private:
    static QWidget *owner(quintptr parent);
};
