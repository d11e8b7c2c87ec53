#pragma once

#include <QByteArray>
#include <QString>

// The program out of a downloaded update archive.
namespace UpdateArchive {

// The archive's entry holding the Linux program (the Windows builds named it
// "cash.exe").
inline constexpr char ProgramEntry[] = "cash";

// More than this is not a build of ours: extraction stops there, so a small
// archive that unpacks to gigabytes cannot fill the memory or the disk.
inline constexpr qint64 DefaultSizeLimit = 256LL * 1024 * 1024;

struct Extracted
{
    QByteArray program; // the entry's bytes; empty on failure
    QString error;      // why nothing came out, as a line for the work log
};

// The entry `entryName` of the zip `archive`, at most `sizeLimit` bytes.
// Refuses what is not a zip, a zip without the entry, an entry larger than
// the limit (whatever its header claims) and an entry whose checksum is wrong.
Extracted extractProgram(const QByteArray &archive, const QString &entryName = ProgramEntry,
                         qint64 sizeLimit = DefaultSizeLimit);

} // namespace UpdateArchive
