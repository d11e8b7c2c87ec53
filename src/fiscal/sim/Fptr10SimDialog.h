#pragma once

#include "fiscal/sim/Fptr10Sim.h"
#include "fiscal/sim/Fptr10SimSettings.h"

#include "fiscal/sim/SimDialog.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QSpinBox;
class QTableWidget;

// The simulator's own settings window (what the component's showProperties
// opens): the register it pretends to be, the failures switched on and the
// results of marking-code validation.
class Fptr10SimDialog : public SimDialog
{
    Q_OBJECT

public:
    explicit Fptr10SimDialog(const Fptr10SimSettings &settings, QWidget *parent = nullptr);

    // The settings as the window shows them.
    Fptr10SimSettings settings() const;

    // The window as the simulator's settings editor: modal over the window
    // with the given native handle (none when 0).
    static Fptr10Sim::PropertiesEditor editor();

private:
    void addCodeRow(const QString &code, Fptr10SimSettings::MarkResult result);
    void btnAddCodeClick();
    void btnDeleteCodeClick();

    Fptr10SimSettings m_settings;
    QSpinBox *seModel;
    QLineEdit *edtModelName;
    QLineEdit *edtFirmware;
    QLineEdit *edtSerial;
    QLineEdit *edtFnSerial;
    QCheckBox *cbNoPaper;
    QSpinBox *seCheckClosedFailures;
    QSpinBox *seNotClosed;
    QSpinBox *seNotPrinted;
    QComboBox *cmbPortFailure;
    QCheckBox *cbLinkLost;
    QSpinBox *seReadyAfterPolls;
    QComboBox *cmbDefaultResult;
    QTableWidget *gridCodes;
};
