/*
 * Reads and writes whole files in a simulator's folder. path joins the folder and the name, read
 * returns the bytes or nothing, and save writes through QSaveFile so the old file stays until the
 * new one is complete.
 */
#include "SimFiles.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

namespace SimFiles {

QString path(const QString &folder, const char *fileName)
{
    return QDir(folder).filePath(QString::fromLatin1(fileName));
}

std::optional<QByteArray> read(const QString &folder, const char *fileName)
{
    QFile file(path(folder, fileName));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

bool save(const QString &folder, const char *fileName, const QByteArray &data)
{
    // QSaveFile writes to a temporary file; commit renames it over the target and returns false,
    // keeping the old file, when opening or any write failed.
    QSaveFile file(path(folder, fileName));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(data);
    return file.commit();
}

} // namespace SimFiles
