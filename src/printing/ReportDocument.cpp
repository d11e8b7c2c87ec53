#include "ReportDocument.h"

#include "printing/BarcodeImage.h"
#include "printing/ReportRenderer.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QPrinter>

ReportDocument::ReportDocument(QObject *parent)
    : QTextDocument(parent)
{
    setDocumentMargin(0);
}

std::unique_ptr<ReportDocument> ReportDocument::build(const QString &templateText,
                                                      const ReportSource &source, QString *error)
{
    const ReportRendering rendering = ReportRenderer::render(templateText, source);
    if (!rendering.ok()) {
        if (error)
            *error = rendering.error;
        return nullptr;
    }
    auto document = std::make_unique<ReportDocument>();
    document->setHtml(rendering.html);
    if (error)
        error->clear();
    return document;
}

QVariant ReportDocument::loadResource(int type, const QUrl &name)
{
    if (type == QTextDocument::ImageResource && name.scheme() == QLatin1String("barcode")) {
        // A text that is not a code has no URL; a hand-written broken one
        // gets no picture either.
        const QImage image = BarcodeImage::fromUrl(name);
        return image.isNull() ? QVariant() : QVariant(image);
    }
    return QTextDocument::loadResource(type, name);
}

bool ReportDocument::printPages(QTextDocument &document, QPrinter &printer)
{
    QAbstractTextDocumentLayout *layout = document.documentLayout();
    QPaintDevice *previousDevice = layout->paintDevice();
    const QSizeF previousSize = document.pageSize();
    // Laid out in the printer's own pixels: fonts in points and images in
    // screen pixels are scaled by the layout to the same physical size.
    layout->setPaintDevice(&printer);
    document.setPageSize(QSizeF(printer.width(), printer.height()));

    QPainter painter;
    if (!painter.begin(&printer)) {
        layout->setPaintDevice(previousDevice);
        document.setPageSize(previousSize);
        return false;
    }
    // Otherwise PDF output keeps barcodes as JPEG, with blurred bar edges.
    painter.setRenderHint(QPainter::LosslessImageRendering);
    const int pages = document.pageCount();
    const QSizeF page = document.pageSize();
    for (int i = 0; i < pages; ++i) {
        if (i > 0)
            printer.newPage();
        painter.save();
        painter.translate(0, -page.height() * i);
        const QRectF view(0, page.height() * i, page.width(), page.height());
        QAbstractTextDocumentLayout::PaintContext context;
        context.clip = view;
        context.palette.setColor(QPalette::Text, Qt::black);
        painter.setClipRect(view);
        layout->draw(&painter, context);
        painter.restore();
    }
    const bool ended = painter.end();

    layout->setPaintDevice(previousDevice);
    document.setPageSize(previousSize);
    return ended && printer.printerState() != QPrinter::Error;
}
