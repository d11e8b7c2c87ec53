/*
 * Tests DrvFRSim, a register simulator driven like the real component: properties are set and read
 * by name, and methods run through call(), which returns a result code. ShtrihSim wraps one
 * connected simulator on a settable clock and temporary folder, with helpers for a sale line,
 * closing with a single payment type, reading the mode and reading a cash register. The tests
 * follow the receipt and shift state machine, the register totals per payment type, and the state
 * and settings that a new simulator reads from the same folder. Journal entries are read back as
 * JSON objects.
 */
#include "RegisterSimRigs.h"

#include "fiscal/components/ComponentError.h"

#include <gtest/gtest.h>

namespace {

// The simulator on its own, connected, driven through its names.
struct ShtrihSim
{
    SettableClock clock;
    TempDir dir;
    // Declared after the clock and folder because its initializer uses both, and members are built
    // in declaration order.
    std::unique_ptr<DrvFRSim> sim = std::make_unique<DrvFRSim>(clock, dir.path());

    ShtrihSim()
    {
        // Password 30 is allowed to close the shift, while 1 is refused with WrongPassword in
        // ModesFollowTheShiftAndTheReceipt.
        sim->setProperty(QStringLiteral("Password"), 30);
        sim->call(QStringLiteral("Connect"));
    }

    int mode()
    {
        sim->call(QStringLiteral("GetShortECRStatus"));
        return sim->property(QStringLiteral("ECRMode")).toInt();
    }

    // Sets every property FNOperation reads and returns its result code, so a test can assert on
    // the code directly.
    int line(double price, double quantity = 1, int checkType = 1)
    {
        sim->setProperty(QStringLiteral("CheckType"), checkType);
        sim->setProperty(QStringLiteral("Price"), price);
        sim->setProperty(QStringLiteral("Quantity"), quantity);
        sim->setProperty(QStringLiteral("Department"), 1);
        sim->setProperty(QStringLiteral("Summ1Enabled"), false);
        sim->setProperty(QStringLiteral("StringForPrinting"), QStringLiteral("Товар"));
        return sim->call(QStringLiteral("FNOperation"));
    }

    // Writes all 16 payment sums with only the chosen one nonzero, so an amount from an earlier
    // close cannot linger; there is no Summ17.
    int close(int summ, double sum)
    {
        for (int n = 1; n <= 16; ++n)
            sim->setProperty(QStringLiteral("Summ%1").arg(n), n == summ ? sum : 0.0);
        return sim->call(QStringLiteral("FNCloseCheckEx"));
    }

    double cashReg(int number)
    {
        sim->setProperty(QStringLiteral("RegisterNumber"), number);
        sim->call(QStringLiteral("GetCashReg"));
        return sim->property(QStringLiteral("ContentsOfCashRegister")).toDouble();
    }
};

} // namespace

// Names match without letter case, but calls are recorded under their published spelling; unknown
// names and read-only properties throw ComponentError instead of returning a code.
TEST(DrvFRSim, NamesIgnoreLetterCase)
{
    ShtrihSim s;
    DrvFRSim &sim = *s.sim;
    sim.setProperty(QStringLiteral("PAssword"), 29);
    EXPECT_EQ(sim.property(QStringLiteral("password")).toInt(), 29);
    EXPECT_EQ(sim.property(QStringLiteral("Password")).toInt(), 29);
    EXPECT_EQ(sim.call(QStringLiteral("getecrstatus")), 0);
    EXPECT_EQ(sim.property(QStringLiteral("OPenDocumentNumber")).toInt(), 0);
    // Calls are known by their published names.
    EXPECT_EQ(sim.methodsCalled().last(), QStringLiteral("GetECRStatus"));
    EXPECT_EQ(sim.calls().last().properties.value("Password").toInt(), 29);

    EXPECT_THROW(sim.setProperty(QStringLiteral("Pasword"), 1), ComponentError);
    EXPECT_THROW(sim.property(QStringLiteral("Summ17")), ComponentError);
    EXPECT_THROW(sim.call(QStringLiteral("PrintReport")), ComponentError);
    EXPECT_THROW(sim.setProperty(QStringLiteral("ResultCode"), 0), ComponentError);
    EXPECT_THROW(sim.setProperty(QStringLiteral("ecrmode"), 2), ComponentError);
}

