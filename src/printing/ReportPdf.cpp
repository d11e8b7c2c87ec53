/*
 * Writes a text document to a PDF file on A4 portrait pages with 10 mm margins, by running
 * ReportDocument::printPages on a PDF QPrinter. The target is opened for writing first, so an
 * unwritable path is reported with the system's own reason, and a file left empty after printing
 * also counts as failure.
 */
#include "ReportPdf.h"

#include "printing/ReportDocument.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>
#include <QTextDocument>

namespace {
// Room for the printer-less edge of most office printers.
constexpr qreal kMarginMm = 10;
} // namespace

bool ReportPdf::write(QTextDocument &document, const QString &pdfPath, QString *error)
{
    const QString name = QDir::toNativeSeparators(pdfPath);
    const QFileInfo info(pdfPath);
    // QPrinter reports nothing about a file it could not create: try it first.
    QFile probe(pdfPath);
    const bool existed = info.exists();
    // Append mode creates a missing file but leaves an existing one's contents alone; an empty
    // path or a folder gets its own message, since no open error would explain it.
    if (pdfPath.isEmpty() || info.isDir() || !probe.open(QIODevice::WriteOnly | QIODevice::Append)) {
        if (error) {
            *error = QStringLiteral("Не удалось записать файл %1: %2")
                         .arg(name, pdfPath.isEmpty() || info.isDir()
                                        ? QStringLiteral("не указано имя файла")
                                        : probe.errorString());
        }
        return false;
    }
    probe.close();

    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdfPath);
    printer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                      QMarginsF(kMarginMm, kMarginMm, kMarginMm, kMarginMm),
                                      QPageLayout::Millimeter));
    // An empty result is taken as failure as well; only a file this call created is removed, so a
    // file that was there before stays.
    if (!ReportDocument::printPages(document, printer) || QFileInfo(pdfPath).size() == 0) {
        if (!existed)
            QFile::remove(pdfPath);
        if (error)
            *error = QStringLiteral("Не удалось записать файл %1").arg(name);
        return false;
    }
    if (error)
        error->clear();
    return true;
}
