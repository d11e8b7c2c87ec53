#pragma once

#include "fiscal/sim/SimPort.h"
#include "fiscal/sim/SimPrinter.h"

#include <QMap>
#include <QString>

#include <optional>

// How the Atol version 10 simulator behaves: the register it pretends to be,
// the failures switched on, the answers of marking-code validation. Kept as
// JSON text: the component's getSettings gives it, the driver saves it as
// "atol.set" and the simulator reads that file back when it starts.
struct Fptr10SimSettings
{
    enum class MarkResult { Valid, Invalid, NeverReady };
    // How the port refuses to open: open returns an error, or raises.
    using PortFailure = SimPortFailure;

    static constexpr const char *FileName = "atol.set";

    // The register.
    int model = 61;
    QString modelName = QStringLiteral("АТОЛ 30Ф");
    QString firmware = QStringLiteral("5.8.18");
    QString serialNumber = QStringLiteral("00106107000001");
    QString fnSerialNumber = QStringLiteral("9960440300000001");
    QString registrationNumber = QStringLiteral("0000000001012345");
    QString organizationInn = QStringLiteral("7700000001");
    QString organizationName = QStringLiteral("ООО \"Аптека\"");
    QString organizationEmail = QStringLiteral("apteka@example.ru");
    QString address = QStringLiteral("г. Москва, ул. Аптечная, д. 1");
    QString ofdInn = QStringLiteral("7700000002");
    QString ofdName = QStringLiteral("ООО \"ОФД\"");

    // Failures. The counts are used up one by one.
    bool noPaper = false;        // printing documents fails with "no paper"
    int checkClosedFailures = 0; // checkDocumentClosed calls that fail
    int notClosedCount = 0;      // closeReceipt calls that answer 0 but leave the receipt open
    int notPrintedAttempts = 0;  // print attempts of the next document that fail
    PortFailure portFailure = PortFailure::None;
    bool linkLost = false; // every call on an open connection raises
    // How long the printer stays busy after each printed document.
    int printMs = SimPrinter::DefaultPrintMs;

    // Marking-code validation: ready after this many status polls.
    int markReadyAfterPolls = 2;
    MarkResult defaultMarkResult = MarkResult::Valid;
    // Results for particular codes, by markIdentity.
    QMap<QString, MarkResult> markResults;

    // Connection settings last applied ("Model", "Port", "ComFile", "BaudRate").
    QMap<QString, QString> connection;

    QString toText() const;
    // Settings from text; the defaults (and *ok false) when it is not ours.
    static Fptr10SimSettings fromText(const QString &text, bool *ok = nullptr);

    MarkResult markResultFor(const QString &code) const;
    void setMarkResult(const QString &code, MarkResult result);

    // What identifies a marked pack: the whole code without its group
    // separators (the register compares the whole code, crypto tail included).
    static QString markIdentity(const QString &code);

    static QString markResultName(MarkResult r);
    static std::optional<MarkResult> markResultFromName(const QString &name);
};
