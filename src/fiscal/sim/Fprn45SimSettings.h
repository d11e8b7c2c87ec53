#pragma once

#include "fiscal/sim/SimPort.h"
#include "fiscal/sim/SimPrinter.h"

#include <QList>
#include <QMap>
#include <QString>

// How the Atol version 8 simulator behaves: the register it pretends to be,
// its logical devices and caption table, and the failures switched on. Kept
// as JSON in "atol8-sim.json" in the simulator's folder; the settings window
// saves it there.
struct Fprn45SimSettings
{
    // How enabling the device fails: a result code, or an exception.
    using PortFailure = SimPortFailure;

    static constexpr const char *FileName = "atol8-sim.json";
    // Caption rows: operator passwords (operators 1 to 30; the 30th is the
    // administrator), their names, departments 1 to 30 and 31 to 99.
    static constexpr int FirstPasswordRow = 6;
    static constexpr int AdministratorRow = 35;
    static constexpr int OperatorNameOffset = 83;
    static constexpr int FirstDepartmentRow = 36;
    static constexpr int FirstMoreDepartmentsRow = 122;
    static constexpr int LastCaptionRow = 255;

    // The register.
    QString serialNumber = QStringLiteral("00106100000001");
    QString fnSerialNumber = QStringLiteral("9960440300000002");
    QString eklzNumber; // none on registers with a fiscal drive
    QString inn = QStringLiteral("7700000001");
    int lineLength = 32;
    // The serial port number of each logical device, device 0 first.
    QList<int> devicePorts = {1};
    // Caption rows that differ from the defaults.
    QMap<int, QString> captions;

    // Failures.
    bool noPaper = false;
    PortFailure portFailure = PortFailure::None;
    // How long the printer stays busy after each printed document.
    int busyMs = SimPrinter::DefaultPrintMs;
    // The printer never finishes (a jammed cutter, an open cover).
    bool printerStuck = false;
    // The register starts with a receipt left open.
    bool openReceiptAtStart = false;

    QString caption(int row) const;
    static QString defaultCaption(int row);

    QString toText() const;
    // Settings from text; the defaults (and *ok false) when it is not ours.
    static Fprn45SimSettings fromText(const QString &text, bool *ok = nullptr);
};
