#pragma once

#include "Calculator.h"
#include "common/Decimal.h"

#include <QDialog>

#include <optional>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

// "Введите сумму": the price of the free-amount goods. One field with a
// drop-down calculator; Enter in the field is "ОК".
class TFormCalculator : public QDialog
{
    Q_OBJECT

public:
    explicit TFormCalculator(QWidget *parent = nullptr);

    // The amount of the field; valid after "ОК".
    Money value() const;
    // Why a typed amount cannot be taken; empty when it can.
    static QString amountCheck(const QString &text);
    // The dialog as the check model asks for it: the amount, or nullopt when
    // it was cancelled.
    static std::optional<Money> askAmount(QWidget *parent);

    // The calculator drops down under the field (the button, Alt+Down or F4).
    void showCalculator();

    QLineEdit *edtSum;
    QToolButton *btnCalc;
    QLabel *lblHint;
    QPushButton *btnOK;
    QPushButton *btnCancel;
    QFrame *frmCalc;
    QLabel *lblCalcDisplay;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void edtSumChange();
    void calcKey(QChar key);
    // "=" of the calculator: the result goes into the field.
    void calcTake();

    Calculator m_calc;
};
