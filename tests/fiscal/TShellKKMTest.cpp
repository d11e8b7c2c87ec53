/*
 * Tests how TShellKKM maps a settings kind to a driver, reads cashier password and baud rate from
 * the settings, and reports connect failures, plus the real SystemDelay. Kinds outside 1–4 give a
 * TNoneKKM built on one shared SimState that is reset by each new driver. Kinds 2–4 throw
 * ECashError when their components are not registered, while kind 1 is still built, and connect
 * turns its failure into a null result and a prompt message. With the simulators registered in the
 * components, kinds 1 and 2 connect as TShtrihFR and TAtolFR. ScriptedConnectKKM, passed to
 * connectDriver, records the arguments it was given and makes DriverConnect succeed, refuse or
 * throw.
 */
#include "FiscalFakes.h"

#include "fiscal/ECashError.h"
#include "fiscal/TAtolFR.h"
#include "fiscal/TNoneKKM.h"
#include "fiscal/TShellKKM.h"
#include "fiscal/TShtrihFR.h"
#include "fiscal/sim/DrvFRSim.h"
#include "fiscal/sim/Fprn45Sim.h"
#include "support/TempDir.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>

namespace {

// A driver whose connection answers as told and records what it was given.
class ScriptedConnectKKM : public TNoneKKM
{
public:
    // Connect defers to the real no-register connect; Refuse returns false; the two Raise outcomes
    // throw an ECashError or a std::runtime_error.
    enum class Outcome { Connect, Refuse, RaiseCashError, RaiseOther };

    struct Record
    {
        QString port;
        int baudRate = 0;
        QString operatorText;
        int timeout = 0;
        // Starts at -1 so a test can tell whether the tax system was set before DriverConnect ran.
        int taxSystemAtConnect = -1;
        bool destroyed = false;
    };

    // Built with a null SimState, apart from any shell's shared state.
    ScriptedConnectKKM(const KKMEnvironment &env, Outcome outcome, Record &record)
        : TNoneKKM(30, env, nullptr), m_outcome(outcome), m_record(record)
    {
    }
    // Sets the flag tests use to check that connectDriver let go of a failed driver; the Record
    // must outlive the driver because of this write.
    ~ScriptedConnectKKM() override { m_record.destroyed = true; }

    bool DriverConnect(const QString &port, int baudRate, const QString &operatorText,
                       int timeout) override
    {
        // Captures TaxSystem() as it stands at connect time and clears the destroyed flag before
        // acting on the outcome.
        m_record = {port, baudRate, operatorText, timeout, TaxSystem(), false};
        switch (m_outcome) {
        case Outcome::Connect:
            return TNoneKKM::DriverConnect(port, baudRate, operatorText, timeout);
        case Outcome::Refuse:
            return false;
        case Outcome::RaiseCashError:
            throw ECashError(ECashError::driverNotCreated());
        case Outcome::RaiseOther:
            throw std::runtime_error("automation error");
        }
        // Reached only for a value outside the four outcomes.
        return false;
    }

private:
    Outcome m_outcome;
    Record &m_record;
};

} // namespace

// Each such kind gives an unconnected TNoneKKM with the default password 30.
TEST(TShellKKM, KindsOutsideOneToFourGiveTheNoRegisterDriver)
{
    FiscalTestEnv t;
    TShellKKM shell(t.env());
    for (int kind : {-1, 0, 5, 7}) {
        KKMSettings settings;
        settings.kind = kind;
        const auto driver = shell.create(settings);
        ASSERT_NE(driver, nullptr) << kind;
        EXPECT_NE(dynamic_cast<TNoneKKM *>(driver.get()), nullptr) << kind;
        EXPECT_EQ(driver->Password(), 30) << kind;
        EXPECT_FALSE(driver->Connected()) << kind;
    }
}

