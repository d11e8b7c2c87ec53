/*
 * Turns text into EAN-13 or DataMatrix images with the zint library and carries them in "barcode:"
 * URLs. isValid checks the text: by check digit for EAN-13, by a trial encode for DataMatrix. draw
 * encodes again with a bitmap and copies it into a monochrome QImage. url and fromUrl put the kind
 * and text into a URL and back into an image. DataMatrix text with group separators is first tried
 * as GS1 data in zint's bracket form, and if zint refuses that it is encoded as plain bytes.
 */
#include "BarcodeImage.h"

#include <QByteArray>

#include <zint.h>

#include <memory>

namespace {

// Pixels per module: EAN-13 needs room for its digits, DataMatrix is dense.
constexpr int kEanPixelsPerModule = 3;
constexpr int kMatrixPixelsPerModule = 4;
// The largest DataMatrix holds a little over 3 KB.
constexpr int kMaxMatrixBytes = 3000;
// The ASCII group separator that ends variable-length GS1 fields in the scanned form.
constexpr char kGroupSeparator = '\x1d';

struct SymbolDeleter
{
    // Lets Symbol own a zint_symbol, so every return path frees it.
    void operator()(zint_symbol *symbol) const { ZBarcode_Delete(symbol); }
};
using Symbol = std::unique_ptr<zint_symbol, SymbolDeleter>;

bool allDigits(const QString &text)
{
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

// Length of the data after a GS1 application identifier when it is fixed,
// 0 for a variable one (ended by a group separator), -1 for an unknown one.
struct Ai
{
    QByteArray id;
    int length;
};

// Tries the two-character lists first, then four-digit identifiers, then three-digit ones; the
// first match wins.
Ai gs1Ai(const QByteArray &data, int pos)
{
    const QByteArray two = data.mid(pos, 2);
    static const QByteArray fixed2[] = {"00", "01", "02", "11", "12", "13", "15", "16", "17", "20"};
    static const int fixed2Len[] = {18, 14, 14, 6, 6, 6, 6, 6, 6, 2};
    for (size_t i = 0; i < std::size(fixed2); ++i) {
        if (two == fixed2[i])
            return {two, fixed2Len[i]};
    }
    static const QByteArray variable2[] = {"10", "21", "22", "30", "37", "90", "91", "92",
                                           "93", "94", "95", "96", "97", "98", "99"};
    for (const QByteArray &v : variable2) {
        if (two == v)
            return {two, 0};
    }
    const QByteArray four = data.mid(pos, 4);
    // Only all-digit four-character identifiers are looked up; groups 31 to 36 take a fixed length
    // of 6 whatever their last two digits.
    if (four.size() == 4 && allDigits(QString::fromLatin1(four))) {
        const int group = four.left(2).toInt();
        if (group >= 31 && group <= 36)
            return {four, 6};
        if (four == "8005")
            return {four, 6};
        if (four == "7003")
            return {four, 10};
        if (four == "3900" || four.startsWith("392") || four.startsWith("393"))
            return {four, 0};
    }
    const QByteArray three = data.mid(pos, 3);
    // Byte comparison of three characters: "410" through "417" inclusive.
    if (three.size() == 3 && three >= "410" && three <= "417")
        return {three, 13};
    if (three == "240" || three == "241")
        return {three, 0};
    // Unknown: an empty id and length -1, which makes gs1Brackets give up.
    return {{}, -1};
}

// A GS1 code written as the scanner gives it (application identifiers run
// together, variable fields ended by the group separator) in zint's bracket
// form; empty when the text does not read as GS1 data.
QByteArray gs1Brackets(QByteArray data)
{
    // A leading separator is dropped; the data must then start with "01" and hold no brackets,
    // which the bracket form would misread.
    if (data.startsWith(kGroupSeparator))
        data.remove(0, 1);
    if (!data.startsWith("01") || data.contains('[') || data.contains(']'))
        return {};
    QByteArray out;
    int pos = 0;
    // Example: "01" + 14 digits + "21ABC" + GS + "93XYZ" becomes "[01]" + the 14 digits +
    // "[21]ABC[93]XYZ". A fixed field that runs past the end, an empty value or a separator inside
    // a value makes the whole result empty.
    while (pos < data.size()) {
        const Ai ai = gs1Ai(data, pos);
        if (ai.length < 0)
            return {};
        pos += ai.id.size();
        int end;
        if (ai.length > 0) {
            end = pos + ai.length;
            if (end > data.size())
                return {};
        } else {
            // A variable field runs to the next separator or to the end of the data.
            end = data.indexOf(kGroupSeparator, pos);
            if (end < 0)
                end = data.size();
        }
        const QByteArray value = data.mid(pos, end - pos);
        if (value.isEmpty() || value.contains(kGroupSeparator))
            return {};
        out += '[' + ai.id + ']' + value;
        pos = end;
        // Skips the separator that ended the field, and also one that follows a fixed field.
        if (pos < data.size() && data.at(pos) == kGroupSeparator)
            ++pos;
    }
    return out;
}

Symbol encode(BarcodeImage::Kind kind, const QString &text, bool draw, bool tryGs1 = true)
{
    Symbol symbol(ZBarcode_Create());
    if (!symbol)
        return {};
    QByteArray data = text.toUtf8();
    // zint's raster scale of 1.0 draws a module two pixels wide, hence the halving: 3 pixels per
    // module for EAN-13, 4 for DataMatrix.
    if (kind == BarcodeImage::Kind::Ean13) {
        symbol->symbology = BARCODE_EANX;
        symbol->show_hrt = 1;
        symbol->scale = kEanPixelsPerModule / 2.0f;
    } else {
        symbol->symbology = BARCODE_DATAMATRIX;
        symbol->option_3 = DM_SQUARE;
        symbol->scale = kMatrixPixelsPerModule / 2.0f;
        // GS1 parsing is tried only when the text holds a separator and this is not the retry.
        const QByteArray gs1 = tryGs1 && data.contains(kGroupSeparator) ? gs1Brackets(data)
                                                                          : QByteArray();
        if (!gs1.isEmpty()) {
            // Marking codes start with FNC1 and use it between fields.
            symbol->input_mode = GS1_MODE | GS1NOCHECK_MODE;
            data = gs1;
        } else {
            symbol->input_mode = DATA_MODE;
        }
    }
    const auto *bytes = reinterpret_cast<const unsigned char *>(data.constData());
    // With draw the symbol is also rendered to a bitmap; without it only the symbol is built,
    // which is enough for isValid.
    const int result = draw ? ZBarcode_Encode_and_Buffer(symbol.get(), bytes, int(data.size()), 0)
                            : ZBarcode_Encode(symbol.get(), bytes, int(data.size()));
    // Retries once in DATA_MODE; that call passes tryGs1 false, so it cannot recurse again.
    if (result >= ZINT_ERROR && kind == BarcodeImage::Kind::DataMatrix
        && symbol->input_mode != DATA_MODE) {
        // Not GS1 after all: the plain bytes, separators included.
        return encode(kind, text, draw, false);
    }
    if (result >= ZINT_ERROR)
        return {};
    return symbol;
}

} // namespace

int BarcodeImage::ean13CheckDigit(const QString &digits)
{
    // Needs at least 12 digits and ignores any 13th character. Weights run 1, 3, 1, 3 from the
    // left: for "000000000001" the sum is 3 and the digit is (10 - 3) % 10 = 7, while a sum of 30
    // gives 0.
    if (digits.size() < 12 || !allDigits(digits.left(12)))
        return -1;
    int sum = 0;
    for (int i = 0; i < 12; ++i)
        sum += digits.at(i).digitValue() * (i % 2 == 0 ? 1 : 3);
    return (10 - sum % 10) % 10;
}

bool BarcodeImage::isValid(Kind kind, const QString &text)
{
    if (kind == Kind::Ean13) {
        return text.size() == 13 && allDigits(text)
               && ean13CheckDigit(text) == text.at(12).digitValue();
    }
    // Empty text, or more UTF-8 bytes than the limit, is refused before zint is asked; otherwise
    // the text is valid when encoding without a bitmap succeeds.
    if (text.isEmpty() || text.toUtf8().size() > kMaxMatrixBytes)
        return false;
    return bool(encode(kind, text, false));
}

QImage BarcodeImage::draw(Kind kind, const QString &text)
{
    // Validated first, so bad text gives a null image; the encode is then repeated with a bitmap.
    if (!isValid(kind, text))
        return {};
    Symbol symbol = encode(kind, text, true);
    if (!symbol || !symbol->bitmap || symbol->bitmap_width <= 0 || symbol->bitmap_height <= 0)
        return {};
    const int width = symbol->bitmap_width;
    const int height = symbol->bitmap_height;
    QImage image(width, height, QImage::Format_Mono);
    // Index 0 is white and 1 black; zint's bitmap has three bytes per pixel, and a first byte
    // below 128 counts as dark.
    image.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    const unsigned char *pixel = symbol->bitmap;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x, pixel += 3)
            image.setPixel(x, y, pixel[0] < 128 ? 1 : 0);
    }
    return image;
}

