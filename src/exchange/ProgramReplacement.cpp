/*
 * Replaces a program file on disk. The new bytes are written to a ".new" sibling with the old
 * file's permissions and synced. The current file is then kept as a backup, through a hard link or
 * else a copy, and the new file is renamed over the program. Each of the three steps first asks
 * `stepAllowed`, and a refusal or failure at any step removes the ".new" file and returns a
 * message. An empty string means success, and the directory is then synced so that the rename is
 * stored on disk.
 */
#include "ProgramReplacement.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// After a rename, the directory entry reaches the disk only once the directory itself is synced. A
// folder that fails to open is passed over silently.
void syncFolder(const QString &filePath)
{
    const QByteArray dir = QFile::encodeName(QFileInfo(filePath).absolutePath());
    const int fd = ::open(dir.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

ProgramReplacement::ProgramReplacement(QString programPath) : m_programPath(std::move(programPath))
{
}

// The last character of the path is changed to 'o'. For example, "/opt/app/kassa" becomes
// "/opt/app/kasso".
QString ProgramReplacement::backupPath(const QString &programPath)
{
    if (programPath.isEmpty())
        return {};
    return programPath.left(programPath.size() - 1) + QLatin1Char('o');
}

QString ProgramReplacement::newFilePath(const QString &programPath)
{
    return programPath + QStringLiteral(".new");
}

QString ProgramReplacement::writeNew(const QString &path, const QByteArray &program)
{
    // The old file's permissions from the start (an executable stays one).
    const QFileDevice::Permissions permissions = QFile::permissions(m_programPath);
    // A leftover ".new" file from an earlier attempt is removed, because `NewOnly` fails on an
    // existing file.
    QFile::remove(path);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, permissions))
        return QStringLiteral("не удалось создать %1: %2").arg(path, file.errorString());
    // The data is synced before the rename, so the program name never points at a file whose
    // contents are not yet on disk.
    bool ok = file.write(program) == program.size() && file.flush() && ::fsync(file.handle()) == 0;
    const QString error = ok ? QString() : file.errorString();
    file.close();
    // The creation mask may have taken bits away.
    ok = ok && QFile::setPermissions(path, permissions);
    if (!ok) {
        QFile::remove(path);
        return QStringLiteral("не удалось записать %1: %2").arg(path, error);
    }
    return {};
}

QString ProgramReplacement::keepBackup()
{
    const QString backup = backupPath(m_programPath);
    const QByteArray from = QFile::encodeName(m_programPath);
    const QByteArray to = QFile::encodeName(backup);
    // `link` fails on an existing name, so the old backup is removed first. The link keeps the
    // current file's contents under the backup name when the rename replaces the program's name.
    QFile::remove(backup);
    if (::link(from.constData(), to.constData()) == 0)
        return {};
    // A file system without hard links: a copy does as well.
    if (QFile::copy(m_programPath, backup))
        return {};
    return QStringLiteral("не удалось сохранить %1 как %2").arg(m_programPath, backup);
}

QString ProgramReplacement::replace(const QByteArray &program)
{
    // Only an existing regular file is replaced. Nothing is written for a missing path.
    if (!QFileInfo(m_programPath).isFile())
        return QStringLiteral("нет файла программы %1").arg(m_programPath);
    const QString fresh = newFilePath(m_programPath);

    QString error;
    if (!stepAllowed(Step::WriteNew))
        error = QStringLiteral("запись нового файла прервана");
    else
        error = writeNew(fresh, program);
    if (error.isEmpty()) {
        if (!stepAllowed(Step::KeepBackup))
            error = QStringLiteral("сохранение прежней версии прервано");
        else
            error = keepBackup();
    }
    if (error.isEmpty()) {
        const QByteArray from = QFile::encodeName(fresh);
        const QByteArray to = QFile::encodeName(m_programPath);
        // On one file system, `rename` swaps the name in a single step, so the program path always
        // names either the old file or the new one.
        if (!stepAllowed(Step::RenameIntoPlace))
            error = QStringLiteral("замена файла программы прервана");
        else if (::rename(from.constData(), to.constData()) != 0)
            error = QStringLiteral("не удалось заменить %1: %2").arg(m_programPath, systemError());
    }
    if (!error.isEmpty()) {
        QFile::remove(fresh);
        return error;
    }
    syncFolder(m_programPath);
    return {};
}
