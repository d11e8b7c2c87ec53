/*
 * Holds the program's one database connection and the settings around it: the parameters file in
 * the program folder, the connection settings read from it, and the shared transaction that
 * parameter and grid access use. DataModuleCreate is the start-up path. It opens the parameters,
 * connects (creating a missing database file when allowed), reads the vendor version generator and
 * registers this machine as a workplace. connect and disconnect hand the attachment and
 * transaction to m_params and m_grids, or take them back, and emit signals around that. Queries
 * opened with openQuery run in the shared transaction, while execSQL runs each statement in its
 * own committed transaction.
 */
#include "TmdData.h"

#include "DatabaseOpener.h"
#include "common/Clock.h"
#include "common/OwnerOnlyFiles.h"
#include "common/Prompt.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>

namespace {

// Default password of the database user, as the installation sets it up;
// the setting DBPassword replaces it.
const char *const kDefaultDbPassword = "plovindur";

} // namespace

// The computer name is cut to 50 characters before m_params and m_grids receive it.
TmdData::TmdData(Prompt &prompt, const Clock &clock, QString programFolder,
                 QStringList commandLine, QString computerName)
    : m_prompt(prompt), m_clock(clock), m_programFolder(std::move(programFolder)),
      m_computerName(computerName.left(50)),
      m_params(QDir(m_programFolder).filePath(QStringLiteral("regparams.xml")),
               std::move(commandLine), m_computerName),
      m_grids(m_computerName)
{
    m_params.setClock(&m_clock);
    m_params.setNoticeHandler([this](const QString &text) { notice(text); });
}

TmdData::~TmdData()
{
    disconnect();
}

// A relative file name is taken from the program folder; for example "data/x.fdb" becomes
// "<program folder>/data/x.fdb". An empty name is returned as it is.
QString TmdData::resolveDatabase(const QString &database) const
{
    // "server:path" and "C:\path" stay as the client library takes them.
    if (database.isEmpty() || database.contains(QLatin1Char(':'))
        || !QDir::isRelativePath(database))
        return database;
    return QDir::cleanPath(QDir(m_programFolder).filePath(database));
}

// With asStored set, DBName comes back as written in the settings, without resolving a relative
// path.
fb::ConnectParams TmdData::connectionParams(bool asStored) const
{
    const QString item = paramsItem();
    fb::ConnectParams p;
    p.database = m_params.read(item, QStringLiteral("DBName"),
                               QDir(m_programFolder).filePath(QStringLiteral("LORVANTA.FDB")),
                               true);
    if (!asStored)
        p.database = resolveDatabase(p.database);
    p.user = m_params.read(item, QStringLiteral("DBUser"), QStringLiteral("SYSDBA"), true);
    p.password = m_params.read(item, QStringLiteral("DBPassword"),
                               QString::fromLatin1(kDefaultDbPassword), true);
    p.charset = m_params.read(item, QStringLiteral("DBCharset"), QStringLiteral("WIN1251"), true);
    p.clientLibrary = m_params.read(item, QStringLiteral("DBDLLName"),
                                    QStringLiteral("libfbclient.so.2"), true);
    return p;
}

