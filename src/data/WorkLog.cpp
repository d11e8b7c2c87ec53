/*
 * Keeps the log of one run in three places: the text in memory, a file in the folder appended
 * chunk by chunk, and a copy of the whole text in TBL_LOG_FILES written over TmdData's connection.
 * start() must come first, since append() and flush() do nothing while the log name is empty.
 * append() writes each chunk to the file at once but only marks the database copy dirty. It
 * flushes at once when the interval has passed, and otherwise arms the single-shot timer for the
 * time that remains.
 */
#include "WorkLog.h"

#include "TmdData.h"
#include "common/Clock.h"
#include "common/OwnerOnlyFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

WorkLog::WorkLog(TmdData &data, const Clock &clock, QString folder, QObject *parent)
    : QObject(parent), m_data(data), m_clock(clock), m_folder(std::move(folder))
{
    // Single-shot, so at most one flush is pending; append() starts it only when it is not already
    // running.
    m_flushTimer.setSingleShot(true);
    connect(&m_flushTimer, &QTimer::timeout, this, &WorkLog::flush);
}

WorkLog::~WorkLog()
{
    // The text logged since the last flush reaches the database here, when a connection is still
    // open.
    flush();
}

QString WorkLog::logNameFor(const QDateTime &start, const QString &computerName)
{
    // The zero-padded fields down to milliseconds make the name order the same as the time order,
    // which flushOldLogs() follows with QDir::Name.
    return start.toString(QStringLiteral("yyyy_MM_dd_HH_mm_ss_zzz_")) + computerName;
}

QString WorkLog::fileName() const
{
    return QDir(m_folder).filePath(m_logName + QStringLiteral(".log"));
}

void WorkLog::start(const QString &computerName)
{
    {
        // The log tells what was sold to whom: owner only from the start.
        const OwnerOnlyFiles ownerOnly;
        // A folder that cannot be created or written turns the file off for the run; the memory
        // and database copies go on.
        m_writable = QDir().mkpath(m_folder) && QFileInfo(m_folder).isWritable();
    }
    // Earlier runs are moved before the new name is fixed, so the new run's file is not among
    // them.
    flushOldLogs();
    m_logName = logNameFor(m_clock.now(), computerName);
    m_text.clear();
    m_lastFlush = QDateTime();
}

int WorkLog::flushOldLogs()
{
    const QDir dir(m_folder);
    int moved = 0;
    for (const QString &name : dir.entryList({QStringLiteral("*.log")}, QDir::Files, QDir::Name)) {
        // A lost connection stops the loop; the files left behind are tried again at the next
        // start.
        if (!m_data.isConnected())
            break;
        QFile f(dir.filePath(name));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const QString text = QString::fromUtf8(f.readAll());
        f.close();
        // The name without ".log" equals what flush() stored for that run, so UPDATE OR INSERT
        // replaces that shorter copy; the file is removed only once it is stored.
        if (storeCopy(name.left(name.size() - 4), text)) {
            QFile::remove(dir.filePath(name));
            ++moved;
        }
    }
    return moved;
}

void WorkLog::append(const QString &message)
{
    if (!m_enabled || m_logName.isEmpty())
        return;
    const QDateTime now = m_clock.now();
    QString chunk;
    if (m_text.isEmpty())
        chunk = now.toString(QStringLiteral("dd.MM.yyyy HH:mm")) + QStringLiteral("\r\n");
    chunk += QStringLiteral("[%1]:%2\r\n").arg(now.toString(QStringLiteral("HH:mm:ss")), message);
    m_text += chunk;
    if (m_writable) {
        QFile f(fileName());
        const OwnerOnlyFiles ownerOnly;
        if (f.open(QIODevice::Append))
            f.write(chunk.toUtf8());
        else
            m_writable = false;
    }
    m_dirty = true;
    // Example with an interval of 60000: a flush 20 s ago gives 20000, so the timer is set for
    // 40000. No flush yet (-1) or a clock gone backwards (negative) flushes at once.
    const qint64 sinceFlush = m_lastFlush.isValid() ? m_lastFlush.msecsTo(now) : -1;
    if (sinceFlush < 0 || sinceFlush >= m_flushIntervalMs)
        flush();
    else if (!m_flushTimer.isActive())
        m_flushTimer.start(int(m_flushIntervalMs - sinceFlush));
}

void WorkLog::flush()
{
    m_flushTimer.stop();
    if (!m_dirty || m_logName.isEmpty())
        return;
    storeCopy(m_logName, m_text);
    m_dirty = false;
    m_lastFlush = m_clock.now();
}

bool WorkLog::storeCopy(const QString &name, const QString &text)
{
    if (!m_data.isConnected())
        return false;
    // A short transaction of its own, and no logging of its own failures:
    // the log must neither hold the main transaction nor call itself.
    try {
        fb::Transaction tr = m_data.DB().startTransaction();
        fb::Statement st(m_data.DB(), tr,
                         QStringLiteral("UPDATE OR INSERT INTO TBL_LOG_FILES "
                                        "(LOG_FILE_NAME, LOG_FILE_DATA) VALUES (:N, :D) "
                                        "MATCHING (LOG_FILE_NAME)"));
        st.bind("N", name).bind("D", text).execute();
        tr.commit();
        return true;
    } catch (const fb::Error &) {
        return false;
    }
}
