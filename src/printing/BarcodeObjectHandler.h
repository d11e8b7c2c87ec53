#pragma once

#include <QHash>
#include <QImage>
#include <QObject>
#include <QSizeF>
#include <QTextObjectInterface>

// Draws the barcode images of a report as the 1-bit images they are, and
// leaves every other image to Qt's own handler. A PDF keeps a 1-bit image
// as it is; Qt's handler goes through a screen pixmap, which widens each
// barcode to 24-bit colour that is then compressed: a thousand price tags
// took seconds.
class BarcodeObjectHandler : public QObject, public QTextObjectInterface
{
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)

public:
    // Takes over the image objects of the document's layout.
    static void install(QTextDocument &document);

    QSizeF intrinsicSize(QTextDocument *doc, int posInDocument, const QTextFormat &format) override;
    void drawObject(QPainter *painter, const QRectF &rect, QTextDocument *doc, int posInDocument,
                    const QTextFormat &format) override;

private:
    BarcodeObjectHandler(QTextObjectInterface *images, QObject *parent);

    QTextObjectInterface *m_images;
    QHash<QString, QImage> m_images1bit;
};
