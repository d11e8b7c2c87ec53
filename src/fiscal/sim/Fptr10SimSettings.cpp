/*
 * Converts the simulator's settings to and from indented JSON text with four sections (register,
 * failures, marking, connection) and looks up marking-code results by a normalised code. toText
 * writes every field. fromText starts from the defaults and takes only what it finds: counts are
 * clamped, and a missing, mistyped or unknown value falls back, so a partial file still loads.
 * Mark codes are stored and looked up by markIdentity, so a code matches whether or not it carries
 * group separators.
 */
#include "Fptr10SimSettings.h"

#include <QJsonDocument>
#include <QJsonObject>

// Valid has no return of its own and falls out of the switch to the final return, which also
// catches any out-of-range value.
QString Fptr10SimSettings::markResultName(MarkResult r)
{
    switch (r) {
    case MarkResult::Invalid:
        return QStringLiteral("invalid");
    case MarkResult::NeverReady:
        return QStringLiteral("neverReady");
    case MarkResult::Valid:
        break;
    }
    return QStringLiteral("valid");
}

// The inverse of markResultName. An unknown or empty name gives no value, so each caller picks its
// own fallback.
std::optional<Fptr10SimSettings::MarkResult>
Fptr10SimSettings::markResultFromName(const QString &name)
{
    if (name == QLatin1String("valid"))
        return MarkResult::Valid;
    if (name == QLatin1String("invalid"))
        return MarkResult::Invalid;
    if (name == QLatin1String("neverReady"))
        return MarkResult::NeverReady;
    return std::nullopt;
}

QString Fptr10SimSettings::toText() const
{
    QJsonObject reg{
        {QStringLiteral("model"), model},
        {QStringLiteral("modelName"), modelName},
        {QStringLiteral("firmware"), firmware},
        {QStringLiteral("serialNumber"), serialNumber},
        {QStringLiteral("fnSerialNumber"), fnSerialNumber},
        {QStringLiteral("registrationNumber"), registrationNumber},
        {QStringLiteral("organizationInn"), organizationInn},
        {QStringLiteral("organizationName"), organizationName},
        {QStringLiteral("organizationEmail"), organizationEmail},
        {QStringLiteral("address"), address},
        {QStringLiteral("ofdInn"), ofdInn},
        {QStringLiteral("ofdName"), ofdName},
    };
    QJsonObject failures{
        {QStringLiteral("noPaper"), noPaper},
        {QStringLiteral("checkClosedFailures"), checkClosedFailures},
        {QStringLiteral("notClosedCount"), notClosedCount},
        {QStringLiteral("notPrintedAttempts"), notPrintedAttempts},
        {QStringLiteral("portFailure"), simPortFailureName(portFailure)},
        {QStringLiteral("linkLost"), linkLost},
        {QStringLiteral("printMs"), printMs},
    };
    QJsonObject codes;
    for (auto it = markResults.constBegin(); it != markResults.constEnd(); ++it)
        codes.insert(it.key(), markResultName(it.value()));
    QJsonObject marking{
        {QStringLiteral("readyAfterPolls"), markReadyAfterPolls},
        {QStringLiteral("defaultResult"), markResultName(defaultMarkResult)},
        {QStringLiteral("codes"), codes},
    };
    QJsonObject conn;
    for (auto it = connection.constBegin(); it != connection.constEnd(); ++it)
        conn.insert(it.key(), it.value());
    const QJsonObject root{
        {QStringLiteral("register"), reg},
        {QStringLiteral("failures"), failures},
        {QStringLiteral("marking"), marking},
        {QStringLiteral("connection"), conn},
    };
    return QString::fromUtf8(QJsonDocument(root).toJson(QJsonDocument::Indented));
}

Fptr10SimSettings Fptr10SimSettings::fromText(const QString &text, bool *ok)
{
    Fptr10SimSettings s;
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
    // ok is optional. It is set before anything is read, and is false for text that is not a JSON
    // object, such as empty or broken text.
    if (ok)
        *ok = doc.isObject();
    if (!doc.isObject())
        return s;
    const QJsonObject root = doc.object();

    const QJsonObject reg = root.value(QStringLiteral("register")).toObject();
    s.model = reg.value(QStringLiteral("model")).toInt(s.model);
    // toString(field) keeps the default when the key is absent or not a string; for example, a
    // numeric "firmware" leaves the default firmware in place.
    const auto text_ = [&reg](const char *key, QString &field) {
        field = reg.value(QLatin1String(key)).toString(field);
    };
    text_("modelName", s.modelName);
    text_("firmware", s.firmware);
    text_("serialNumber", s.serialNumber);
    text_("fnSerialNumber", s.fnSerialNumber);
    text_("registrationNumber", s.registrationNumber);
    text_("organizationInn", s.organizationInn);
    text_("organizationName", s.organizationName);
    text_("organizationEmail", s.organizationEmail);
    text_("address", s.address);
    text_("ofdInn", s.ofdInn);
    text_("ofdName", s.ofdName);

    const QJsonObject f = root.value(QStringLiteral("failures")).toObject();
    s.noPaper = f.value(QStringLiteral("noPaper")).toBool(false);
    // Missing counts read 0, and negative ones are clamped to 0.
    s.checkClosedFailures = qMax(0, f.value(QStringLiteral("checkClosedFailures")).toInt(0));
    s.notClosedCount = qMax(0, f.value(QStringLiteral("notClosedCount")).toInt(0));
    s.notPrintedAttempts = qMax(0, f.value(QStringLiteral("notPrintedAttempts")).toInt(0));
    s.portFailure = simPortFailureFromName(f.value(QStringLiteral("portFailure")).toString());
    s.linkLost = f.value(QStringLiteral("linkLost")).toBool(false);
    // printMs keeps its default when absent, but is never below 0.
    s.printMs = qMax(0, f.value(QStringLiteral("printMs")).toInt(s.printMs));

    const QJsonObject m = root.value(QStringLiteral("marking")).toObject();
    // A missing value reads 2, and 0 or a negative value becomes 1, so at least one poll is asked
    // for.
    s.markReadyAfterPolls = qMax(1, m.value(QStringLiteral("readyAfterPolls")).toInt(2));
    s.defaultMarkResult = markResultFromName(m.value(QStringLiteral("defaultResult")).toString())
                              .value_or(MarkResult::Valid);
    const QJsonObject codes = m.value(QStringLiteral("codes")).toObject();
    for (auto it = codes.constBegin(); it != codes.constEnd(); ++it) {
        // Entries with an unknown result name are dropped. Keys are normalised, so a code written
        // with and without group separators ends as one entry, and the later one in key order
        // wins.
        if (const auto r = markResultFromName(it.value().toString()))
            s.markResults.insert(markIdentity(it.key()), *r);
    }

    const QJsonObject conn = root.value(QStringLiteral("connection")).toObject();
    for (auto it = conn.constBegin(); it != conn.constEnd(); ++it)
        s.connection.insert(it.key(), it.value().toString());
    return s;
}

Fptr10SimSettings::MarkResult Fptr10SimSettings::markResultFor(const QString &code) const
{
    // A code without an entry gets defaultMarkResult.
    return markResults.value(markIdentity(code), defaultMarkResult);
}

void Fptr10SimSettings::setMarkResult(const QString &code, MarkResult result)
{
    markResults.insert(markIdentity(code), result);
}

QString Fptr10SimSettings::markIdentity(const QString &code)
{
    // Removes every character with code 29. For example, "AB" with that character between A and B
    // becomes "AB", so the rest of the code, tail included, is still compared.
    QString s = code;
    s.remove(QChar(29));
    return s;
}
