/*
 * Drives TAtolFR against the Fprn45Sim simulator through Atol8Rig and checks both sides: the
 * driver's return values and error codes, and what the simulator records in its journal of
 * documents and its list of called methods. Each test builds a fresh rig and then connects. Before
 * that it shapes the simulator through setup, which runs on every simulator the driver creates, or
 * through a settings file saved before the driver is made. The clock and delay are the rig's
 * fakes, so each wait the driver makes is recorded in milliseconds and moves the test clock
 * instead of sleeping, which lets busy or stuck printers be timed exactly.
 */
#include "RegisterSimRigs.h"

#include "fiscal/ECashError.h"
#include "fiscal/components/ComponentError.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// The operator text that connections pass; the journal's operator fields are compared with it.
const QString Operator = QStringLiteral("Фармацевт: Иванова Анна");

// Two lines worth 34000 kopecks, 25000 once plus 4500 twice, in departments 1 and 3. Totals and
// tendered sums are left to each test, through withTotals or set by hand.
SaleCheckData twoLines(int payType = 1, const QStringList &extras = {})
{
    return makeSale(
        {{QStringLiteral("Нурофен"), 25000, 1, 1, 1}, {QStringLiteral("Бинт"), 4500, 2, 1, 3}},
        payType, extras);
}

} // namespace

TEST(TAtolFR, ConnectChoosesTheDeviceOnThePort)
{
    // ports fills the simulator's devicePorts. device is the index the driver should pick, the
    // first entry answering to the port name, so {7, 3} on COM3 gives 1. A device of -1 means
    // DriverConnect must fail.
    const struct
    {
        QList<int> ports;
        const char *port;
        int device; // -1: no connection
    } cases[] = {
        {{1}, "COM1", 0},    {{1, 1003, 3}, "COM3", 1}, // port 1003 is COM3 too, and comes first
        {{7, 3}, "COM3", 1}, {{1}, "COM3", -1},         // no device on the port
        {{}, "COM1", -1},                               // no devices at all
        {{12}, "com12", 0},                             // the name is not case-sensitive
    };
    for (const auto &c : cases) {
        Atol8Rig r;
        // Captures the case by reference; setup runs when make() creates the simulator, so the
        // ports are in place before DriverConnect looks for them.
        r.setup = [&c](Fprn45Sim &s) {
            s.settings().devicePorts = c.ports;
            s.settings().lineLength = 42;
        };
        auto d = r.make();
        const bool ok = d->DriverConnect(QString::fromLatin1(c.port), 9600, Operator, 50);
        EXPECT_EQ(ok, c.device >= 0) << c.port;
        EXPECT_EQ(d->Connected(), ok) << c.port;
        // The simulator's device is enabled exactly when the driver reports a connection, so a
        // failed lookup leaves the component disabled.
        EXPECT_EQ(r.sim->DeviceEnabled(), ok) << c.port;
        if (!ok)
            continue;
        EXPECT_EQ(d->DeviceIndex(), c.device) << c.port;
        EXPECT_EQ(r.sim->CurrentDeviceIndex(), c.device) << c.port;
        EXPECT_EQ(d->LineLength(), 42);
        // A successful connection leaves the register in registration mode and keeps the operator
        // text and the timeout passed in.
        EXPECT_EQ(r.sim->registerMode(), IFprnM45::ModeRegistration);
        EXPECT_EQ(d->Operator(), Operator);
        EXPECT_EQ(d->Timeout(), 50);
    }

    // Without a port name the device of the last connection is used again.
    Atol8Rig r;
    r.setup = [](Fprn45Sim &s) { s.settings().devicePorts = {1, 3}; };
    auto d = r.make();
    ASSERT_TRUE(d->DriverConnect(QStringLiteral("COM3"), 0, Operator, 50));
    EXPECT_TRUE(d->DriverDisconnect());
    EXPECT_FALSE(r.sim->DeviceEnabled());
    // Pointing the component at device 0 shows that the second connection sets index 1 from the
    // driver's own memory rather than keeping what the component holds.
    r.sim->setCurrentDeviceIndex(0);
    ASSERT_TRUE(d->DriverConnect(QString(), 0, Operator, 50));
    EXPECT_EQ(r.sim->CurrentDeviceIndex(), 1);
}

