#pragma once

#include <QDialog>
#include <QString>

#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

// The confirmation box of a card payment: the authorization code from the
// terminal's slip when the amount is typed into the terminal by hand, or the
// terminal's question about a second copy of its slip.
class TfrmAuthCreditEnter : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmAuthCreditEnter(QWidget *parent = nullptr);

    // The code dialog: OK only while the trimmed code has exactly `length`
    // characters.
    void prepareCode(int length);
    void prepareSecondCopy();

    QString code() const;

    // The trimmed code; an empty text without asking when `length` is 0 (no
    // code is asked for); nullopt when cancelled.
    static std::optional<QString> ask(QWidget *parent, int length);
    // True when the second copy is to be printed.
    static bool askSecondCopy(QWidget *parent);

    QLabel *lblPrompt;
    QLineEdit *edtCode;
    QPushButton *btnOk;
    QPushButton *btnCancel;

private:
    void edtCodeChange();

    int m_length = 0;
};
