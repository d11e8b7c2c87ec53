#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// The files a simulated register keeps in its folder: its state and its
// settings (JSON text). Reads are forgiving (a missing file is no file);
// writes replace the file atomically so that a crash never leaves half a state.
namespace SimFiles {

QString path(const QString &folder, const char *fileName);
// The file's bytes; none when it does not exist or cannot be read.
std::optional<QByteArray> read(const QString &folder, const char *fileName);
// Writes the whole file through a temporary one; false when that failed.
bool save(const QString &folder, const char *fileName, const QByteArray &data);

// Settings of a simulator (S::FileName, S::fromText, toText): the defaults
// when the file is missing or not ours.
template <class S> S loadSettings(const QString &folder)
{
    const std::optional<QByteArray> data = read(folder, S::FileName);
    return data ? S::fromText(QString::fromUtf8(*data)) : S();
}

template <class S> bool saveSettings(const QString &folder, const S &settings)
{
    return save(folder, S::FileName, settings.toText().toUtf8());
}

} // namespace SimFiles
