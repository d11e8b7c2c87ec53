#include "app/LoginThrottle.h"
#include "common/Clock.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace {

TEST(LoginThrottleTest, FiveWrongPasswordsAreFreeThenTheWaitDoublesUpToThirtySeconds)
{
    const std::pair<int, int> cases[] = {{0, 0},  {1, 0},  {4, 0},   {5, 1},    {6, 2},
                                         {7, 4},  {8, 8},  {9, 16},  {10, 30},  {11, 30},
                                         {40, 30}, {100000, 30}, {std::numeric_limits<int>::max(), 30}};
    for (const auto &[failures, delay] : cases)
        EXPECT_EQ(LoginThrottle::delayAfter(failures), delay) << failures;
}

// One step of a login session: a wrong or right password at the clock's
// time, or the clock moving on; then what is left of the wait.
struct Step
{
    enum Kind { Wrong, Right, Wait } kind;
    int ms = 0; // for Wait
    int left = 0;
};

struct Script
{
    const char *name;
    std::vector<Step> steps;
};

TEST(LoginThrottleTest, AttemptSequencesGiveTheWaitLeft)
{
    using K = Step::Kind;
    const Step w0{K::Wrong, 0, 0};
    const Script scripts[] = {
        {"the fifth wrong one makes the next attempt wait a second",
         {w0, w0, w0, w0, {K::Wrong, 0, 1}, {K::Wait, 999, 1}, {K::Wait, 1, 0}}},
        {"each further wrong one doubles the wait, rounded up to whole seconds",
         {w0, w0, w0, w0, {K::Wrong, 0, 1}, {K::Wait, 1000, 0}, {K::Wrong, 0, 2},
          {K::Wait, 500, 2}, {K::Wait, 500, 1}, {K::Wait, 1000, 0}, {K::Wrong, 0, 4},
          {K::Wait, 4000, 0}, {K::Wrong, 0, 8}, {K::Wait, 8000, 0}, {K::Wrong, 0, 16},
          {K::Wait, 16000, 0}, {K::Wrong, 0, 30}, {K::Wait, 29001, 1}, {K::Wait, 999, 0},
          {K::Wrong, 0, 30}}},
        {"a right password starts the count again",
         {w0, w0, w0, w0, {K::Wrong, 0, 1}, {K::Wait, 1000, 0}, {K::Wrong, 0, 2},
          {K::Wait, 2000, 0}, {K::Right, 0, 0}, w0, w0, w0, w0, {K::Wrong, 0, 1}}},
        {"a wait long past still counts the wrong ones in a row",
         {w0, w0, w0, w0, {K::Wait, 3600000, 0}, {K::Wrong, 0, 1}}},
        {"a clock set back never makes the wait longer",
         {w0, w0, w0, w0, {K::Wrong, 0, 1}, {K::Wrong, 0, 2}, {K::Wait, -3600000, 2},
          {K::Wait, 3600000 + 2000, 0}}},
    };
    for (const Script &script : scripts) {
        SettableClock clock;
        LoginThrottle throttle(clock);
        int index = 0;
        for (const Step &step : script.steps) {
            switch (step.kind) {
            case K::Wrong:
                throttle.failed();
                break;
            case K::Right:
                throttle.succeeded();
                break;
            case K::Wait:
                clock.set(clock.now().addMSecs(step.ms));
                break;
            }
            EXPECT_EQ(throttle.secondsLeft(), step.left) << script.name << ", step " << index;
            EXPECT_EQ(throttle.mayTry(), step.left == 0) << script.name << ", step " << index;
            ++index;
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
    worn.restore(std::numeric_limits<int>::max(), now);
    worn.failed();
    EXPECT_EQ(worn.failures(), std::numeric_limits<int>::max());
    EXPECT_EQ(worn.secondsLeft(), LoginThrottle::kMaxDelaySecs);
}

} // namespace
