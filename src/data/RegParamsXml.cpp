/*
 * Holds parameters as ordered items of ordered name/value pairs and turns them to and from a
 * Windows-1251 XML file. Loading decodes the bytes by byte order mark or declaration, strips the
 * declaration, parses root, item and parameter elements, and replaces the document only on
 * success. Saving escapes each value so that any character the code page lacks becomes a character
 * reference, encodes the whole text to Windows-1251 and writes it through QSaveFile. m_itemIndex
 * and each item's index map names to vector positions, which keeps the order of first appearance.
 */
#include "RegParamsXml.h"

#include "common/CodePage.h"
#include "common/OwnerOnlyFiles.h"

#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStringDecoder>
#include <QXmlStreamReader>

#include <cerrno>
#include <vector>
#include <fcntl.h>
#include <unistd.h>

namespace {

// A line break is written as LF then CR; unescapeText turns that pair back into one LF.
const QString kLineBreakRef = QStringLiteral("&#10;&#13;");

// Which characters of the Basic Multilingual Plane Windows-1251 has; others
// are written as references.
const std::vector<bool> &cp1251Chars()
{
    static const std::vector<bool> table = [] {
        // ASCII is taken as is. Each upper byte counts only when it decodes to a single character
        // other than the replacement character, so bytes the code page leaves undefined add
        // nothing.
        std::vector<bool> t(0x10000, false);
        for (int c = 0; c < 0x80; ++c)
            t[size_t(c)] = true;
        for (int b = 0x80; b <= 0xFF; ++b) {
            const QString c = CodePage::fromCp1251(QByteArray(1, char(b)));
            if (c.size() == 1 && c[0] != QChar::ReplacementCharacter)
                t[c[0].unicode()] = true;
        }
        return t;
    }();
    return table;
}

bool xmlAllows(char32_t c)
{
    // These are the characters XML 1.0 allows: of the control characters, only tab, LF and CR.
    if (c < 0x20)
        return c == '\t' || c == '\n' || c == '\r';
    if (c >= 0xD800 && c <= 0xDFFF)
        return false; // a lone surrogate
    return c != 0xFFFE && c != 0xFFFF;
}

// The code point at i (a surrogate pair counts as one); `len` is its length.
char32_t codePointAt(const QString &text, qsizetype i, int *len)
{
    const QChar c = text[i];
    // A high surrogate without a low one after it is returned alone with length 1, and xmlAllows
    // then rejects it.
    if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
        *len = 2;
        return QChar::surrogateToUcs4(c, text[i + 1]);
    }
    *len = 1;
    return c.unicode();
}

QString declaredEncoding(const QByteArray &bytes)
{
    static const QRegularExpression re(
        QStringLiteral("^\\s*<\\?xml[^>]*encoding\\s*=\\s*[\"']([^\"']+)[\"']"));
    // Only the first 200 bytes are searched, read as Latin-1 so that any byte maps to a character;
    // the name is lowercased for comparison.
    const auto m = re.match(QString::fromLatin1(bytes.left(200)));
    return m.hasMatch() ? m.captured(1).toLower() : QString();
}

bool decodeUtf8(const QByteArray &bytes, QString *text)
{
    QStringDecoder d(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    *text = d.decode(bytes);
    return !d.hasError();
}

bool hasNonAscii(const QByteArray &bytes)
{
    for (char c : bytes) {
        if (static_cast<unsigned char>(c) >= 0x80)
            return true;
    }
    return false;
}

// The text of the file by its byte order mark or declaration; false with the
// reason when the bytes are not in the encoding they claim.
bool decodeFile(const QByteArray &bytes, QString *text, QString *error)
{
    // Either UTF-16 byte order mark selects UTF-16; the mark itself is removed below if the
    // decoder leaves it in.
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        QStringDecoder d(QStringDecoder::Utf16, QStringDecoder::Flag::Stateless);
        *text = d.decode(bytes);
        if (d.hasError()) {
            *error = QStringLiteral("файл не в кодировке UTF-16, которую он объявляет");
            return false;
        }
    } else if (bytes.startsWith("\xEF\xBB\xBF")) {
        if (!decodeUtf8(bytes.mid(3), text)) {
            *error = QStringLiteral("файл не в кодировке UTF-8, которую он объявляет");
            return false;
        }
    } else {
        const QString encoding = declaredEncoding(bytes);
        // A file declared as Windows-1251 is read as UTF-8 when it is valid UTF-8 with non-ASCII
        // bytes, and otherwise as Windows-1251; pure ASCII reads the same either way.
        const bool cp1251 =
            encoding == QLatin1String("windows-1251") || encoding == QLatin1String("cp1251");
        if (encoding.isEmpty() || encoding == QLatin1String("utf-8")) {
            if (!decodeUtf8(bytes, text)) {
                *error = QStringLiteral("файл не в кодировке UTF-8");
                return false;
            }
        } else if (cp1251) {
            // A file saved by a UTF-8 editor keeps the old declaration: valid
            // UTF-8 with letters is never Russian Windows-1251 text.
            if (!hasNonAscii(bytes) || !decodeUtf8(bytes, text))
                *text = CodePage::fromCp1251(bytes);
        } else if (!CodePage::decode(bytes, encoding.toLatin1().constData(), text)) {
            *error = QStringLiteral("неизвестная кодировка «%1»").arg(encoding);
            return false;
        }
    }
    // A byte order mark the decoder kept is dropped, so the text starts at the markup.
    if (text->startsWith(QChar(0xFEFF)))
        text->remove(0, 1);
    return true;
}

void setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

} // namespace

QString RegParamsXml::storableText(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size();) {
        int len = 1;
        const char32_t c = codePointAt(text, i, &len);
        // Unlike escapeText, nothing is escaped here: characters are only kept or dropped, a
        // surrogate pair as a whole.
        if (xmlAllows(c))
            out += text.mid(i, len);
        i += len;
    }
    return out;
}

QString RegParamsXml::escapeText(const QString &text)
{
    // Value text is made for a Windows-1251 file: markup characters become entities, and a
    // character outside the code page becomes a decimal reference, so U+4E2D is written as
    // "&#20013;" and the pair for U+1F600 as "&#128512;".
    const std::vector<bool> &cp1251 = cp1251Chars();
    QString out;
    out.reserve(text.size() + 16);
    for (qsizetype i = 0; i < text.size();) {
        int len = 1;
        const char32_t c = codePointAt(text, i, &len);
        switch (c) {
        case '&':
            out += QLatin1String("&amp;");
            break;
        case ' ':
            out += QLatin1String("&#32;");
            break;
        case '<':
            out += QLatin1String("&lt;");
            break;
        case '>':
            out += QLatin1String("&gt;");
            break;
        case '"':
            out += QLatin1String("&quot;");
            break;
        case '\t':
            out += QLatin1String("&#9;");
            break;
        case '(':
            out += QLatin1String("&#40;");
            break;
        case ')':
            out += QLatin1String("&#41;");
            break;
        case '\r':
            // CR LF is one line break; a lone CR is kept as such.
            if (i + 1 < text.size() && text[i + 1] == QLatin1Char('\n')) {
                // CR LF takes both characters, because len grows to 2; "a\r\nb" becomes
                // "a&#10;&#13;b", the same as for a lone LF.
                out += kLineBreakRef;
                ++len;
            } else {
                // A lone CR is kept, and after reading and unescaping it comes back as CR.
                out += QLatin1String("&#13;");
            }
            break;
        case '\n':
            out += kLineBreakRef;
            break;
        default:
            if (!xmlAllows(c))
                break; // nothing a reader could take back
            if (c < 0x10000 && cp1251[c])
                out += QChar(char16_t(c));
            else
                out += QLatin1String("&#") + QString::number(uint(c)) + QLatin1Char(';');
        }
        i += len;
    }
    return out;
}

QString RegParamsXml::unescapeText(const QString &text)
{
    // The XML reader has already resolved the references; a line break was
    // written as LF CR.
    QString out = text;
    // Only the written line-break pair is folded: "a&#10;&#13;b" reads as "a\n\rb" and becomes
    // "a\nb", so a CR LF in the original text comes back as LF.
    out.replace(QLatin1String("\n\r"), QLatin1String("\n"));
    return out;
}

bool RegParamsXml::load(const QString &fileName, QString *error)
{
    *this = RegParamsXml();
    // The document has been emptied first, so a failed load leaves nothing of an earlier one.
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly)) {
        // QFile does not tell a missing right from other failures: ask the system.
        const int fd = ::open(QFile::encodeName(fileName).constData(), O_RDONLY);
        const int reason = fd < 0 ? errno : 0;
        if (fd >= 0)
            ::close(fd);
        // A missing file is checked first; after that, EACCES or EPERM means no read rights, and
        // anything else reports Qt's error text.
        if (!f.exists())
            setError(error, QStringLiteral("файл не найден"));
        else if (reason == EACCES || reason == EPERM)
            setError(error, QStringLiteral("нет прав на чтение файла"));
        else
            setError(error, QStringLiteral("файл не открывается (%1)").arg(f.errorString()));
        return false;
    }
    const QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError) {
        setError(error, QStringLiteral("файл не читается (%1)").arg(f.errorString()));
        return false;
    }
    return loadFromBytes(bytes, error);
}

