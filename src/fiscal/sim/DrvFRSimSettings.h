#pragma once

#include "fiscal/sim/SimPort.h"
#include "fiscal/sim/SimPrinter.h"

#include <QString>

// How the Shtrih-M simulator behaves: the register it pretends to be, the
// port and speed it answers on, and the failures switched on. Kept as JSON
// in "shtrih-sim.json" in the simulator's folder; the settings window saves
// it there.
struct DrvFRSimSettings
{
    // How the port fails: a result code, or an exception.
    using PortFailure = SimPortFailure;
    // A state the register is found in that takes no commands.
    enum class Lock { None, Blocked, WaitingDate };

    static constexpr const char *FileName = "shtrih-sim.json";

    // The register.
    QString serialNumber = QStringLiteral("0012345678901234");
    QString fnSerialNumber = QStringLiteral("9960440300000003");
    // It answers on this port number at this speed (the component's BaudRate
    // index: 0 is 2400 ... 6 is 115200).
    int comNumber = 1;
    int baudRateIndex = 6;

    // Failures. The counts are used up one by one.
    bool noPaper = false;
    PortFailure portFailure = PortFailure::None;
    Lock lock = Lock::None;
    // How long the printer stays busy after each printed document.
    int busyMs = SimPrinter::DefaultPrintMs;
    // The printer never finishes.
    bool printerStuck = false;
    // The register starts with a receipt left open.
    bool openDocumentAtStart = false;
    // Documents that run out of paper while printing: after new paper the
    // register waits for ContinuePrint.
    int paperOutDocuments = 0;
    // Documents after which the register forms a slip document and waits
    // for the form to be inserted.
    int slipDocuments = 0;

    QString toText() const;
    // Settings from text; the defaults (and *ok false) when it is not ours.
    static DrvFRSimSettings fromText(const QString &text, bool *ok = nullptr);
};
