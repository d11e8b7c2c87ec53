/*
 * Builds the check window's payment row and keeps the chosen pay type in step with it. The
 * constructor creates four checkable pay-type buttons, the cash field with its change label, and
 * the two e-receipt controls, then calls setUp with an empty Setup. setUp later fills in captions
 * and type ids. SelectTypePay stores the pressed button's id in the sum label's "tag" property,
 * which selectedPayType and input() read back. The change is recomputed from the open check's
 * discounted total whenever the cash text changes or a type is chosen, and Enter in the cash field
 * is caught by the event filter and reported as cashEntered.
 */
#include "CheckPayPanel.h"

#include "CheckModel.h"
#include "TfrmContactToSend.h"

#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// The dynamic property name shared by the buttons and the sum label; both sides must use the same
// name, otherwise selectedPayType reads an invalid property as 0.
const char *const kTag = "tag";

// Each pay-type button is checkable so the pressed one stays down; NextPayType and input() read
// that checked state.
QPushButton *typeButton(QWidget *parent, const char *name)
{
    auto *b = new QPushButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setCheckable(true);
    b->setMinimumHeight(40);
    b->setFocusPolicy(Qt::NoFocus); // the grid keeps the keys
    return b;
}

// Chosen: bold with blue text; not chosen: the text colour is taken back from the parent's
// palette, so the button needs a parent, which typeButton always gives it.
void setChosenLook(QPushButton *b, bool chosen)
{
    QFont f = b->font();
    f.setBold(chosen);
    b->setFont(f);
    QPalette p = b->palette();
    p.setColor(QPalette::ButtonText,
               chosen ? QColor(Qt::blue)
                      : b->parentWidget()->palette().color(QPalette::ButtonText));
    b->setPalette(p);
}

} // namespace

