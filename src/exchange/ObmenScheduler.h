#pragma once

#include "TThreadObmen.h"

#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>

// Starts exchange runs from the interface thread and counts them: the main
// window's timer asks for a balance run, the register operations window runs
// a full pass and waits for it. The count changes only on the interface
// thread (start, and the thread's end delivered there).
class ObmenScheduler : public QObject
{
    Q_OBJECT

public:
    // The current parameters; nullopt while the database is not connected.
    using ParamsSource = std::function<std::optional<ObmenParams>()>;

    explicit ObmenScheduler(ParamsSource source, QObject *parent = nullptr);
    // Waits for runs still going: a thread must not outlive its object.
    ~ObmenScheduler() override;

    // The timer's conditions: connected, nothing running, a client code of
    // exactly 10 characters once trimmed, a point code that is an integer above 0.
    static bool canStart(bool connected, int running, const QString &clientCode,
                         const QString &pointCode);

    // The timer's tick: a run with the balances only, when the conditions hold.
    bool tick();

    // One pass with both uploads: waits for a run still going, then runs its
    // own, keeping the interface responsive; gives up after timeoutMs in all
    // (the run then ends on its own). True when the pass ran and went through.
    bool runPassAndWait(int timeoutMs);

    int running() const { return m_running; }

signals:
    void logLine(const QString &line);
    // A run ended (on the interface thread).
    void obmenFinished(bool ok);

private:
    TThreadObmen *create(ObmenParams params);

    ParamsSource m_source;
    QList<QPointer<TThreadObmen>> m_threads;
    int m_running = 0;
};
