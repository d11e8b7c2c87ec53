#pragma once

#include <QString>
#include <QStringList>

// The folder of report templates ("Каталог печатных форм") and the names of
// the files in it: "ЛорвантаУчет_" + window caption + group suffix + "_" +
// template name + ".html". A window's print menu lists the templates found
// for its caption and group; choosing one finds its file again by name.
class FormsFolder
{
public:
    explicit FormsFolder(QString path) : m_path(std::move(path)) {}

    const QString &path() const { return m_path; }

    static QString prefix() { return QStringLiteral("ЛорвантаУчет_"); }
    static QString extension() { return QStringLiteral(".html"); }

    // The group suffixes of the windows with two menus.
    static QString salesGroup() { return QStringLiteral("_Продажи"); }
    static QString catalogGroup() { return QStringLiteral("_Картотека"); }
    static QString incomingGroup() { return QStringLiteral("_Приходные"); }
    static QString outgoingGroup() { return QStringLiteral("_Расходные"); }

    static QString fileName(const QString &caption, const QString &suffix, const QString &name);

    // The template names of a window's menu: the files named for this
    // caption and suffix, without that part of the name and without the
    // extension, sorted as in a Russian dictionary (case ignored).
    QStringList menuNames(const QString &caption, const QString &suffix) const;

    // The file a menu item prints, tried in turn: the menu's own group, no
    // group, then the groups sales, catalog, incoming, outgoing. Empty when
    // none exists.
    QString resolve(const QString &caption, const QString &suffix, const QString &name) const;

    // The file of a template named in the settings: a name that holds a
    // folder is used unchanged, a bare file name is taken inside the forms
    // folder. Empty for an empty name.
    QString templatePath(const QString &settingsName) const;

private:
    QString m_path;
};
