/*
 * Builds one modal box with a prompt, a code field and OK and Cancel buttons, and sets it up in
 * one of two modes before it is shown. In the code mode OK is enabled only while the trimmed text
 * has the required length. In the second-copy mode the field is hidden and OK stays enabled. The
 * static ask and askSecondCopy make the dialog on the stack, prepare it and run exec, so a caller
 * needs no instance of its own.
 */
#include "TfrmAuthCreditEnter.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfrmAuthCreditEnter::TfrmAuthCreditEnter(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmAuthCreditEnter"));
    setWindowTitle(QStringLiteral("Оплата картой"));
    auto *root = new QVBoxLayout(this);
    lblPrompt = new QLabel(this);
    lblPrompt->setObjectName(QStringLiteral("lblPrompt"));
    lblPrompt->setAlignment(Qt::AlignCenter);
    QFont big = lblPrompt->font();
    big.setPointSize(big.pointSize() + 4);
    lblPrompt->setFont(big);
    edtCode = new QLineEdit(this);
    edtCode->setObjectName(QStringLiteral("edtCode"));
    edtCode->setFont(big);
    lblPrompt->setBuddy(edtCode);
    btnOk = new QPushButton(this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Отмена"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    root->addWidget(lblPrompt);
    root->addWidget(edtCode);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    root->addLayout(buttons);

    // Each edit re-checks the length, so OK turns on at the moment the code is complete and off
    // again when a character is removed.
    connect(edtCode, &QLineEdit::textChanged, this, &TfrmAuthCreditEnter::edtCodeChange);
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmAuthCreditEnter::prepareCode(int length)
{
    m_length = length;
    lblPrompt->setText(QStringLiteral("Введите код авторизации\n с чека терминала"));
    edtCode->clear();
    edtCode->setVisible(true);
    btnOk->setText(QStringLiteral("Код введен"));
    // Called directly because clearing an already empty field emits no textChanged; with a length
    // of 6 and an empty field, 0 != 6 leaves OK disabled from the start.
    edtCodeChange();
    edtCode->setFocus();
}

void TfrmAuthCreditEnter::prepareSecondCopy()
{
    // -1 marks the second-copy mode, so edtCodeChange stops gating OK on the code length.
    m_length = -1;
    lblPrompt->setText(QStringLiteral("Вторая копия чека"));
    edtCode->clear();
    edtCode->setVisible(false);
    btnOk->setText(QStringLiteral("Напечатать вторую копию"));
    btnOk->setEnabled(true);
    btnOk->setFocus();
}

QString TfrmAuthCreditEnter::code() const
{
    return edtCode->text().trimmed();
}

void TfrmAuthCreditEnter::edtCodeChange()
{
    if (m_length >= 0)
        btnOk->setEnabled(code().size() == m_length);
}

std::optional<QString> TfrmAuthCreditEnter::ask(QWidget *parent, int length)
{
    // A zero or negative length returns an empty code at once, with no dialog shown.
    if (length <= 0)
        return QString();
    TfrmAuthCreditEnter dialog(parent);
    dialog.prepareCode(length);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.code();
}

bool TfrmAuthCreditEnter::askSecondCopy(QWidget *parent)
{
    TfrmAuthCreditEnter dialog(parent);
    dialog.prepareSecondCopy();
    return dialog.exec() == QDialog::Accepted;
}
