// The update archive: whatever the bytes, the program taken out is within the
// size limit and comes with no error, or nothing comes out with the reason;
// a program packed by libzip comes out byte for byte (or is refused when it
// exceeds the limit). Extraction writes no file: the program is only ever
// in memory until the update writes it under its own fixed name.
#include "FuzzSupport.h"

#include "exchange/UpdateArchive.h"

#include <zip.h>

#include <QByteArray>

namespace {

constexpr qint64 kLimit = 1024;

void checkOutcome(const UpdateArchive::Extracted &out)
{
    FUZZ_CHECK(out.program.size() <= kLimit);
    FUZZ_CHECK(out.program.isEmpty() != out.error.isEmpty());
}

// An archive with `content` as the program (and a second entry before it).
QByteArray packed(const QByteArray &content, bool deflate)
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t *buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    FUZZ_CHECK(buffer);
    zip_source_keep(buffer);
    zip_t *zip = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
    FUZZ_CHECK(zip);
    static const char readme[] = "readme";
    zip_source_t *other = zip_source_buffer(zip, readme, sizeof readme - 1, 0);
    FUZZ_CHECK(zip_file_add(zip, "readme.txt", other, 0) >= 0);
    zip_source_t *program = zip_source_buffer(zip, content.constData(), content.size(), 0);
    const zip_int64_t index = zip_file_add(zip, UpdateArchive::ProgramEntry, program, 0);
    FUZZ_CHECK(index >= 0);
    FUZZ_CHECK(zip_set_file_compression(zip, zip_uint64_t(index),
                                        deflate ? ZIP_CM_DEFLATE : ZIP_CM_STORE, 0) == 0);
    FUZZ_CHECK(zip_close(zip) == 0);

    FUZZ_CHECK(zip_source_open(buffer) == 0);
    FUZZ_CHECK(zip_source_seek(buffer, 0, SEEK_END) == 0);
    const zip_int64_t size = zip_source_tell(buffer);
    FUZZ_CHECK(zip_source_seek(buffer, 0, SEEK_SET) == 0);
    QByteArray bytes(qsizetype(size), '\0');
    FUZZ_CHECK(zip_source_read(buffer, bytes.data(), zip_uint64_t(size)) == size);
    zip_source_close(buffer);
    zip_source_free(buffer);
    zip_error_fini(&error);
    return bytes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    checkOutcome(UpdateArchive::extractProgram(bytes, UpdateArchive::ProgramEntry, kLimit));

    // The input as the program of a good archive.
    if (size > 2 * kLimit)
        return 0;
    const bool deflate = size > 0 && (data[0] & 1);
    const UpdateArchive::Extracted out =
        UpdateArchive::extractProgram(packed(bytes, deflate), UpdateArchive::ProgramEntry, kLimit);
    checkOutcome(out);
    if (!bytes.isEmpty() && bytes.size() <= kLimit)
        FUZZ_CHECK(out.program == bytes);
    else
        FUZZ_CHECK(out.program.isEmpty());
    return 0;
}
