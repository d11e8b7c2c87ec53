#pragma once

#include <QDate>
#include <QDialog>

class Clock;
class Prompt;
class QLineEdit;
class QPushButton;

// "Рецепт": series, number and issue date of a prescription. The values stay
// in the fields between checks; the check window reads them at payment.
class TfrmRecipient : public QDialog
{
    Q_OBJECT

public:
    struct Values
    {
        QString series;
        QString number;
        QString date; // as typed: "dd.MM.yyyy"
        bool operator==(const Values &) const = default;
    };

    TfrmRecipient(const Clock &clock, Prompt &prompt, QWidget *parent = nullptr);

    Values values() const;
    void setValues(const Values &v);
    QDate issueDate() const;
    // A new check: empty series and number, today's date.
    void reset();
    // The check window's button "Рецепт": the values typed are kept only
    // when the dialog closes with "Ввести данные".
    bool editValues();

    QLineEdit *edtPS;
    QLineEdit *edtDN;
    QLineEdit *edtDD;
    QPushButton *btnOk;
    QPushButton *btnCancel;
    QPushButton *btnClear;

    void btnClearClick();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void btnOkClick();

    const Clock &m_clock;
    Prompt &m_prompt;
};
