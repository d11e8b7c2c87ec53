#pragma once

#include "CheckClient.h"

#include <QWidget>

#include <functional>
#include <vector>

class CheckModel;
class Clock;
class QButtonGroup;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QToolButton;
class QPushButton;
class TfrmRecipient;
class TfrmSelClient;
namespace fb {
class Attachment;
}

// The check window's discount bar and client field with the prescription
// button. It follows the check model by itself: an opened check clears the
// client, empties the prescription and builds the bar; a check that leaves
// the window clears the bar.
class CheckClientPanel : public QWidget
{
    Q_OBJECT

public:
    CheckClientPanel(fb::Attachment &att, CheckModel &model, const Clock &clock,
                     TfrmSelClient &chooser, TfrmRecipient &recipient,
                     std::function<QString()> discountCardPrefix, QWidget *parent = nullptr);

    CheckClient &client() { return m_client; }

    // A scanned code: true when it was a discount card or a client's card
    // number (attached, or the new client's card was cancelled), false when
    // the goods search should have it.
    bool processCode(const QString &code);
    // A client whose card the code dispatcher found.
    void attachFound(const ClientRef &client);
    // The button of the field "Клиент".
    void chooseClient();
    // The small button at the right of the field.
    void clearClient();
    // After a payment is recorded: the client is forgotten, the bar cleared.
    void paymentFinished();
    void BuildDiscountButtons();
    void ClearDiscountButtons();
    // The button "Рецепт".
    void btnRecipientClick();

    // The tag of the button that is down.
    int downTag() const;
    // Captions of the list discount buttons, left to right.
    QStringList listButtonCaptions() const;
    QToolButton *button(int tag) const;

    QWidget *pnlDiscount;
    QToolButton *btnWithoutDiscount;
    QToolButton *btnSetDiscount;
    QLineEdit *edtClient;
    QPushButton *btnClient;
    QPushButton *btnClearClient;
    QPushButton *btnRecipient;

signals:
    // The client key or name changed.
    void clientChanged();

private:
    QToolButton *addButton(const QString &caption, int tag);
    bool pressTag(int tag);
    void showClient();
    void checkOpened();

    fb::Attachment &m_att;
    CheckModel &m_model;
    const Clock &m_clock;
    TfrmSelClient &m_chooser;
    TfrmRecipient &m_recipient;
    std::function<QString()> m_prefix;
    CheckClient m_client;
    QButtonGroup *m_group;
    QHBoxLayout *m_bar;
    std::vector<QToolButton *> m_listButtons;
};
