#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

#include <utility>
#include <vector>

// The XML copy of the parameters, "regparams.xml": root element
// "Регистратор", one element per item, one child per parameter with the
// value as text. Written in Windows-1251 with the program's own escaping of
// blanks, tabs, brackets, quotes and line breaks; characters Windows-1251
// lacks are written as numeric references. Read back from Windows-1251,
// UTF-8 (also when an editor left the Windows-1251 declaration) or UTF-16
// with a byte order mark.
class RegParamsXml
{
public:
    static QString rootName() { return QStringLiteral("Регистратор"); }

    // Loads a file; false (and an empty document) when it is missing or
    // unreadable, with the reason in Russian in `error`. The file itself is
    // never touched by loading.
    bool load(const QString &fileName, QString *error = nullptr);
    bool loadFromBytes(const QByteArray &bytes, QString *error = nullptr);

    // Writes the document over the file at once (a crash leaves the old file
    // or the new one), readable by its owner only.
    bool save(const QString &fileName) const;
    QByteArray toBytes() const;
    // Replaces a file with the bytes the same way.
    static bool writeFile(const QString &fileName, const QByteArray &bytes);

    // The value when the item and parameter elements exist.
    bool find(const QString &item, const QString &param, QString *value) const;
    void set(const QString &item, const QString &param, const QString &value);
    bool isEmpty() const { return m_items.empty(); }

    static QString escapeText(const QString &text);
    static QString unescapeText(const QString &text);
    // The value without the characters an XML 1.0 file cannot hold (control
    // characters other than tab and line breaks, lone surrogates, U+FFFE and
    // U+FFFF): what is written can always be read back.
    static QString storableText(const QString &text);

private:
    using Params = std::vector<std::pair<QString, QString>>;
    struct Item
    {
        QString name;
        Params params;
        QHash<QString, int> index; // parameter name -> position in params
    };
    std::vector<Item> m_items; // in document order
    QHash<QString, int> m_itemIndex;
};
