#pragma once

#include "common/Prompt.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

// An input box that refuses a text where it is typed: while the check gives
// a reason, the reason shows under the field and "ОК" stays disabled.
class CheckedInputDialog : public QDialog
{
    Q_OBJECT

public:
    CheckedInputDialog(const QString &caption, const QString &label, const QString &initial,
                       Prompt::InputCheck check, QWidget *parent = nullptr);

    QString text() const;

    QLineEdit *edtValue;
    QLabel *lblHint;
    QPushButton *btnOK;
    QPushButton *btnCancel;

private:
    void edtValueChange(const QString &text);

    Prompt::InputCheck m_check;
};
