/*
 * Builds the discount bar and the client row and keeps them in step with CheckModel through its
 * checkOpened and linesChanged signals. All discount buttons share one exclusive QButtonGroup,
 * keyed by tag. A click asks the model to apply that tag, while CheckClient can put a button down
 * through pressTag without a click. The list buttons are rebuilt from DiscountList on each opened
 * check and deleted when the check leaves or a payment ends. Every client change goes through
 * CheckClient and then showClient, which updates the field and emits clientChanged only when the
 * shown name differs.
 */
#include "CheckClientPanel.h"

#include "CheckModel.h"
#include "DiscountList.h"
#include "TfrmRecipient.h"
#include "TfrmSelClient.h"
#include "common/Clock.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

CheckClientPanel::CheckClientPanel(fb::Attachment &att, CheckModel &model, const Clock &clock,
                                   TfrmSelClient &chooser, TfrmRecipient &recipient,
                                   std::function<QString()> discountCardPrefix, QWidget *parent)
    : QWidget(parent), m_att(att), m_model(model), m_clock(clock), m_chooser(chooser),
      m_recipient(recipient), m_prefix(std::move(discountCardPrefix)), m_client(att, model),
      m_group(new QButtonGroup(this))
{
    m_group->setExclusive(true);
    pnlDiscount = new QWidget(this);
    m_bar = new QHBoxLayout(pnlDiscount);
    m_bar->setContentsMargins(0, 0, 0, 0);
    m_bar->addWidget(new QLabel(QStringLiteral(" Активные скидки "), pnlDiscount));
    // Tag 0 is the no-discount button. The fixed buttons go in before the stretch, so every later
    // button is inserted between them and the stretch.
    btnWithoutDiscount = addButton(QStringLiteral("Без\nскидки"), 0);
    btnSetDiscount = addButton(QStringLiteral("Заданная\nскидка"), CheckModel::SetDiscountTag);
    m_bar->addStretch(1);
    btnWithoutDiscount->setChecked(true);

    auto *clientRow = new QHBoxLayout;
    edtClient = new QLineEdit(this);
    edtClient->setReadOnly(true);
    auto *clientLabel = new QLabel(QStringLiteral("Клиент"), this);
    clientLabel->setBuddy(edtClient);
    btnClient = new QPushButton(QStringLiteral("..."), this);
    btnClient->setToolTip(QStringLiteral("Выбрать клиента"));
    btnClearClient = new QPushButton(QStringLiteral("X"), this);
    btnClearClient->setToolTip(QStringLiteral("Убрать клиента из чека"));
    btnRecipient = new QPushButton(QStringLiteral("Рецепт"), this);
    btnRecipient->setToolTip(QStringLiteral("Рецепт"));
    for (QPushButton *b : {btnClient, btnClearClient})
        b->setFixedWidth(32);
    clientRow->addWidget(clientLabel);
    clientRow->addWidget(edtClient, 1);
    clientRow->addWidget(btnClient);
    clientRow->addWidget(btnClearClient);
    clientRow->addWidget(btnRecipient);
    connect(btnClient, &QPushButton::clicked, this, &CheckClientPanel::chooseClient);
    connect(btnClearClient, &QPushButton::clicked, this, &CheckClientPanel::clearClient);
    connect(btnRecipient, &QPushButton::clicked, this, &CheckClientPanel::btnRecipientClick);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(pnlDiscount);
    layout->addLayout(clientRow);

    // CheckClient puts the bar button for its percent down through this. It gets false when no
    // button has that tag.
    m_client.setPressButton([this](int tag) { return pressTag(tag); });
    connect(&m_model, &CheckModel::checkOpened, this, &CheckClientPanel::checkOpened);
    // Once the check is gone, the list buttons are removed. showClient also picks up a client key
    // that changed in the model's settings.
    connect(&m_model, &CheckModel::linesChanged, this, [this] {
        if (!m_model.hasOpenCheck())
            ClearDiscountButtons();
        showClient();
    });
}

QToolButton *CheckClientPanel::addButton(const QString &caption, int tag)
{
    auto *b = new QToolButton(pnlDiscount);
    b->setText(caption);
    b->setCheckable(true);
    // 55 pixels, or as wide as the longest line of its caption needs
    int textWidth = 0;
    for (const QString &line : caption.split(QLatin1Char('\n')))
        textWidth = std::max(textWidth, b->fontMetrics().horizontalAdvance(line));
    b->setFixedWidth(std::max(55, textWidth + 12));
    b->setProperty("tag", tag);
    b->setFocusPolicy(Qt::StrongFocus);
    // The group id is the tag, so button() and pressTag look buttons up by tag.
    m_group->addButton(b, tag);
    // inserted before the stretch, to the right of the buttons already there
    const int at = m_bar->count() > 0 && m_bar->itemAt(m_bar->count() - 1)->spacerItem()
                       ? m_bar->count() - 1
                       : m_bar->count();
    m_bar->insertWidget(at, b);
    // Only a user click reaches the model. setChecked does not emit clicked, so pressTag never
    // re-applies a discount.
    connect(b, &QToolButton::clicked, this, [this, tag] { m_model.applyDiscount(tag); });
    return b;
}

