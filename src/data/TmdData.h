#pragma once

#include "GridLayoutStore.h"
#include "ParamsStore.h"
#include "fb/Fb.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

class Clock;
class Prompt;

// The data module: the one connection of the interface thread (`DB`) with
// its main transaction (`Tr`), the parameters and grid layout stores, the
// workplace registration, the database version and the backup.
class TmdData : public QObject
{
    Q_OBJECT

public:
    using Bindings = std::vector<std::pair<QString, fb::Value>>;

    struct BackupTarget
    {
        QString server;   // "Localhost" for the local protocol
        bool tcp = false;
        QString database; // the database file as the server sees it
        QString file;     // the backup file as the server sees it
    };
    struct BackupObserver
    {
        std::function<void(const QString &)> status;       // status panel 0
        std::function<void(int position, int maximum)> progress;
    };

    TmdData(Prompt &prompt, const Clock &clock, QString programFolder, QStringList commandLine,
            QString computerName);
    ~TmdData();

    // Start-up of the data module: the XML parameters, the connection (a
    // missing local database is created), the version and the workplace.
    // Never throws; without a database the program starts logged out.
    void DataModuleCreate(const std::function<void(const QString &)> &splash = nullptr);
    bool isCreating() const { return m_creating; }

    // The connection parameters as they stand now (read afresh before every
    // connect): DBName, DBUser, DBPassword, DBCharset, DBDLLName of item
    // "DBParams_" + computer name. A relative local DBName is taken in the
    // program folder; `asStored` leaves it as the settings show it.
    fb::ConnectParams connectionParams(bool asStored = false) const;
    // A local database path relative to the program folder made absolute;
    // "server:path" and absolute paths as they are.
    QString resolveDatabase(const QString &database) const;
    QString paramsItem() const { return QStringLiteral("DBParams_") + m_computerName; }
    // Connects (when not connected), upgrades the schema and starts `Tr`.
    // With createIfMissing a local database file that does not exist in an
    // existing folder is created from the schema. A database that is not the
    // terminal's, or of a newer program, is refused untouched. Throws
    // fb::Error with the reason in Russian.
    void connect(bool createIfMissing = false);
    void disconnect();
    // A handle exists; whether the server still answers is checkConnection().
    bool isConnected() const { return m_db.isConnected(); }
    // Asks the server with a cheap select; a connection that no longer
    // answers is dropped (listeners are told first) and false returned.
    bool checkConnection();
    QString lastConnectError() const { return m_lastError; }

    fb::Attachment &DB() { return m_db; }
    fb::Transaction &Tr() { return m_tr; }
    ParamsStore &params() { return m_params; }
    GridLayoutStore &grids() { return m_grids; }

    // "select gen_id(BASE_VERSION, 0) from rdb$database"; stored as the version.
    int readDatabaseVersion();
    int databaseVersion() const { return m_version; }
    int workplaceKey() const { return m_workplaceKey; }
    const QString &computerName() const { return m_computerName; }
    QString programFolder() const { return m_programFolder; }

    // An opened select on `Tr`; the caller owns it. Throws fb::Error.
    std::unique_ptr<fb::Statement> openQuery(const QString &sql, const Bindings &values = {});
    // One statement in a transaction of its own, committed; false on failure.
    bool execSQL(const QString &sql, const Bindings &values = {});

    // Server-side backup named "<base>_<dd>.fbk" in the database's folder.
    // `source` gives the database text, user and password (the settings
    // window's fields). Throws fb::Error after reporting the end as usual.
    void backup(const QString &baseName, const fb::ConnectParams &source,
                const BackupObserver &observer = {});
    static BackupTarget backupTarget(const QString &databaseText, const QString &baseName,
                                     int dayOfMonth);

    // A stable integer for this computer from the machine id; -1 when none.
    static int computeWorkplaceKey(const QString &machineIdFile = QStringLiteral("/etc/machine-id"));
    // The host name cut to 50 characters.
    static QString localComputerName();

    // Log lines of the data module ("Версия БД - 12"); the work log attaches here.
    void setLogger(std::function<void(const QString &)> log) { m_log = std::move(log); }
    // What was told before the work log ran (a parameters file put aside)
    // goes into it now.
    void logEarlyNotices();

signals:
    // The connection is about to go (a disconnect or a dead one dropped):
    // whatever hangs on it (event listeners) lets go now.
    void disconnecting();
    // A connection has been opened (at start or after a lost one).
    void connected();

private:
    void dropConnection();
    void registerWorkplace();
    void log(const QString &line) const;
    // Shown at once and logged (later, when the work log is not there yet).
    void notice(const QString &text);

    Prompt &m_prompt;
    const Clock &m_clock;
    QString m_programFolder;
    QString m_computerName;
    ParamsStore m_params;
    GridLayoutStore m_grids;
    fb::Attachment m_db;
    fb::Transaction m_tr;
    int m_version = 0;
    int m_workplaceKey = -1;
    bool m_creating = false;
    QString m_lastError;
    std::function<void(const QString &)> m_log;
    QStringList m_pendingLog;
};
