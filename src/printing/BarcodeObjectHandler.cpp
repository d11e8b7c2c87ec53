/*
 * Replaces a document layout's image handler with a wrapper that draws "barcode:" images straight
 * from the document's resources as the stored images and hands every other image, and all sizing,
 * to the handler it replaced. install must run on a document whose layout already has an image
 * handler. The wrapper keeps that handler in m_images and caches each barcode image by its name
 * for as long as the layout lives.
 */
#include "BarcodeObjectHandler.h"

#include <QAbstractTextDocumentLayout>
#include <QImage>
#include <QPainter>
#include <QTextDocument>
#include <QTextImageFormat>
#include <QUrl>

namespace {
// A name counts as a barcode only by its "barcode:" prefix, the form BarcodeImage::url gives.
bool isBarcode(const QString &name)
{
    return name.startsWith(QLatin1String("barcode:"));
}
} // namespace

BarcodeObjectHandler::BarcodeObjectHandler(QTextObjectInterface *images, QObject *parent)
    : QObject(parent)
    , m_images(images)
{
}

void BarcodeObjectHandler::install(QTextDocument &document)
{
    QAbstractTextDocumentLayout *layout = document.documentLayout();
    QTextObjectInterface *images = layout->handlerForObject(QTextFormat::ImageObject);
    // A second install finds its own handler and returns, so wrappers never stack; with no image
    // handler there would be nothing to pass other images to.
    if (!images || dynamic_cast<BarcodeObjectHandler *>(images))
        return;
    // The layout is the QObject parent, so the handler is deleted with the layout.
    layout->registerHandler(QTextFormat::ImageObject, new BarcodeObjectHandler(images, layout));
}

QSizeF BarcodeObjectHandler::intrinsicSize(QTextDocument *doc, int posInDocument,
                                           const QTextFormat &format)
{
    // The size rules (width/height attributes, printer scaling) stay Qt's.
    return m_images->intrinsicSize(doc, posInDocument, format);
}

void BarcodeObjectHandler::drawObject(QPainter *painter, const QRectF &rect, QTextDocument *doc,
                                      int posInDocument, const QTextFormat &format)
{
    const QString name = format.toImageFormat().name();
    if (!isBarcode(name)) {
        m_images->drawObject(painter, rect, doc, posInDocument, format);
        return;
    }
    auto it = m_images1bit.find(name);
    // Each name is loaded from the document's resources once; every later draw of the same code
    // reuses the cached image, and a null result is cached as well.
    if (it == m_images1bit.end()) {
        it = m_images1bit.insert(
            name, qvariant_cast<QImage>(doc->resource(QTextDocument::ImageResource, QUrl(name))));
    }
    // A name with no image draws nothing, leaving the space Qt sized empty.
    if (!it->isNull())
        painter->drawImage(rect, *it);
}
