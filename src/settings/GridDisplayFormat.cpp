/*
 * Turns cell values into display text by a column's format. Dates and date-times go through letter
 * runs, and numbers go through a digit pattern. apply() sorts the value by its type. Numbers are
 * first made into decimal text and parsed as a Decimal<4>, so integers and reals take the same
 * path as decimal strings. Any case the format or the value cannot serve gives nullopt, which
 * leaves the caller to its own text.
 */
#include "GridDisplayFormat.h"

#include "common/Decimal.h"

#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>

namespace {

using Value = Decimal<4>;

// Decimal text of a value, or empty when it is no number.
QString decimalText(const QVariant &value)
{
    const int type = value.typeId();
    // Text is passed on unchecked; number() refuses it when it does not parse.
    if (GridDisplayFormat::isInteger(type) || type == QMetaType::QString)
        return value.toString();
    // Uses the shortest digits that round-trip, in fixed notation, so a double such as 0.1 becomes
    // "0.1" with no long expansion and no exponent.
    if (GridDisplayFormat::isReal(type))
        return QString::number(value.toDouble(), 'f', QLocale::FloatingPointShortest);
    return {};
}

QString twoDigits(int v)
{
    return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0'));
}

} // namespace

bool GridDisplayFormat::isInteger(int typeId)
{
    switch (typeId) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return true;
    default:
        return false;
    }
}

bool GridDisplayFormat::isReal(int typeId)
{
    return typeId == QMetaType::Double || typeId == QMetaType::Float;
}

std::optional<QString> GridDisplayFormat::apply(const QString &format, const QVariant &value)
{
    if (format.isEmpty() || !value.isValid() || value.isNull())
        return std::nullopt;
    if (value.typeId() == QMetaType::QDate) {
        const QDate d = value.toDate();
        return d.isValid() ? std::optional<QString>(dateTime(format, d)) : std::nullopt;
    }
    if (value.typeId() == QMetaType::QDateTime) {
        const QDateTime dt = value.toDateTime();
        if (!dt.isValid())
            return std::nullopt;
        return dateTime(format, dt.date(), dt.time());
    }
    const QString text = decimalText(value);
    if (text.isEmpty())
        return std::nullopt;
    return number(format, text);
}

std::optional<QString> GridDisplayFormat::number(const QString &format, const QString &decimalText)
{
    // only the first section: the positive one
    const QString pattern = format.section(QLatin1Char(';'), 0, 0);
    // The whole part is made of '#', '0' and ','; an optional point and fraction are made of '#'
    // and '0'. Any other character makes the format unfit, and a pattern needs at least one digit
    // placeholder, so "," or "." alone is refused.
    static const QRegularExpression re(QStringLiteral("^([#0,]*)(?:\\.([#0]*))?$"));
    const QRegularExpressionMatch m = re.match(pattern);
    if (!m.hasMatch() || !pattern.contains(QRegularExpression(QStringLiteral("[#0]"))))
        return std::nullopt;
    const QString whole = m.captured(1);
    const QString fraction = m.captured(2);
    bool ok = false;
    const Value v = Value::fromString(decimalText, &ok);
    if (!ok)
        return std::nullopt;
    const int places = int(std::min<qsizetype>(fraction.size(), Value::Scale));
    const int minPlaces = int(fraction.count(QLatin1Char('0')));
    // The value in units of 10^-places: mag / unit is the whole part and mag % unit the fraction
    // digits. Worked example: "#,##0.00" with "1234.5" gives places 2, rounded 123450, whole
    // digits "1234", grouped "1 234" with the Russian group separator, and fraction "50", so the
    // result is "1 234,50".
    const int64_t rounded = v.scaled(places);
    // The sign is taken after rounding, so a value that rounds to zero is shown without a minus.
    const bool negative = rounded < 0;
    // The negation is done in unsigned arithmetic so that the most negative int64_t has a
    // magnitude too.
    const uint64_t mag = negative ? 0ULL - uint64_t(rounded) : uint64_t(rounded);
    const uint64_t unit = uint64_t(decimal_detail::pow10(places));

    const QLocale ru(QLocale::Russian, QLocale::Russia);
    // A zero whole part gives no digits here, and '0' places in the whole part bring them back;
    // e.g. "0.##" with 0.5 gives "0" and "5", so "0,5".
    QString digits = mag / unit == 0 ? QString() : QString::number(mag / unit);
    const int minWhole = int(whole.count(QLatin1Char('0')));
    if (digits.size() < minWhole)
        digits = digits.rightJustified(minWhole, QLatin1Char('0'));
    if (whole.contains(QLatin1Char(','))) {
        for (qsizetype at = digits.size() - 3; at > 0; at -= 3)
            digits.insert(at, ru.groupSeparator());
    }
    QString frac = places > 0 ? QString::number(mag % unit).rightJustified(places, QLatin1Char('0'))
                              : QString();
    // '#' places drop trailing zeros down to the count of '0' places; e.g. "#,##0.####" with 2.5
    // keeps only "5" of "5000".
    while (frac.size() > minPlaces && frac.endsWith(QLatin1Char('0')))
        frac.chop(1);
    // places beyond what a value holds are zeros
    if (frac.size() < minPlaces)
        frac = frac.leftJustified(minPlaces, QLatin1Char('0'));
    QString text = digits;
    if (!frac.isEmpty())
        text += ru.decimalPoint() + frac;
    // Reached only when both parts came out empty, e.g. "#.##" with 0.
    if (text.isEmpty())
        text = QStringLiteral("0");
    return negative ? QLatin1Char('-') + text : text;
}

QString GridDisplayFormat::dateTime(const QString &format, const QDate &date, const QTime &time)
{
    QString out;
    bool afterHour = false;
    for (qsizetype i = 0; i < format.size();) {
        // Letters are matched without regard to case and consumed as runs, so "DD" and "dd" read
        // alike. The run length picks the form: two or more letters give zero padding, and three
        // or more 'y' give the full year.
        const QChar c = format[i].toLower();
        qsizetype n = 1;
        while (i + n < format.size() && format[i + n].toLower() == c)
            ++n;
        switch (c.unicode()) {
        case 'd':
            out += n >= 2 ? twoDigits(date.day()) : QString::number(date.day());
            break;
        case 'm':
            // 'm' means minutes right after an 'h' run and the month otherwise. afterHour changes
            // only on letters, so in "hh:mm" the ':' between keeps it set, while in "dd.mm" it is
            // false.
            if (afterHour)
                out += n >= 2 ? twoDigits(time.minute()) : QString::number(time.minute());
            else
                out += n >= 2 ? twoDigits(date.month()) : QString::number(date.month());
            break;
        case 'y':
            out += n >= 3 ? QString::number(date.year()) : twoDigits(date.year() % 100);
            break;
        case 'h':
            out += n >= 2 ? twoDigits(time.hour()) : QString::number(time.hour());
            break;
        case 'n':
            out += n >= 2 ? twoDigits(time.minute()) : QString::number(time.minute());
            break;
        case 's':
            out += n >= 2 ? twoDigits(time.second()) : QString::number(time.second());
            break;
        // Any other run, letters included, is copied as it stands.
        default:
            out += format.mid(i, n);
            break;
        }
        if (c.isLetter())
            afterHour = c == QLatin1Char('h');
        i += n;
    }
    return out;
}
