#pragma once

#include "fiscal/sim/DrvFRSim.h"
#include "fiscal/sim/DrvFRSimSettings.h"

#include "fiscal/sim/SimDialog.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QSpinBox;

// The Shtrih-M simulator's own settings window (what the component's
// ShowProperties opens): the register it pretends to be, the port and speed
// it answers on and the failures switched on.
class DrvFRSimDialog : public SimDialog
{
    Q_OBJECT

public:
    explicit DrvFRSimDialog(const DrvFRSimSettings &settings, QWidget *parent = nullptr);

    // The settings as the window shows them.
    DrvFRSimSettings settings() const;

    // The window as the simulator's settings editor: modal over the window
    // with the given native handle (the active window when 0).
    static DrvFRSim::PropertiesEditor editor();

private:
    DrvFRSimSettings m_settings;
    QLineEdit *edtSerial;
    QLineEdit *edtFnSerial;
    QSpinBox *seComNumber;
    QComboBox *cmbBaudRate;
    QCheckBox *cbNoPaper;
    QComboBox *cmbPortFailure;
    QComboBox *cmbLock;
    QSpinBox *seBusyMs;
    QCheckBox *cbPrinterStuck;
    QCheckBox *cbOpenDocument;
    QSpinBox *sePaperOut;
    QSpinBox *seSlips;
};
