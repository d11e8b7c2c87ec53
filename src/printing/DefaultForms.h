#pragma once

#include <QString>
#include <QStringList>

// The report templates shipped with the program (Qt resources made from
// forms/ of the source tree) and their first copy into the forms folder.
class DefaultForms
{
public:
    struct Installed
    {
        // File names written into the folder.
        QStringList copied;
        // Why the folder could not take the templates; empty when it could.
        QString error;
    };

    // File names of the shipped templates.
    static QStringList names();
    // The text of a shipped template; empty for an unknown name.
    static QString text(const QString &name);

    // Copies the shipped templates into `folder` (made when missing) when it
    // holds no ".html" template yet. An existing file is never overwritten.
    static Installed install(const QString &folder);
};
