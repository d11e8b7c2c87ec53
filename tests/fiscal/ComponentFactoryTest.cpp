/*
 * Tests ComponentFactory, which maps programmatic ids to creator functions and compares ids
 * without letter case. registerComponent stores a creator or replaces an existing one, create runs
 * it on each call, and createAs also checks the result against the requested type. Small fakes and
 * a call counter show when creators run.
 */
#include "fiscal/components/ComponentFactory.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

class FakeRegister : public Component
{
public:
    explicit FakeRegister(int serial) : serial(serial) {}
    int serial;
};

class FakeTerminal : public Component
{
};

} // namespace

TEST(ComponentFactory, CreatesByProgrammaticIdIgnoringCase)
{
    ComponentFactory factory;
    // Counts creator calls; the mismatched FakeTerminal request below still runs the creator,
    // which is why the total is 3.
    int made = 0;
    factory.registerComponent(QStringLiteral("AddIn.Fptr10"),
                              [&made] { return std::make_unique<FakeRegister>(++made); });

    EXPECT_TRUE(factory.isRegistered(QStringLiteral("addin.fptr10")));
    const auto a = factory.createAs<FakeRegister>(QStringLiteral("AddIn.Fptr10"));
    const auto b = factory.createAs<FakeRegister>(QStringLiteral("ADDIN.FPTR10"));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(a->serial, 1);
    EXPECT_EQ(b->serial, 2); // a new component on every call

    EXPECT_FALSE(factory.isRegistered(QStringLiteral("Addin.DrvFR")));
    EXPECT_EQ(factory.create(QStringLiteral("Addin.DrvFR")), nullptr);
    // A component of another interface is not handed out as this one.
    EXPECT_EQ(factory.createAs<FakeTerminal>(QStringLiteral("AddIn.Fptr10")), nullptr);
    EXPECT_EQ(made, 3);
}

TEST(ComponentFactory, ReplacingAndFailingCreators)
{
    ComponentFactory factory;
    factory.registerComponent(QStringLiteral("AddIn.FprnM45"),
                              [] { return std::make_unique<FakeRegister>(1); });
    // An id that differs only in letter case replaces the earlier creator instead of adding a
    // second one.
    factory.registerComponent(QStringLiteral("ADDIN.FPRNM45"),
                              [] { return std::make_unique<FakeRegister>(2); });
    EXPECT_EQ(factory.createAs<FakeRegister>(QStringLiteral("AddIn.FprnM45"))->serial, 2);

    factory.registerComponent(QStringLiteral("Addin.DrvFR"), []() -> std::unique_ptr<Component> {
        throw std::runtime_error("class not registered");
    });
    // An exception thrown by a creator passes out of create unchanged.
    EXPECT_THROW(factory.create(QStringLiteral("Addin.DrvFR")), std::runtime_error);

    // A null creator is accepted, and create then yields null rather than throwing.
    factory.registerComponent(QStringLiteral("SBRFSRV.Server"), nullptr);
    EXPECT_EQ(factory.create(QStringLiteral("SBRFSRV.Server")), nullptr);
}
