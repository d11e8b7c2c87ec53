/*
 * Asks where an electronic receipt should go and returns it through the static ask. contact
 * prefers the trimmed e-mail and falls back to the trimmed phone, and fieldsChanged keeps OK
 * enabled only while contact returns a non-empty text. Cancel empties both fields before
 * rejecting.
 */
#include "TfrmContactToSend.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfrmContactToSend::TfrmContactToSend(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmContactToSend"));
    setWindowTitle(QStringLiteral("Контакты для электронного чека"));
    auto *root = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    edtEMail = new QLineEdit(this);
    edtEMail->setObjectName(QStringLiteral("edtEMail"));
    edtEMail->setMinimumWidth(300);
    edtPhone = new QLineEdit(this);
    edtPhone->setObjectName(QStringLiteral("edtPhone"));
    edtPhone->setEnabled(false);
    form->addRow(QStringLiteral("Электронный адрес получателя"), edtEMail);
    form->addRow(QStringLiteral("Телефон получателя"), edtPhone);
    root->addLayout(form);
    btnOk = new QPushButton(QStringLiteral("Ввести данные"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    // As the default button, OK takes Enter once it is enabled.
    btnOk->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Отмена ввода"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    root->addLayout(buttons);

    connect(edtEMail, &QLineEdit::textChanged, this, &TfrmContactToSend::fieldsChanged);
    connect(edtPhone, &QLineEdit::textChanged, this, &TfrmContactToSend::fieldsChanged);
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    // Both fields are cleared on cancel, so contact() reads empty afterwards.
    connect(btnCancel, &QPushButton::clicked, this, [this] {
        edtEMail->clear();
        edtPhone->clear();
        reject();
    });
    // Run once here so OK starts disabled on the empty fields.
    fieldsChanged();
}

QString TfrmContactToSend::contact() const
{
    const QString mail = edtEMail->text().trimmed();
    // An e-mail of spaces only counts as empty and falls back to the phone.
    return mail.isEmpty() ? edtPhone->text().trimmed() : mail;
}

void TfrmContactToSend::fieldsChanged()
{
    btnOk->setEnabled(!contact().isEmpty());
}

std::optional<QString> TfrmContactToSend::ask(QWidget *parent)
{
    TfrmContactToSend dialog(parent);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.contact();
}
