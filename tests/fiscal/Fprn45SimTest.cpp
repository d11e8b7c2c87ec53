/*
 * Tests of the Fprn45 register simulator, driven directly through its property-and-method
 * interface. Atol8Sim sets inputs as properties and then calls the method that reads them, the way
 * the component is used. The tests walk through the refusals a register gives, the printer's busy
 * time after each printed document, and the state, settings and journal that a new simulator reads
 * back from the same folder.
 */
#include "RegisterSimRigs.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

// The simulator on its own, its device enabled, driven through its interface.
struct Atol8Sim
{
    SettableClock clock;
    TempDir dir;
    std::unique_ptr<Fprn45Sim> sim = std::make_unique<Fprn45Sim>(clock, dir.path());

    Atol8Sim() { sim->setDeviceEnabled(true); }

    // Password and mode are both set first because SetMode reads both; its result code is returned
    // unchanged.
    int mode(int mode, const QString &password = QStringLiteral("30"))
    {
        sim->setPassword(password);
        sim->setMode(mode);
        return sim->SetMode();
    }

    // The name and tax type 0 are set on every call, so lines differ only in the arguments; sale
    // picks Registration, otherwise Return.
    int line(double price, double quantity = 1, int department = 1, bool sale = true)
    {
        sim->setName(QStringLiteral("Товар"));
        sim->setPrice(price);
        sim->setQuantity(quantity);
        sim->setDepartment(department);
        sim->setTaxTypeNumber(0);
        return sale ? sim->Registration() : sim->Return();
    }

    int report(int type)
    {
        sim->setReportType(type);
        return sim->Report();
    }
};

} // namespace

TEST(Fprn45Sim, RefusesWhatARegisterRefuses)
{
    Atol8Sim s;
    Fprn45Sim &sim = *s.sim;
    sim.setDeviceEnabled(false);
    EXPECT_EQ(s.mode(1), IFprnM45::NoConnection);
    sim.setDeviceEnabled(true);

    EXPECT_EQ(s.line(10), IFprnM45::WrongMode); // not in registration
    EXPECT_EQ(s.mode(1, QStringLiteral("abc")), IFprnM45::WrongPassword);
    // Mode 7 is refused as a value even with the right password.
    EXPECT_EQ(s.mode(7), IFprnM45::InvalidValue);
    ASSERT_EQ(s.mode(1), 0);
    EXPECT_EQ(s.line(-1), IFprnM45::InvalidValue);
    EXPECT_EQ(s.line(10, 0), IFprnM45::InvalidValue);
    // Department 100 is refused, as a negative price and a zero quantity are on the lines above.
    EXPECT_EQ(s.line(10, 1, 100), IFprnM45::InvalidValue);
    sim.setTypeClose(0);
    EXPECT_EQ(sim.CloseCheck(), IFprnM45::ReceiptClosed);
    ASSERT_EQ(s.line(10), 0);
    ASSERT_EQ(sim.GetStatus(), 0);
    EXPECT_EQ(sim.CheckState(), IFprnM45::CheckSale);
    EXPECT_EQ(s.line(10, 1, 1, false), IFprnM45::ReceiptOpened); // a return in a sale
    EXPECT_EQ(s.mode(2), IFprnM45::ReceiptOpened);
    EXPECT_EQ(sim.ResetMode(), IFprnM45::ReceiptOpened);
    sim.setSumm(5);
    EXPECT_EQ(sim.CashIncome(), IFprnM45::ReceiptOpened);
    EXPECT_EQ(sim.PrintHeader(), IFprnM45::ReceiptOpened);
    sim.setTypeClose(4);
    EXPECT_EQ(sim.CloseCheck(), IFprnM45::InvalidValue);
    sim.setTypeClose(0);
    sim.setSumm(9.99);
    // The receipt total is 10 × 1 = 10.00, so 9.99 is refused as payment.
    EXPECT_EQ(sim.Delivery(), IFprnM45::NotEnoughPayment);
    ASSERT_EQ(sim.CloseCheck(), 0);
    // As the component: the status properties keep what the last GetStatus
    // read (a receipt open, the printer idle) until GetStatus is called again.
    EXPECT_EQ(sim.CheckState(), IFprnM45::CheckSale);
    EXPECT_EQ(sim.AdvancedMode(), 0);
    ASSERT_EQ(sim.GetStatus(), 0);
    EXPECT_EQ(sim.CheckState(), IFprnM45::CheckClosed);
    EXPECT_NE(sim.AdvancedMode(), 0); // the receipt is printing

    sim.setSumm(20);
    EXPECT_EQ(sim.CashOutcome(), IFprnM45::NotEnoughCash); // 10.00 in the drawer
    EXPECT_EQ(sim.OpenSession(), IFprnM45::ShiftOpened);
    // A cashier prints an X report but neither closes the shift nor reads the tables.
    EXPECT_EQ(s.mode(3, QStringLiteral("1")), IFprnM45::WrongPassword);
    EXPECT_EQ(s.mode(4, QStringLiteral("1")), IFprnM45::WrongPassword);
    ASSERT_EQ(s.mode(2, QStringLiteral("1")), 0);
    EXPECT_EQ(s.report(1), IFprnM45::WrongMode);
    EXPECT_EQ(s.report(5), IFprnM45::InvalidValue);
    EXPECT_EQ(s.report(2), 0);
    sim.setCaptionPurpose(36);
    EXPECT_EQ(sim.GetCaption(), IFprnM45::WrongMode);
    ASSERT_EQ(s.mode(3), 0);
    // Report type 1 in mode 3 is the closing report. It leaves the register in ModeSelect, so mode
    // 3 must be entered again, and a second closing report then finds the shift closed.
    EXPECT_EQ(s.report(1), 0);
    EXPECT_EQ(sim.registerMode(), IFprnM45::ModeSelect);
    ASSERT_EQ(s.mode(3), 0);
    EXPECT_EQ(s.report(1), IFprnM45::ShiftClosed);
    sim.setRegisterNumber(99);
    EXPECT_EQ(sim.GetRegister(), IFprnM45::InvalidValue);
    EXPECT_EQ(sim.ResultCode(), IFprnM45::InvalidValue);
    EXPECT_EQ(sim.ResultDescription(), QStringLiteral("Недопустимое значение"));
    EXPECT_EQ(Fprn45Sim::describe(IFprnM45::ShiftExpired),
              QStringLiteral("Смена превысила 24 часа"));

    const QStringList kinds = [&] {
        QStringList out;
        for (const QJsonObject &d : sim.journal().readAll())
            out << text(d, "kind");
        return out;
    }();
    // Refused calls leave no record. Only the shift opened by the first sale, that sale, the X
    // report and the closing report are journalled.
    EXPECT_EQ(kinds, (QStringList{"openShift", "sell", "xReport", "closeShift"}));
}