bool RegParamsXml::loadFromBytes(const QByteArray &bytes, QString *error)
{
    *this = RegParamsXml();
    // A file of only whitespace counts as empty rather than as broken XML.
    if (bytes.trimmed().isEmpty()) {
        setError(error, QStringLiteral("файл пуст"));
        return false;
    }
    QString text;
    QString reason;
    if (!decodeFile(bytes, &text, &reason)) {
        setError(error, reason);
        return false;
    }
    // The text is decoded already: the reader must not decode it again by
    // the declaration.
    static const QRegularExpression decl(QStringLiteral("^\\s*<\\?xml[^>]*\\?>"));
    // Without this, the reader would apply a Windows-1251 declaration to text that is already
    // Unicode.
    text.remove(decl);

    QXmlStreamReader xml(text);
    // Parsing fills a separate document, so *this stays empty unless the whole file parses.
    RegParamsXml doc;
    bool root = false;
    if (xml.readNextStartElement()) {
        root = true;
        if (xml.name() != rootName()) {
            setError(error, QStringLiteral("в файле нет корневого элемента «%1»").arg(rootName()));
            return false;
        }
        while (xml.readNextStartElement()) {
            const QString item = xml.name().toString();
            while (xml.readNextStartElement()) {
                const QString name = xml.name().toString();
                // Child elements inside a parameter are skipped and only its text is kept; a
                // repeated name overwrites the earlier value through set().
                const QString value = xml.readElementText(QXmlStreamReader::SkipChildElements);
                doc.set(item, name, unescapeText(value));
            }
            // set() has already registered any item that had parameters; this step also keeps an
            // empty item such as <Params/>, so that it is written back.
            if (doc.m_itemIndex.find(item) == doc.m_itemIndex.end()) {
                doc.m_itemIndex.insert(item, int(doc.m_items.size()));
                doc.m_items.push_back({item, {}, {}});
            }
        }
        // Nothing but comments may follow the root.
        while (!xml.atEnd())
            xml.readNext();
    }
    // An empty or declaration-only text has no start element, so root stays false and the file is
    // reported as damaged.
    if (xml.hasError() || !root) {
        setError(
            error,
            QStringLiteral("файл поврежден или обрезан (строка %1)").arg(xml.lineNumber() + 1));
        return false;
    }
    *this = std::move(doc);
    return true;
}

bool RegParamsXml::find(const QString &item, const QString &param, QString *value) const
{
    const auto i = m_itemIndex.constFind(item);
    if (i == m_itemIndex.constEnd())
        return false;
    const Item &it = m_items[size_t(*i)];
    const auto p = it.index.constFind(param);
    if (p == it.index.constEnd())
        return false;
    *value = it.params[size_t(*p)].second;
    return true;
}

void RegParamsXml::set(const QString &item, const QString &param, const QString &value)
{
    auto i = m_itemIndex.constFind(item);
    if (i == m_itemIndex.constEnd()) {
        i = m_itemIndex.insert(item, int(m_items.size()));
        m_items.push_back({item, {}, {}});
    }
    Item &it = m_items[size_t(*i)];
    const auto p = it.index.constFind(param);
    if (p != it.index.constEnd()) {
        it.params[size_t(*p)].second = value;
        return;
    }
    it.index.insert(param, int(it.params.size()));
    it.params.emplace_back(param, value);
}

QByteArray RegParamsXml::toBytes() const
{
    QString out = QStringLiteral("<?xml version=\"1.0\" encoding=\"Windows-1251\"?>\r\n");
    // A document with no items is written as a self-closing root, which loadFromBytes reads back
    // as valid.
    if (m_items.empty()) {
        out += QLatin1Char('<') + rootName() + QLatin1String("/>\r\n");
    } else {
        out += QLatin1Char('<') + rootName() + QLatin1String(">\r\n");
        for (const Item &item : m_items) {
            if (item.params.empty()) {
                out += QLatin1String("  <") + item.name + QLatin1String("/>\r\n");
                continue;
            }
            out += QLatin1String("  <") + item.name + QLatin1String(">\r\n");
            for (const auto &[name, value] : item.params) {
                // An empty value is written as a self-closing element and reads back as empty
                // text.
                if (value.isEmpty())
                    out += QLatin1String("    <") + name + QLatin1String("/>\r\n");
                else
                    out += QLatin1String("    <") + name + QLatin1Char('>') + escapeText(value) +
                           QLatin1String("</") + name + QLatin1String(">\r\n");
            }
            out += QLatin1String("  </") + item.name + QLatin1String(">\r\n");
        }
        out += QLatin1String("</") + rootName() + QLatin1String(">\r\n");
    }
    // Values escaped by escapeText hold only characters that Windows-1251 has, so encoding them
    // loses nothing.
    return CodePage::toCp1251(out);
}

bool RegParamsXml::writeFile(const QString &fileName, const QByteArray &bytes)
{
    QSaveFile f(fileName);
    {
        // The temporary file is made here: owner only from its first byte,
        // also when an older file was open to others.
        const OwnerOnlyFiles ownerOnly;
        if (!f.open(QIODevice::WriteOnly))
            return false;
    }
    // The temporary file takes over the old file's rights: narrow them
    // before the first byte (the name is not there yet).
    if (!f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return false;
    if (f.write(bytes) != bytes.size())
        return false;
    return f.commit();
}

bool RegParamsXml::save(const QString &fileName) const
{
    return writeFile(fileName, toBytes());
}
