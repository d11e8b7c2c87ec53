/*
 * A one-field input box whose OK button follows a check supplied by the caller. Each edit runs the
 * check. A non-empty reason is shown under the field and disables OK; an empty reason hides the
 * hint and enables OK.
 */
#include "CheckedInputDialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

CheckedInputDialog::CheckedInputDialog(const QString &caption, const QString &label,
                                       const QString &initial, Prompt::InputCheck check,
                                       QWidget *parent)
    : QDialog(parent), m_check(std::move(check))
{
    setWindowTitle(caption);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(label, this));
    edtValue = new QLineEdit(initial, this);
    edtValue->setObjectName(QStringLiteral("edtValue"));
    layout->addWidget(edtValue);
    lblHint = new QLabel(this);
    lblHint->setObjectName(QStringLiteral("lblHint"));
    lblHint->setStyleSheet(QStringLiteral("color: #c00000;"));
    lblHint->setWordWrap(true);
    layout->addWidget(lblHint);

    auto *buttons = new QDialogButtonBox(this);
    btnOK = buttons->addButton(QStringLiteral("ОК"), QDialogButtonBox::AcceptRole);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnCancel = buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(edtValue, &QLineEdit::textChanged, this, &CheckedInputDialog::edtValueChange);
    // Runs the check once on the initial text, since setting that text in the constructor raised
    // no edit through this handler. A refused starting value therefore already shows its reason
    // and starts with OK disabled.
    edtValueChange(initial);
    edtValue->selectAll();
}

QString CheckedInputDialog::text() const
{
    return edtValue->text();
}

void CheckedInputDialog::edtValueChange(const QString &text)
{
    // With no check every text passes: the reason is empty, the hint stays hidden and OK stays
    // enabled.
    const QString why = m_check ? m_check(text) : QString();
    lblHint->setText(why);
    lblHint->setVisible(!why.isEmpty());
    btnOK->setEnabled(why.isEmpty());
}
