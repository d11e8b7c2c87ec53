/*
 * Edits one client row in a modal card and writes the values back into the caller's row only when
 * the card is accepted. edit loads the row's texts and a kind index, runs exec and copies the
 * texts and the kind back. cbKindChange keeps OK disabled while no kind is chosen, so an accepted
 * card always carries a kind from 0 to 2. The card number is shown read-only and is never written
 * back.
 */
#include "TfrmClientCard.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QLineEdit *field(QWidget *parent, int width)
{
    auto *e = new QLineEdit(parent);
    e->setMaxLength(width); // the column's width: a longer text could not be stored
    return e;
}

} // namespace

TfrmClientCard::TfrmClientCard(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Карточка клиента"));
    auto *form = new QFormLayout;
    edtName = field(this, 150);
    edtFullName = field(this, 500);
    edtAddress = field(this, 500);
    edtBank = field(this, 500);
    edtPhone = field(this, 10);
    lblCard = new QLabel(this);
    QFont bold = lblCard->font();
    bold.setBold(true);
    lblCard->setFont(bold);
    lblCard->setTextInteractionFlags(Qt::TextSelectableByMouse);
    cbKind = new QComboBox(this);
    cbKind->addItems({QStringLiteral("Сотрудник"), QStringLiteral("Частное лицо"),
                      QStringLiteral("Организация")});
    // No kind is selected at start, which keeps OK disabled; the index order (0 Сотрудник, 1
    // Частное лицо, 2 Организация) is the value stored in typeClient.
    cbKind->setCurrentIndex(-1);
    form->addRow(QStringLiteral("Наименование"), edtName);
    form->addRow(QStringLiteral("Полное наименование"), edtFullName);
    form->addRow(QStringLiteral("Адрес"), edtAddress);
    form->addRow(QStringLiteral("Банк"), edtBank);
    form->addRow(QStringLiteral("Телефон"), edtPhone);
    form->addRow(QStringLiteral("Номер карты"), lblCard);
    form->addRow(QStringLiteral("Вид клиента"), cbKind);

    auto *buttons = new QDialogButtonBox(this);
    btnOk = buttons->addButton(QStringLiteral("ОК"), QDialogButtonBox::AcceptRole);
    btnCancel = buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(cbKind, &QComboBox::currentIndexChanged, this, &TfrmClientCard::cbKindChange);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    setMinimumWidth(480);
}

int TfrmClientCard::chosenKind() const
{
    return cbKind->currentIndex();
}

void TfrmClientCard::cbKindChange()
{
    btnOk->setEnabled(cbKind->currentIndex() >= 0);
}

int TfrmClientCard::edit(ClientRow &row, int kind)
{
    edtName->setText(row.name);
    edtFullName->setText(row.fullName);
    edtAddress->setText(row.address);
    edtBank->setText(row.bank);
    edtPhone->setText(row.phone);
    lblCard->setText(row.numCard);
    // An out-of-range kind such as 3 or -5 is shown as none chosen, which disables OK.
    cbKind->setCurrentIndex(kind >= 0 && kind < cbKind->count() ? kind : -1);
    // Called directly because setCurrentIndex emits nothing when the index does not change, for
    // example -1 on a fresh card, and OK would otherwise keep its earlier state.
    cbKindChange();
    edtName->setFocus();
    const int result = exec();
    // On cancel the row stays untouched and the dialog's result is returned as it is.
    if (result != QDialog::Accepted)
        return result;
    // empty texts are stored as null
    const auto value = [](const QLineEdit *e) {
        const QString t = e->text();
        // text() of an empty field need not be a null string; returning QString() makes it one.
        return t.isEmpty() ? QString() : t;
    };
    row.name = value(edtName);
    row.fullName = value(edtFullName);
    row.address = value(edtAddress);
    row.bank = value(edtBank);
    row.phone = value(edtPhone);
    // Reached only after accept, which needs OK enabled, so the index here is always 0 to 2.
    row.typeClient = cbKind->currentIndex();
    return result;
}