void TmdData::connect(bool createIfMissing)
{
    if (m_db.isConnected()) {
        // An existing attachment whose transaction has ended gets a fresh one. commitRetaining
        // keeps it active for the queries that follow.
        if (!m_tr.isActive()) {
            m_tr = m_db.startTransaction();
            m_tr.commitRetaining();
        }
        return;
    }
    const fb::ConnectParams p = connectionParams();
    // The local file opened last time needs no check on a copy (see open()).
    const QString checkedParam = QStringLiteral("DBChecked");
    // The identity stored after the last successful open is passed to the opener. A new value is
    // stored after this open only when the file's identity is known and differs from it.
    const QString checked = m_params.read(paramsItem(), checkedParam, {}, true);
    try {
        bool created = false;
        m_db = DatabaseOpener::open(
            p, createIfMissing && m_params.mayCreateDatabase(),
            [this](const QString &script) {
                log(QStringLiteral("Обновление базы данных: %1").arg(script));
            },
            &created, checked);
        if (created)
            log(QStringLiteral("Создана база данных %1").arg(p.database));
        const QString identity = DatabaseOpener::fileIdentity(p.database);
        if (!identity.isEmpty() && identity != checked)
            m_params.keepInFile(paramsItem(), checkedParam, identity);
        m_tr = m_db.startTransaction();
        m_tr.commitRetaining();
    } catch (const fb::Error &e) {
        // On failure every handle is released and m_params and m_grids are cut off before the
        // error goes on. The text stays in m_lastError for DataModuleCreate to show.
        m_lastError = e.text();
        m_tr = fb::Transaction();
        m_db = fb::Attachment();
        m_params.setConnection(nullptr, nullptr);
        m_grids.setConnection(nullptr, nullptr);
        throw;
    }
    // The connection is handed over only after it is fully open, so connected() listeners can
    // already query through m_params and m_grids.
    m_lastError.clear();
    m_params.setConnection(&m_db, &m_tr);
    m_grids.setConnection(&m_db, &m_tr);
    emit connected();
}

void TmdData::disconnect()
{
    // disconnecting() is emitted only when an attachment exists, while the handles are still
    // usable.
    if (m_db.isConnected())
        emit disconnecting();
    m_params.setConnection(nullptr, nullptr);
    m_grids.setConnection(nullptr, nullptr);
    // An error on the final commit is swallowed so that disconnect, which the destructor also
    // calls, never throws.
    try {
        if (m_tr.isActive())
            m_tr.commit();
    } catch (const fb::Error &) {
    }
    m_tr = fb::Transaction();
    m_db = fb::Attachment();
}

bool TmdData::checkConnection()
{
    if (!m_db.isConnected())
        return false;
    try {
        fb::Transaction own;
        // The shared transaction is used when it is active. Otherwise a temporary one lives only
        // for this check.
        fb::Transaction &tr = m_tr.isActive() ? m_tr : (own = m_db.startTransaction());
        fb::Statement ping(m_db, tr, QStringLiteral("SELECT 1 FROM RDB$DATABASE"));
        ping.next();
        ping.close();
        return true;
    } catch (const fb::Error &e) {
        log(QStringLiteral("Соединение с базой данных потеряно: %1").arg(e.text()));
        dropConnection();
        return false;
    }
}

void TmdData::dropConnection()
{
    // Unlike disconnect, nothing is committed, and disconnecting() is always emitted.
    emit disconnecting();
    m_params.setConnection(nullptr, nullptr);
    m_grids.setConnection(nullptr, nullptr);
    // Rolling back or detaching a dead attachment fails; the handles are
    // released all the same and nothing is thrown.
    m_tr = fb::Transaction();
    m_db = fb::Attachment();
}

int TmdData::readDatabaseVersion()
{
    // gen_id with a step of 0 reads the generator without moving it. Without a connection
    // openQuery throws, and m_version keeps its old value.
    auto q = openQuery(QStringLiteral("select gen_id(BASE_VERSION, 0) from rdb$database"));
    m_version = q->next() ? q->row().toInt(0) : 0;
    return m_version;
}