TEST(TAtolFR, ConnectionFailures)
{
    {
        Atol8Rig r;
        r.setup = [](Fprn45Sim &s) {
            // Refuse makes opening the port fail quietly: DriverConnect returns false with
            // NoConnection as the code, and no exception is thrown.
            s.settings().portFailure = Fprn45SimSettings::PortFailure::Refuse;
        };
        auto d = r.make();
        EXPECT_FALSE(d->DriverConnect(QStringLiteral("COM1"), 115200, Operator, 50));
        EXPECT_FALSE(d->Connected());
        EXPECT_EQ(d->ErrorCode(), IFprnM45::NoConnection);
    }
    {
        // An exception out of the component becomes the driver's, with its text,
        // and the device is left disabled.
        Atol8Rig r;
        r.setup = [](Fprn45Sim &s) {
            s.settings().portFailure = Fprn45SimSettings::PortFailure::Raise;
        };
        auto d = r.make();
        try {
            d->DriverConnect(QStringLiteral("COM1"), 115200, Operator, 50);
            ADD_FAILURE() << "no exception";
        } catch (const ECashError &e) {
            // The message carries the port name ahead of the component's own text.
            EXPECT_EQ(e.message(), QStringLiteral("COM1: Порт недоступен"));
        }
        EXPECT_FALSE(r.sim->DeviceEnabled());
        EXPECT_FALSE(d->Connected());
    }
    {
        // No component, or one that cannot be made.
        SimTestEnv t;
        // With nothing registered under the component's id, constructing the driver throws at
        // once.
        EXPECT_THROW(TAtolFR(30, t.env()), ECashError);
        t.components.registerComponent(IFprnM45::progId(), []() -> std::unique_ptr<Component> {
            throw ComponentError(QStringLiteral("Класс не зарегистрирован"));
        });
        try {
            TAtolFR d(30, t.env());
            ADD_FAILURE() << "no exception";
        } catch (const ECashError &e) {
            // The factory's ComponentError text is not passed on; the driver reports its own
            // driverNotCreated message instead.
            EXPECT_EQ(e.message(), ECashError::driverNotCreated());
        }
    }
}

TEST(TAtolFR, ConnectCancelsAReceiptLeftOpen)
{
    Atol8Rig r;
    // openReceiptAtStart goes through the settings file, which the simulator made by connected()
    // reads. The receipt is therefore open before the driver's first call.
    Fprn45SimSettings settings;
    settings.openReceiptAtStart = true;
    r.saveSettings(settings);
    auto d = r.connected();
    ASSERT_NE(d, nullptr);
    EXPECT_FALSE(r.sim->hasOpenReceipt());
    // The open receipt is cancelled during connection and nothing else reaches the journal.
    EXPECT_EQ(r.kinds(), QStringList{QStringLiteral("cancelledReceipt")});
}

TEST(TAtolFR, SaleClosesWithCloseCheckOrDelivery)
{
    const QStringList extras = {QStringLiteral("num_doc=7"), QStringLiteral("rec_ps="), QString()};
    // Each case gives a TotalSum and a Tendered against lines worth 340.00. Delivery is used
    // whenever Tendered differs from TotalSum, whether above it (500 tendered, 160.00 change) or
    // below it (360 total, 340 tendered, paid exactly). Equal sums close with CloseCheck. payType
    // 1 to 4 choose cash, electronically, prepaid and credit; an unknown type falls back to cash.
    const struct
    {
        const char *name;
        int payType;
        double totalSum;
        double tendered;
        const char *closing;
        const char *payment;
        const char *paid;
        const char *change;
    } cases[] = {
        {"exact", 1, 340, 340, "CloseCheck", "cash", "340.00", "0.00"},
        {"change", 1, 340, 500, "Delivery", "cash", "500.00", "160.00"},
        {"discount", 1, 360, 340, "Delivery", "cash", "340.00", "0.00"},
        {"card", 2, 340, 340, "CloseCheck", "electronically", "340.00", "0.00"},
        {"prepaid", 3, 340, 340, "CloseCheck", "prepaid", "340.00", "0.00"},
        {"credit", 4, 340, 340, "CloseCheck", "credit", "340.00", "0.00"},
        {"unknown type", 9, 340, 340, "CloseCheck", "cash", "340.00", "0.00"},
    };
    for (const auto &c : cases) {
        Atol8Rig r;
        auto d = r.connected();
        ASSERT_NE(d, nullptr);
        SaleCheckData sale = twoLines(c.payType, extras);
        sale.TotalSum = c.totalSum;
        sale.Tendered = c.tendered;

        // The result is the lines' own total in kopecks, 34000, even when TotalSum says 360.
        EXPECT_EQ(d->PrintCheck(sale), 34000) << c.name;

        const QStringList calls = r.sim->methodsCalled();
        // The method not expected for the case must never be called, so exactly one of CloseCheck
        // and Delivery closes the receipt.
        const QString other = QLatin1String(c.closing) == QLatin1String("Delivery")
                                  ? QStringLiteral("CloseCheck")
                                  : QStringLiteral("Delivery");
        EXPECT_TRUE(calls.contains(QLatin1String(c.closing))) << c.name;
        EXPECT_FALSE(calls.contains(other)) << c.name;
        const QList<QJsonObject> sells = r.documents(QStringLiteral("sell"));
        ASSERT_EQ(sells.size(), 1) << c.name;
        const QJsonObject doc = sells.first();
        // Each receipt carries a single payment of the case's type for the tendered sum, with the
        // change recorded separately.
        EXPECT_EQ(doc.value("payments").toArray(), payments({{c.payment, c.paid}})) << c.name;
        EXPECT_EQ(text(doc, "change"), QLatin1String(c.change)) << c.name;
        EXPECT_EQ(text(doc, "total"), QStringLiteral("340.00")) << c.name;
        EXPECT_FALSE(r.sim->hasOpenReceipt()) << c.name;
    }
}

