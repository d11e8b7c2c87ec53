#include "ProgramFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <unistd.h>

namespace ProgramFolder {

QString name()
{
    return QStringLiteral("cash");
}

QString choose(const Inputs &in)
{
    if (!in.cashHome.isEmpty())
        return QDir(in.cashHome).absolutePath();
    if (in.executableFolderWritable)
        return in.executableFolder;
    // Only an absolute $XDG_DATA_HOME counts; a relative one is to be ignored.
    const QString data = QDir::isAbsolutePath(in.xdgDataHome)
                             ? in.xdgDataHome
                             : QDir(in.homeFolder).filePath(QStringLiteral(".local/share"));
    return QDir::cleanPath(QDir(data).filePath(name()));
}

QString path()
{
    Inputs in;
    in.cashHome = qEnvironmentVariable("CASH_HOME");
    in.executableFolder =
        QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QDir::currentPath();
    // access() and not the permission bits: it answers for this user, its groups and ACLs.
    in.executableFolderWritable =
        ::access(QFile::encodeName(in.executableFolder).constData(), W_OK) == 0;
    in.xdgDataHome = qEnvironmentVariable("XDG_DATA_HOME");
    in.homeFolder = QDir::homePath();
    const QString folder = choose(in);
    if (in.cashHome.isEmpty() && !in.executableFolderWritable)
        QDir().mkpath(folder);
    return folder;
}

QString file(const QString &name)
{
    return QDir(path()).filePath(name);
}

} // namespace ProgramFolder
