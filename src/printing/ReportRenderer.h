#pragma once

#include "printing/ReportSource.h"

#include <QString>

struct ReportRendering
{
    QString html;
    // Russian, for the user; empty when the template rendered.
    QString error;
    // 1-based line of the template the error points at, 0 when none.
    int errorLine = 0;
    bool ok() const { return error.isEmpty(); }
};

// Renders an HTML template with Mustache tags over a report source.
//
// A data set is a list by its name, its fields are names inside it; report
// variables are names outside any list. "X по N" groups the rows of list X
// by N (1..99): each group has its rows as "Ряд", its 1-based "Номер" and
// the flag "Последний". {{#ean13}}..{{/ean13}} and
// {{#datamatrix}}..{{/datamatrix}} give the image URL of a barcode for the
// rendered text inside (empty when it is not a valid code). Data sets and
// variables are asked of the source only when the template reaches them.
class ReportRenderer
{
public:
    // Deeper nesting of sections is refused (it only comes from a broken file).
    static constexpr int kMaxDepth = 32;

    static ReportRendering render(const QString &templateText, const ReportSource &source);
};
