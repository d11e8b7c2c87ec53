#pragma once

#include <QDate>
#include <QDateTime>

// "Now" and "today" of the program: the system clock in the program, a
// settable one in tests.
class Clock
{
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;
    QDate today() const { return now().date(); }
};

class SystemClock : public Clock
{
public:
    QDateTime now() const override { return QDateTime::currentDateTime(); }
};

class SettableClock : public Clock
{
public:
    explicit SettableClock(QDateTime now = QDateTime(QDate(2026, 1, 15), QTime(10, 0)))
        : m_now(std::move(now))
    {}
    QDateTime now() const override { return m_now; }
    void set(const QDateTime &now) { m_now = now; }
    void advanceSecs(qint64 secs) { m_now = m_now.addSecs(secs); }

private:
    QDateTime m_now;
};
