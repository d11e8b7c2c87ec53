/*
 * Tests a login throttle that counts wrong passwords in a row and turns that count into a wait
 * before the next attempt. It reads time from an injected SettableClock, so each test moves time
 * by hand instead of sleeping. The tests check the delay table on its own, then whole sessions of
 * attempts and clock moves, then a count and failure time restored from an earlier run.
 */
#include "app/LoginThrottle.h"
#include "common/Clock.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <limits>

namespace {

TEST(LoginThrottleTest, FiveWrongPasswordsAreFreeThenTheWaitDoublesUpToThirtySeconds)
{
    // Each pair is a count of failures and the expected delay in seconds. The first four failures
    // cost nothing, the fifth costs 1, and each later one doubles the delay (2, 4, 8, 16). The
    // tenth failure would give 32, so it is capped at 30, and the cap holds even at very large
    // counts.
    const std::pair<int, int> cases[] = {{0, 0},   {1, 0},   {4, 0},   {5, 1},
                                         {6, 2},   {7, 4},   {8, 8},   {9, 16},
                                         {10, 30}, {11, 30}, {40, 30}, {100000, 30}};
    for (const auto &[failures, delay] : cases)
        EXPECT_EQ(LoginThrottle::delayAfter(failures), delay) << failures;
}

// A login session as steps, each followed by the wait left in seconds:
// "w<left>" a wrong password, "r<left>" a right one, "+<ms>=<left>" (or "-")
// the clock moving on (or back).
struct Script
{
    const char *name;
    const char *steps;
};

TEST(LoginThrottleTest, AttemptSequencesGiveTheWaitLeft)
{
    // In the second script, w30 leaves 30000 ms; after +29001 only 999 ms remain, which still
    // reads as 1 second because partial seconds round up.
    const Script scripts[] = {
        {"the fifth wrong one makes the next attempt wait a second", "w0 w0 w0 w0 w1 +999=1 +1=0"},
        {"each further wrong one doubles the wait, rounded up to whole seconds",
         "w0 w0 w0 w0 w1 +1000=0 w2 +500=2 +500=1 +1000=0 w4 +4000=0 w8 +8000=0 "
         "w16 +16000=0 w30 +29001=1 +999=0 w30"},
        {"a right password starts the count again",
         "w0 w0 w0 w0 w1 +1000=0 w2 +2000=0 r0 w0 w0 w0 w0 w1"},
        {"a wait long past still counts the wrong ones in a row", "w0 w0 w0 w0 +3600000=0 w1"},
        {"a clock set back never makes the wait longer", "w0 w0 w0 w0 w1 w2 -3600000=2 +3602000=0"},
    };
    for (const Script &script : scripts) {
        SettableClock clock;
        LoginThrottle throttle(clock);
        // Steps are split on single spaces, so a doubled space yields an empty step that fails the
        // size check below.
        const QStringList steps = QString::fromLatin1(script.steps).split(QLatin1Char(' '));
        for (const QString &step : steps) {
            int left = 0;
            if (step.startsWith(QLatin1Char('w')) || step.startsWith(QLatin1Char('r'))) {
                if (step.startsWith(QLatin1Char('w')))
                    throttle.failed();
                else
                    throttle.succeeded();
                left = step.mid(1).toInt();
            } else {
                const QStringList wait = step.split(QLatin1Char('='));
                ASSERT_EQ(wait.size(), 2) << step.toStdString();
                // The text before '=' keeps its sign through toLongLong, so a "-" step moves the
                // clock back.
                clock.set(clock.now().addMSecs(wait[0].toLongLong()));
                left = wait[1].toInt();
            }
            EXPECT_EQ(throttle.secondsLeft(), left) << script.name << ", " << step.toStdString();
            // At every step, mayTry must agree with secondsLeft being zero.
            EXPECT_EQ(throttle.mayTry(), left == 0) << script.name << ", " << step.toStdString();
        }
    }
}

TEST(LoginThrottleTest, StateKeptFromAnEarlierRunGoesOnWhereItStopped)
{
    SettableClock clock;
    const QDateTime now = clock.now();
    struct Case
    {
        const char *name;
        int failures;
        QDateTime lastFailure;
        int failuresAfter;
        int left;
    };
    // With seven failures the full wait is 4 seconds, so a failure 3 seconds ago leaves 1. A
    // failure time 3 days ahead leaves the plain 2-second wait for six failures rather than a
    // longer one.
    const Case cases[] = {
        {"nothing kept", 0, QDateTime(), 0, 0},
        {"four wrong ones owe no wait", 4, now, 4, 0},
        {"seven wrong ones three seconds ago: one of four seconds left", 7, now.addSecs(-3), 7, 1},
        {"a wait already over", 7, now.addSecs(-4), 7, 0},
        // A count without a readable time waits the whole wait from now.
        {"count without its time", 9, QDateTime(), 9, 16},
        {"a negative count is none", -3, now, 0, 0},
        {"a time in the future is not a longer wait", 6, now.addDays(3), 6, 2},
    };
    for (const Case &c : cases) {
        LoginThrottle throttle(clock);
        throttle.restore(c.failures, c.lastFailure);
        EXPECT_EQ(throttle.failures(), c.failuresAfter) << c.name;
        EXPECT_EQ(throttle.secondsLeft(), c.left) << c.name;
    }

    // The count never wraps round to a negative number.
    LoginThrottle worn(clock);
    // The count is restored at the largest int so that one more failure would overflow if it were
    // not clamped.
    worn.restore(std::numeric_limits<int>::max(), now);
    worn.failed();
    EXPECT_EQ(worn.failures(), std::numeric_limits<int>::max());
    EXPECT_EQ(worn.secondsLeft(), LoginThrottle::kMaxDelaySecs);
}

} // namespace
