/*
 * Reads a pipe-separated invoice text file whose lines carry a name, a quantity and a price. load
 * checks the size limit and reads the bytes. parse rejects empty or binary content, detects the
 * encoding and decodes each line after the header. parseLine splits each line into fields and
 * checks its numbers. Unreadable lines are only recorded and skipped. A negative or oversized
 * number sets m_error and discards every line parsed so far.
 */
#include "InvoiceFile.h"

#include "common/CodePage.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>

namespace {

// parse strips these three bytes only when detect reports Utf8Bom.
const QByteArray kBom("\xEF\xBB\xBF");

bool isValidUtf8(const QByteArray &bytes)
{
    // A stateless decoder judges each line on its own. Any invalid sequence sets hasError.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(bytes);
    return !decoder.hasError();
}

// Pure ASCII lines decode the same in either encoding, so detect does not count them.
bool isAscii(const QByteArray &bytes)
{
    for (const char c : bytes)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

// A decoded line a person could have written: no replacement characters
// (bytes the encoding lacks) and no control characters but the tab.
bool isReadable(const QString &text)
{
    for (const QChar c : text) {
        if (c == QChar::ReplacementCharacter)
            return false;
        if (c.unicode() < 0x20 && c != QLatin1Char('\t'))
            return false;
    }
    return true;
}

enum class Number { Ok, NotNumber, Negative, TooLarge };

// An integer quantity: not a number gives 0, as the loader always did.
Number parseQuantity(const QString &text, qint64 *out)
{
    // The pattern allows a sign and digits only, so "1.5" or "" is NotNumber and leaves the
    // quantity at 0.
    static const QRegularExpression digits(QStringLiteral("^[+-]?[0-9]+$"));
    *out = 0;
    const QString t = text.trimmed();
    if (!digits.match(t).hasMatch())
        return Number::NotNumber;
    // Only a nonzero value after the minus counts as negative, so "-0" and "-00" pass as 0 while
    // "-5" is rejected.
    if (t.startsWith(QLatin1Char('-')) && t.mid(1).toLongLong() != 0)
        return Number::Negative;
    bool ok = false;
    const qint64 v = t.toLongLong(&ok);
    // toLongLong fails on digits that overflow 64 bits, so a 25-digit quantity is TooLarge rather
    // than NotNumber.
    if (!ok || v > InvoiceFile::MaxQuantity)
        return Number::TooLarge;
    *out = v;
    return Number::Ok;
}

Number parsePrice(const QString &text, Money *out)
{
    // The shape accepts either a comma or a dot as the decimal mark, and parts may be missing, as
    // in "12," or ".5".
    static const QRegularExpression shape(QStringLiteral("^[+-]?[0-9]*([.,][0-9]*)?$"));
    *out = Money();
    const QString t = text.trimmed();
    if (t.isEmpty() || !shape.match(t).hasMatch())
        return Number::NotNumber;
    bool ok = false;
    const Money v = Money::fromString(t, &ok);
    // When Money::fromString rejects the text, the result depends on digits. Text with no digit at
    // all, such as "." or "+", is NotNumber. Text with digits is TooLarge.
    if (!ok) {
        // digits that do not fit 64 bits are a number all the same
        return t.contains(QRegularExpression(QStringLiteral("[0-9]"))) ? Number::TooLarge
                                                                       : Number::NotNumber;
    }
    if (v < Money())
        return Number::Negative;
    // The limit is in whole units, made through fromInt.
    if (v > Money::fromInt(InvoiceFile::MaxPriceRubles))
        return Number::TooLarge;
    *out = v;
    return Number::Ok;
}

} // namespace

// n counts from 1. field("A|5|10.5", 2) gives "5", field("A|5", 3) gives an empty string, and with
// no pipe at all, n = 1 gives the whole line.
QString InvoiceFile::field(const QString &line, int n)
{
    int start = 0;
    for (int i = 1; i < n; ++i) {
        const int sep = line.indexOf(QLatin1Char('|'), start);
        if (sep < 0)
            return {};
        start = sep + 1;
    }
    const int end = line.indexOf(QLatin1Char('|'), start);
    return end < 0 ? line.mid(start) : line.mid(start, end - start);
}

InvoiceFile::Encoding InvoiceFile::detect(const QByteArray &bytes)
{
    if (bytes.startsWith(kBom))
        return Encoding::Utf8Bom;
    // Windows-1251 text almost never forms valid UTF-8 sequences: lines that
    // do outvote the ones that do not.
    int utf8 = 0;
    int other = 0;
    // Only lines with bytes of 0x80 or above vote. A tie, including a file with no such lines,
    // chooses Cp1251.
    for (const QByteArray &line : bytes.split('\n')) {
        if (isAscii(line))
            continue;
        if (isValidUtf8(line))
            ++utf8;
        else
            ++other;
    }
    return utf8 > other ? Encoding::Utf8 : Encoding::Cp1251;
}

bool InvoiceFile::load(const QString &path, qint64 maxBytes)
{
    m_error.clear();
    m_lines.clear();
    m_unreadable.clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        m_error = QStringLiteral("Не удалось открыть файл %1: %2").arg(path, file.errorString());
        return false;
    }
    const qint64 size = file.size();
    // The size reported before reading rejects an oversized file without loading it.
    if (size > maxBytes) {
        m_error = QStringLiteral("Файл %1 слишком велик (%2 КБ): загружаются файлы накладных "
                                 "не больше %3 КБ.")
                      .arg(path)
                      .arg(size / 1024)
                      .arg(maxBytes / 1024);
        return false;
    }
    // one more byte than allowed tells a file that grew while it was read
    const QByteArray bytes = file.read(maxBytes + 1);
    if (file.error() != QFileDevice::NoError) {
        m_error = QStringLiteral("Не удалось прочитать файл %1: %2").arg(path, file.errorString());
        return false;
    }
    // This catches a file that grew after the size check passed.
    if (bytes.size() > maxBytes) {
        m_error = QStringLiteral("Файл %1 слишком велик: загружаются файлы накладных "
                                 "не больше %2 КБ.")
                      .arg(path)
                      .arg(maxBytes / 1024);
        return false;
    }
    return parse(bytes);
}

