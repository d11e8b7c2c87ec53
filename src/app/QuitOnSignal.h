#pragma once

#include <QObject>

#include <thread>

// Ends the message loop on SIGTERM, SIGINT and SIGHUP, so that a session
// logout or a service stop closes the program the normal way (the work log
// gets its last copy into the database).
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

    // Unblocks the signals again in a child process between fork and exec.
    static void unblockInChild();

signals:
    void received(int signal);

private:
    std::thread m_waiter;
};
