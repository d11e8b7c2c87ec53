#pragma once

#include "printing/ReportSource.h"

#include <QString>

// Price tags as the print list hands them to the engine, for the tests and
// the print benchmark: `count` rows of "Товары для печати" with distinct
// names, prices and internal EAN-13 codes, and the variable "AptName".
namespace PriceTagFixture {

// The trade name, price and internal code of row i (0-based).
QString tradeName(int i);
QString price(int i);
QString eanInternal(int i);

ReportSource source(int count);
// A realistic tag, 24 a page, 3 a row: name, maker, price in large type,
// the barcode and the organisation.
QString templateText();

} // namespace PriceTagFixture
