#pragma once

#include <QString>

class QTextDocument;

// A report written to a PDF file, A4 portrait.
class ReportPdf
{
public:
    // False and a Russian error when the file cannot be written.
    static bool write(QTextDocument &document, const QString &pdfPath, QString *error);
};