TEST(TAtolFR, SaleLinesOperatorAndTexts)
{
    Atol8Rig r;
    auto d = r.connected();
    const QStringList extras = {QStringLiteral("num_doc=7"), QStringLiteral("data_doc=15.01.2026"),
                                QString()};
    SaleCheckData sale = withTotals(makeSale({{QStringLiteral("Нурофен"), 25000, 1, 1, 1},
                                              {QStringLiteral("Арбидол"), 1000, 3, 10, 2},
                                              {QStringLiteral("Бинт"), 4550, 2, 1, 3}},
                                             1, extras));
    // Returns 37100 kopecks: 25000, then 3 × 1000, then 2 × 4550. The line with 10 parts per pack
    // goes out as quantity 3 at the part's price of 10.00.
    EXPECT_EQ(d->PrintCheck(sale), 25000 + 3000 + 9100);

    const QJsonObject doc = r.document(QStringLiteral("sell"));
    const struct
    {
        const char *name;
        const char *price;
        const char *quantity;
        const char *amount;
        int department;
    } lines[] = {
        {"Нурофен", "250.00", "1", "250.00", 1},
        {"Арбидол", "10.00", "3", "30.00", 2}, // parts of a pack at the part's price
        {"Бинт", "45.50", "2", "91.00", 3},
    };
    // Lines reach the journal in sale order, each amount being price times quantity, with no tax.
    for (int i = 0; i < 3; ++i) {
        const QJsonObject line = lineAt(doc, i);
        EXPECT_EQ(text(line, "name"), QString::fromUtf8(lines[i].name)) << i;
        EXPECT_EQ(text(line, "price"), QLatin1String(lines[i].price)) << i;
        EXPECT_EQ(text(line, "quantity"), QLatin1String(lines[i].quantity)) << i;
        EXPECT_EQ(text(line, "amount"), QLatin1String(lines[i].amount)) << i;
        EXPECT_EQ(line.value("department").toInt(), lines[i].department) << i;
        EXPECT_EQ(text(line, "tax"), QStringLiteral("none")) << i;
    }
    // The extras are printed inside the receipt; the cashier goes as tag 1021.
    EXPECT_EQ(doc.value("texts").toArray(), QJsonArray::fromStringList(extras));
    // The journal records the operator as ": " followed by the text given at connection.
    EXPECT_EQ(text(doc, "operator"), QStringLiteral(": ") + Operator);
    // After a receipt, the driver's queries read the register's fiscal sign and last document
    // number, and a receipt count of 1 for this first sale.
    EXPECT_EQ(d->GetFPD(), text(doc, "fiscalSign"));
    EXPECT_EQ(d->GetLastDoc(), doc.value("documentNumber").toInt());
    EXPECT_EQ(d->GetLastCheck(), 1);
}

