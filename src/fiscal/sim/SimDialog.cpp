/*
 * Builds the parts of the simulators' settings windows. Static helpers make each control and give
 * it an object name. portFailureCombo and printTimeSpin make the two controls every simulator has.
 * layOut arranges the groups above OK and Cancel, and owner picks the parent window that editorOf
 * opens the dialog over.
 */
#include "SimDialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QSpinBox>
#include <QVBoxLayout>

QLineEdit *SimDialog::edit(const QString &text, const char *name)
{
    auto *e = new QLineEdit(text);
    e->setObjectName(QLatin1String(name));
    return e;
}

QCheckBox *SimDialog::check(const QString &caption, bool checked, const char *name)
{
    auto *c = new QCheckBox(caption);
    c->setObjectName(QLatin1String(name));
    c->setChecked(checked);
    return c;
}

QSpinBox *SimDialog::spin(int min, int max, int value, const char *name)
{
    auto *s = new QSpinBox;
    s->setObjectName(QLatin1String(name));
    s->setRange(min, max);
    s->setValue(value);
    return s;
}

QComboBox *SimDialog::combo(const QStringList &items, int current, const char *name)
{
    auto *c = new QComboBox;
    c->setObjectName(QLatin1String(name));
    c->addItems(items);
    c->setCurrentIndex(current);
    return c;
}

// The items are in SimPortFailure order (None, Refuse, Raise), so the combo's index and the enum's
// value are the same number.
QComboBox *SimDialog::portFailureCombo(int current)
{
    return combo({QStringLiteral("Открывается"), QStringLiteral("Не открывается (код ошибки)"),
                  QStringLiteral("Не открывается (исключение)")},
                 current, "cmbPortFailure");
}

QSpinBox *SimDialog::printTimeSpin(int ms)
{
    // Accepts 0 to 600000 ms, up to ten minutes; 0 makes every print finish at once.
    QSpinBox *s = spin(0, 600000, ms, "seBusyMs");
    s->setSuffix(QStringLiteral(" мс"));
    return s;
}

void SimDialog::layOut(QWidget *device, QWidget *failures, QWidget *below)
{
    // OK and Cancel end the dialog through accept and reject, so exec in editorOf returns Accepted
    // only for OK.
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // Passing this installs the layout on the dialog, which then owns every widget and layout
    // added below.
    auto *layout = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    top->addWidget(device);
    top->addWidget(failures);
    layout->addLayout(top);
    if (below)
        layout->addWidget(below);
    layout->addWidget(buttons);
}

QWidget *SimDialog::owner(quintptr parent)
{
    // A nonzero handle is looked up among this process's widgets; when no widget has it, find
    // returns null and the dialog gets no parent. With 0 the application's active window is used,
    // which may also be null.
    return parent ? QWidget::find(WId(parent)) : QApplication::activeWindow();
}
