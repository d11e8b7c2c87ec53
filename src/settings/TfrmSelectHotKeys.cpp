/*
 * Dialog that captures one key combination for a named action. execFor fills in the action label
 * and the starting shortcut through prepare, then runs the dialog modally. Every change in the
 * HotKeyEdit goes through HotKey1Change, which keeps the stored key text and its label in step.
 * shortcut and keyText then give the result once the dialog has closed.
 */
#include "TfrmSelectHotKeys.h"

#include "HotKeyEdit.h"
#include "HotKeys.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TfrmSelectHotKeys::TfrmSelectHotKeys(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmSelectHotKeys"));
    setWindowTitle(QStringLiteral("Сочетания клавиш"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Сочетание клавиш для операции"), this));
    lblAction = new QLabel(this);
    lblAction->setObjectName(QStringLiteral("lblAction"));
    QFont bold = lblAction->font();
    bold.setBold(true);
    lblAction->setFont(bold);
    layout->addWidget(lblAction);
    HotKey1 = new HotKeyEdit(this);
    HotKey1->setObjectName(QStringLiteral("HotKey1"));
    layout->addWidget(HotKey1);
    lblKeyText = new QLabel(this);
    lblKeyText->setObjectName(QStringLiteral("lblKeyText"));
    layout->addWidget(lblKeyText);

    auto *buttons = new QDialogButtonBox(this);
    QPushButton *ok = buttons->addButton(QStringLiteral("ОК"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("btnOK"));
    // With auto-default off on both buttons, neither becomes the dialog's default, so pressing
    // Enter while capturing does not close the dialog.
    ok->setAutoDefault(false);
    QPushButton *cancel =
        buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    cancel->setAutoDefault(false);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(HotKey1, &HotKeyEdit::shortcutChanged, this, &TfrmSelectHotKeys::HotKey1Change);
}

void TfrmSelectHotKeys::prepare(const QString &action, int shortcut)
{
    lblAction->setText(action);
    HotKey1->setShortcut(shortcut);
    // Called directly so the key text and its label match the starting shortcut without waiting
    // for a change signal.
    HotKey1Change(shortcut);
    HotKey1->setFocus();
}

bool TfrmSelectHotKeys::execFor(const QString &action, int shortcut)
{
    prepare(action, shortcut);
    // Only OK counts; Cancel or closing the window gives false.
    return exec() == QDialog::Accepted;
}

int TfrmSelectHotKeys::shortcut() const
{
    return HotKey1->shortcut();
}

void TfrmSelectHotKeys::HotKey1Change(int shortcut)
{
    m_keyText = HotKeys::keyText(shortcut);
    lblKeyText->setText(m_keyText);
}
