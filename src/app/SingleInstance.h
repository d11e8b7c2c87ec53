#pragma once

#include <QLockFile>
#include <QString>

#include <functional>
#include <memory>

class QLocalServer;
class QWidget;

// One running program per workstation, under the name "CashMutexFlag". A
// lock left behind by a crashed process is taken over. A second start asks
// the running program, over a local socket beside the lock, to bring its
// window to the front, and then ends as before.
class SingleInstance
{
public:
    // The lock lives in $XDG_RUNTIME_DIR (else the temporary folder) unless a folder is given.
    explicit SingleInstance(const QString &folder = QString());
    bool tryAcquire();
    static QString defaultFolder();

    // The second start: tells the running program to show its window. True
    // when the message was delivered (the running one may still be starting).
    bool askRunningToShow();
    // The running program: shows, raises and activates `window` at each later
    // start. The listener lives as long as the window.
    void serve(QWidget *window, std::function<void(const QString &)> log);

    static QByteArray showMessage() { return QByteArrayLiteral("show\n"); }

private:
    QString m_socketPath;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer *m_server = nullptr;
};
