/*
 * Turns search box text into what the stock search uses. words() splits the text into search
 * words. dataMatrix() takes the GTIN and serial out of a scanned code. positiveInteger() reads a
 * price word. isDataMatrixText() tests the whole box text. Only dataMatrix() converts the keyboard
 * layout.
 */
#include "StockSearchText.h"

#include "common/TextFunctions.h"

#include <QRegularExpression>

namespace {

const QChar kGroupSeparator(0x1D);

} // namespace

namespace StockSearchText {

QStringList words(const QString &text)
{
    QString s = text;
    // Only the first group separator is removed here, whereas dataMatrix() removes every one.
    const qsizetype gs = s.indexOf(kGroupSeparator);
    if (gs >= 0)
        s.remove(gs, 1);
    for (QChar &c : s) {
        if (c == QLatin1Char('_') || c == QLatin1Char('\'') || c == QLatin1Char('"'))
            c = QLatin1Char(' ');
    }
    // QString::replace changes each non-overlapping pair once, so four blanks become two. The
    // split below then meets an empty word.
    s.replace(QStringLiteral("  "), QStringLiteral(" "));

    QStringList out;
    qsizetype start = 0;
    while (start <= s.size()) {
        qsizetype end = s.indexOf(QLatin1Char(' '), start);
        if (end < 0)
            end = s.size();
        // A blank at the start or an empty text ends the loop at once and gives no words.
        if (end == start)
            break;
        out << s.mid(start, end - start);
        start = end + 1;
    }
    return out;
}

std::optional<DataMatrix> dataMatrix(const QString &word)
{
    QString code = word;
    code.remove(kGroupSeparator);
    code = ConvertKeyboardLayout(code);
    // The layout is "01", then 14 GTIN characters at positions 2 to 15, then the rest from
    // position 16.
    if (code.size() <= 30 || !code.startsWith(QLatin1String("01")))
        return std::nullopt;
    DataMatrix dm;
    dm.gtin = code.mid(2, 14);
    const QString rest = code.mid(16);
    // When "21" follows the GTIN directly, the next 13 characters are the serial. Otherwise the
    // first "21", 13 characters and "91" found anywhere in the rest is used. With no match the
    // serial stays empty.
    if (rest.startsWith(QLatin1String("21"))) {
        dm.serial = rest.mid(2, 13);
    } else {
        static const QRegularExpression serial(QStringLiteral("21[A-Za-z0-9_]{13}91"));
        const QRegularExpressionMatch m = serial.match(rest);
        if (m.hasMatch())
            dm.serial = m.captured(0).mid(2, 13);
    }
    return dm;
}

std::optional<int> positiveInteger(const QString &word)
{
    // At most 10 digits are accepted. toInt() still fails above 2147483647, and "0" or "000" fail
    // the value check.
    if (word.isEmpty() || word.size() > 10)
        return std::nullopt;
    for (const QChar c : word) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
    }
    bool ok = false;
    const int value = word.toInt(&ok);
    if (!ok || value <= 0)
        return std::nullopt;
    return value;
}

bool isDataMatrixText(const QString &text)
{
    return text.size() >= 31 && text.startsWith(QLatin1String("01"));
}

} // namespace StockSearchText
