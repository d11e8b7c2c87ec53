/*
 * A calculator driven one key at a time. press routes each key: digits and the point build m_entry
 * as text, and an operator key folds the entry into m_acc through apply using the operator still
 * pending. '=' is stored as the operator itself, so the next digit knows to start a new number.
 * display shows the error text, else the entry being typed, else the formatted accumulator, and
 * amount parses exactly that text. An error stays set until C or a digit replaces the whole object
 * with a fresh one.
 */
#include "Calculator.h"

#include <stdexcept>

namespace {

// Digits on the display, enough for the largest sum of a check line.
constexpr int MaxDigits = 13;

} // namespace

// Every field is reset first. A text that fails to parse, or parses to zero, leaves the entry
// empty, so the display shows the zero accumulator.
void Calculator::start(const QString &text)
{
    *this = Calculator();
    bool ok = false;
    const Number n = Number::fromString(text, &ok);
    if (ok && !n.isZero())
        m_entry = format(n);
}

// Trailing zeros go first and then a bare point, so "12.5000" becomes "12.5" and "3.0000" becomes
// "3".
QString Calculator::format(Number n)
{
    QString s = n.toString();
    while (s.endsWith(QLatin1Char('0')))
        s.chop(1);
    if (s.endsWith(QLatin1Char('.')))
        s.chop(1);
    return s;
}

void Calculator::apply()
{
    // A lone "-" (a minus typed as the first key) counts as no entry. With no entry, the
    // accumulator and operator are left as they are.
    if (m_entry == QLatin1String("-"))
        m_entry.clear();
    if (m_entry.isEmpty())
        return;
    const Number x = Number::fromString(m_entry);
    try {
        if (m_op.isNull())
            m_acc = x;
        else if (m_op == QLatin1Char('+'))
            m_acc = m_acc + x;
        else if (m_op == QLatin1Char('-'))
            m_acc = m_acc - x;
        else if (m_op == QLatin1Char('*'))
            m_acc = m_acc.mul(x);
        else if (m_op == QLatin1Char('/'))
            m_acc = m_acc.div(x);
        // A result whose text is longer than MaxDigits + 6 characters is treated as out of range.
        if (format(m_acc).size() > MaxDigits + 6)
            m_error = true;
    } catch (const std::exception &) {
        // a division by zero or an overflow
        m_error = true;
    }
    // The entry is cleared on success and on error alike, so the display falls through to the
    // accumulator or the error text.
    m_entry.clear();
}

void Calculator::press(QChar key)
{
    if (key == QLatin1Char('C') || key == QLatin1Char('c')) {
        *this = Calculator();
        return;
    }
    // In the error state only a digit gets through, and it starts again from a fresh calculator.
    if (m_error) {
        if (!key.isDigit())
            return;
        *this = Calculator();
    }
    // Only ASCII digits are taken, so digits from other scripts fall through and are ignored.
    if (key.isDigit() && key.unicode() < 128) {
        if (m_op == QLatin1Char('=')) { // a new number after a result
            m_op = QChar();
            m_acc = Number();
        }
        // Only digits are counted, so the point and a leading minus do not use up the MaxDigits
        // limit.
        int digits = 0;
        for (const QChar c : m_entry)
            digits += c.isDigit() ? 1 : 0;
        if (digits < MaxDigits)
            m_entry += key;
        return;
    }
    if (key == QLatin1Char('.') || key == QLatin1Char(',')) {
        if (m_op == QLatin1Char('=')) {
            m_op = QChar();
            m_acc = Number();
        }
        if (!m_entry.contains(QLatin1Char('.')))
            m_entry += m_entry.isEmpty() ? QStringLiteral("0.") : QStringLiteral(".");
        return;
    }
    // After '=' the entry is already empty, so Backspace leaves the shown result alone.
    if (key == QLatin1Char('\b')) {
        if (m_op != QLatin1Char('='))
            m_entry.chop(1);
        return;
    }
    if (key == QLatin1Char('+') || key == QLatin1Char('-') || key == QLatin1Char('*') ||
        key == QLatin1Char('/')) {
        // Dropping '=' lets apply return early on the empty entry, so the result in m_acc becomes
        // the left operand. For example, 7 + 5 = then * gives 12 *.
        if (m_op == QLatin1Char('='))
            m_op = QChar();
        // A minus only starts a negative number when nothing has been entered yet and the
        // accumulator is zero.
        if (m_entry.isEmpty() && m_op.isNull() && m_acc.isZero() && key == QLatin1Char('-')) {
            m_entry = QStringLiteral("-"); // a negative first number
            return;
        }
        apply();
        if (!m_error)
            m_op = key;
        return;
    }
    if (key == QLatin1Char('=')) {
        // A repeated '=' does nothing, so it never adds again.
        if (m_op == QLatin1Char('='))
            return;
        if (m_entry.isEmpty() && !m_op.isNull())
            m_entry = format(m_acc); // "5 + =" adds the number to itself
        apply();
        if (!m_error)
            m_op = QLatin1Char('=');
    }
}

QString Calculator::display() const
{
    if (m_error)
        return QStringLiteral("Ошибка");
    if (!m_entry.isEmpty())
        return m_entry;
    return format(m_acc);
}

// The text the user sees is parsed, so the amount always matches the display. A text that does not
// parse gives nullopt, just as an error does.
std::optional<Money> Calculator::amount() const
{
    if (m_error)
        return std::nullopt;
    bool ok = false;
    const Number n = Number::fromString(display(), &ok);
    if (!ok)
        return std::nullopt;
    return Money::from(n);
}
