#pragma once

#include <QImage>
#include <QString>
#include <QUrl>

// Barcode pictures for templates, drawn by libzint as black-and-white images
// with a whole number of pixels per module, so that printing stays crisp.
class BarcodeImage
{
public:
    enum class Kind { Ean13, DataMatrix };

    // True when the text can be drawn: 13 digits with a right check digit
    // for EAN-13; a non-empty text that fits a symbol for DataMatrix.
    static bool isValid(Kind kind, const QString &text);
    // A null image when the text is not a valid code.
    static QImage draw(Kind kind, const QString &text);

    // The image URL templates use for a code ("barcode:ean13/<code>"); empty
    // when the text is not a valid code.
    static QString url(Kind kind, const QString &text);
    // The picture for such a URL; a null image for any other URL.
    static QImage fromUrl(const QUrl &url);

    // The EAN-13 check digit of the first 12 digits of `digits` (-1 when
    // they are not 12 digits).
    static int ean13CheckDigit(const QString &digits);

    // Names used in templates and in image URLs.
    static QString kindName(Kind kind);
    static bool kindFromName(const QString &name, Kind *kind);
};