void TmdData::DataModuleCreate(const std::function<void(const QString &)> &splash)
{
    m_creating = true;
    m_params.openXml();
    QCoreApplication::processEvents();
    try {
        // The first attempt never creates a database. Its error only matters through m_lastError
        // and isConnected.
        connect(false);
    } catch (const fb::Error &) {
    }
    // Only a file that is not there is created; any other failure keeps its
    // reason for the error below.
    const QString database = connectionParams().database;
    // Creation is offered only when the first attempt failed, the opener allows creating the file,
    // and the parameters permit it.
    const bool create = !isConnected() && DatabaseOpener::canCreate(database)
                        && m_params.mayCreateDatabase();
    if (create) {
        m_prompt.message(Prompt::applicationTitle(),
                         QStringLiteral("Не удалось подключиться к базе данных по указанному пути "
                                        "(%1). База данных будет создана.")
                             .arg(database),
                         Prompt::Icon::Warning, Prompt::Ok, Prompt::Ok);
    }
    if (splash)
        splash(QStringLiteral("Идет открытие БД"));
    // Errors here are swallowed as well; what is left unconnected is reported below from
    // m_lastError.
    try {
        if (!isConnected())
            connect(create);
        readDatabaseVersion();
    } catch (const fb::Error &) {
    }
    m_computerName = m_computerName.left(50);
    // The key is computed even without a connection, so m_workplaceKey is set on every start.
    m_workplaceKey = computeWorkplaceKey();
    if (isConnected())
        registerWorkplace();
    else
        m_prompt.error(m_lastError.isEmpty() ? QStringLiteral("Нет подключения к базе данных")
                                             : m_lastError);
    m_creating = false;
}

void TmdData::registerWorkplace()
{
    // A failed lookup is shown to the user and stops the registration. A row already present for
    // this key means there is nothing to insert.
    try {
        auto q = openQuery(QStringLiteral("SELECT ID FROM WORKPLACES WHERE KEY_ID = :KEY_ID "
                                          "AND TYPE_ID = 2"),
                           {{QStringLiteral("KEY_ID"), int64_t(m_workplaceKey)}});
        if (q->next())
            return;
    } catch (const fb::Error &e) {
        m_prompt.error(e.text());
        return;
    }
    // execSQL commits the row at once in its own transaction, and a failure there is only logged.
    execSQL(QStringLiteral("INSERT INTO WORKPLACES (TYPE_ID, KEY_ID, DESCRIPTION, ADDRESS) "
                           "VALUES (2, :KEY_ID, :DESCRIPTION, :ADDRESS)"),
            {{QStringLiteral("KEY_ID"), int64_t(m_workplaceKey)},
             {QStringLiteral("DESCRIPTION"), QString()},
             {QStringLiteral("ADDRESS"), QString()}});
}

// The statement runs in the shared transaction and is already executed. The caller owns it and
// reads rows with next().
std::unique_ptr<fb::Statement> TmdData::openQuery(const QString &sql, const Bindings &values)
{
    if (!m_db.isConnected() || !m_tr.isActive())
        throw fb::Error(QStringLiteral("Нет подключения к базе данных"));
    auto st = std::make_unique<fb::Statement>(m_db, m_tr, sql);
    for (const auto &[name, value] : values)
        st->bind(name, value);
    st->execute();
    return st;
}

// Without an attachment the method returns false and logs nothing. Errors are logged and return
// false rather than throwing.
bool TmdData::execSQL(const QString &sql, const Bindings &values)
{
    if (!m_db.isConnected())
        return false;
    try {
        fb::Transaction tr = m_db.startTransaction();
        fb::Statement st(m_db, tr, sql);
        for (const auto &[name, value] : values)
            st.bind(name, value);
        st.execute();
        st.close();
        tr.commit();
        return true;
    } catch (const fb::Error &e) {
        log(e.text());
        return false;
    }
}

