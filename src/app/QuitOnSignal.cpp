#include "QuitOnSignal.h"

#include <QApplication>
#include <QDialog>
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
            int none = 0;
            m_signal.compare_exchange_strong(none, sig);
            QMetaObject::invokeMethod(
                this, [this, sig] { quit(sig); }, Qt::QueuedConnection);
        }
    });
}

QuitOnSignal::~QuitOnSignal()
{
    pthread_kill(m_waiter.native_handle(), SIGUSR2);
    m_waiter.join();
}

void QuitOnSignal::quit(int signal)
{
    emit received(signal);
    // A modal box or dialog runs a loop of its own, also during the start-up
    // before the main loop: close them all. Their callers see a cancel.
    if (qobject_cast<QApplication *>(QCoreApplication::instance())) {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            auto *dialog = qobject_cast<QDialog *>(w);
            if (dialog && dialog->isVisible())
                dialog->reject();
        }
    }
    // Ends the main loop and every loop inside it, without asking the
    // windows (the kiosk window refuses to close).
    QCoreApplication::exit(0);
}

void QuitOnSignal::unblockInChild()
{
    const sigset_t set = quitSignals();
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}
