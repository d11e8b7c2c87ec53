#pragma once

#include "fiscal/SaleCheckData.h"

#include <QChar>
#include <QString>
#include <QStringList>

// The e-mail and prescription a sale receipt carries in its Extras.
struct ReceiptExtras
{
    QString email;
    QString series;
    QString number;
    QString date;
};

// The JSON receipt task a sale is registered with on the format 1.2 register
// (and shown by the no-register driver), and the total read back from the
// register's JSON answer. Pure functions of their inputs.
namespace ReceiptTask {

// The register's own task, or the no-register driver's reduced one: paper
// receipt always, no prescription block, no "propertiesItem", integer
// quantities, no fractional amount of a marked line.
enum class Style { Register, NoRegister };

// Group separator of a marking code.
inline constexpr QChar GS = QChar(29);

// Answer given by readTotal for an empty answer.
inline constexpr qint64 EmptyAnswer = -2;

// The "email=", "rec_ps=", "rec_dn=" and "rec_dd=" entries of Extras,
// trimmed; other entries are ignored.
ReceiptExtras readExtras(const QStringList &extras);

// The task text, lines joined by "\n". Texts put into it are JSON-escaped.
// Empty when the sale's lists are not of equal lengths.
QString build(const SaleCheckData &check, const ReceiptExtras &extras, const QString &sid,
              int taxSystem, const QString &operatorText, Style style);

// The receipt total in kopecks from the register's answer: the member
// "total" of the object "fiscalParams", truncated to kopecks. An empty answer
// gives -2; an answer that is not JSON or has no readable total gives 0.
qint64 readTotal(const QString &answer);

// A line is marked when its code is longer than a GTIN or an EAN can be.
bool isMarkingCode(const QString &code);

// Puts back the group separators a scanner dropped or replaced. Codes too
// short to hold the groups are returned unchanged.
QString normaliseMarkingCode(const QString &code);

// Kopecks as rubles in the shortest form with a point: 15050 -> "150.5",
// 15000 -> "150".
QString rublesText(qint64 kopecks);

// The text as the inside of a JSON string literal.
QString jsonEscaped(const QString &text);

} // namespace ReceiptTask