QString BarcodeImage::url(Kind kind, const QString &text)
{
    if (!isValid(kind, text))
        return {};
    // Percent-encoding turns any "/" in the text into %2F, so the first slash in the path always
    // separates the kind from the text, as fromUrl expects.
    return QStringLiteral("barcode:%1/%2")
        .arg(kindName(kind), QString::fromLatin1(QUrl::toPercentEncoding(text)));
}

QImage BarcodeImage::fromUrl(const QUrl &url)
{
    if (url.scheme() != QLatin1String("barcode"))
        return {};
    // The path is read still encoded, so escapes survive until fromPercentEncoding turns them into
    // UTF-8 bytes; draw then validates again.
    const QString path = url.path(QUrl::FullyEncoded);
    const qsizetype slash = path.indexOf(QLatin1Char('/'));
    Kind kind;
    if (slash < 0 || !kindFromName(path.left(slash), &kind))
        return {};
    const QByteArray code = QByteArray::fromPercentEncoding(path.mid(slash + 1).toLatin1());
    return draw(kind, QString::fromUtf8(code));
}

QString BarcodeImage::kindName(Kind kind)
{
    return kind == Kind::Ean13 ? QStringLiteral("ean13") : QStringLiteral("datamatrix");
}

// On false, *kind is left unchanged.
bool BarcodeImage::kindFromName(const QString &name, Kind *kind)
{
    if (name == QLatin1String("ean13"))
        *kind = Kind::Ean13;
    else if (name == QLatin1String("datamatrix"))
        *kind = Kind::DataMatrix;
    else
        return false;
    return true;
}
