#pragma once

#include <QDate>
#include <QString>
#include <QTime>
#include <QVariant>

#include <optional>

// The display format of a grid column, as layouts keep it: numbers as
// "0.00", "#,##0.00", "#,##0.####" ("0" a digit always shown, "#" one shown
// when needed, "," thousands grouped), dates and times as "dd.mm.yyyy",
// "dd.mm.yy", "hh:nn" ("m" after "h" are minutes). Numbers are rounded half
// away from zero and shown with the Russian separators.
class GridDisplayFormat
{
public:
    // The text of `value`; nullopt when the format is empty or does not fit
    // the value (the model's own text stays). Numbers may come as integers,
    // reals or decimal text ("1234.5").
    static std::optional<QString> apply(const QString &format, const QVariant &value);

    // Kinds of values by their meta type id.
    static bool isInteger(int typeId);
    static bool isReal(int typeId);

    static std::optional<QString> number(const QString &format, const QString &decimalText);
    static QString dateTime(const QString &format, const QDate &date, const QTime &time = {});
};
