#pragma once

#include <QDialog>

class QPushButton;

// The question asked when the unsaved outgoing invoice page is left:
// save (Accepted / OK), defer the goods (Retry) or keep working (Cancel).
class TfrmNakladQuestion : public QDialog
{
    Q_OBJECT

public:
    enum Answer { Save = 1, Reserve = 2, Continue = 3 };

    explicit TfrmNakladQuestion(QWidget *parent = nullptr);
    Answer ask();

    QPushButton *btnSave;
    QPushButton *btnReserve;
    QPushButton *btnContinue;

private:
    Answer m_answer = Continue;
};
