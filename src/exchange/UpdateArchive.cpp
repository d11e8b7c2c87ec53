/*
 * Takes one named entry out of an in-memory zip with libzip, within a byte limit. The archive's
 * bytes are wrapped as a zip source without copying, opened read-only with consistency checks, and
 * the entry is found by its exact name and read in 64 KiB chunks. Each failure returns an empty
 * program with a log line, and the unique_ptr deleters close the entry and discard the archive on
 * every return path.
 */
#include "UpdateArchive.h"

#include <zip.h>

#include <memory>

namespace UpdateArchive {

namespace {

struct ZipCloser
{
    // zip_discard closes the read-only archive without writing anything back.
    void operator()(zip_t *z) const { zip_discard(z); }
};
struct EntryCloser
{
    void operator()(zip_file_t *f) const { zip_fclose(f); }
};

Extracted failed(const QString &error)
{
    return {QByteArray(), error};
}

} // namespace

Extracted extractProgram(const QByteArray &archive, const QString &entryName, qint64 sizeLimit)
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t *source =
        zip_source_buffer_create(archive.constData(), zip_uint64_t(archive.size()), 0, &error);
    if (!source) {
        zip_error_fini(&error);
        return failed(QStringLiteral("Обновление не установлено: архив не читается"));
    }
    std::unique_ptr<zip_t, ZipCloser> zip(
        zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error));
    zip_error_fini(&error);
    if (!zip) {
        // A source whose open failed still belongs to the caller, so it is freed here; after a
        // successful open, the zip owns it.
        zip_source_free(source);
        return failed(QStringLiteral("Обновление не установлено: ответ сервера не является "
                                     "zip-архивом"));
    }
    const QByteArray name = entryName.toUtf8();
    // Flags of 0 make the name match exactly, with case counted.
    const zip_int64_t index = zip_name_locate(zip.get(), name.constData(), 0);
    if (index < 0)
        return failed(
            QStringLiteral("Обновление не установлено: в архиве нет файла \"%1\"").arg(entryName));
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(zip.get(), zip_uint64_t(index), 0, &st) != 0)
        return failed(QStringLiteral("Обновление не установлено: архив поврежден"));
    const QString tooLarge =
        QStringLiteral("Обновление не установлено: файл \"%1\" в архиве больше %2 байт")
            .arg(entryName)
            .arg(sizeLimit);
    // A header that states its size lets an oversized entry be refused before anything is
    // decompressed.
    if ((st.valid & ZIP_STAT_SIZE) && st.size > zip_uint64_t(sizeLimit))
        return failed(tooLarge);

    std::unique_ptr<zip_file_t, EntryCloser> file(
        zip_fopen_index(zip.get(), zip_uint64_t(index), 0));
    if (!file)
        return failed(QStringLiteral("Обновление не установлено: архив поврежден"));
    // The header's size may lie: count what really comes out.
    QByteArray out;
    QByteArray chunk(64 * 1024, '\0');
    for (;;) {
        const zip_int64_t n = zip_fread(file.get(), chunk.data(), zip_uint64_t(chunk.size()));
        if (n < 0)
            return failed(QStringLiteral("Обновление не установлено: архив поврежден"));
        if (n == 0)
            break;
        // The test runs before the append, so out never grows past the limit. For example, with
        // the 256 MiB default, 4096 full chunks reach it exactly, and any further byte fails.
        if (out.size() + n > sizeLimit)
            return failed(tooLarge);
        out.append(chunk.constData(), qsizetype(n));
    }
    // An entry with no bytes is refused, since it cannot be a program.
    if (out.isEmpty())
        return failed(
            QStringLiteral("Обновление не установлено: файл \"%1\" в архиве пуст").arg(entryName));
    return {out, QString()};
}

} // namespace UpdateArchive
