#pragma once

#include "common/Decimal.h"

#include <QString>

#include <optional>

// The keys of the drop-down calculator of the amount field: digits, a point
// (or comma), + - * /, = and C, Backspace as '\b'. Exact to four decimals;
// a division by zero or a number out of range shows "Ошибка" until the next
// digit or C.
class Calculator
{
public:
    using Number = Decimal<4>;

    // Starts from a number already in the field.
    void start(const QString &text);
    // One key; other characters are ignored.
    void press(QChar key);
    // What the calculator's display shows.
    QString display() const;
    // The number on the display rounded to kopecks; nullopt after an error.
    std::optional<Money> amount() const;

private:
    void apply();
    static QString format(Number n);

    Number m_acc;
    QChar m_op;
    QString m_entry;
    bool m_error = false;
};
