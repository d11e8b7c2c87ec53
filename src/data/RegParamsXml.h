#pragma once

#include <QString>

#include <map>
#include <utility>
#include <vector>

// The XML copy of the parameters, "regparams.xml": root element
// "Регистратор", one element per item, one child per parameter with the
// value as text. Written in Windows-1251 with the program's own escaping of
// blanks, tabs, brackets, quotes and line breaks; read back from Windows-1251
// or UTF-8.
class RegParamsXml
{
public:
    static QString rootName() { return QStringLiteral("Регистратор"); }

    // Loads a file; false (and an empty document) when it is missing or
    // unreadable. The file itself is never touched by loading.
    bool load(const QString &fileName);
    bool loadFromBytes(const QByteArray &bytes);

    // Saves the document: "regparams.bak" (beside the file) is deleted, the
    // current file renamed to it, then the new file written, readable by its
    // owner only.
    bool save(const QString &fileName) const;
    QByteArray toBytes() const;

    // The value when the item and parameter elements exist.
    bool find(const QString &item, const QString &param, QString *value) const;
    void set(const QString &item, const QString &param, const QString &value);
    bool isEmpty() const { return m_items.empty(); }

    static QString escapeText(const QString &text);
    static QString unescapeText(const QString &text);

private:
    using Params = std::vector<std::pair<QString, QString>>;
    std::vector<std::pair<QString, Params>> m_items; // in document order
};
