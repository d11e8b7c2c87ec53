#include "LoginThrottle.h"

#include "common/Clock.h"

#include <algorithm>
#include <limits>

LoginThrottle::LoginThrottle(const Clock &clock) : m_clock(clock) {}

void LoginThrottle::restore(int failures, const QDateTime &lastFailure)
{
    m_failures = std::max(failures, 0);
    // A count without its time waits from now: the full wait, never none.
    m_lastFailure = lastFailure.isValid() || m_failures == 0 ? lastFailure : m_clock.now();
}

void LoginThrottle::failed()
{
    if (m_failures < std::numeric_limits<int>::max())
        ++m_failures;
    m_lastFailure = m_clock.now();
}

void LoginThrottle::succeeded()
{
    m_failures = 0;
    m_lastFailure = QDateTime();
}

int LoginThrottle::delayAfter(int failures)
{
    if (failures < kFreeFailures)
        return 0;
    const int doublings = failures - kFreeFailures;
    // 2^5 is already past the limit; larger shifts would overflow.
    return doublings >= 5 ? kMaxDelaySecs : std::min(1 << doublings, kMaxDelaySecs);
}

int LoginThrottle::secondsLeft() const
{
    const qint64 delayMs = qint64(delaySecs()) * 1000;
    if (delayMs == 0)
        return 0;
    // A clock set back never makes the wait longer than the wait itself.
    const qint64 elapsed = std::max<qint64>(m_lastFailure.msecsTo(m_clock.now()), 0);
    const qint64 left = delayMs - elapsed;
    return left <= 0 ? 0 : int((left + 999) / 1000);
}
