/*
 * Gives caption rows their default texts and converts the simulator settings to and from indented
 * JSON. caption() returns an override from the captions map when there is one, otherwise
 * defaultCaption(). toText() writes a "register" object and a "failures" object. fromText() reads
 * them back starting from defaults: most fields keep their default when a key is missing or has
 * another type, and out-of-range values are clamped or dropped.
 */
#include "Fprn45SimSettings.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

QString Fprn45SimSettings::defaultCaption(int row)
{
    // Password rows run from 6 to 35, and each default password is the operator's number: row 6
    // gives "1" and row 35 gives "30".
    const int lastPasswordRow = FirstPasswordRow + 29;
    if (row >= FirstPasswordRow && row <= lastPasswordRow)
        return QString::number(row - FirstPasswordRow + 1);
    // Name rows run from 6 + 83 = 89 to 118, so row 118 is operator 30, row 117 is operator 29,
    // and row 100 gives "Кассир 12".
    const int firstNameRow = FirstPasswordRow + OperatorNameOffset;
    if (row >= firstNameRow && row <= firstNameRow + 29) {
        const int op = row - firstNameRow + 1;
        if (op == 30)
            return QStringLiteral("Системный администратор");
        if (op == 29)
            return QStringLiteral("Старший кассир");
        return QStringLiteral("Кассир %1").arg(op);
    }
    // Rows 36..65 are departments 1..30, so row 40 gives "Отдел 5".
    if (row >= FirstDepartmentRow && row < FirstDepartmentRow + 30)
        return QStringLiteral("Отдел %1").arg(row - FirstDepartmentRow + 1);
    // All other rows (1..5, 66..88 and 119 onward) have no default text.
    return QString();
}

QString Fprn45SimSettings::caption(int row) const
{
    // A stored override wins even when its text is empty.
    const auto it = captions.constFind(row);
    return it != captions.constEnd() ? *it : defaultCaption(row);
}

QString Fprn45SimSettings::toText() const
{
    QJsonArray ports;
    for (int p : devicePorts)
        ports.append(p);
    QJsonObject rows;
    // Row numbers become JSON keys as text, and fromText parses them back into numbers.
    for (auto it = captions.constBegin(); it != captions.constEnd(); ++it)
        rows.insert(QString::number(it.key()), it.value());
    const QJsonObject root{
        {QStringLiteral("register"),
         QJsonObject{
             {QStringLiteral("serialNumber"), serialNumber},
             {QStringLiteral("fnSerialNumber"), fnSerialNumber},
             {QStringLiteral("eklzNumber"), eklzNumber},
             {QStringLiteral("inn"), inn},
             {QStringLiteral("lineLength"), lineLength},
             {QStringLiteral("devicePorts"), ports},
             {QStringLiteral("captions"), rows},
         }},
        {QStringLiteral("failures"),
         QJsonObject{
             {QStringLiteral("noPaper"), noPaper},
             {QStringLiteral("portFailure"), simPortFailureName(portFailure)},
             {QStringLiteral("busyMs"), busyMs},
             {QStringLiteral("printerStuck"), printerStuck},
             {QStringLiteral("openReceiptAtStart"), openReceiptAtStart},
         }},
    };
    return QString::fromUtf8(QJsonDocument(root).toJson(QJsonDocument::Indented));
}

Fprn45SimSettings Fprn45SimSettings::fromText(const QString &text, bool *ok)
{
    Fprn45SimSettings s;
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
    // *ok only reports whether the text is a JSON object; an object with missing or unknown keys
    // still gives true.
    if (ok)
        *ok = doc.isObject();
    if (!doc.isObject())
        return s;
    const QJsonObject reg = doc.object().value(QStringLiteral("register")).toObject();
    // toString(field) returns the current text when the key is absent or not a string, so such a
    // field keeps its default.
    const auto text_ = [&reg](const char *key, QString &field) {
        field = reg.value(QLatin1String(key)).toString(field);
    };
    text_("serialNumber", s.serialNumber);
    text_("fnSerialNumber", s.fnSerialNumber);
    text_("eklzNumber", s.eklzNumber);
    text_("inn", s.inn);
    // A missing or non-integral value keeps 32, and a number out of range is clamped, so 100
    // becomes 80 and 5 becomes 16.
    s.lineLength = qBound(16, reg.value(QStringLiteral("lineLength")).toInt(s.lineLength), 80);
    // Only an array replaces the default port list {1}; an array with no positive entries leaves
    // the list empty.
    if (reg.value(QStringLiteral("devicePorts")).isArray()) {
        s.devicePorts.clear();
        for (const QJsonValue &v : reg.value(QStringLiteral("devicePorts")).toArray()) {
            // Zero, negative and non-numeric entries are dropped, so [1, 0, "3", 2] gives 1 and 2.
            if (v.toInt(0) > 0)
                s.devicePorts << v.toInt();
        }
    }
    const QJsonObject rows = reg.value(QStringLiteral("captions")).toObject();
    for (auto it = rows.constBegin(); it != rows.constEnd(); ++it) {
        bool isNumber = false;
        const int row = it.key().toInt(&isNumber);
        // Keys that are not numbers or lie outside 1..255 are ignored.
        if (isNumber && row >= 1 && row <= LastCaptionRow)
            s.captions.insert(row, it.value().toString());
    }

    const QJsonObject f = doc.object().value(QStringLiteral("failures")).toObject();
    // The failure switches are off when their key is missing or not a boolean.
    s.noPaper = f.value(QStringLiteral("noPaper")).toBool(false);
    s.portFailure = simPortFailureFromName(f.value(QStringLiteral("portFailure")).toString());
    // A negative busy time becomes 0, and a missing one keeps the default print time.
    s.busyMs = qMax(0, f.value(QStringLiteral("busyMs")).toInt(s.busyMs));
    s.printerStuck = f.value(QStringLiteral("printerStuck")).toBool(false);
    s.openReceiptAtStart = f.value(QStringLiteral("openReceiptAtStart")).toBool(false);
    return s;
}
