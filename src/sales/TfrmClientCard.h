#pragma once

#include "ClientList.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// "Карточка клиента": edits one client row in place; the chooser posts it.
class TfrmClientCard : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmClientCard(QWidget *parent = nullptr);

    // Shows the row with the kind list at `kind` (-1: none chosen yet) and,
    // on "ОК", writes the fields and the chosen kind back into it.
    int edit(ClientRow &row, int kind);
    // The kind chosen last ("Добавить клиента" starts from it).
    int chosenKind() const;

    QLineEdit *edtName;
    QLineEdit *edtFullName;
    QLineEdit *edtAddress;
    QLineEdit *edtBank;
    QLineEdit *edtPhone;
    QLabel *lblCard;
    QComboBox *cbKind;
    QPushButton *btnOk;
    QPushButton *btnCancel;

private:
    void cbKindChange();
};
