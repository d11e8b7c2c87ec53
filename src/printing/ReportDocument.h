#pragma once

#include "printing/ReportSource.h"

#include <QString>
#include <QTextDocument>

#include <memory>

class QPrinter;

// A rendered report: the HTML of a template with its barcode images drawn
// on demand.
class ReportDocument : public QTextDocument
{
    Q_OBJECT

public:
    explicit ReportDocument(QObject *parent = nullptr);

    // Renders the template over the source; nullptr and a Russian error
    // (with the template line when there is one) when it cannot.
    static std::unique_ptr<ReportDocument> build(const QString &templateText,
                                                 const ReportSource &source, QString *error);

    // Lays any text document out on the printer's pages (its margins kept,
    // sizes in the template meaning the same as on screen) and prints it,
    // without the page numbers and extra margins of QTextDocument::print.
    // False when the printer could not be started.
    static bool printPages(QTextDocument &document, QPrinter &printer);

protected:
    QVariant loadResource(int type, const QUrl &name) override;
};
