/*
 * Starts exchange threads and keeps `m_running`, the count of live runs, together with
 * `m_threads`, the list that lets the destructor join them. `tick` and `runPassAndWait` both build
 * a thread through `create`. `create` raises the count, and the thread's `finished` handler lowers
 * it again on this object's thread. `runPassAndWait` spins a local event loop so that those
 * `finished` deliveries can happen while it waits.
 */
#include "ObmenScheduler.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

ObmenScheduler::ObmenScheduler(ParamsSource source, QObject *parent)
    : QObject(parent), m_source(std::move(source))
{}

// A `QPointer` that has gone null belongs to a thread that already ended and was deleted through
// `deleteLater`. Any other thread is joined before it is deleted.
ObmenScheduler::~ObmenScheduler()
{
    for (const QPointer<TThreadObmen> &thread : std::as_const(m_threads)) {
        if (thread) {
            thread->wait();
            delete thread.data();
        }
    }
}

// The point code must parse whole as an integer above zero. For example, " 12 " passes, but "0",
// "12a" or an empty code fail.
bool ObmenScheduler::canStart(bool connected, int running, const QString &clientCode,
                              const QString &pointCode)
{
    bool ok = false;
    const int point = pointCode.trimmed().toInt(&ok);
    return connected && running == 0 && clientCode.trimmed().size() == 10 && ok && point > 0;
}

// Each thread gets its own shared flag. The flag holds the last `obmenDone` result, or false if
// none arrived, and is reported by `obmenFinished` once the thread's `finished` signal reaches
// this object.
TThreadObmen *ObmenScheduler::create(ObmenParams params)
{
    auto *thread = new TThreadObmen(std::move(params));
    auto ok = std::make_shared<bool>(false);
    connect(thread, &TThreadObmen::logLine, this, &ObmenScheduler::logLine);
    connect(thread, &TThreadObmen::obmenDone, this, [ok](bool result) { *ok = result; });
    connect(thread, &QThread::finished, this, [this, thread, ok] {
        m_threads.removeAll(thread);
        --m_running;
        thread->deleteLater();
        emit obmenFinished(*ok);
    });
    m_threads.append(thread);
    ++m_running;
    return thread;
}

// Parameters are taken fresh on every tick. A run is started only when `canStart` passes with the
// live count, and the upload flags are overridden so that only balances go.
bool ObmenScheduler::tick()
{
    std::optional<ObmenParams> params = m_source();
    if (!params || !canStart(true, m_running, params->clientCode, params->pointCode))
        return false;
    params->uploadDocuments = false;
    params->uploadBalances = true;
    create(std::move(*params))->start(QThread::LowPriority);
    return true;
}

// One deadline covers both waits. `remaining()` counts down from `timeoutMs` and is clamped at
// zero, so the second wait gets only what the first left over.
bool ObmenScheduler::runPassAndWait(int timeoutMs)
{
    QElapsedTimer elapsed;
    elapsed.start();
    const auto remaining = [&] { return std::max<qint64>(0, timeoutMs - elapsed.elapsed()); };
    QEventLoop loop;
    QTimer limit;
    limit.setSingleShot(true);
    connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);

    // A run of the timer first.
    if (m_running > 0) {
        // Every run that ends emits `obmenFinished`, so the loop quits only once the count reaches
        // zero, not on the first ending.
        QMetaObject::Connection c = connect(this, &ObmenScheduler::obmenFinished, &loop, [&] {
            if (m_running == 0)
                loop.quit();
        });
        limit.start(int(remaining()));
        loop.exec();
        disconnect(c);
        if (m_running > 0) {
            emit logLine(QStringLiteral("Обмен: не дождался окончания предыдущего обмена"));
            return false;
        }
    }

    std::optional<ObmenParams> params = m_source();
    if (!params) {
        emit logLine(QStringLiteral("Обмен: нет подключения к БД"));
        return false;
    }
    params->uploadDocuments = true;
    params->uploadBalances = true;
    TThreadObmen *thread = create(std::move(*params));
    bool done = false;
    bool result = false;
    connect(this, &ObmenScheduler::obmenFinished, &loop, [&](bool ok) {
        done = true;
        result = ok;
        loop.quit();
    });
    thread->start(QThread::LowPriority);
    limit.start(int(remaining()));
    // When `done` is already true, the wait is skipped. When the deadline passes, the thread is
    // left running and will still lower the count when it ends.
    if (!done)
        loop.exec();
    if (!done)
        emit logLine(QStringLiteral("Обмен: выгрузка документов не завершилась вовремя"));
    return done && result;
}
