#pragma once

#include <QDialog>

#include <functional>

class BankTerminal;
class Prompt;
class QFormLayout;
class QPushButton;
class TKPObject;

// The settings dialog of a bank terminal, shown modally by the settings
// window's terminal button. OK stores the edited values and reads them back;
// cancel reads the stored values back, dropping the edits. "Выполнить сверку"
// and "Закрыть смену" run the terminal's operation and print its report.
class TfrmTerminalParams : public QDialog
{
    Q_OBJECT

public:
    // The register driver of the moment; null when there is none.
    using KKMSource = std::function<TKPObject *()>;

    TfrmTerminalParams(BankTerminal &terminal, Prompt &prompt, KKMSource kkm,
                       QWidget *parent = nullptr);

    void accept() override;
    void reject() override;

    QPushButton *btnSverka() const { return m_btnSverka; }
    QPushButton *btnZOtch() const { return m_btnZOtch; }

protected:
    // Terminal values into the controls, and back.
    virtual void settingsToControls() = 0;
    virtual void controlsToSettings() = 0;

    void showEvent(QShowEvent *event) override;
    QFormLayout *form() const { return m_form; }

private:
    void btnSverkaClick();
    void btnZOtchClick();

    BankTerminal &m_terminal;
    Prompt &m_prompt;
    KKMSource m_kkm;
    QFormLayout *m_form;
    QPushButton *m_btnSverka;
    QPushButton *m_btnZOtch;
};
