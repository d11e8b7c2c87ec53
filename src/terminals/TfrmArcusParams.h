#pragma once

#include "TfrmTerminalParams.h"

class ArcusTerminal;
class QLineEdit;
class QSpinBox;

// "ARCUS2 настройка": the tool, its results folder, the operation codes and
// how long to wait for the tool's answer.
class TfrmArcusParams : public TfrmTerminalParams
{
    Q_OBJECT

public:
    TfrmArcusParams(ArcusTerminal &terminal, Prompt &prompt, KKMSource kkm,
                    QWidget *parent = nullptr);

protected:
    void settingsToControls() override;
    void controlsToSettings() override;

private:
    QLineEdit *addEdit(const char *name, const QString &label);

    ArcusTerminal &m_terminal;
    QLineEdit *m_edtCommandLineExe;
    QLineEdit *m_edtDirResult;
    QLineEdit *m_edtCodePayment;
    QLineEdit *m_edtCodeVozvrat;
    QLineEdit *m_edtCodeSverka;
    QLineEdit *m_edtCodeZOtch;
    QSpinBox *m_edtWaitSeconds;
};