CheckPayPanel::CheckPayPanel(CheckModel &check, QLabel &sumLabel, QWidget *parent)
    : QWidget(parent), m_check(check), m_sumLabel(sumLabel)
{
    setObjectName(QStringLiteral("pnlPay"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    lblPayType = new QLabel(QStringLiteral("Вид оплаты F8"), this);
    lblPayType->setObjectName(QStringLiteral("lblPayType"));
    row->addWidget(lblPayType);
    btnType1 = ::typeButton(this, "btnType1");
    btnType2 = ::typeButton(this, "btnType2");
    btnType3 = ::typeButton(this, "btnType3");
    btnType4 = ::typeButton(this, "btnType4");
    // This order is the index order that setUp uses into Setup::types and that NextPayType's table
    // uses.
    m_buttons = {btnType1, btnType2, btnType3, btnType4};
    for (QPushButton *b : m_buttons) {
        row->addWidget(b);
        // b is captured by value, so each lambda selects its own button.
        connect(b, &QPushButton::clicked, this, [this, b] { SelectTypePay(b); });
    }

    lblNal = new QLabel(QStringLiteral("Наличных"), this);
    lblNal->setObjectName(QStringLiteral("lblNal"));
    edtNal = new QLineEdit(this);
    edtNal->setObjectName(QStringLiteral("edtNal"));
    edtNal->setMaximumWidth(110);
    edtNal->setAlignment(Qt::AlignRight);
    // The filter lets eventFilter see Enter before the line edit handles it.
    edtNal->installEventFilter(this);
    lblNal->setBuddy(edtNal);
    lblSdachaCaption = new QLabel(QStringLiteral("Сдача"), this);
    lblSdachaCaption->setObjectName(QStringLiteral("lblSdachaCaption"));
    lblSdacha = new QLabel(this);
    lblSdacha->setObjectName(QStringLiteral("lblSdacha"));
    lblSdacha->setMinimumWidth(80);
    QFont big = lblSdacha->font();
    big.setPointSize(big.pointSize() + 4);
    big.setBold(true);
    lblSdacha->setFont(big);
    row->addSpacing(8);
    row->addWidget(lblNal);
    row->addWidget(edtNal);
    row->addWidget(lblSdachaCaption);
    row->addWidget(lblSdacha);
    connect(edtNal, &QLineEdit::textChanged, this, &CheckPayPanel::updateChange);
    // the other controls keep their places when the cash field goes
    for (QWidget *w : cashWidgets()) {
        // Because size is retained when hidden, hiding the cash widgets for a non-cash type leaves
        // their space empty instead of shifting the e-receipt controls left.
        QSizePolicy keep = w->sizePolicy();
        keep.setRetainSizeWhenHidden(true);
        w->setSizePolicy(keep);
    }

    cbSendCheckByEMail =
        new QCheckBox(QStringLiteral("Отправлять чек электронно\nНЕ печатать бумажный"), this);
    cbSendCheckByEMail->setObjectName(QStringLiteral("cbSendCheckByEMail"));
    cbSendCheckByEMail->setFocusPolicy(Qt::NoFocus);
    btnSendCheck = new QPushButton(QStringLiteral("Отправить\nэлектронный чек"), this);
    btnSendCheck->setObjectName(QStringLiteral("btnSendCheck"));
    btnSendCheck->setCheckable(true);
    btnSendCheck->setMinimumHeight(40);
    btnSendCheck->setFocusPolicy(Qt::NoFocus);
    row->addSpacing(8);
    row->addWidget(cbSendCheckByEMail);
    row->addWidget(btnSendCheck);
    row->addStretch(1);
    connect(btnSendCheck, &QPushButton::clicked, this, &CheckPayPanel::btnSendCheckClick);

    // With an empty Setup every name is empty and withKkmPay is false, so all four buttons are
    // hidden and the first one is pressed with tag 0, which keeps the cash widgets hidden until
    // setUp runs with real settings.
    setUp(Setup{});
}

void CheckPayPanel::setUp(const Setup &setup)
{
    // Button i takes types[i]; it shows only when its name is non-empty and withKkmPay is set.
    for (int i = 0; i < 4; ++i) {
        QPushButton *b = m_buttons.at(i);
        const PayType &t = setup.types.at(i);
        b->setText(t.name);
        b->setProperty(kTag, t.id);
        b->setVisible(!t.name.isEmpty() && setup.withKkmPay);
    }
    // Without an e-mail for checks the box is both unticked and disabled, so it cannot be ticked.
    cbSendCheckByEMail->setEnabled(setup.eMailForChecks);
    cbSendCheckByEMail->setChecked(setup.eMailForChecks);
    // The first button is pressed on every setUp, even when it is hidden.
    SelectTypePay(btnType1);
}

void CheckPayPanel::SelectTypePay(QPushButton *sender)
{
    // All buttons are released first, so exactly one is down afterwards; this matters when the
    // already pressed button is clicked again, since the click has just unchecked it.
    for (QPushButton *b : m_buttons) {
        b->setChecked(false);
        setChosenLook(b, false);
    }
    const int id = sender->property(kTag).toInt();
    m_sumLabel.setProperty(kTag, id);
    // Only type id 1 shows the cash field and the change; an unknown type has tag 0 and hides
    // them.
    const bool cash = id == 1;
    for (QWidget *w : cashWidgets())
        w->setVisible(cash);
    // Clearing fires textChanged only when the field held text; the explicit updateChange covers
    // the case where it was already empty.
    edtNal->clear();
    updateChange();
    sender->setChecked(true);
    setChosenLook(sender, true);
}

void CheckPayPanel::NextPayType()
{
    // by the button that is down; the order wraps to the first button
    static const std::vector<int> next[4] = {{1, 2, 3}, {2, 3, 0}, {3, 0}, {0}};
    // Example: with button 2 down and button 3 hidden, index 0 is chosen; with button 1 down, 2, 3
    // and 0 are tried in turn. When no candidate is visible the pressed button stays, and when no
    // button is down nothing happens.
    for (int down = 0; down < 4; ++down) {
        if (!m_buttons.at(down)->isChecked())
            continue;
        for (int i : next[down]) {
            if (!m_buttons.at(i)->isHidden()) {
                SelectTypePay(m_buttons.at(i));
                return;
            }
        }
        return;
    }
}

std::array<QWidget *, 4> CheckPayPanel::cashWidgets() const
{
    return {lblNal, edtNal, lblSdachaCaption, lblSdacha};
}

int CheckPayPanel::selectedPayType() const
{
    return m_sumLabel.property(kTag).toInt();
}

PaymentInput CheckPayPanel::input() const
{
    PaymentInput in;
    in.payType = selectedPayType();
    // The card flag is the second button's down state, read independently of the type id in the
    // tag.
    in.cardButton = btnType2->isChecked();
    in.cashText = edtNal->text();
    in.sendByEMail = cbSendCheckByEMail->isChecked();
    in.sendECheck = btnSendCheck->isChecked();
    in.eCheckContact = m_contact;
    return in;
}

void CheckPayPanel::paymentDone(bool sold)
{
    // A failed payment keeps the cashier's pay type; only a sale resets it to the first button.
    btnSendCheck->setChecked(false);
    m_contact.clear();
    if (sold)
        SelectTypePay(btnType1);
}

void CheckPayPanel::focusCash()
{
    if (edtNal->isHidden())
        return;
    edtNal->setFocus();
    edtNal->selectAll();
}

void CheckPayPanel::setCashKeyCaption(const QString &key)
{
    lblNal->setText(key.isEmpty() ? QStringLiteral("Наличных")
                                  : QStringLiteral("Наличных (%1)").arg(key));
}

void CheckPayPanel::updateChange()
{
    // With no open check the change is left empty; otherwise Payment::changeText works it out from
    // the discounted total and the typed cash.
    lblSdacha->setText(
        m_check.hasOpenCheck()
            ? Payment::changeText(Money::from(m_check.totals().discounted), edtNal->text())
            : QString());
}

void CheckPayPanel::btnSendCheckClick(bool down)
{
    // The contact is cleared on both press and release, so a released button never carries an old
    // contact into input().
    m_contact.clear();
    if (!down)
        return;
    // A cancelled dialog releases the button again, so sendECheck is never true without a contact.
    if (const std::optional<QString> contact = TfrmContactToSend::ask(this))
        m_contact = *contact;
    else
        btnSendCheck->setChecked(false);
}

bool CheckPayPanel::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == edtNal && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Both Return and keypad Enter count; returning true swallows the key so the line edit
        // never sees it.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            emit cashEntered();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