// Without registered components, create throws ECashError for kinds 2, 3 and 4.
TEST(TShellKKM, VendorKindsFailWithoutTheirDriver)
{
    FiscalTestEnv t;
    TShellKKM shell(t.env());
    for (int kind : {2, 3, 4}) {
        KKMSettings settings;
        settings.kind = kind;
        try {
            shell.create(settings);
            ADD_FAILURE() << "kind " << kind << " made a driver";
        } catch (const ECashError &e) {
            EXPECT_EQ(e.message(),
                      QStringLiteral("Не удалось создать объект общего драйвера ККМ!"));
        }
    }

    // The Shtrih-M driver says so and is made anyway; it does not connect.
    KKMSettings settings;
    settings.kind = 1;
    // Kind 1 is built but does not connect, so connect returns null and shows the error text once
    // through the prompt fake.
    EXPECT_EQ(shell.connect(settings, QStringLiteral("Кассир")), nullptr);
    EXPECT_EQ(t.prompt.texts(),
              QStringList{QStringLiteral("Не удалось создать объект общего драйвера ККМ!")});
}

TEST(TShellKKM, ShtrihAndAtol8KindsConnectToTheirRegisters)
{
    FiscalTestEnv t;
    TempDir dir;
    // Registering both simulators lets the vendor kinds find their drivers in the components.
    Fprn45Sim::registerIn(t.components, t.clock, dir.path());
    DrvFRSim::registerIn(t.components, t.clock, dir.path());
    TShellKKM shell(t.env());
    KKMSettings settings;
    settings.kind = 1;
    auto shtrih = shell.connect(settings, QStringLiteral("Кассир"));
    ASSERT_NE(shtrih, nullptr);
    EXPECT_NE(dynamic_cast<TShtrihFR *>(shtrih.get()), nullptr);
    // Both simulators answer on COM1: the first lets the port go.
    shtrih.reset();
    settings.kind = 2;
    // The password text "29" reaches the Atol driver as 29.
    settings.cashierPassword = QStringLiteral("29");
    auto atol = shell.connect(settings, QStringLiteral("Кассир"));
    ASSERT_NE(atol, nullptr);
    EXPECT_NE(dynamic_cast<TAtolFR *>(atol.get()), nullptr);
    EXPECT_EQ(atol->Password(), 29);
    EXPECT_TRUE(t.prompt.messages().empty());
}

TEST(TShellKKM, CashierPasswordComesFromTheSettings)
{
    FiscalTestEnv t;
    TShellKKM shell(t.env());
    const struct
    {
        const char *text;
        int password;
    } cases[] = {{"30", 30}, {" 12 ", 12}, {"", 30}, {"abc", 30}};
    for (const auto &c : cases) {
        KKMSettings settings;
        settings.cashierPassword = QString::fromUtf8(c.text);
        EXPECT_EQ(shell.create(settings)->Password(), c.password) << c.text;
    }
}

// The shell holds one SimState for all its no-register drivers, so the second create zeroes the
// first driver's cash and later income shows in both.
TEST(TShellKKM, DriversOfOneShellShareTheTestRegister)
{
    FiscalTestEnv t;
    TShellKKM shell(t.env());
    const auto first = shell.create(KKMSettings());
    first->CachIncome(500);
    EXPECT_EQ(first->GetNalInKKM(), 500.0);
    const auto second = shell.create(KKMSettings());
    EXPECT_EQ(first->GetNalInKKM(), 0.0);
    second->CachIncome(20);
    EXPECT_EQ(first->GetNalInKKM(), 20.0);
    EXPECT_EQ(shell.noneKKMState()->SimCash, Money(20));
}

// On success connect sets the tax system, connects with the operator text and clears the error
// text passed in.
TEST(TShellKKM, ConnectSetsTaxSystemAndConnects)
{
    FiscalTestEnv t;
    TShellKKM shell(t.env());
    KKMSettings settings;
    settings.taxSystem = 3;
    QString error = QStringLiteral("stale");
    const auto driver = shell.connect(settings, QStringLiteral("Фармацевт: Иванова"), &error);
    ASSERT_NE(driver, nullptr);
    EXPECT_TRUE(driver->Connected());
    EXPECT_EQ(driver->TaxSystem(), 3);
    EXPECT_EQ(driver->Operator(), QStringLiteral("Фармацевт: Иванова"));
    EXPECT_TRUE(error.isEmpty());
}

