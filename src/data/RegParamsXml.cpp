#include "RegParamsXml.h"

#include "common/CodePage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QXmlStreamReader>

namespace {

const QString kLineBreakRef = QStringLiteral("&#10;&#13;");

} // namespace

QString RegParamsXml::escapeText(const QString &text)
{
    QString out;
    out.reserve(text.size() + 16);
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        switch (c.unicode()) {
        case '&': out += QLatin1String("&amp;"); break;
        case ' ': out += QLatin1String("&#32;"); break;
        case '<': out += QLatin1String("&lt;"); break;
        case '>': out += QLatin1String("&gt;"); break;
        case '"': out += QLatin1String("&quot;"); break;
        case '\t': out += QLatin1String("&#9;"); break;
        case '(': out += QLatin1String("&#40;"); break;
        case ')': out += QLatin1String("&#41;"); break;
        case '\r':
            // CR LF is one line break; a lone CR is kept as such.
            if (i + 1 < text.size() && text[i + 1] == QLatin1Char('\n')) {
                out += kLineBreakRef;
                ++i;
            } else {
                out += QLatin1String("&#13;");
            }
            break;
        case '\n': out += kLineBreakRef; break;
        default: out += c;
        }
    }
    return out;
}

QString RegParamsXml::unescapeText(const QString &text)
{
    // The XML reader has already resolved the references; a line break was
    // written as LF CR.
    QString out = text;
    out.replace(QLatin1String("\n\r"), QLatin1String("\n"));
    return out;
}

bool RegParamsXml::load(const QString &fileName)
{
    m_items.clear();
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    return loadFromBytes(f.readAll());
}

bool RegParamsXml::loadFromBytes(const QByteArray &bytes)
{
    m_items.clear();
    if (bytes.trimmed().isEmpty())
        return false;
    // Qt's reader knows only Unicode encodings: decode Windows-1251 here and
    // hand the reader the text with the declaration removed.
    static const QRegularExpression decl(QStringLiteral("^\\s*<\\?xml[^>]*\\?>"));
    QString text;
    const QByteArray head = bytes.left(200).toLower();
    const bool utf8 = head.contains("encoding=\"utf-8\"") || head.contains("encoding='utf-8'")
                      || bytes.startsWith("\xEF\xBB\xBF") || !head.contains("encoding");
    if (utf8) {
        text = QString::fromUtf8(bytes);
        if (text.startsWith(QChar(0xFEFF)))
            text.remove(0, 1);
    } else {
        text = CodePage::fromCp1251(bytes);
    }
    text.remove(decl);

    QXmlStreamReader xml(text);
    std::vector<std::pair<QString, Params>> items;
    if (!xml.readNextStartElement())
        return false;
    while (xml.readNextStartElement()) {
        std::pair<QString, Params> item{xml.name().toString(), {}};
        while (xml.readNextStartElement()) {
            const QString name = xml.name().toString();
            const QString value = xml.readElementText(QXmlStreamReader::SkipChildElements);
            item.second.emplace_back(name, unescapeText(value));
        }
        items.push_back(std::move(item));
    }
    if (xml.hasError())
        return false;
    m_items = std::move(items);
    return true;
}

bool RegParamsXml::find(const QString &item, const QString &param, QString *value) const
{
    for (const auto &[itemName, params] : m_items) {
        if (itemName != item)
            continue;
        for (const auto &[name, v] : params) {
            if (name == param) {
                *value = v;
                return true;
            }
        }
    }
    return false;
}

void RegParamsXml::set(const QString &item, const QString &param, const QString &value)
{
    for (auto &[itemName, params] : m_items) {
        if (itemName != item)
            continue;
        for (auto &[name, v] : params) {
            if (name == param) {
                v = value;
                return;
            }
        }
        params.emplace_back(param, value);
        return;
    }
    m_items.push_back({item, {{param, value}}});
}

QByteArray RegParamsXml::toBytes() const
{
    QString out = QStringLiteral("<?xml version=\"1.0\" encoding=\"Windows-1251\"?>\r\n");
    if (m_items.empty()) {
        out += QLatin1Char('<') + rootName() + QLatin1String("/>\r\n");
    } else {
        out += QLatin1Char('<') + rootName() + QLatin1String(">\r\n");
        for (const auto &[item, params] : m_items) {
            if (params.empty()) {
                out += QLatin1String("  <") + item + QLatin1String("/>\r\n");
                continue;
            }
            out += QLatin1String("  <") + item + QLatin1String(">\r\n");
            for (const auto &[name, value] : params) {
                if (value.isEmpty())
                    out += QLatin1String("    <") + name + QLatin1String("/>\r\n");
                else
                    out += QLatin1String("    <") + name + QLatin1Char('>') + escapeText(value)
                           + QLatin1String("</") + name + QLatin1String(">\r\n");
            }
            out += QLatin1String("  </") + item + QLatin1String(">\r\n");
        }
        out += QLatin1String("</") + rootName() + QLatin1String(">\r\n");
    }
    return CodePage::toCp1251(out);
}

bool RegParamsXml::save(const QString &fileName) const
{
    const QFileInfo info(fileName);
    const QString bak = info.dir().filePath(info.completeBaseName() + QStringLiteral(".bak"));
    if (QFile::exists(fileName)) {
        QFile::remove(bak);
        QFile::rename(fileName, bak);
    }
    QSaveFile f(fileName);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write(toBytes());
    if (!f.commit())
        return false;
    // The file holds the database password: owner only.
    QFile::setPermissions(fileName, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return true;
}