TEST(TAtolFR, FailedSaleStepsCancelTheReceipt)
{
    {
        // A line the register refuses: the lines so far are cancelled.
        Atol8Rig r;
        auto d = r.connected();
        // The second line's last field is department 0, which the register refuses with
        // InvalidValue after the first line is already in.
        const SaleCheckData sale = withTotals(makeSale(
            {{QStringLiteral("Нурофен"), 25000}, {QStringLiteral("Бинт"), 4500, 1, 1, 0}}));
        EXPECT_EQ(d->PrintCheck(sale), IFprnM45::InvalidValue);
        EXPECT_TRUE(r.documents(QStringLiteral("sell")).isEmpty());
        const QList<QJsonObject> cancelled = r.documents(QStringLiteral("cancelledReceipt"));
        ASSERT_EQ(cancelled.size(), 1);
        // Only the accepted first line is in the cancelled receipt.
        EXPECT_EQ(cancelled.first().value("lines").toArray().size(), 1);
        EXPECT_FALSE(r.sim->hasOpenReceipt());
    }
    {
        // A card paying more than the receipt is refused at closing.
        Atol8Rig r;
        auto d = r.connected();
        // 500 is tendered by card against a 340.00 receipt. The register refuses at closing, the
        // driver cancels, and no sale is recorded.
        EXPECT_EQ(d->PrintCheck(withTotals(twoLines(2), 500)), IFprnM45::CashlessOverpayment);
        EXPECT_EQ(r.documents(QStringLiteral("cancelledReceipt")).size(), 1);
        EXPECT_TRUE(r.documents(QStringLiteral("sell")).isEmpty());
    }
    {
        // A password the register does not know: nothing is registered.
        Atol8Rig r;
        // Connecting with password 99 still succeeds; the refusal comes with the first receipt,
        // before Registration is ever called.
        auto d = r.connected(Operator, 99);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->PrintCheck(withTotals(twoLines())), IFprnM45::WrongPassword);
        EXPECT_FALSE(r.sim->methodsCalled().contains(QStringLiteral("Registration")));
        EXPECT_TRUE(r.journal().isEmpty());
    }
}

TEST(TAtolFR, ReturnReceipt)
{
    Atol8Rig r;
    auto d = r.connected();
    // No cash in the drawer for the return yet.
    const ReturnCheckData ret =
        makeReturn({QStringLiteral("Нурофен"), QStringLiteral("Арбидол (3/10)")}, {100.5, 20},
                   {1, 0.5}, 110.5);
    // The lines come to 100.5 × 1 + 20 × 0.5 = 110.50. With an empty drawer the register answers
    // NotEnoughCash, and the open return is cancelled.
    EXPECT_EQ(d->PrintReturnCheck(ret), IFprnM45::NotEnoughCash);
    EXPECT_EQ(r.documents(QStringLiteral("cancelledReceipt")).size(), 1);

    // After 1000.00 is paid in, the same return goes through and leaves 1000 - 110.5 = 889.5 in
    // the drawer.
    ASSERT_TRUE(d->CachIncome(1000));
    EXPECT_EQ(d->PrintReturnCheck(ret), 0);
    const QList<QJsonObject> returns = r.documents(QStringLiteral("sellReturn"));
    ASSERT_EQ(returns.size(), 1);
    EXPECT_EQ(text(returns.first(), "total"), QStringLiteral("110.50"));
    EXPECT_EQ(text(lineAt(returns.first(), 1), "quantity"), QStringLiteral("0.5"));
    EXPECT_EQ(returns.first().value("payments").toArray(), payments({{"cash", "110.50"}}));
    EXPECT_EQ(d->GetSumVozvrat(), 110.5);
    EXPECT_EQ(d->GetNalInKKM(), 889.5);

    // A sum below the lines' total is paid with Delivery, which the register refuses.
    const ReturnCheckData less = makeReturn({QStringLiteral("Нурофен")}, {100.5}, {1}, 100);
    // A sum of 100 against lines worth 100.50 is below the total, so the driver closes with
    // Delivery, and the register answers NotEnoughPayment.
    EXPECT_EQ(d->PrintReturnCheck(less), IFprnM45::NotEnoughPayment);
    // The driver's last call is CancelCheck, and the journal still holds only the earlier return.
    EXPECT_EQ(r.sim->methodsCalled().last(), QStringLiteral("CancelCheck"));
    EXPECT_FALSE(r.sim->hasOpenReceipt());
    EXPECT_EQ(r.documents(QStringLiteral("sellReturn")).size(), 1);
}

