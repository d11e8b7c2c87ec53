#include "SingleInstance.h"

#include <QApplication>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QWidget>

namespace {

void bringToFront(QWidget *window)
{
    if (window->isMinimized())
        window->setWindowState((window->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    window->show();
    window->raise();
    window->activateWindow();
    // An open message box stays in front of the window it belongs to.
    if (QWidget *modal = QApplication::activeModalWidget()) {
        modal->raise();
        modal->activateWindow();
    }
}

} // namespace

SingleInstance::SingleInstance(const QString &folder)
{
    const QDir dir(folder.isEmpty() ? defaultFolder() : folder);
    m_lock = std::make_unique<QLockFile>(dir.filePath(QStringLiteral("CashMutexFlag.lock")));
    m_socketPath = dir.filePath(QStringLiteral("CashMutexFlag.socket"));
    // Only a lock whose process is gone is stale, however old it is.
    m_lock->setStaleLockTime(0);
}

QString SingleInstance::defaultFolder()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return runtime.isEmpty() ? QDir::tempPath() : runtime;
}

bool SingleInstance::tryAcquire()
{
    return m_lock->tryLock(0);
}

bool SingleInstance::askRunningToShow()
{
    QLocalSocket socket;
    socket.connectToServer(m_socketPath);
    if (!socket.waitForConnected(2000))
        return false;
    socket.write(showMessage());
    const bool sent = socket.waitForBytesWritten(2000);
    socket.disconnectFromServer();
    return sent;
}

void SingleInstance::serve(QWidget *window, std::function<void(const QString &)> log)
{
    m_server = new QLocalServer(window);
    // The temporary folder is shared: only this user's programs may ask.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    // The lock is ours: a socket left there belongs to a process that is gone.
    QLocalServer::removeServer(m_socketPath);
    if (!m_server->listen(m_socketPath)) {
        log(QStringLiteral("Повторный запуск не сможет показать окно программы: %1")
                .arg(m_server->errorString()));
        return;
    }
    QObject::connect(m_server, &QLocalServer::newConnection, window, [this, window, log] {
        while (QLocalSocket *socket = m_server->nextPendingConnection()) {
            QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            QObject::connect(socket, &QLocalSocket::readyRead, window, [socket, window, log] {
                if (!socket->canReadLine()) {
                    // Nothing but the one short message is expected.
                    if (socket->bytesAvailable() > 64)
                        socket->abort();
                    return;
                }
                if (socket->readLine() != SingleInstance::showMessage())
                    return;
                log(QStringLiteral("Повторный запуск программы: окно программы показано"));
                bringToFront(window);
            });
        }
    });
}
