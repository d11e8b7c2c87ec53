#pragma once

#include "HttpOptions.h"
#include "ProgramReplacement.h"

#include <QByteArray>
#include <QThread>

#include <atomic>
#include <functional>

// One self-update run on a thread of its own: asks the exchange server which
// build suits the database's version, downloads it when it differs from the
// running one, checks the vendor's signature of the archive and puts the
// program out of it in place of the program file. The new build starts with
// the next start of the program.
class TThreadUpdateExe : public QThread
{
    Q_OBJECT

public:
    struct Params
    {
        HttpOptions http;
        bool enabled = true;
        int runningBuild = 700;
        int workplaceKey = -1;
        QString userCode;        // trimmed
        int databaseVersion = 0; // generator BASE_VERSION
        QString programPath;     // the running program file
        // The vendor's public key (32 bytes); empty: nothing can be installed.
        QByteArray publicKey;
        qint64 sizeLimit = 0; // largest program taken out of an archive; 0: the default
    };

    // An answer of this size or less is not an archive.
    static constexpr qint64 SmallestArchive = 30000;

    explicit TThreadUpdateExe(Params params, QObject *parent = nullptr);

    // The build number of a program version "a.b.c.build"; 700 when that
    // part is missing or not a number.
    static int buildOfVersion(const QString &version);

    // Read after the thread has finished.
    bool updated() const { return m_updated; }
    QString build() const { return m_build; }

    // For tests: the replacement's step hook.
    void setReplacementHook(std::function<bool(ProgramReplacement::Step)> hook)
    {
        m_replacementHook = std::move(hook);
    }

signals:
    // A text for the main window's fourth status panel.
    void statusText(const QString &text);
    // A line for the work log.
    void logLine(const QString &line);

protected:
    void run() override;

private:
    void downloadAndReplace();

    Params m_params;
    QString m_build = QStringLiteral("-");
    std::atomic<bool> m_updated{false};
    std::function<bool(ProgramReplacement::Step)> m_replacementHook;
};