TEST(TAtolFR, FeedDocPrintsTheHeaderOnce)
{
    Atol8Rig r;
    auto d = r.connected();
    // FeedDoc's only journal entry is a cliche; PrintHeader then adds a second one.
    d->FeedDoc(3);
    EXPECT_EQ(r.kinds(), QStringList{QStringLiteral("cliche")});
    d->PrintHeader();
    EXPECT_EQ(r.documents(QStringLiteral("cliche")).size(), 2);
}

TEST(TAtolFR, ZReportClosesOnlyAnOpenShift)
{
    // kinds lists the journal entries the Z report adds. A receipt left open is cancelled first,
    // and closeShift appears only when a shift was open.
    const struct
    {
        const char *name;
        bool shift;
        bool receipt;
        QStringList kinds;
    } cases[] = {
        {"nothing open", false, false, {}},
        {"receipt, no shift", false, true, {"cancelledReceipt"}},
        {"shift", true, false, {"closeShift"}},
        {"shift and receipt", true, true, {"cancelledReceipt", "closeShift"}},
    };
    for (const auto &c : cases) {
        Atol8Rig r;
        {
            // The register's history: a shift opened by an earlier run.
            auto first = r.connected();
            // The first driver and its simulator are gone at the end of this block. The next
            // simulator starts with the shift they opened.
            if (c.shift)
                first->OpenSmena();
        }
        // The entries of the earlier run are counted, so that only the Z report's own entries are
        // compared.
        const qsizetype before = r.journal().size();
        Fprn45SimSettings settings;
        settings.openReceiptAtStart = c.receipt;
        // The settings are saved before make(), so the simulator the new driver creates starts
        // with the receipt open.
        r.saveSettings(settings);
        auto d = r.make();
        // Connected by hand: connecting would cancel the receipt already.
        r.sim->setDeviceEnabled(true);
        d->ZOtchet();
        QStringList kinds = r.kinds().mid(before);
        EXPECT_EQ(kinds, c.kinds) << c.name;
        // With no shift the register is not even asked for the report.
        EXPECT_EQ(r.sim->methodsCalled().contains(QStringLiteral("Report")), c.shift) << c.name;
        EXPECT_FALSE(r.sim->hasOpenReceipt()) << c.name;
        // In every case both the receipt and the shift end closed.
        EXPECT_FALSE(r.sim->state().shiftOpened) << c.name;
    }
}

TEST(TAtolFR, WaitKKMWaitsForThePrinterUpToTheTimeout)
{
    {
        Atol8Rig r;
        // A printer busy for 250 ms meets a 1000 ms timeout. The driver polls every 100 ms, and
        // three polls (300 ms) outlast the busy time.
        r.setup = [](Fprn45Sim &s) { s.settings().busyMs = 250; };
        auto d = r.make();
        ASSERT_TRUE(d->DriverConnect(QStringLiteral("COM1"), 115200, Operator, 1000));
        r.t.delay.waits.clear();
        d->XOtchet();
        EXPECT_EQ(r.t.delay.waits, (QList<int>{100, 100, 100}));
        EXPECT_EQ(r.kinds(), QStringList{QStringLiteral("xReport")});
    }
    {
        // The settings' default time-out (50 ms) against a printer that takes
        // a receipt's time: the receipt is waited out, not reported unanswered.
        Atol8Rig r;
        auto d = r.connected();
        r.t.delay.waits.clear();
        EXPECT_EQ(d->PrintCheck(withTotals(twoLines())), 34000);
        // Even with a 50 ms timeout, the waits add up to exactly the simulator's print time, so a
        // print is always waited out.
        EXPECT_EQ(r.t.delay.total(), SimPrinter::DefaultPrintMs);
        EXPECT_EQ(r.documents(QStringLiteral("sell")).size(), 1);
    }
    // Against a stuck printer the driver polls every 100 ms until the timeout, then once more.
    // 20000 ms gives 20000 / 100 + 1 = 201 polls, while 500 ms is first raised to MinWaitMs.
    const struct
    {
        int timeout;
        int polls; // before giving up
    } stuck[] = {
        {500, TAtolFR::MinWaitMs / 100 + 1}, // a short time-out still covers a print
        {20000, 201},                        // a longer one is kept
    };
    for (const auto &c : stuck) {
        Atol8Rig r;
        r.setup = [](Fprn45Sim &s) { s.settings().printerStuck = true; };
        auto d = r.make();
        ASSERT_TRUE(d->DriverConnect(QStringLiteral("COM1"), 115200, Operator, c.timeout));
        r.t.delay.waits.clear();
        try {
            d->XOtchet();
            ADD_FAILURE() << "no exception";
        } catch (const ECashError &e) {
            EXPECT_EQ(e.message(), QStringLiteral("Ответ от кассы не получен."));
        }
        // The exception carries the no-answer message and comes after exactly the expected number
        // of 100 ms polls.
        EXPECT_EQ(r.t.delay.waits, QList<int>(c.polls, 100)) << c.timeout;
        // A receipt that the register keeps printing ends the same way.
        EXPECT_THROW(d->PrintCheck(withTotals(twoLines())), ECashError);
        // The sale is still in the journal: the register recorded it, and only the printing never
        // finished.
        EXPECT_EQ(r.documents(QStringLiteral("sell")).size(), 1);
    }
}

