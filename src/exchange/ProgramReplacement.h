#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

// Puts a new build in place of the program file so that a failure at any
// moment leaves a program that starts: the new file is written and flushed
// beside the running one, the running one is kept under the backup name (a
// second link, so the program file never goes missing), and one rename puts
// the new file in place. The new file gets the old one's permissions.
class ProgramReplacement
{
public:
    enum class Step {
        WriteNew,        // the new file beside the program, flushed to disk
        KeepBackup,      // the running program under the backup name
        RenameIntoPlace, // the new file over the program file
    };

    explicit ProgramReplacement(QString programPath);

    // The backup name: the program file's path with its last character
    // replaced by "o" ("cash.exe" -> "cash.exo", "cash" -> "caso").
    static QString backupPath(const QString &programPath);
    // Where the new file is written before it is renamed into place.
    static QString newFilePath(const QString &programPath);

    // Empty when the program file now holds `program`; otherwise the reason
    // (the program file is then the one that was there).
    QString replace(const QByteArray &program);

    // For tests: called before each step; false makes the step fail.
    void setStepHook(std::function<bool(Step)> hook) { m_hook = std::move(hook); }

private:
    bool stepAllowed(Step step) const { return !m_hook || m_hook(step); }
    QString writeNew(const QString &path, const QByteArray &program);
    QString keepBackup();

    QString m_programPath;
    std::function<bool(Step)> m_hook;
};
