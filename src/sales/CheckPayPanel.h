#pragma once

#include "Payment.h"

#include <QString>
#include <QWidget>

#include <array>
#include <vector>

class CheckModel;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The check window's payment controls: the four pay-type buttons, the cash
// field with the change, and the two electronic-receipt choices. The chosen
// pay type id is kept in the check-sum label's tag (its "tag" property).
class CheckPayPanel : public QWidget
{
    Q_OBJECT

public:
    struct PayType
    {
        QString name; // cbPayType1..4; empty: the button is not used
        int id = 0;   // TBL_TYPES_PAY id of the name; 0 when unknown
    };
    struct Setup
    {
        std::array<PayType, 4> types;
        bool withKkmPay = false;     // the user's right WITH_KKM_PAY
        bool eMailForChecks = false; // the settings hold an e-mail for checks
    };

    CheckPayPanel(CheckModel &check, QLabel &sumLabel, QWidget *parent = nullptr);

    // Window show and every new check: captions, tags and visibility from the
    // settings, then the first button pressed.
    void setUp(const Setup &setup);
    void SelectTypePay(QPushButton *sender);
    // F8: the next visible button after the one that is down.
    void NextPayType();
    int selectedPayType() const;
    QPushButton *typeButton(int index) const { return m_buttons.at(index); }

    // What the payment takes from the controls (the prescription aside).
    PaymentInput input() const;
    // After every payment attempt: the e-check button is released; after a
    // sale the panel is ready for the next customer.
    void paymentDone(bool sold);
    // "Ввести наличность": the cash field when it is shown.
    void focusCash();
    void setCashKeyCaption(const QString &key);
    // The change follows the cash field and the check sum.
    void updateChange();

    QLabel *lblPayType;
    QPushButton *btnType1;
    QPushButton *btnType2;
    QPushButton *btnType3;
    QPushButton *btnType4;
    QLabel *lblNal;
    QLineEdit *edtNal;
    QLabel *lblSdachaCaption;
    QLabel *lblSdacha;
    QCheckBox *cbSendCheckByEMail;
    QPushButton *btnSendCheck;

signals:
    // Enter in the cash field: the window gives the grid the focus.
    void cashEntered();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void btnSendCheckClick(bool down);
    // The cash field, the change and their captions: shown for cash only.
    std::array<QWidget *, 4> cashWidgets() const;

    CheckModel &m_check;
    QLabel &m_sumLabel;
    std::array<QPushButton *, 4> m_buttons{};
    QString m_contact;
};