TEST(TAtolFR, DayOfWorkTotalsMatchTheJournal)
{
    Atol8Rig r;
    auto d = r.connected();
    ASSERT_FALSE(d->SessionIsOpened());
    d->OpenSmena();
    ASSERT_TRUE(d->SessionIsOpened());
    ASSERT_TRUE(d->CachIncome(1000));
    ASSERT_EQ(d->PrintCheck(withTotals(twoLines())), 34000);
    // 500 is tendered for 340.00, so 160.00 goes back as change and the drawer gains 340, as for
    // the exact sale.
    ASSERT_EQ(d->PrintCheck(withTotals(twoLines(), 500)), 34000); // 160.00 change
    ASSERT_EQ(d->PrintCheck(withTotals(twoLines(2))), 34000);
    ASSERT_EQ(d->PrintReturnCheck(makeReturn({QStringLiteral("Бинт")}, {45}, {2}, 90)), 0);
    ASSERT_TRUE(d->CachOutcome(200));
    d->CachIncomeCurr(Decimal<4>::fromString(QStringLiteral("50.5")));
    d->CachOutcomeCurr(Decimal<4>::fromString(QStringLiteral("10")));

    const double registered = d->GetSumRegistration();
    const double returned = d->GetSumVozvrat();
    const double cashIn = d->GetCachIncomeSum();
    const double cashOut = d->GetCachOutcomeSum();
    const double drawer = d->GetNalInKKM();
    // Three sales of 340.00 make 1020, whether paid in cash or by card. The return is 2 × 45 = 90.
    // Cash in is 1000 + 50.5, and cash out is 200 + 10.
    EXPECT_EQ(registered, 1020.0);
    EXPECT_EQ(returned, 90.0);
    EXPECT_EQ(cashIn, 1050.5);
    EXPECT_EQ(cashOut, 210.0);
    // The card sale adds nothing to the drawer: 1000 + 340 + 340 - 90 - 200 + 50.5 - 10 = 1430.5.
    EXPECT_EQ(drawer, 1000 + 340 + 340 - 90 - 200 + 50.5 - 10);
    // The shift sum the driver reports equals the drawer's cash.
    EXPECT_EQ(d->GetSmenaSumm(), drawer);

    d->ZOtchet();
    const QList<QJsonObject> z = r.documents(QStringLiteral("closeShift"));
    ASSERT_EQ(z.size(), 1);
    const QJsonObject totals = z.first().value("totals").toObject();
    // Adds up one operation kind's sums over each payment type the report lists.
    const auto sum = [](const QJsonObject &kind) {
        Money m;
        for (const char *p : {"cash", "electronically", "prepaid", "credit", "other"})
            m += Money::fromString(kind.value(QLatin1String(p)).toString());
        return m.toDouble();
    };
    EXPECT_EQ(sum(totals.value("sell").toObject()), registered);
    EXPECT_EQ(sum(totals.value("sellReturn").toObject()), returned);
    // count is the number of sale receipts, here three, while the sums run over all payment types.
    EXPECT_EQ(totals.value("sell").toObject().value("count").toInt(), 3);
    EXPECT_EQ(Money::fromString(text(z.first(), "cashIn")).toDouble(), cashIn);
    EXPECT_EQ(Money::fromString(text(z.first(), "cashOut")).toDouble(), cashOut);
    EXPECT_EQ(Money::fromString(text(z.first(), "drawer")).toDouble(), drawer);
    // The receipts of the journal add up to the same.
    Money receipts;
    for (const QJsonObject &s : r.documents(QStringLiteral("sell")))
        receipts += Money::fromString(text(s, "total"));
    EXPECT_EQ(receipts.toDouble(), registered);

    // The shift is closed: its counters start again, the drawer keeps its cash.
    EXPECT_FALSE(d->SessionIsOpened());
    // The shift counters restart at zero after the report, while the drawer cash carries over.
    EXPECT_EQ(d->GetSumRegistration(), 0.0);
    EXPECT_EQ(d->GetCachIncomeSum(), 0.0);
    EXPECT_EQ(d->GetNalInKKM(), drawer);
}

