#pragma once

#include <QObject>

#include <atomic>
#include <thread>

// Ends the program on SIGTERM, SIGINT and SIGHUP at any moment, so that a
// session logout or a service stop closes it the normal way (the work log
// gets its last copy into the database, the database is detached): open
// message boxes and dialogs are closed, every event loop ends, and the
// start-up, when it is still running, stops asking and ends as soon as it
// gets back to main(). The kiosk mode refuses a person's close, not this one.
//
// The signals are blocked in every thread and taken by one waiting thread:
// no handler ever interrupts the database engine's threads, which do not
// survive that, and the client library's own shutdown-on-signal never runs.
// Must be made before any other thread starts.
class QuitOnSignal : public QObject
{
    Q_OBJECT

public:
    explicit QuitOnSignal(QObject *parent = nullptr);
    ~QuitOnSignal() override;

    // True from the moment a signal arrived (on any thread).
    bool requested() const { return m_signal.load() != 0; }
    int signalNumber() const { return m_signal.load(); }

    // Unblocks the signals again in a child process between fork and exec.
    static void unblockInChild();

signals:
    void received(int signal);

private:
    void quit(int signal);

    std::atomic<int> m_signal{0};
    std::thread m_waiter;
};
