/*
 * Validates typed barcodes, taxpayer numbers and whole numbers. Each check returns the Russian
 * message to show beside the field, or an empty string when the text passes.
 */
#include "InputChecks.h"

#include <initializer_list>

namespace {

// An empty text passes this test; the length rules of the callers reject it afterwards.
bool onlyDigits(const QString &text)
{
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

// The check digit of the first weights.size() digits: the weighted sum
// modulo 11, then modulo 10.
int innCheckDigit(const QString &digits, std::initializer_list<int> weights)
{
    // Reads one digit per weight, so the text must hold at least that many digits; inn checks the
    // length before calling. For 10 digits, 9 weights are checked against index 9. For 12 digits,
    // 10 weights are checked against index 10 and 11 weights against index 11.
    int sum = 0;
    int i = 0;
    for (const int w : weights)
        sum += w * digits.at(i++).digitValue();
    // A remainder of 10 becomes check digit 0.
    return sum % 11 % 10;
}

} // namespace

namespace InputChecks {

QString barcode(const QString &text)
{
    if (!onlyDigits(text))
        return QStringLiteral("Штрих код состоит только из цифр.");
    const qsizetype n = text.size();
    // Only the length is checked, not a check digit.
    if (n != 8 && n != 12 && n != 13 && n != 14)
        return QStringLiteral("В штрих коде должно быть 8, 12, 13 или 14 цифр.");
    return {};
}

QString inn(const QString &text)
{
    if (!onlyDigits(text))
        return QStringLiteral("ИНН состоит только из цифр.");
    if (text.size() == 10) {
        if (innCheckDigit(text, {2, 4, 10, 3, 5, 9, 4, 6, 8}) != text.at(9).digitValue())
            return QStringLiteral("Неверный ИНН: не сходится контрольная цифра.");
        return {};
    }
    if (text.size() == 12) {
        if (innCheckDigit(text, {7, 2, 4, 10, 3, 5, 9, 4, 6, 8}) != text.at(10).digitValue() ||
            innCheckDigit(text, {3, 7, 2, 4, 10, 3, 5, 9, 4, 6, 8}) != text.at(11).digitValue())
            return QStringLiteral("Неверный ИНН: не сходятся контрольные цифры.");
        return {};
    }
    return QStringLiteral("В ИНН должно быть 10 цифр (организация) или 12 цифр (предприниматель).");
}

QString wholeNumber(const QString &text, int min)
{
    bool ok = false;
    // toInt fails on empty text, on non-digits and on values outside int, and all of these give
    // the same message. Surrounding spaces are allowed.
    const int value = text.trimmed().toInt(&ok);
    if (!ok || value < min)
        return QStringLiteral("Введите целое число не меньше %1.").arg(min);
    return {};
}

} // namespace InputChecks