TEST(TAtolFR, RegisterQueries)
{
    Atol8Rig r;
    // A fixed clock makes the register's date and time predictable, and setup fills the
    // identification fields the queries read.
    r.t.clock.set(QDateTime(QDate(2026, 3, 2), QTime(9, 15, 42)));
    r.setup = [](Fprn45Sim &s) {
        s.settings().serialNumber = QStringLiteral("00106100000077");
        s.settings().eklzNumber = QString();
        s.settings().inn = QStringLiteral("7701234567");
    };
    auto d = r.connected();
    // No document yet, then the shift's own document.
    EXPECT_EQ(d->GetLastDoc(), 0);
    d->OpenSmena();
    // Opening the shift is itself a document, numbered 1.
    EXPECT_EQ(d->GetLastDoc(), 1);
    EXPECT_EQ(text(r.document(QStringLiteral("openShift")), "operator"), Operator);

    r.t.delay.waits.clear();
    EXPECT_EQ(d->GetKKMNumber(), QStringLiteral("00106100000077"));
    EXPECT_EQ(d->GetEKLZNumber(), QString());
    EXPECT_EQ(d->GetINNKKM(), QStringLiteral("7701234567"));
    // The three identification queries each wait a fixed pause, recorded in order as 700, 500 and
    // 100 ms.
    EXPECT_EQ(r.t.delay.waits, (QList<int>{700, 500, 100}));
    EXPECT_EQ(d->GetNumFN(), r.sim->settings().fnSerialNumber);
    EXPECT_EQ(d->GetNameKKM(), QStringLiteral("ККМ Атол"));
    EXPECT_EQ(d->GetDateKKM(), r.t.clock.now().date());
    const QTime now = r.t.clock.now().time();
    // The register's time comes without milliseconds.
    EXPECT_EQ(d->GetTimeKKM(), QTime(now.hour(), now.minute(), now.second()));
    EXPECT_TRUE(d->CheckPaperIsPresent());
    EXPECT_TRUE(d->ControlPaperIsPresent());
    EXPECT_FALSE(d->CheckIsOpen());
    EXPECT_EQ(d->GetStatus(), 100); // registration mode, idle
    EXPECT_TRUE(d->CheckEKLZ());
    EXPECT_FALSE(d->CheckNoFiscalWork());
    EXPECT_TRUE(d->CheckDataMatrix({1}, {1}, {QStringLiteral("04601234567890")}, true));

    r.sim->settings().noPaper = true;
    EXPECT_FALSE(d->CheckPaperIsPresent());
    EXPECT_EQ(d->PrintString(QStringLiteral("текст"), 0, false), IFprnM45::NoPaper);
    r.sim->settings().noPaper = false;

    EXPECT_FALSE(d->Check24());
    // After 25 hours the shift is past 24 hours. Check24 turns true, and the register moves from
    // registration to ModeSelect.
    r.t.clock.advanceSecs(25 * 3600);
    EXPECT_TRUE(d->Check24());
    EXPECT_EQ(r.sim->registerMode(), IFprnM45::ModeSelect);
    // No receipt in an expired shift.
    EXPECT_EQ(d->PrintCheck(withTotals(twoLines())), IFprnM45::ShiftExpired);
}

