/*
 * Builds the sale's JSON task as text, one line at a time, so every inserted text goes through
 * jsonEscaped and every sum through rublesText or QString::number. build walks the check's
 * parallel lists once: one item object per line, a marking block when the line's code is long
 * enough, then one payment whose sum is the items' kopeck total. readExtras turns the check's
 * Extras into the e-mail and prescription fields build reads, and normaliseMarkingCode feeds the
 * Base64 code of a marked line. readTotal parses the register's answer back with QJsonDocument,
 * and no state is kept between calls.
 */
#include "ReceiptTask.h"

#include "common/Decimal.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QLatin1StringView>
#include <QLocale>

namespace ReceiptTask {

namespace {

// Tax systems 0 to 3 each give one line with its trailing comma; any other index gives an empty
// string, and build then leaves the line out.
QString taxationLine(int taxSystem)
{
    switch (taxSystem) {
    case 0:
        return QStringLiteral("  \"taxationType\": \"envd\",");
    case 1:
        return QStringLiteral("  \"taxationType\": \"usnIncome\",");
    case 2:
        return QStringLiteral("  \"taxationType\": \"usnIncomeOutcome\",");
    case 3:
        return QStringLiteral("  \"taxationType\": \"osn\",");
    default:
        return QString();
    }
}

// 18 and 20 both give "vat20", and any percent not listed, including the -100 used without VAT,
// gives "none". The line has no trailing comma because it is the last member of the "tax" object.
QString vatLine(int tax)
{
    QString type;
    switch (tax) {
    case 0:
        type = QStringLiteral("vat0");
        break;
    case 10:
        type = QStringLiteral("vat10");
        break;
    case 18:
    case 20:
        type = QStringLiteral("vat20");
        break;
    default:
        type = QStringLiteral("none");
        break;
    }
    return QStringLiteral("       \"type\": \"") + type + QLatin1Char('"');
}

// The code's Base64 on one line: a line break inside the "imc" string would
// make the whole task invalid JSON.
QString imcBase64(const QString &code)
{
    return QString::fromLatin1(normaliseMarkingCode(code).toUtf8().toBase64());
}

// The object is closed with "}," because the tax object always follows it in build. The fractional
// amount is written only in the register style with a pack over 1, as quantity over pack: 1 part
// of a 10-part pack gives "1/10".
void appendMarkingBlock(QStringList &t, const QString &code, int quantity, int pack, Style style)
{
    t << QStringLiteral("    \"imcParams\": {");
    t << QStringLiteral("        \"imcType\": \"auto\",");
    t << QStringLiteral("        \"imc\": \"") + imcBase64(code) + QStringLiteral("\",");
    t << QStringLiteral("        \"itemEstimatedStatus\": \"itemPieceSold\",");
    if (style == Style::Register && pack > 1)
        t << QStringLiteral("        \"itemFractionalAmount\": \"") + QString::number(quantity) +
                 QLatin1Char('/') + QString::number(pack) + QStringLiteral("\",");
    t << QStringLiteral("        \"imcModeProcessing\": 0");
    t << QStringLiteral("    },");
}

// The characters at 1-based position pos and the next one equal two; false
// when the code ends before them.
bool hasAt(const QString &code, int pos, QLatin1StringView two)
{
    // The size test keeps mid inside the code: pos 33 needs at least 34 characters, whose indexes
    // 32 and 33 are compared.
    return code.size() >= pos + 1 && QStringView(code).mid(pos - 1, 2) == two;
}

} // namespace

// Each entry is trimmed and tried against the keys in order; the first key it starts with takes
// the rest of the entry, trimmed again. Entries are read in list order, so a later "email="
// replaces an earlier one, and an entry matching no key changes nothing.
ReceiptExtras readExtras(const QStringList &extras)
{
    ReceiptExtras r;
    const struct
    {
        QLatin1StringView key;
        QString ReceiptExtras::*field;
    } keys[] = {
        {QLatin1StringView("email="), &ReceiptExtras::email},
        {QLatin1StringView("rec_ps="), &ReceiptExtras::series},
        {QLatin1StringView("rec_dn="), &ReceiptExtras::number},
        {QLatin1StringView("rec_dd="), &ReceiptExtras::date},
    };
    for (const QString &entry : extras) {
        const QString e = entry.trimmed();
        for (const auto &k : keys) {
            if (e.startsWith(k.key)) {
                r.*(k.field) = e.mid(k.key.size()).trimmed();
                break;
            }
        }
    }
    return r;
}

QString build(const SaleCheckData &check, const ReceiptExtras &extras, const QString &sid,
              int taxSystem, const QString &operatorText, Style style)
{
    // Checked before anything is indexed, because the loop below reads every list at the same
    // index.
    if (!check.listsAreConsistent())
        return QString();
    const bool full = style == Style::Register;

    QStringList t;
    t << QStringLiteral("{");
    // Only the register style can send the receipt electronically, and only with an e-mail; the
    // other style always writes false.
    if (full && !extras.email.isEmpty()) {
        t << QStringLiteral("  \"electronically\": true, ");
        t << QStringLiteral("  \"clientInfo\": { \"emailOrPhone\": \"") +
                 jsonEscaped(extras.email) + QStringLiteral("\" },");
    } else {
        t << QStringLiteral("  \"electronically\": false,");
    }
    // The prescription block depends on the series alone: with a series but no number or date, the
    // "dn" and "dd" parts are written empty.
    if (full && !extras.series.trimmed().isEmpty()) {
        t << QStringLiteral("    \"1084\": [");
        t << QStringLiteral("      {");
        t << QStringLiteral(" \"1085\": \"mdlp\",");
        t << QStringLiteral(" \"1086\": \"ps") + jsonEscaped(extras.series) +
                 QStringLiteral("&dn") + jsonEscaped(extras.number) + QStringLiteral("&dd") +
                 jsonEscaped(extras.date) + QStringLiteral("&sid") + jsonEscaped(sid) +
                 QStringLiteral("&\"");
        t << QStringLiteral("      }");
        t << QStringLiteral("    ],");
    }
    const QString taxation = taxationLine(taxSystem);
    if (!taxation.isEmpty())
        t << taxation;

    t << QStringLiteral("  \"items\": [");
    // The payment sum is this total of the items, not the check's TotalSum.
    qint64 total = 0;
    const int lines = check.lineCount();
    for (int i = 0; i < lines; ++i) {
        const int quantity = check.Quantities.at(i);
        // Widened before multiplying so a large price times quantity cannot overflow int: 15050
        // kopecks times 3 gives 45150, written as "451.5".
        const qint64 amount = qint64(check.Prices.at(i)) * quantity;
        total += amount;
        t << QStringLiteral("  {");
        t << QStringLiteral("    \"name\": \"") + jsonEscaped(check.Names.at(i)) +
                 QStringLiteral("\",");
        if (full)
            t << QStringLiteral("    \"propertiesItem\": \"mdlp&\",");
        t << QStringLiteral("    \"paymentMethod\": \"fullPayment\",");
        t << QStringLiteral("    \"paymentObject\": \"commodity\",");
        t << QStringLiteral("    \"piece\": true,");
        t << QStringLiteral("    \"price\": ") + rublesText(check.Prices.at(i)) + QLatin1Char(',');
        // The register style writes a quantity of 3 as "3.0", the other style as "3".
        t << QStringLiteral("    \"quantity\": ") + QString::number(quantity) +
                 (full ? QStringLiteral(".0,") : QStringLiteral(","));
        t << QStringLiteral("    \"department\": ") + QString::number(check.Departments.at(i)) +
                 QLatin1Char(',');
        t << QStringLiteral("    \"measurementUnit\": 0,");
        t << QStringLiteral("    \"amount\": ") + rublesText(amount) + QLatin1Char(',');
        t << QStringLiteral("    \"infoDiscountAmount\": 0,");
        if (isMarkingCode(check.Codes.at(i)))
            appendMarkingBlock(t, check.Codes.at(i), quantity, check.Packs.at(i), style);
        t << QStringLiteral("    \"tax\": {");
        t << QStringLiteral("       \"sum\": 0,");
        t << vatLine(check.Taxes.at(i));
        t << QStringLiteral("    },");
        t << QStringLiteral("  \"type\": \"position\"");
        // Only the last item closes without a comma, so the array stays valid JSON.
        t << (i == lines - 1 ? QStringLiteral("  }") : QStringLiteral("  },"));
    }
    t << QStringLiteral("  ],");

    t << QStringLiteral("  \"operator\": {");
    t << QStringLiteral("    \"name\": \" Кассир: ") + jsonEscaped(operatorText) +
             QStringLiteral("\" ");
    t << QStringLiteral("  },");
    t << QStringLiteral("  \"payments\": [");
    t << QStringLiteral("   {");
    t << QStringLiteral("    \"sum\": ") + rublesText(total) + QLatin1Char(',');
    // The stored payment id is sent minus one: the cash id 1 goes out as "0".
    t << QStringLiteral("    \"type\": \"") + QString::number(qint64(check.PayType) - 1) +
             QLatin1Char('"');
    t << QStringLiteral("   }");
    t << QStringLiteral("  ],");
    t << QStringLiteral("  \"taxes\": [],");
    t << QStringLiteral("  \"type\": \"sell\",");
    t << QStringLiteral("  \"useVAT18\": false,");
    t << QStringLiteral("  \"validateMarkingCodes\": true");
    t << QStringLiteral("  }");
    return t.join(QLatin1Char('\n'));
}

qint64 readTotal(const QString &answer)
{
    if (answer.isEmpty())
        return EmptyAnswer;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(answer.toUtf8(), &error);
    // A parse error, a non-object document, a missing "fiscalParams" object or a total of another
    // JSON type all give 0, the same as a zero total.
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return 0;
    const QJsonValue params = doc.object().value(QLatin1StringView("fiscalParams"));
    if (!params.isObject())
        return 0;
    const QJsonValue total = params.toObject().value(QLatin1StringView("total"));
    QString text;
    // A number is written in the shortest form that reads back as the same double; a string may
    // use a comma as its decimal point, which becomes a point.
    if (total.isDouble())
        text = QString::number(total.toDouble(), 'f', QLocale::FloatingPointShortest);
    else if (total.isString())
        text = total.toString().trimmed().replace(QLatin1Char(','), QLatin1Char('.'));
    else
        return 0;
    // Truncate the written decimal, not a binary product: 0.29 is 29 kopecks.
    const qsizetype point = text.indexOf(QLatin1Char('.'));
    // Keeps at most two digits after the point: "12.345" becomes "12.34", while "12.3" is left as
    // it is.
    if (point >= 0)
        text.truncate(point + 3);
    bool ok = false;
    const Money money = Money::fromString(text, &ok);
    return ok ? money.raw() : 0;
}

bool isMarkingCode(const QString &code)
{
    // 31 characters or more count as a marking code; an empty code or a 13-digit EAN does not.
    return code.size() > 30;
}

// Codes under 37 characters come back as given. Otherwise the first matching rule applies: each
// checked rule leaves a single GS right before the two characters it checked, and the last rule
// inserts GS at fixed places without checking.
QString normaliseMarkingCode(const QString &code)
{
    const qsizetype n = code.size();
    if (n < 37)
        return code;
    const bool head =
        hasAt(code, 1, QLatin1StringView("01")) && hasAt(code, 17, QLatin1StringView("21"));
    QString s = code;
    // Indexes below are the 1-based positions of the rules minus one.
    if (n == 37 && head && hasAt(code, 32, QLatin1StringView("93"))) {
        s.insert(31, GS);
    } else if (n >= 38 && head && hasAt(code, 33, QLatin1StringView("93"))) {
        // One character stands where the separator belongs, and it is replaced by GS, keeping the
        // length.
        s[31] = GS;
    } else if (n >= 38 && head && hasAt(code, 33, QLatin1StringView("91")) &&
               hasAt(code, 40, QLatin1StringView("92"))) {
        // Removals go from the higher index down so the lower one still points where it did:
        // removing 38 then 31 moves the "92" from index 39 to 37 and the "91" from 32 to 31, where
        // the GS characters then go.
        s.remove(38, 1);
        s.remove(31, 1);
        s.insert(37, GS);
        s.insert(31, GS);
    } else if (n >= 38 && head && hasAt(code, 34, QLatin1StringView("91")) &&
               hasAt(code, 42, QLatin1StringView("92"))) {
        // Two characters stood for each separator here: removing 39 and 40, then 31 and 32, brings
        // "92" from index 41 to 37 and "91" from 33 to 31, so the code ends two characters
        // shorter.
        s.remove(39, 2);
        s.remove(31, 2);
        s.insert(37, GS);
        s.insert(31, GS);
    } else {
        // No rule matched: a GS goes before indexes 37 and 31 of the code as scanned, the higher
        // first so the lower index stays valid.
        s.insert(37, GS);
        s.insert(31, GS);
    }
    return s;
}

QString rublesText(qint64 kopecks)
{
    // Trailing zeros are chopped, then a point left at the end: "150.50" becomes "150.5" and
    // "150.00" becomes "150".
    QString s = Money::fromRaw(kopecks).toString();
    while (s.endsWith(QLatin1Char('0')))
        s.chop(1);
    if (s.endsWith(QLatin1Char('.')))
        s.chop(1);
    return s;
}

QString jsonEscaped(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        // The quote, the backslash and the five control characters JSON names get their short
        // escapes.
        switch (c.unicode()) {
        case '"':
            out += QLatin1StringView("\\\"");
            break;
        case '\\':
            out += QLatin1StringView("\\\\");
            break;
        case '\b':
            out += QLatin1StringView("\\b");
            break;
        case '\f':
            out += QLatin1StringView("\\f");
            break;
        case '\n':
            out += QLatin1StringView("\\n");
            break;
        case '\r':
            out += QLatin1StringView("\\r");
            break;
        case '\t':
            out += QLatin1StringView("\\t");
            break;
        default:
            if (c.unicode() < 0x20)
                out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            else
                out += c;
            break;
        }
    }
    return out;
}

} // namespace ReceiptTask