TmdData::BackupTarget TmdData::backupTarget(const QString &databaseText, const QString &baseName,
                                            int dayOfMonth)
{
    BackupTarget t;
    // Worked cases: "C:\db\x.fdb" has one colon at position 1, so it is local.
    // "localhost:/d/x.fdb" is local with database "/d/x.fdb". "srv:/d/x.fdb" and "srv:D:\x.fdb" go
    // over TCP to "srv".
    const int colons = int(databaseText.count(QLatin1Char(':')));
    const int firstColon = int(databaseText.indexOf(QLatin1Char(':')));
    const bool localhostPrefix = databaseText.startsWith(QLatin1String("localhost:"),
                                                         Qt::CaseInsensitive);
    // Two colons ("srv:D:\x.fdb") or an upper-case "LOCALHOST:" go over TCP.
    // A Unix server path has one colon after a host name ("srv:/data/x.fdb"):
    // that goes over TCP too, unless the host is a "localhost" in another case.
    const bool tcp = colons == 2 || databaseText.startsWith(QLatin1String("LOCALHOST:"))
                     || (colons == 1 && firstColon > 1 && !localhostPrefix);
    if (!tcp) {
        t.server = QStringLiteral("Localhost");
        // "localhost:" is 10 characters long, so the prefix is cut off in any case.
        t.database = localhostPrefix ? databaseText.mid(10) : databaseText;
    } else {
        t.tcp = true;
        t.server = databaseText.left(firstColon);
        t.database = databaseText.mid(firstColon + 1);
    }
    // Either slash ends the folder, so Windows and Unix paths both work. A bare file name gives an
    // empty folder.
    const int slash = int(std::max(t.database.lastIndexOf(QLatin1Char('\\')),
                                   t.database.lastIndexOf(QLatin1Char('/'))));
    const QString folder = slash >= 0 ? t.database.left(slash + 1) : QString();
    // The day is padded to two digits. For "D:\db\x.fdb", base name "tmd" and day 7, the file is
    // "D:\db\tmd_07.fbk", on the database's own server.
    t.file = folder + baseName + QLatin1Char('_')
             + QStringLiteral("%1").arg(dayOfMonth, 2, 10, QLatin1Char('0')) + QStringLiteral(".fbk");
    return t;
}

void TmdData::backup(const QString &baseName, const fb::ConnectParams &source,
                     const BackupObserver &observer)
{
    const BackupTarget t =
        backupTarget(resolveDatabase(source.database), baseName, m_clock.today().day());
    // Progress is reported on a scale of 30, with one step for each status line the backup
    // produces.
    int position = 0;
    if (observer.progress)
        observer.progress(0, 30);
    fb::BackupOptions o;
    o.server = t.server;
    o.tcp = t.tcp;
    o.database = t.database;
    o.backupFile = t.file;
    o.user = source.user;
    o.password = source.password;
    // finish runs on both paths, so the progress display is reset even when the backup fails
    // before the error is passed on.
    auto finish = [&] {
        if (observer.progress)
            observer.progress(0, 30);
        if (observer.status)
            observer.status(QStringLiteral("Резервная копия создана"));
    };
    try {
        // A local backup is written by this process: owner only (it holds
        // every user's password hash).
        const OwnerOnlyFiles ownerOnly;
        fb::backup(o, [&](const QString &line) {
            if (observer.status)
                observer.status(line);
            if (observer.progress)
                observer.progress(++position, 30);
        });
    } catch (const fb::Error &) {
        finish();
        throw;
    }
    finish();
}

int TmdData::computeWorkplaceKey(const QString &machineIdFile)
{
    QFile f(machineIdFile);
    // A missing, unreadable or blank machine id gives -1. A hashed key never does, because the
    // mask below keeps every key at 0 or above.
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    // Trimming keeps a trailing line break in the file from changing the key.
    const QByteArray id = f.readAll().trimmed();
    if (id.isEmpty())
        return -1;
    // FNV-1a, kept positive: the same machine always gets the same key.
    uint32_t h = 2166136261u;
    for (char c : id) {
        h ^= static_cast<unsigned char>(c);
        h *= 16777619u;
    }
    return int(h & 0x7fffffffu);
}

QString TmdData::localComputerName()
{
    // Cut to the same 50 characters the constructor applies.
    return QSysInfo::machineHostName().left(50);
}

void TmdData::log(const QString &line) const
{
    if (m_log)
        m_log(line);
}

void TmdData::logEarlyNotices()
{
    // The queue is emptied before the lines go to the log, so each early notice is logged exactly
    // once.
    for (const QString &line : std::exchange(m_pendingLog, {}))
        log(line);
}

void TmdData::notice(const QString &text)
{
    // Each notice is kept for the log and also shown to the user as a warning.
    m_pendingLog << text;
    m_prompt.warning(text);
}
