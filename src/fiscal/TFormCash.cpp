/*
 * Shows the dialog for a cash-in or cash-out amount with a comment. checkAmount is one static
 * rule, used for three jobs: live feedback while typing (EditSummChange), the guard on OK, and the
 * value amount() returns. The window therefore never holds a parsed amount of its own, and
 * everything is read again from the edit's text. In cash-out mode the cash shown turns red when it
 * does not cover the typed amount.
 */
#include "TFormCash.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// TBL_DOCS.DOC_SUM is NUMERIC(15, 2), SUBJECT VARCHAR(250).
constexpr int SumPrecision = 15;
// Matches the comment column, so the edit cannot take more than the column holds.
constexpr int SubjectLength = 250;

} // namespace

// Runs the checks in order and keeps the first hint that applies. A later check adds a hint only
// when the earlier ones left none.
TFormCash::AmountCheck TFormCash::checkAmount(const QString &text, Mode mode,
                                              Decimal<4> cashAvailable)
{
    AmountCheck c;
    bool ok = false;
    const Decimal<4> typed = Decimal<4>::fromString(text, &ok);
    if (!ok) {
        c.hint = QStringLiteral("Введите сумму цифрами, например 100,50");
    } else if (typed.rounded(2) != typed) {
        c.hint = QStringLiteral("Сумма указывается с точностью до копейки");
    } else if (!Decimal<2>::from(typed).fitsPrecision(SumPrecision)) {
        c.hint = QStringLiteral("Слишком большая сумма");
    } else {
        c.amount = Decimal<2>::from(typed);
    }
    // Reached only when parsing succeeded, and it also catches zero and negative amounts.
    if (c.hint.isEmpty() && c.amount <= Decimal<2>())
        c.hint = QStringLiteral("Сумма должна быть больше нуля");
    // An unreadable amount counts as 0.
    c.covered = cashAvailable >= Decimal<4>::from(c.amount);
    // A cash-out larger than the cash on hand is refused only when the amount is otherwise valid.
    // For example, 500 typed with 300 in the register gives this hint.
    if (mode == Mode::CashOut && c.hint.isEmpty() && !c.covered)
        c.hint = QStringLiteral("В кассе нет такой суммы");
    // OK is enabled exactly when no check left a hint.
    c.okEnabled = c.hint.isEmpty();
    return c;
}

TFormCash::TFormCash(Mode mode, Decimal<4> cashAvailable, const QString &cashText, QWidget *parent)
    : QDialog(parent), CashAvailable(cashAvailable), m_mode(mode)
{
    setObjectName(QStringLiteral("FormCash"));
    setWindowTitle(mode == Mode::CashIn ? QStringLiteral("Внесение наличности в кассу")
                                        : QStringLiteral("Выплата из кассы"));
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    LabelSumm = new QLabel(cashText, this);
    LabelSumm->setObjectName(QStringLiteral("LabelSumm"));
    form->addRow(QStringLiteral("Сумма в кассе:"), LabelSumm);
    EditSumm = new QLineEdit(this);
    EditSumm->setObjectName(QStringLiteral("EditSumm"));
    form->addRow(QStringLiteral("Сумма:"), EditSumm);
    EditSubject = new QLineEdit(this);
    EditSubject->setObjectName(QStringLiteral("EditSubject"));
    EditSubject->setMaxLength(SubjectLength);
    form->addRow(QStringLiteral("Комментарий:"), EditSubject);
    layout->addLayout(form);
    LabelHint = new QLabel(this);
    LabelHint->setObjectName(QStringLiteral("LabelHint"));
    layout->addWidget(LabelHint);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    ButtonOK = new QPushButton(QStringLiteral("ОК"), this);
    ButtonOK->setObjectName(QStringLiteral("ButtonOK"));
    ButtonOK->setDefault(true);
    ButtonCancel = new QPushButton(QStringLiteral("Отмена"), this);
    ButtonCancel->setObjectName(QStringLiteral("ButtonCancel"));
    buttons->addWidget(ButtonOK);
    buttons->addWidget(ButtonCancel);
    layout->addLayout(buttons);
    setMinimumWidth(420);

    connect(EditSumm, &QLineEdit::textChanged, this, &TFormCash::EditSummChange);
    connect(ButtonOK, &QPushButton::clicked, this, [this] {
        // Checks the text again at the moment of the click, so accept() runs only with a valid
        // amount.
        if (checkAmount(EditSumm->text(), m_mode, CashAvailable).okEnabled)
            accept();
    });
    connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);

    // Starts the edit with the whole cash on hand, using a decimal comma. It is selected, so
    // typing replaces it.
    EditSumm->setText(cashAvailable.toShortString().replace(QLatin1Char('.'), QLatin1Char(',')));
    EditSumm->selectAll();
    // Called directly so the button, hint and colour are set even if setText leaves the text as it
    // was.
    EditSummChange();
}

void TFormCash::EditSummChange()
{
    const AmountCheck c = checkAmount(EditSumm->text(), m_mode, CashAvailable);
    ButtonOK->setEnabled(c.okEnabled);
    LabelHint->setText(c.hint);
    // Only a cash-out colours the cash label. A cash-in leaves it as it is.
    if (m_mode == Mode::CashOut)
        LabelSumm->setStyleSheet(c.covered ? QStringLiteral("color: black;")
                                           : QStringLiteral("color: red;"));
}

Decimal<2> TFormCash::amount() const
{
    // Parses the current text again, so it gives 0 for text that is not a valid amount.
    return checkAmount(EditSumm->text(), m_mode, CashAvailable).amount;
}

QString TFormCash::subject() const
{
    return EditSubject->text();
}
