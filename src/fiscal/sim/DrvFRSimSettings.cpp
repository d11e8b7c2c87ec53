/*
 * Turns DrvFRSimSettings into indented JSON text and back. The text has two objects: "register"
 * holds the identity, port and speed, and "failures" holds the failure switches and counts. The
 * lock is stored by name through the two helpers below, and the port failure through
 * simPortFailureName and simPortFailureFromName. fromText starts from a default-constructed value,
 * so each key that is missing or of the wrong kind keeps a default rather than failing the whole
 * read.
 */
#include "DrvFRSimSettings.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {

using Lock = DrvFRSimSettings::Lock;

// Lock::None has no return inside the switch, so it falls through to the final return, which also
// catches any value outside the enum.
QString lockName(Lock l)
{
    switch (l) {
    case Lock::Blocked:
        return QStringLiteral("blocked");
    case Lock::WaitingDate:
        return QStringLiteral("waitingDate");
    case Lock::None:
        break;
    }
    return QStringLiteral("none");
}

// The match is exact and case-sensitive against the names lockName writes; any other string,
// including an empty one from a missing key, gives Lock::None.
Lock lockFromName(const QString &name)
{
    if (name == QLatin1String("blocked"))
        return Lock::Blocked;
    if (name == QLatin1String("waitingDate"))
        return Lock::WaitingDate;
    return Lock::None;
}

} // namespace

QString DrvFRSimSettings::toText() const
{
    const QJsonObject root{
        {QStringLiteral("register"),
         QJsonObject{
             {QStringLiteral("serialNumber"), serialNumber},
             {QStringLiteral("fnSerialNumber"), fnSerialNumber},
             {QStringLiteral("comNumber"), comNumber},
             {QStringLiteral("baudRateIndex"), baudRateIndex},
         }},
        {QStringLiteral("failures"),
         QJsonObject{
             {QStringLiteral("noPaper"), noPaper},
             {QStringLiteral("portFailure"), simPortFailureName(portFailure)},
             {QStringLiteral("lock"), lockName(lock)},
             {QStringLiteral("busyMs"), busyMs},
             {QStringLiteral("printerStuck"), printerStuck},
             {QStringLiteral("openDocumentAtStart"), openDocumentAtStart},
             {QStringLiteral("paperOutDocuments"), paperOutDocuments},
             {QStringLiteral("slipDocuments"), slipDocuments},
         }},
    };
    // The text is UTF-8 JSON, which is what fromText expects back.
    return QString::fromUtf8(QJsonDocument(root).toJson(QJsonDocument::Indented));
}

DrvFRSimSettings DrvFRSimSettings::fromText(const QString &text, bool *ok)
{
    DrvFRSimSettings s;
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
    // *ok reports only whether the text parsed as a JSON object; unknown or missing keys inside it
    // still count as success.
    if (ok)
        *ok = doc.isObject();
    if (!doc.isObject())
        return s;
    // A missing "register" object yields an empty object, so every field below falls back to its
    // default.
    const QJsonObject reg = doc.object().value(QStringLiteral("register")).toObject();
    s.serialNumber = reg.value(QStringLiteral("serialNumber")).toString(s.serialNumber);
    s.fnSerialNumber = reg.value(QStringLiteral("fnSerialNumber")).toString(s.fnSerialNumber);
    // A missing comNumber keeps the default of 1, and a negative one is raised to 0.
    s.comNumber = qMax(0, reg.value(QStringLiteral("comNumber")).toInt(s.comNumber));
    // A missing baudRateIndex gives 6, and the value is clamped to 0..6: for example 9 becomes 6
    // and -2 becomes 0.
    s.baudRateIndex = qBound(0, reg.value(QStringLiteral("baudRateIndex")).toInt(6), 6);

    const QJsonObject f = doc.object().value(QStringLiteral("failures")).toObject();
    s.noPaper = f.value(QStringLiteral("noPaper")).toBool(false);
    s.portFailure = simPortFailureFromName(f.value(QStringLiteral("portFailure")).toString());
    // An unknown or missing lock name leaves the register unlocked.
    s.lock = lockFromName(f.value(QStringLiteral("lock")).toString());
    s.busyMs = qMax(0, f.value(QStringLiteral("busyMs")).toInt(s.busyMs));
    s.printerStuck = f.value(QStringLiteral("printerStuck")).toBool(false);
    s.openDocumentAtStart = f.value(QStringLiteral("openDocumentAtStart")).toBool(false);
    // Counts below zero are read as 0, so a negative count never reaches the simulator.
    s.paperOutDocuments = qMax(0, f.value(QStringLiteral("paperOutDocuments")).toInt(0));
    s.slipDocuments = qMax(0, f.value(QStringLiteral("slipDocuments")).toInt(0));
    return s;
}