QToolButton *CheckClientPanel::button(int tag) const
{
    return qobject_cast<QToolButton *>(m_group->button(tag));
}

int CheckClientPanel::downTag() const
{
    const QAbstractButton *b = m_group->checkedButton();
    // 0 when no button is down, the same value as the no-discount tag.
    return b ? b->property("tag").toInt() : 0;
}

QStringList CheckClientPanel::listButtonCaptions() const
{
    QStringList captions;
    for (const QToolButton *b : m_listButtons)
        captions << b->text();
    return captions;
}

bool CheckClientPanel::pressTag(int tag)
{
    QAbstractButton *b = m_group->button(tag);
    if (!b)
        return false;
    // Putting a button down programmatically only changes the bar; the model's discount is not
    // touched here.
    b->setChecked(true);
    return true;
}

void CheckClientPanel::ClearDiscountButtons()
{
    // Each button leaves the group before it is deleted. The fixed buttons are never in
    // m_listButtons, so they stay.
    for (QToolButton *b : m_listButtons) {
        m_group->removeButton(b);
        delete b;
    }
    m_listButtons.clear();
    btnWithoutDiscount->setChecked(true);
}

void CheckClientPanel::BuildDiscountButtons()
{
    ClearDiscountButtons();
    // The raw value of the check's stored percent is compared with each button's tag to find the
    // button to put down.
    const std::optional<Decimal<2>> percent = DiscountList::checkPercent(m_att, m_model.checkId());
    for (const ListDiscount &d : DiscountList::active(m_att, m_clock.now())) {
        QToolButton *b = addButton(d.caption(), d.tag());
        m_listButtons.push_back(b);
        if (percent && percent->raw() == d.tag())
            b->setChecked(true);
    }
    // A stored percent of 0 puts the no-discount button down. With no stored percent, that button
    // is already down from ClearDiscountButtons.
    if (percent && percent->raw() == 0)
        btnWithoutDiscount->setChecked(true);
}

void CheckClientPanel::checkOpened()
{
    // The prescription is emptied and the bar rebuilt before the client is shown, so clientChanged
    // fires with the new bar already in place.
    m_recipient.reset();
    BuildDiscountButtons();
    showClient();
}

void CheckClientPanel::showClient()
{
    // The comparison keeps clientChanged from firing when the name is unchanged.
    if (edtClient->text() != m_client.name()) {
        edtClient->setText(m_client.name());
        emit clientChanged();
    }
}

void CheckClientPanel::chooseClient()
{
    // The chooser opens on the current client.
    m_chooser.ClientResult = ClientRef{m_client.key(), m_client.name()};
    if (m_chooser.exec() != QDialog::Accepted)
        return;
    // Choosing the same client writes nothing, and showClient then sees no change.
    m_client.choose(m_chooser.ClientResult);
    showClient();
}

void CheckClientPanel::clearClient()
{
    m_client.clear();
    showClient();
}

void CheckClientPanel::paymentFinished()
{
    // Nothing is written to the database; only the window's client is dropped.
    m_client.forget();
    ClearDiscountButtons();
    showClient();
}

bool CheckClientPanel::processCode(const QString &code)
{
    // With no prefix function, an empty prefix is passed.
    if (CheckClient::isDiscountCard(code, m_prefix ? m_prefix() : QString())) {
        if (auto found = m_client.findByCard(code)) {
            m_client.attach(*found);
        } else if (auto created = m_chooser.addCardClient(code)) {
            m_client.attach(*created);
        }
        // The code is consumed even when no client was found and creating one was cancelled.
        showClient();
        return true;
    }
    // Any other code is tried as a card number. findByCard rejects empty codes and codes longer
    // than 30 characters without a query.
    const std::optional<ClientRef> found = m_client.findByCard(code);
    if (!found)
        return false;
    m_client.attach(*found);
    showClient();
    return true;
}

void CheckClientPanel::attachFound(const ClientRef &client)
{
    m_client.attach(client);
    showClient();
}

void CheckClientPanel::btnRecipientClick()
{
    m_recipient.editValues();
}
