#include "QuitOnSignal.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <csignal>
#include <pthread.h>

namespace {

sigset_t quitSignals()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGHUP);
    sigaddset(&set, SIGUSR2); // wakes the waiter at destruction
    return set;
}

} // namespace

QuitOnSignal::QuitOnSignal(QObject *parent) : QObject(parent)
{
    const sigset_t set = quitSignals();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    m_waiter = std::thread([this, set] {
        int sig = 0;
        while (sigwait(&set, &sig) == 0) {
            if (sig == SIGUSR2)
                return;
            QMetaObject::invokeMethod(
                this,
                [this, sig] {
                    emit received(sig);
                    QCoreApplication::quit();
                },
                Qt::QueuedConnection);
        }
    });
}

QuitOnSignal::~QuitOnSignal()
{
    pthread_kill(m_waiter.native_handle(), SIGUSR2);
    m_waiter.join();
}

void QuitOnSignal::unblockInChild()
{
    const sigset_t set = quitSignals();
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}
