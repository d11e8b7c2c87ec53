#pragma once

#include <QDialog>
#include <QString>

#include <optional>

class QLineEdit;
class QPushButton;

// "Контакты для электронного чека": where the customer's electronic receipt
// goes. The phone field is kept for a later kind of request and is disabled.
class TfrmContactToSend : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmContactToSend(QWidget *parent = nullptr);

    // The trimmed e-mail, else the trimmed phone.
    QString contact() const;

    // Opens the dialog on empty fields; the contact, nullopt when cancelled.
    static std::optional<QString> ask(QWidget *parent);

    QLineEdit *edtEMail;
    QLineEdit *edtPhone;
    QPushButton *btnOk;
    QPushButton *btnCancel;

private:
    void fieldsChanged();
};
