#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QTimer>

class Clock;
class TmdData;

// The work log of one program run: "Tmp/<start time>_<computer>.log" in the
// program folder, one "[time]:message" line per event, and a copy of the
// whole text in TBL_LOG_FILES.
//
// The file is appended to line by line. The database copy is the whole text
// again, so it is written at most once a minute of the clock (and at the
// end): a busy day of logging stays cheap instead of rewriting an ever longer
// blob for every line. Nothing is lost meanwhile: the next start moves the
// file of an interrupted run into the database.
class WorkLog : public QObject
{
    Q_OBJECT

public:
    WorkLog(TmdData &data, const Clock &clock, QString folder, QObject *parent = nullptr);
    ~WorkLog() override;

    // Fixes the log name from the start time and computer name, after moving
    // the logs of earlier runs into TBL_LOG_FILES (and deleting their files).
    void start(const QString &computerName);
    // The settings switch "CBLogChech": appending does nothing while it is off.
    void setEnabled(bool enabled) { m_enabled = enabled; }
    bool isEnabled() const { return m_enabled; }
    void setFlushInterval(int msecs) { m_flushIntervalMs = msecs; }

    void append(const QString &message);
    // Writes the database copy now.
    void flush();

    QString logName() const { return m_logName; }
    QString fileName() const;
    QString text() const { return m_text; }
    // False when the Tmp folder cannot be written; the program goes on without a log file.
    bool isWritable() const { return m_writable; }

    static QString logNameFor(const QDateTime &start, const QString &computerName);
    // Moves every "*.log" of the folder into TBL_LOG_FILES and deletes it.
    // Returns the number of files moved.
    int flushOldLogs();

private:
    bool storeCopy(const QString &name, const QString &text);

    TmdData &m_data;
    const Clock &m_clock;
    QString m_folder;
    QString m_logName;
    QString m_text;
    bool m_enabled = false;
    bool m_writable = true;
    bool m_dirty = false;
    int m_flushIntervalMs = 60000;
    QDateTime m_lastFlush;
    QTimer m_flushTimer;
};
