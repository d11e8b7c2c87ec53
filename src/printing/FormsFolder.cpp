/*
 * Builds the template file names of the forms folder and finds files by them. menuNames lists the
 * names a window's menu shows; resolve turns a chosen name back into a path, trying the groups in
 * a fixed order; templatePath places names taken from the settings. The only state is m_path, and
 * every lookup reads the folder anew.
 */
#include "FormsFolder.h"

#include <QCollator>
#include <QDir>
#include <QFileInfo>
#include <QLocale>

#include <algorithm>

QString FormsFolder::fileName(const QString &caption, const QString &suffix, const QString &name)
{
    // E.g. caption "Docs", suffix "_Продажи", name "Tag" give
    // "ЛорвантаУчет_Docs_Продажи_Tag.html"; an empty suffix leaves one underscore between caption
    // and name.
    return prefix() + caption + suffix + QLatin1Char('_') + name + extension();
}

QStringList FormsFolder::menuNames(const QString &caption, const QString &suffix) const
{
    const QString head = prefix() + caption + suffix + QLatin1Char('_');
    const QStringList files =
        QDir(m_path).entryList({head + QLatin1Char('*') + extension()}, QDir::Files);
    QStringList names;
    for (const QString &file : files) {
        // The name filter ignores case; the file is found again by its exact name.
        if (!file.startsWith(head) || !file.endsWith(extension()))
            continue;
        // For head "ЛорвантаУчет_Docs_" and file "ЛорвантаУчет_Docs_Tag.html" this leaves "Tag"; a
        // file of head and extension alone gives an empty name, which is dropped.
        const QString name = file.mid(head.size(), file.size() - head.size() - extension().size());
        if (!name.isEmpty())
            names << name;
    }
    QCollator collator{QLocale(QLocale::Russian, QLocale::Russia)};
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Numeric mode puts "Tag 2" before "Tag 10".
    collator.setNumericMode(true);
    std::sort(names.begin(), names.end(), collator);
    return names;
}

QString FormsFolder::resolve(const QString &caption, const QString &suffix,
                             const QString &name) const
{
    // The menu's own group comes first: otherwise the outgoing documents'
    // menu would print an incoming template of the same name.
    const QStringList groups{suffix,         QString(),       salesGroup(),
                             catalogGroup(), incomingGroup(), outgoingGroup()};
    const QDir dir(m_path);
    // The first group whose file exists wins, so the order of groups decides which template a name
    // prints.
    for (const QString &group : groups) {
        const QString file = dir.filePath(fileName(caption, group, name));
        // isFile passes over a folder of that name.
        if (QFileInfo(file).isFile())
            return file;
    }
    return {};
}

QString FormsFolder::templatePath(const QString &settingsName) const
{
    if (settingsName.isEmpty())
        return {};
    // Only '/' is looked for, so such a name is returned as written, whether relative or absolute.
    if (settingsName.contains(QLatin1Char('/')))
        return settingsName;
    return QDir(m_path).filePath(settingsName);
}
