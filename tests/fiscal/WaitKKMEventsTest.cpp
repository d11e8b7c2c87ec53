#include "RegisterSimRigs.h"

#include <QTimer>

#include <gtest/gtest.h>

// While a driver waits for the register to finish printing, the window
// keeps working: queued events are delivered between the polls.

TEST(WaitKKMEvents, AtolKeepsTheInterfaceAlive)
{
    Atol8Rig r;
    r.setup = [](Fprn45Sim &s) { s.settings().busyMs = 250; };
    auto d = r.make();
    ASSERT_TRUE(d->DriverConnect(QStringLiteral("COM1"), 115200, QString(), 1000));
    bool delivered = false;
    QTimer::singleShot(0, [&] { delivered = true; });
    d->XOtchet();
    EXPECT_TRUE(delivered);
}

TEST(WaitKKMEvents, ShtrihKeepsTheInterfaceAlive)
{
    ShtrihRig r;
    r.setup = [](DrvFRSim &s) { s.settings().busyMs = 250; };
    auto d = r.connected();
    ASSERT_NE(d, nullptr);
    bool delivered = false;
    QTimer::singleShot(0, [&] { delivered = true; });
    d->XOtchet();
    EXPECT_TRUE(delivered);
}
