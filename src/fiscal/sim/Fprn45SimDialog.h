#pragma once

#include "fiscal/sim/Fprn45Sim.h"
#include "fiscal/sim/Fprn45SimSettings.h"

#include "fiscal/sim/SimDialog.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QSpinBox;

// The Atol version 8 simulator's own settings window (what the component's
// ShowProperties opens): the register it pretends to be, its devices and
// the failures switched on.
class Fprn45SimDialog : public SimDialog
{
    Q_OBJECT

public:
    explicit Fprn45SimDialog(const Fprn45SimSettings &settings, QWidget *parent = nullptr);

    // The settings as the window shows them.
    Fprn45SimSettings settings() const;

    // The window as the simulator's settings editor: modal over the window
    // with the given native handle (the active window when 0).
    static Fprn45Sim::PropertiesEditor editor();

private:
    Fprn45SimSettings m_settings;
    QLineEdit *edtSerial;
    QLineEdit *edtFnSerial;
    QLineEdit *edtEklz;
    QLineEdit *edtInn;
    QSpinBox *seLineLength;
    QLineEdit *edtDevicePorts;
    QCheckBox *cbNoPaper;
    QComboBox *cmbPortFailure;
    QSpinBox *seBusyMs;
    QCheckBox *cbPrinterStuck;
    QCheckBox *cbOpenReceipt;
};
