/*
 * Text helpers: percent-encoding through Windows-1251, extraction of delimited fields, a
 * length-and-digit EAN test, and keyboard-layout conversion. The conversion relies on two parallel
 * key strings, where position i in kRussianKeys and kLatinKeys is the same physical key.
 */
#include "TextFunctions.h"

#include "CodePage.h"

namespace {

// Key by key: the Russian layout and the Latin characters of the same keys.
const QString kRussianKeys = QStringLiteral(
    "йцукенгшщзфывапролдячсмитьЙЦУКЕНГШЩЗФЫВАПРОЛДЯЧСМИТЬ.,");
// Must stay as long as kRussianKeys and in the same order, because both strings are indexed by one
// shared position. For example, '.' maps to '/' and ',' to '?'.
const QString kLatinKeys = QStringLiteral(
    "qwertyuiopasdfghjklzxcvbnmQWERTYUIOPASDFGHJKLZXCVBNM/?");

} // namespace

// Characters missing from Windows-1251 become '?' and are encoded as "%3F". An empty text gives an
// empty result.
QString EncodeUrlText(const QString &text)
{
    static const char hex[] = "0123456789ABCDEF";
    const QByteArray bytes = CodePage::toCp1251(text);
    QString out;
    out.reserve(bytes.size() * 3);
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        out += QLatin1Char('%');
        out += QLatin1Char(hex[b >> 4]);
        out += QLatin1Char(hex[b & 0x0F]);
    }
    return out;
}

QString GetDelimitedField(int n, const QString &text, const QString &delimiter)
{
    if (delimiter.isEmpty())
        return n <= 1 ? text : QString();
    QStringView rest(text);
    // Walks one character at a time and consumes a whole delimiter when one starts here. When n is
    // at most 1 the loop does not run, so the first field is taken. Example: n = 3 on "a;b;c" with
    // ";" leaves rest = "c".
    while (n > 1 && !rest.isEmpty()) {
        if (rest.startsWith(delimiter)) {
            rest = rest.mid(delimiter.size());
            --n;
        } else {
            rest = rest.mid(1);
        }
    }
    // Ran out of text before reaching the field: there is no such field.
    if (n > 1)
        return QString();
    // The field ends at the next delimiter or at the end of the text.
    const qsizetype end = rest.indexOf(delimiter);
    return (end < 0 ? rest : rest.left(end)).toString();
}

bool IsEanCode(const QString &text)
{
    if (text.size() != 13 && text.size() != 8)
        return false;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

// Characters outside both key strings, such as digits, count for neither side. Example: "с123"
// counts 1 Russian and 0 Latin, so it becomes "c123". "сab" counts 1 against 2 and is returned
// unchanged, and so is a tie.
QString ConvertKeyboardLayout(const QString &text)
{
    int russian = 0;
    int latin = 0;
    for (const QChar c : text) {
        if (kRussianKeys.contains(c))
            ++russian;
        if (kLatinKeys.contains(c))
            ++latin;
    }
    if (russian <= latin)
        return text;
    QString out = text;
    for (QChar &c : out) {
        const qsizetype i = kRussianKeys.indexOf(c);
        if (i >= 0)
            c = kLatinKeys.at(i);
    }
    return out;
}

// Lookup by the position in kRussianKeys, so Latin characters themselves give a null character.
QChar LatinKeyOf(QChar russian)
{
    const qsizetype i = kRussianKeys.indexOf(russian);
    return i >= 0 ? kLatinKeys.at(i) : QChar();
}