TEST(Fprn45Sim, PrinterIsBusyAfterEachDocument)
{
    Atol8Sim s;
    // busyMs is changed in place on the live settings, so it applies to the next document.
    s.sim->settings().busyMs = 300;
    ASSERT_EQ(s.sim->PrintHeader(), 0);
    s.sim->GetStatus();
    EXPECT_EQ(s.sim->AdvancedMode(), 5);
    // AdvancedMode reads 5 until exactly busyMs has passed: at 299 ms it is still busy, and at 300
    // ms it reads 0. Each check needs GetStatus first, since the status properties hold the last
    // read.
    s.clock.set(s.clock.now().addMSecs(299));
    s.sim->GetStatus();
    EXPECT_EQ(s.sim->AdvancedMode(), 5);
    s.clock.set(s.clock.now().addMSecs(1));
    s.sim->GetStatus();
    EXPECT_EQ(s.sim->AdvancedMode(), 0);
    // Reading is not printing.
    s.sim->setRegisterNumber(22);
    s.sim->GetRegister();
    s.sim->GetStatus();
    EXPECT_EQ(s.sim->AdvancedMode(), 0);
}

TEST(Fprn45Sim, StateAndSettingsOutliveTheComponent)
{
    Atol8Sim s;
    ASSERT_EQ(s.mode(1), 0);
    ASSERT_EQ(s.line(12.5, 2), 0);
    s.sim->setTypeClose(0);
    ASSERT_EQ(s.sim->CloseCheck(), 0);
    const int documents = s.sim->state().documentNumber;

    Fprn45Sim next(s.clock, s.dir.path());
    EXPECT_EQ(next.state().documentNumber, documents);
    // One line of 12.5 × 2 leaves 25.00 in the drawer.
    EXPECT_EQ(next.state().drawer, Money(25));
    EXPECT_TRUE(next.state().shiftOpened);
    // Two records: the shift the sale opened, and the sale.
    EXPECT_EQ(next.journal().readAll().size(), 2);

    // The settings window's answer is kept in the folder.
    Fprn45SimSettings shown;
    Fprn45Sim edited(s.clock, s.dir.path(), [&shown](Fprn45SimSettings &settings, quintptr) {
        shown = settings;
        settings.devicePorts = {3, 1003};
        settings.printerStuck = true;
        return true;
    });
    edited.setApplicationHandle(77);
    EXPECT_EQ(edited.ShowProperties(), 0);
    // The editor is handed what the folder holds, which here is the defaults.
    EXPECT_EQ(shown.toText(), Fprn45SimSettings().toText());
    Fprn45Sim reread(s.clock, s.dir.path());
    EXPECT_EQ(reread.settings().devicePorts, (QList<int>{3, 1003}));
    EXPECT_TRUE(reread.settings().printerStuck);
    // Each port becomes a numbered device entry with a fixed baud rate, with Count first and
    // entries joined by CRLF.
    EXPECT_EQ(reread.DevicesSettings(),
              QStringLiteral("Count=2\r\nName0=АТОЛ 1\r\nPortNumber0=3\r\nBaudRate0=115200\r\n"
                             "Name1=АТОЛ 2\r\nPortNumber1=1003\r\nBaudRate1=115200"));

    Fprn45Sim cancelled(s.clock, s.dir.path(), [](Fprn45SimSettings &settings, quintptr) {
        settings.noPaper = true;
        return false;
    });
    EXPECT_EQ(cancelled.ShowProperties(), IFprnM45::CancelledByUser);
    EXPECT_FALSE(cancelled.settings().noPaper);
    Fprn45Sim none(s.clock, s.dir.path());
    // Without an editor there is no window to show, so ShowProperties answers NotSupported.
    EXPECT_EQ(none.ShowProperties(), IFprnM45::NotSupported);

    bool ok = true;
    Fprn45SimSettings::fromText(QStringLiteral("не JSON"), &ok);
    EXPECT_FALSE(ok);
    Fprn45SimSettings custom;
    custom.captions = {{118, QStringLiteral("Петрова")}};
    custom.lineLength = 48;
    custom.portFailure = Fprn45SimSettings::PortFailure::Raise;
    EXPECT_EQ(Fprn45SimSettings::fromText(custom.toText(), &ok).toText(), custom.toText());
    EXPECT_TRUE(ok);
}
