/*
 * Declares the Sberbank settings dialog. It fills and reads its two controls through the base
 * dialog's settingsToControls and controlsToSettings hooks, and keeps a typed reference to its
 * terminal.
 */
#pragma once

#include "TfrmTerminalParams.h"

class QCheckBox;
class QLineEdit;
class SberbankTerminal;

// "Сбербанк настройка": the reconciliation file and its code page.
class TfrmSBRFParams : public TfrmTerminalParams
{
    Q_OBJECT

public:
    TfrmSBRFParams(SberbankTerminal &terminal, Prompt &prompt, KKMSource kkm,
                   QWidget *parent = nullptr);

protected:
    void settingsToControls() override;
    void controlsToSettings() override;

private:
    SberbankTerminal &m_terminal;
    QLineEdit *m_edtSverkaFileName;
    QCheckBox *m_cbSverkaDOS;
};