TEST(DrvFRSim, ModesFollowTheShiftAndTheReceipt)
{
    ShtrihSim s;
    DrvFRSim &sim = *s.sim;
    EXPECT_EQ(s.mode(), IDrvFR::ModeShiftClosed);
    ASSERT_EQ(s.line(10), 0); // the first line opens the shift
    EXPECT_EQ(s.mode(), IDrvFR::ModeDocumentOpened);
    EXPECT_EQ(sim.call(QStringLiteral("ReturnSale")), DrvFRSim::OtherDocumentOpened);
    EXPECT_EQ(sim.call(QStringLiteral("PrintReportWithoutCleaning")), DrvFRSim::WrongMode);
    // On a 10.00 receipt, 10.01 by payment type 2 overpays, 9.99 in cash falls short, and tax type
    // 3 is refused; 50 in cash closes the receipt with 40.00 change journaled.
    EXPECT_EQ(s.close(2, 10.01), DrvFRSim::CashlessOverpayment);
    EXPECT_EQ(s.close(1, 9.99), DrvFRSim::NotEnoughPayment);
    sim.setProperty(QStringLiteral("TaxType"), 3);
    EXPECT_EQ(s.close(1, 10), DrvFRSim::InvalidValue);
    sim.setProperty(QStringLiteral("TaxType"), 1);
    ASSERT_EQ(s.close(1, 50), 0);
    EXPECT_EQ(s.mode(), IDrvFR::ModeShiftOpened);
    EXPECT_EQ(text(sim.journal().readAll().last(), "change"), QStringLiteral("40.00"));

    // Parts of a pack must be a proper fraction of one item.
    sim.setProperty(QStringLiteral("DivisionalQuantity"), true);
    sim.setProperty(QStringLiteral("Numerator"), QStringLiteral("12"));
    sim.setProperty(QStringLiteral("Denominator"), QStringLiteral("10"));
    EXPECT_EQ(s.line(1), DrvFRSim::InvalidValue);
    sim.setProperty(QStringLiteral("Numerator"), QStringLiteral("3"));
    EXPECT_EQ(s.line(1, 2), DrvFRSim::InvalidValue);
    ASSERT_EQ(s.line(1), 0);
    sim.setProperty(QStringLiteral("DivisionalQuantity"), false);
    // An odd count of hex digits is refused; the even-length string is accepted, and the barcode
    // journaled on the line is the text it encodes.
    sim.setProperty(QStringLiteral("BarcodeHex"), QStringLiteral("303"));
    EXPECT_EQ(sim.call(QStringLiteral("FNSendItemBarcode")), DrvFRSim::InvalidValue);
    sim.setProperty(QStringLiteral("BarcodeHex"), QStringLiteral("3031"));
    EXPECT_EQ(sim.call(QStringLiteral("FNSendItemBarcode")), 0);
    EXPECT_EQ(sim.call(QStringLiteral("CancelCheck")), 0);
    const QJsonObject cancelled = sim.journal().readAll().last();
    EXPECT_EQ(text(cancelled, "kind"), QStringLiteral("cancelledReceipt"));
    EXPECT_EQ(text(lineAt(cancelled, 0), "fractionalAmount"), QStringLiteral("3/10"));
    EXPECT_EQ(text(lineAt(cancelled, 0), "barcode"), QStringLiteral("01"));

    // A cashier cannot close the shift.
    sim.setProperty(QStringLiteral("Password"), 1);
    EXPECT_EQ(sim.call(QStringLiteral("PrintReportWithCleaning")), DrvFRSim::WrongPassword);
    sim.setProperty(QStringLiteral("Password"), 30);
    // Moving more than 24 hours on expires the shift: sales are refused, the closing report is
    // still allowed and closes the shift, and a second one finds it already closed.
    s.clock.advanceSecs(24 * 3600 + 1);
    EXPECT_EQ(s.mode(), IDrvFR::ModeShiftExpired);
    EXPECT_EQ(s.line(10), DrvFRSim::ShiftExpired);
    EXPECT_EQ(sim.call(QStringLiteral("PrintReportWithCleaning")), 0);
    EXPECT_EQ(s.mode(), IDrvFR::ModeShiftClosed);
    EXPECT_EQ(sim.call(QStringLiteral("PrintReportWithCleaning")), DrvFRSim::ShiftClosed);

    sim.call(QStringLiteral("Disconnect"));
    // After Disconnect, calls fail with NoConnection, and the description property gives the
    // matching text.
    EXPECT_EQ(s.line(10), DrvFRSim::NoConnection);
    EXPECT_EQ(sim.property(QStringLiteral("ResultCodeDescription")).toString(),
              QStringLiteral("Нет связи"));
    // The lock setting takes effect on the next Connect, after which the mode reads Blocked and
    // sales are refused.
    sim.settings().lock = DrvFRSimSettings::Lock::Blocked;
    sim.call(QStringLiteral("Connect"));
    EXPECT_EQ(s.mode(), IDrvFR::ModeBlocked);
    EXPECT_EQ(s.line(10), DrvFRSim::Blocked);
}

