#pragma once

#include <QString>

// Checks of values a person types, each giving the reason a text cannot be
// right (to show beside the field), or an empty text when it may be taken.
namespace InputChecks {

// A barcode: 8, 12, 13 or 14 digits (EAN-8, UPC-A, EAN-13, GTIN-14).
QString barcode(const QString &text);
// A taxpayer number (ИНН): 10 digits of an organisation or 12 of a person,
// with their check digits.
QString inn(const QString &text);
// A whole number not below `min`.
QString wholeNumber(const QString &text, int min);

} // namespace InputChecks
