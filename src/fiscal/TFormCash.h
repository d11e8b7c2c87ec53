#pragma once

#include "common/Decimal.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

// The cash amount and comment of a cash-in or cash-out.
class TFormCash : public QDialog
{
    Q_OBJECT

public:
    enum class Mode { CashIn, CashOut };

    // What the typed amount allows.
    struct AmountCheck
    {
        Decimal<2> amount; // 0 for a text that is not an amount
        bool okEnabled = false;
        bool covered = true; // the register holds it (cash out)
        QString hint;        // why OK is disabled; empty when it is not
    };
    static AmountCheck checkAmount(const QString &text, Mode mode, Decimal<4> cashAvailable);

    // `cashText` is what the window shows as the cash in the register.
    TFormCash(Mode mode, Decimal<4> cashAvailable, const QString &cashText,
              QWidget *parent = nullptr);

    Mode mode() const { return m_mode; }
    // The accepted amount and comment.
    Decimal<2> amount() const;
    QString subject() const;

    QLineEdit *EditSumm;
    QLineEdit *EditSubject;
    QLabel *LabelSumm;
    QLabel *LabelHint;
    QPushButton *ButtonOK;
    QPushButton *ButtonCancel;
    const Decimal<4> CashAvailable;

private:
    void EditSummChange();

    Mode m_mode;
};