TEST(DrvFRSim, CashRegistersByPaymentType)
{
    ShtrihSim s;
    DrvFRSim &sim = *s.sim;
    // One receipt each is paid by types 1, 2 and 4, followed by a cash return of 30 and a cash
    // income of 15.5.
    ASSERT_EQ(s.line(100), 0);
    ASSERT_EQ(s.close(1, 100), 0);
    ASSERT_EQ(s.line(40), 0);
    ASSERT_EQ(s.close(2, 40), 0);
    ASSERT_EQ(s.line(25), 0);
    ASSERT_EQ(s.close(4, 25), 0);
    // A return of 30.00 in cash.
    sim.setProperty(QStringLiteral("Price"), 30.0);
    sim.setProperty(QStringLiteral("Quantity"), 1.0);
    ASSERT_EQ(sim.call(QStringLiteral("ReturnSale")), 0);
    // The return is closed with CloseCheck, not the close helper, so only the first four sums are
    // set here.
    for (int n = 1; n <= 4; ++n)
        sim.setProperty(QStringLiteral("Summ%1").arg(n), n == 1 ? 30.0 : 0.0);
    ASSERT_EQ(sim.call(QStringLiteral("CloseCheck")), 0);
    sim.setProperty(QStringLiteral("Summ1"), 15.5);
    ASSERT_EQ(sim.call(QStringLiteral("CashIncome")), 0);

    const struct
    {
        int number;
        double contents;
    } registers[] = {{193, 100}, {194, 0}, {195, 30},   {197, 40}, {199, 0},
                     {205, 25},  {208, 0}, {241, 85.5}, {100, 0}};
    for (const auto &c : registers)
        EXPECT_EQ(s.cashReg(c.number), c.contents) << c.number;
    // Register number 256 is refused with InvalidValue.
    sim.setProperty(QStringLiteral("RegisterNumber"), 256);
    EXPECT_EQ(sim.call(QStringLiteral("GetCashReg")), DrvFRSim::InvalidValue);
}

TEST(DrvFRSim, StateAndSettingsOutliveTheComponent)
{
    ShtrihSim s;
    ASSERT_EQ(s.line(12.5, 2), 0);
    ASSERT_EQ(s.close(1, 25), 0);
    // A new simulator on the same folder sees the same document number and the 25.00 drawer, which
    // is 12.5 × 2.
    DrvFRSim next(s.clock, s.dir.path());
    EXPECT_EQ(next.state().documentNumber, s.sim->state().documentNumber);
    EXPECT_EQ(next.state().drawer, Money(25));

    // An editor that changes the settings and returns true makes ShowProperties save them, so a
    // later simulator on the folder reads port 5 and the WaitingDate lock.
    DrvFRSim edited(s.clock, s.dir.path(), [](DrvFRSimSettings &settings, quintptr) {
        settings.comNumber = 5;
        settings.lock = DrvFRSimSettings::Lock::WaitingDate;
        return true;
    });
    EXPECT_EQ(edited.call(QStringLiteral("ShowProperties")), 0);
    DrvFRSim reread(s.clock, s.dir.path());
    EXPECT_EQ(reread.settings().comNumber, 5);
    EXPECT_EQ(reread.settings().lock, DrvFRSimSettings::Lock::WaitingDate);
    // Without an editor, ShowProperties returns NotSupported.
    EXPECT_EQ(DrvFRSim(s.clock, s.dir.path()).call(QStringLiteral("ShowProperties")),
              DrvFRSim::NotSupported);

    DrvFRSimSettings custom;
    custom.paperOutDocuments = 2;
    custom.slipDocuments = 1;
    custom.portFailure = DrvFRSimSettings::PortFailure::Refuse;
    bool ok = false;
    // toText and fromText round-trip the custom settings and set ok to true; text like "[]" sets
    // ok to false.
    EXPECT_EQ(DrvFRSimSettings::fromText(custom.toText(), &ok).toText(), custom.toText());
    EXPECT_TRUE(ok);
    DrvFRSimSettings::fromText(QStringLiteral("[]"), &ok);
    EXPECT_FALSE(ok);
}
