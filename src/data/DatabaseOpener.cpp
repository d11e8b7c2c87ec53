/*
 * Opens Firebird databases for the terminal. It decides whether a database string names a local
 * file, creates a missing local file when asked, and turns engine errors into Russian messages for
 * the user. open is the entry point. For an existing local file it first attaches to a temporary
 * copy, reads its schema state and passes that state to SchemaUpgrader::ensureUsable. Only then is
 * the original attached, and SchemaUpgrader::upgrade is run. fileIdentity lets a caller skip that
 * inspection for a file it has already checked.
 */
#include "DatabaseOpener.h"

#include "SchemaUpgrader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <ibase.h>

#include <cerrno>
#include <sys/stat.h>

// Example: "C:\x.fdb" has its colon at index 1 and "/var/db.fdb" has none, so both are local.
// "server:/db.fdb" has its colon at index 6 and is remote. A Unix path with a colon further in
// also counts as remote.
bool DatabaseOpener::isLocal(const QString &database)
{
    // "C:\x.fdb" style drive letters and absolute or relative Unix paths are
    // local; "host:path" and "host/port:path" are not.
    const int colon = int(database.indexOf(QLatin1Char(':')));
    return colon < 0 || colon == 1;
}

// True only for a local path where nothing exists yet, not even a dangling link, and whose parent
// folder exists.
bool DatabaseOpener::canCreate(const QString &database)
{
    if (!isLocal(database))
        return false;
    const QFileInfo file(database);
    // exists() follows links: a dangling link is not a missing file
    if (file.exists() || file.isSymLink())
        return false;
    return QFileInfo(file.absolutePath()).isDir();
}

// The checks run in order and the first match wins, so a permission error is reported before a
// not-found error. The os lambda looks for a system error number among those the engine error
// carries.
QString DatabaseOpener::reason(const fb::Error &e, const QString &database)
{
    const auto os = [&](int code) {
        return std::find(e.osErrors().begin(), e.osErrors().end(), intptr_t(code)) !=
               e.osErrors().end();
    };
    if (e.hasCode(isc_login))
        return QStringLiteral("Неверное имя пользователя или пароль базы данных %1.").arg(database);
    if (e.hasCode(isc_no_priv) || os(EACCES) || os(EPERM) || os(EROFS))
        return QStringLiteral("Нет прав на чтение и запись файла базы данных %1. Проверьте права "
                              "доступа к файлу.")
            .arg(database);
    if (os(EISDIR))
        return QStringLiteral("По указанному пути %1 находится папка, а не файл базы данных.")
            .arg(database);
    if (e.hasCode(isc_already_opened) || e.hasCode(isc_lock_timeout) || os(EAGAIN) ||
        os(EWOULDBLOCK))
        return QStringLiteral("База данных %1 занята другой программой. Закройте её или "
                              "подключайтесь через сервер Firebird.")
            .arg(database);
    if (os(ENOENT) || os(ENOTDIR))
        return QStringLiteral("Файл базы данных %1 не найден.").arg(database);
    if (e.hasCode(isc_bad_db_format))
        return QStringLiteral("Файл %1 не является базой данных.").arg(database);
    if (e.hasCode(isc_wrong_ods))
        return QStringLiteral("База данных %1 создана несовместимой версией Firebird.")
            .arg(database);
    // An I/O error without a system error: the engine read less than the
    // header promised (a file cut short).
    if (e.hasCode(isc_db_corrupt) || e.hasCode(isc_bad_checksum) || e.hasCode(isc_badpage) ||
        (e.hasCode(isc_io_error) && e.osErrors().empty()))
        return QStringLiteral("Файл базы данных %1 повреждён.").arg(database);
    if (e.isConnectionLost() || e.hasCode(isc_net_connect_err) || e.hasCode(isc_unavailable))
        return QStringLiteral("Нет связи с сервером базы данных %1.").arg(database);
    // The fallback keeps the engine's own text after the path.
    return QStringLiteral("Не удалось открыть базу данных %1: %2").arg(database, e.text());
}

