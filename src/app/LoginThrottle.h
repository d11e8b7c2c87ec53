#pragma once

#include <QDateTime>

class Clock;

// Wrong passwords in a row and the wait they earn: a four-digit password is
// otherwise found by trying. The first few wrong ones are free; from then on
// each further attempt waits twice as long as the one before, up to a limit.
class LoginThrottle
{
public:
    static constexpr int kFreeFailures = 5;
    static constexpr int kMaxDelaySecs = 30;

    explicit LoginThrottle(const Clock &clock);

    // The state kept from an earlier run.
    void restore(int failures, const QDateTime &lastFailure);
    // A wrong password now.
    void failed();
    // A right password: the count starts again.
    void succeeded();

    int failures() const { return m_failures; }
    QDateTime lastFailure() const { return m_lastFailure; }
    // The wait the failures so far put before the next attempt, in seconds.
    int delaySecs() const { return delayAfter(m_failures); }
    // What is left of that wait now, rounded up to whole seconds; 0 when an
    // attempt may be made.
    int secondsLeft() const;
    bool mayTry() const { return secondsLeft() == 0; }

    static int delayAfter(int failures);

private:
    const Clock &m_clock;
    int m_failures = 0;
    QDateTime m_lastFailure;
};
