#include "FiscalFakes.h"

#include "fiscal/KKMSettings.h"
#include "fiscal/TShellKKM.h"
#include "fiscal/sim/DrvFRSim.h"
#include "fiscal/sim/Fprn45Sim.h"
#include "fiscal/sim/Fptr10Sim.h"
#include "fiscal/sim/SimPort.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// The three register simulators in one folder, all answering on COM1.
struct AllSims
{
    FiscalTestEnv t;
    TempDir dir;
    TShellKKM shell{t.env()};

    AllSims()
    {
        Fptr10Sim::registerIn(t.components, t.clock, dir.path());
        Fprn45Sim::registerIn(t.components, t.clock, dir.path());
        DrvFRSim::registerIn(t.components, t.clock, dir.path());
    }

    std::unique_ptr<TKPObject> connect(int kind)
    {
        KKMSettings settings;
        settings.kind = kind;
        settings.port = QStringLiteral("COM1");
        return shell.connect(settings, QStringLiteral("Кассир"));
    }
};

} // namespace

TEST(SimPort, APortOpensOnceUntilItsHolderLetsItGo)
{
    SimPort first;
    ASSERT_TRUE(first.open(QStringLiteral("COM7")));
    EXPECT_TRUE(first.open(QStringLiteral("com7"))); // held already
    {
        SimPort second;
        EXPECT_FALSE(second.open(QStringLiteral("com7")));
        EXPECT_FALSE(second.isOpen());
        EXPECT_TRUE(second.open(QStringLiteral("COM8")));
    }
    EXPECT_FALSE(SimPort::inUse(QStringLiteral("COM8"))); // released with its holder
    first.close();
    EXPECT_FALSE(SimPort::inUse(QStringLiteral("COM7")));
    SimPort third;
    EXPECT_TRUE(third.open(QStringLiteral("COM7")));
    EXPECT_FALSE(third.open(QString()));
}

// Kinds 1 Shtrih-M, 2 Atol v8, 3 and 4 Atol v10: a second driver cannot open
// the port the first holds; once the first disconnects (logout) or is
// released, the port opens again. The no-register driver holds no port.
TEST(SimPort, SecondDriverOnAHeldPortDoesNotConnect)
{
    for (int kind = 1; kind <= 4; ++kind) {
        for (int other = 1; other <= 4; ++other) {
            AllSims s;
            auto first = s.connect(kind);
            ASSERT_NE(first, nullptr) << kind;
            EXPECT_TRUE(SimPort::inUse(QStringLiteral("COM1"))) << kind;
            EXPECT_EQ(s.connect(other), nullptr) << kind << " then " << other;

            EXPECT_TRUE(first->DriverDisconnect());
            EXPECT_FALSE(SimPort::inUse(QStringLiteral("COM1"))) << kind;
            auto second = s.connect(other);
            EXPECT_NE(second, nullptr) << kind << " then " << other;
            second.reset();

            first = s.connect(kind);
            ASSERT_NE(first, nullptr) << kind;
            first.reset();
            EXPECT_FALSE(SimPort::inUse(QStringLiteral("COM1"))) << kind;
            EXPECT_NE(s.connect(other), nullptr) << kind << " then " << other;
        }
    }
    AllSims s;
    auto none = s.connect(0);
    ASSERT_NE(none, nullptr);
    EXPECT_FALSE(SimPort::inUse(QStringLiteral("COM1")));
}