bool InvoiceFile::parse(const QByteArray &bytes)
{
    m_error.clear();
    m_lines.clear();
    m_unreadable.clear();
    // Whitespace-only content and a lone byte-order mark both count as empty.
    if (bytes.trimmed().isEmpty() || bytes == kBom) {
        m_error = QStringLiteral("Файл пуст: в нем нет даже строки заголовка.");
        return false;
    }
    // A NUL byte marks binary data, which never appears in either text encoding.
    if (bytes.contains('\0')) {
        m_error = QStringLiteral("Файл не похож на текстовую накладную (в нем двоичные данные).");
        return false;
    }
    m_encoding = detect(bytes);
    // The mark is stripped before splitting, so it does not stick to the header line.
    const QByteArray body = m_encoding == Encoding::Utf8Bom ? bytes.mid(kBom.size()) : bytes;
    const QList<QByteArray> raw = body.split('\n');
    // the first line is the header
    for (int i = 1; i < raw.size(); ++i) {
        QByteArray lineBytes = raw[i];
        // Drops the carriage return of CRLF line ends so it does not end up in the last field.
        if (lineBytes.endsWith('\r'))
            lineBytes.chop(1);
        // Blank lines are skipped without being counted as unreadable.
        if (lineBytes.trimmed().isEmpty())
            continue;
        QString text;
        if (m_encoding == Encoding::Cp1251) {
            text = CodePage::fromCp1251(lineBytes);
        } else {
            QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
            text = decoder.decode(lineBytes);
            // The appended replacement character makes isReadable reject a line that failed to
            // decode.
            if (decoder.hasError())
                text.append(QChar::ReplacementCharacter);
        }
        // raw[1] is the file's second line, so the reported number is i + 1. The first failing
        // line empties both lists, and parseLine has already set m_error.
        if (!parseLine(text, i + 1)) {
            m_lines.clear();
            m_unreadable.clear();
            return false;
        }
    }
    return true;
}

bool InvoiceFile::parseLine(const QString &text, int lineNo)
{
    Line line;
    line.lineNo = lineNo;
    line.tradeName = field(text, 1).trimmed();
    // A line with control characters, undecodable bytes or an empty first field is noted and
    // skipped, and parsing goes on.
    if (!isReadable(text) || line.tradeName.isEmpty()) {
        m_unreadable.append(lineNo);
        return true;
    }
    if (line.tradeName.size() > TradeNameWidth) {
        // Trimming after the cut removes any spaces left at the cut point. cutLines reports the
        // line afterwards.
        line.tradeName.truncate(TradeNameWidth);
        line.tradeName = line.tradeName.trimmed();
        line.nameCut = true;
    }
    const Number q = parseQuantity(field(text, 2), &line.qnt);
    const Number p = parsePrice(field(text, 3), &line.price);
    // The quantity is checked before the price. The first Negative or TooLarge found ends the
    // parse with its message.
    for (const Number n : {q, p}) {
        if (n == Number::Negative) {
            m_error = QStringLiteral("Строка %1: отрицательное количество или цена.").arg(lineNo);
            return false;
        }
        if (n == Number::TooLarge) {
            m_error = QStringLiteral("Строка %1: количество или цена слишком велики.").arg(lineNo);
            return false;
        }
    }
    // A NotNumber line is still kept, with that value left at zero by its parser, and
    // unparsedCount counts it.
    line.numberUnparsed = q == Number::NotNumber || p == Number::NotNumber;
    m_lines.push_back(std::move(line));
    return true;
}

int InvoiceFile::unparsedCount() const
{
    int n = 0;
    for (const Line &l : m_lines)
        n += l.numberUnparsed ? 1 : 0;
    return n;
}

QList<int> InvoiceFile::cutLines() const
{
    QList<int> out;
    for (const Line &l : m_lines)
        if (l.nameCut)
            out.append(l.lineNo);
    return out;
}