TEST(TAtolFR, OperatorNameAndDepartmentsFromTheCaptions)
{
    const struct
    {
        // The expected operator name for each password under the simulator's captions. Password 30
        // with no captions gives a default name, 77 gets the name set in its captions, and 5 gets
        // nothing.
        int password;
        QMap<int, QString> captions;
        const char *name;
    } cases[] = {
        {30, {}, "Системный администратор"},
        {77, {{35, "77"}, {118, "Петрова Ольга"}}, "Петрова Ольга"},
        {5, {}, ""}, // a cashier cannot read the tables
    };
    for (const auto &c : cases) {
        Atol8Rig r;
        r.setup = [&c](Fprn45Sim &s) { s.settings().captions = c.captions; };
        auto d = r.connected(Operator, c.password);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->GetNameOp(), QString::fromUtf8(c.name)) << c.password;
    }

    Atol8Rig r;
    auto d = r.connected();
    // Departments come one per line as number=name, 30 of them by default.
    QStringList lines = d->GetListDepartments().split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 30);
    EXPECT_EQ(lines.first(), QStringLiteral("1=Отдел 1"));
    EXPECT_EQ(lines.last(), QStringLiteral("30=Отдел 30"));

    // With these two captions the list runs to 99 lines. Captions 122 and 123 name departments 31
    // and 32, and the last line, department 99, has no name.
    r.sim->settings().captions = {{122, QStringLiteral("Оптика")},
                                  {123, QStringLiteral("Косметика")}};
    lines = d->GetListDepartments().split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 99);
    EXPECT_EQ(lines.at(30), QStringLiteral("31=Оптика"));
    EXPECT_EQ(lines.at(31), QStringLiteral("32=Косметика"));
    EXPECT_EQ(lines.at(98), QStringLiteral("99="));
}

TEST(TAtolFR, CashInAndOut)
{
    Atol8Rig r;
    auto d = r.connected();
    EXPECT_TRUE(d->CachIncome(1000));
    EXPECT_FALSE(d->CachOutcome(2000)); // more than the drawer holds
    EXPECT_EQ(d->ErrorCode(), IFprnM45::NotEnoughCash);
    EXPECT_TRUE(d->CachOutcome(300));

    // After a report the register is in another mode; the cash operation still goes through.
    d->XOtchet();
    // 50.555 is recorded as 50.56, since the cash operation keeps two decimals.
    d->CachIncomeCurr(Decimal<4>::fromString(QStringLiteral("50.555")));
    const QList<QJsonObject> in = r.documents(QStringLiteral("cashIn"));
    ASSERT_EQ(in.size(), 2);
    EXPECT_EQ(text(in.last(), "sum"), QStringLiteral("50.56"));
    d->SectionOtchet();
    d->CachOutcomeCurr(Decimal<4>::fromString(QStringLiteral("0.56")));
    EXPECT_EQ(text(r.document(QStringLiteral("cashOut"), -1), "sum"), QStringLiteral("0.56"));
    // The drawer holds 1000 - 300 + 50.56 - 0.56 = 750; the refused 2000 changed nothing.
    EXPECT_EQ(d->GetNalInKKM(), 750.0);
}

TEST(TAtolFR, TextCutsSoundsAndDrawer)
{
    Atol8Rig r;
    auto d = r.connected();
    EXPECT_EQ(d->PrintString(QStringLiteral("Итого"), 1, false), 0);
    EXPECT_EQ(d->PrintString(QStringLiteral("Спасибо"), 2, false), 0);
    EXPECT_EQ(d->PrintString(QStringLiteral("Слева"), 0, false), 0);
    const QList<QJsonObject> texts = r.documents(QStringLiteral("text"));
    ASSERT_EQ(texts.size(), 3);
    // Alignment 1 pads on the left so that the text ends at column 32; alignments 2 and 0 leave
    // the text as given.
    EXPECT_EQ(text(texts.at(0), "text"), QString(27, QLatin1Char(' ')) + QStringLiteral("Итого"));
    EXPECT_EQ(text(texts.at(1), "text"), QStringLiteral("Спасибо"));
    EXPECT_EQ(text(texts.at(2), "text"), QStringLiteral("Слева"));

    d->CutCheck(1);
    d->CutCheck(2);
    d->CutCheck(3);
    QStringList cuts;
    for (const QJsonObject &c : r.documents(QStringLiteral("cut")))
        cuts << text(c, "type");
    // Types 1 and 2 give a full and a partial cut; type 3 adds no cut document.
    EXPECT_EQ(cuts, (QStringList{QStringLiteral("full"), QStringLiteral("partial")}));

    d->EndWork();
    // EndWork is heard as these three pairs in order, and OpenDrawer opens the drawer once.
    const QList<QPair<int, int>> tones = {{500, 200}, {1500, 200}, {2500, 200}};
    EXPECT_EQ(r.sim->tones(), tones);
    d->OpenDrawer();
    EXPECT_EQ(r.sim->drawerOpenings(), 1);
}