TEST(TShellKKM, ConnectPassesTheSettings)
{
    FiscalTestEnv t;
    const struct
    {
        const char *baud;
        int expected;
    } cases[] = {{"9600", 9600}, {"115200", 115200}, {"abc", 115200}, {"", 115200}};
    for (const auto &c : cases) {
        ScriptedConnectKKM::Record record;
        KKMSettings settings;
        settings.port = QStringLiteral("COM4");
        settings.baudRate = QString::fromUtf8(c.baud);
        settings.timeout = 70;
        settings.taxSystem = 2;
        auto driver =
            TShellKKM::connectDriver(std::make_unique<ScriptedConnectKKM>(
                                         t.env(), ScriptedConnectKKM::Outcome::Connect, record),
                                     settings, QStringLiteral("Кассир: Петров"));
        ASSERT_NE(driver, nullptr);
        EXPECT_EQ(record.port, QStringLiteral("COM4"));
        EXPECT_EQ(record.baudRate, c.expected) << c.baud;
        EXPECT_EQ(record.operatorText, QStringLiteral("Кассир: Петров"));
        EXPECT_EQ(record.timeout, 70);
        // The tax system from the settings is already set when DriverConnect runs.
        EXPECT_EQ(record.taxSystemAtConnect, 2);
    }
}

// A refused connect gives null and an empty error text; an ECashError gives null and its message;
// in both cases the driver is destroyed.
TEST(TShellKKM, FailedConnectionLeavesNoDriver)
{
    FiscalTestEnv t;
    const struct
    {
        ScriptedConnectKKM::Outcome outcome;
        const char *error;
    } cases[] = {
        {ScriptedConnectKKM::Outcome::Refuse, ""},
        {ScriptedConnectKKM::Outcome::RaiseCashError,
         "Не удалось создать объект общего драйвера ККМ!"},
    };
    for (const auto &c : cases) {
        ScriptedConnectKKM::Record record;
        QString error = QStringLiteral("stale");
        auto driver = TShellKKM::connectDriver(
            std::make_unique<ScriptedConnectKKM>(t.env(), c.outcome, record), KKMSettings(),
            QStringLiteral("Кассир"), &error);
        EXPECT_EQ(driver, nullptr);
        EXPECT_TRUE(record.destroyed);
        EXPECT_EQ(error.toStdString(), c.error);
    }

    // Anything else out of the driver fails the login as it is.
    ScriptedConnectKKM::Record record;
    EXPECT_THROW(
        TShellKKM::connectDriver(std::make_unique<ScriptedConnectKKM>(
                                     t.env(), ScriptedConnectKKM::Outcome::RaiseOther, record),
                                 KKMSettings(), QStringLiteral("Кассир")),
        std::runtime_error);
    // The driver is destroyed even though the exception leaves connectDriver.
    EXPECT_TRUE(record.destroyed);
}

// For kind 4 the ECashError comes out of connect itself, not as a null result as with kind 1.
TEST(TShellKKM, ConnectWithAVendorKindRaises)
{
    FiscalTestEnv t;
    TShellKKM shell(t.env());
    KKMSettings settings;
    settings.kind = 4;
    EXPECT_THROW(shell.connect(settings, QStringLiteral("Кассир")), ECashError);
}

// Waits for at least the asked time, and returns at once for zero or negative times.
TEST(SystemDelay, WaitsForTheTime)
{
    SystemDelay delay;
    QElapsedTimer timer;
    timer.start();
    delay.wait(30);
    EXPECT_GE(timer.elapsed(), 30);
    timer.restart();
    delay.wait(0);
    delay.wait(-5);
    EXPECT_LT(timer.elapsed(), 20);
}