// The original file is never attached here, only the copy in the temporary folder. Any failure to
// copy or attach returns quietly, leaving the real attach in open to report the cause.
void DatabaseOpener::inspectCopy(const fb::ConnectParams &params)
{
    QTemporaryDir dir;
    if (!dir.isValid())
        return;
    const QString copy = dir.filePath(QStringLiteral("inspect.fdb"));
    if (!QFile::copy(params.database, copy))
        return; // the attach below tells why the file cannot be read
    fb::ConnectParams p = params;
    p.database = copy;
    SchemaUpgrader::State state;
    try {
        fb::Attachment att = fb::Attachment::attach(p);
        state = SchemaUpgrader::inspect(att);
    } catch (const fb::Error &) {
        return; // so will the original: its attach gives the reason
    }
    // Called outside the try, so whatever ensureUsable throws reaches the caller instead of being
    // swallowed as an attach failure.
    SchemaUpgrader::ensureUsable(state, params.database);
}

// Device number, inode number and canonical path, for example "2049:131073:/srv/db.fdb". The
// canonical path resolves links, so two names of the same file give the same identity. The result
// is empty for a remote name, a non-regular file or a failed stat.
QString DatabaseOpener::fileIdentity(const QString &database)
{
    if (!isLocal(database))
        return {};
    const QFileInfo file(database);
    struct stat st{};
    if (!file.isFile() || ::stat(QFile::encodeName(file.canonicalFilePath()).constData(), &st) != 0)
        return {};
    return QStringLiteral("%1:%2:%3")
        .arg(qulonglong(st.st_dev))
        .arg(qulonglong(st.st_ino))
        .arg(file.canonicalFilePath());
}

fb::Attachment DatabaseOpener::open(const fb::ConnectParams &params, bool createIfMissing,
                                    const Progress &progress, bool *created,
                                    const QString &checkedIdentity)
{
    // Reset first, so *created stays false on every path that throws or attaches an existing file.
    if (created)
        *created = false;
    const QString &name = params.database;
    if (isLocal(name)) {
        const QFileInfo file(name);
        if (!file.exists() && !file.isSymLink()) {
            if (!QFileInfo(file.absolutePath()).isDir())
                throw fb::Error(QStringLiteral("Папка %1 для базы данных не существует.")
                                    .arg(QDir::toNativeSeparators(file.absolutePath())));
            if (!createIfMissing)
                throw fb::Error(QStringLiteral("Файл базы данных %1 не найден.").arg(name));
            fb::Attachment att;
            try {
                // Failure is rethrown with the path and the explained reason. The engine codes and
                // SQL code are kept so that callers can still test them.
                att = fb::Attachment::create(params);
            } catch (const fb::Error &e) {
                throw fb::Error(QStringLiteral("Не удалось создать базу данных %1: %2")
                                    .arg(name, reason(e, name)),
                                e.codes(), e.sqlCode());
            }
            if (created)
                *created = true;
            // A newly created database gets its schema before it is returned.
            SchemaUpgrader::upgrade(att, progress);
            return att;
        }
        // Inspection runs only for a readable regular file. It is skipped only when the caller
        // passes an identity equal to the file's current one, so an empty checkedIdentity always
        // inspects. Remote databases are never inspected.
        if (file.isFile() && file.isReadable()
            && (checkedIdentity.isEmpty() || fileIdentity(name) != checkedIdentity))
            inspectCopy(params);
    }
    fb::Attachment att;
    try {
        att = fb::Attachment::attach(params);
    } catch (const fb::Error &e) {
        // The message is replaced by the explained reason. The codes, SQL code and system errors
        // are carried over so that callers can still test them.
        fb::Error described(reason(e, name), e.codes(), e.sqlCode());
        described.setOsErrors(e.osErrors());
        throw described;
    }
    // Every successful open, local or remote, brings the schema up to date before returning.
    SchemaUpgrader::upgrade(att, progress);
    return att;
}
