/*
 * Drives the TShtrihFR driver against the DrvFRSim register simulator through ShtrihRig. It checks
 * two things: the properties the driver sets before each simulated method call, and the JSON
 * documents the simulator records. Each test builds a fresh rig and may install a setup hook or
 * saved settings before make() or connected(). It then calls driver methods and inspects callsOf,
 * methodsCalled, kinds() and documents(). Waits are recorded by the rig's delay and the clock is
 * advanced by hand, so timing cases never sleep. Cashier prompts are captured by the environment
 * and compared by caption, text and icon.
 */
#include "RegisterSimRigs.h"

#include "fiscal/ECashError.h"
#include "fiscal/components/ComponentError.h"

#include <gtest/gtest.h>

namespace {

const QString Operator = QStringLiteral("Фармацевт: Иванова Анна");
// Fourteen characters, longer than 7, so sale tests expect it to be sent as an item barcode and
// printed on its line.
const QString Gtin = QStringLiteral("04601234567890");

// The properties at the moment of the last call of a method.
QVariantHash lastCall(const DrvFRSim &sim, const QString &method)
{
    const QList<DrvFRSim::Call> calls = sim.callsOf(method);
    // With no recorded call the hash is empty, so value() gives an invalid QVariant and numeric
    // conversions of it give 0.
    return calls.isEmpty() ? QVariantHash() : calls.last().properties;
}

QString hexOf(const QString &text)
{
    // Upper-case hex of the Latin-1 bytes, e.g. "12" becomes "3132"; this is the form expected in
    // the simulator's BarcodeHex property.
    return QString::fromLatin1(text.toLatin1().toHex().toUpper());
}

} // namespace

TEST(TShtrihFR, ConnectSetsPortSpeedAndTimeout)
{
    const struct
    {
        const char *port;
        // com is the ComNumber the driver should set: the digits after COM, or 0 when there are
        // none. Only COM1 matches the simulated register, so only that case connects.
        int com;
    } ports[] = {{"COM1", 1}, {"COM12", 12}, {"COM3", 3}, {"COMX", 0}, {"/dev/ttyS0", 0}};
    for (const auto &p : ports) {
        ShtrihRig r;
        auto d = r.make();
        EXPECT_EQ(d->DriverConnect(QString::fromLatin1(p.port), 115200, Operator, 70), p.com == 1)
            << p.port;
        EXPECT_EQ(r.sim->property(QStringLiteral("ComNumber")).toInt(), p.com) << p.port;
        // The speed is set as an index into the rate table, not in bits per second; 115200 is
        // index 6.
        EXPECT_EQ(r.sim->property(QStringLiteral("BaudRate")).toInt(), 6) << p.port;
        EXPECT_EQ(r.sim->property(QStringLiteral("Timeout")).toInt(), 70) << p.port;
        // Password and Timeout are written even when the port does not answer.
        EXPECT_EQ(r.sim->property(QStringLiteral("Password")).toInt(), 30) << p.port;
    }

    const int rates[] = {2400, 4800, 9600, 19200, 38400, 57600, 115200};
    for (int i = 0; i < 7; ++i) {
        // baudRateIndex is the rate's position in this list: 2400 gives 0, 9600 gives 2, 115200
        // gives 6.
        EXPECT_EQ(TShtrihFR::baudRateIndex(rates[i]), i);
        ShtrihRig r;
        // The simulator is put on the same index as the requested rate, so each connection is
        // expected to succeed.
        r.setup = [i](DrvFRSim &s) { s.settings().baudRateIndex = i; };
        auto d = r.make();
        EXPECT_TRUE(d->DriverConnect(QStringLiteral("COM1"), rates[i], Operator, 50)) << rates[i];
        EXPECT_TRUE(d->Connected());
    }

    // A speed the register does not know: refused before the register is asked.
    ShtrihRig r;
    auto d = r.make();
    EXPECT_FALSE(d->DriverConnect(QStringLiteral("COM1"), 14400, Operator, 50));
    EXPECT_FALSE(d->Connected());
    // The refusal happens inside the driver: the simulator records no call at all.
    EXPECT_TRUE(r.sim->methodsCalled().isEmpty());
    EXPECT_FALSE(r.sim->connected());

    // Values not given keep the ones given before.
    r.sim->settings().baudRateIndex = 2;
    ASSERT_TRUE(d->DriverConnect(QStringLiteral("COM1"), 9600, Operator, 70));
    // Empty port, zero rate and zero timeout reuse COM1, 9600 and 70 from the previous call, yet
    // Connect still reaches the register, hence two Connect calls.
    ASSERT_TRUE(d->DriverConnect(QString(), 0, Operator, 0));
    EXPECT_EQ(d->Port(), QStringLiteral("COM1"));
    EXPECT_EQ(d->BaudRate(), 9600);
    EXPECT_EQ(d->Timeout(), 70);
    // 9600 was kept, so the index written is still 2.
    EXPECT_EQ(r.sim->property(QStringLiteral("BaudRate")).toInt(), 2);
    EXPECT_EQ(r.sim->callsOf(QStringLiteral("Connect")).size(), 2);
}

TEST(TShtrihFR, ConnectionAnswersTheRegisterMode)
{
    const QString expired =
        QStringLiteral("Ошибка ККМ - 24-часа кончились. Снимите отчет с гашением.");
    const struct
    {
        const char *name;
        // prepare runs before make(), so it can set r.setup or save settings that the new driver's
        // register starts with. In "open shift" it opens the shift through an earlier connected
        // driver.
        std::function<void(ShtrihRig &)> prepare;
        bool connected;
        QStringList kinds;
        QString message;
    } cases[] = {
        {"closed shift", [](ShtrihRig &) {}, true, {}, {}},
        {"open shift",
         [](ShtrihRig &r) { ASSERT_TRUE(r.connected()->CachIncome(100)); },
         true,
         {"openShift", "cashIn"},
         {}},
        {"shift over 24 hours",
         [](ShtrihRig &r) {
             ASSERT_TRUE(r.connected()->CachIncome(100));
             // One second past 24 hours after the shift opened: connecting still succeeds but
             // shows one error prompt.
             r.t.clock.advanceSecs(24 * 3600 + 1);
         },
         true,
         {"openShift", "cashIn"},
         expired},
        {"blocked",
         [](ShtrihRig &r) {
             r.setup = [](DrvFRSim &s) { s.settings().lock = DrvFRSimSettings::Lock::Blocked; };
         },
         false,
         {},
         {}},
        {"waiting for the date",
         [](ShtrihRig &r) {
             r.setup = [](DrvFRSim &s) { s.settings().lock = DrvFRSimSettings::Lock::WaitingDate; };
         },
         false,
         {},
         {}},
        {"receipt left open",
         [](ShtrihRig &r) {
             DrvFRSimSettings settings;
             settings.openDocumentAtStart = true;
             // The register starts with a receipt open. Connecting cancels it, which leaves the
             // cancelledReceipt document, and hasOpenReceipt is false afterwards.
             r.saveSettings(settings);
         },
         true,
         {"cancelledReceipt"},
         {}},
        {"another port",
         [](ShtrihRig &r) { r.setup = [](DrvFRSim &s) { s.settings().comNumber = 2; }; },
         false,
         {},
         {}},
        {"port refused",
         [](ShtrihRig &r) {
             r.setup = [](DrvFRSim &s) {
                 s.settings().portFailure = DrvFRSimSettings::PortFailure::Refuse;
             };
         },
         false,
         {},
         {}},
    };
    for (const auto &c : cases) {
        ShtrihRig r;
        c.prepare(r);
        auto d = r.make();
        EXPECT_EQ(d->DriverConnect(QStringLiteral("COM1"), 115200, Operator, 50), c.connected)
            << c.name;
        EXPECT_EQ(d->Connected(), c.connected) << c.name;
        EXPECT_EQ(r.kinds(), c.kinds) << c.name;
        // No case may leave a receipt open, whether or not it connected.
        EXPECT_FALSE(r.sim->hasOpenReceipt()) << c.name;
        if (c.message.isEmpty()) {
            // An empty expected message means no prompt of any kind.
            EXPECT_TRUE(r.t.prompt.messages().empty()) << c.name;
        } else {
            ASSERT_EQ(r.t.prompt.messages().size(), 1u) << c.name;
            EXPECT_EQ(r.t.prompt.messages().front().caption, QStringLiteral("Ошибка"));
            EXPECT_EQ(r.t.prompt.messages().front().text, c.message);
            EXPECT_EQ(r.t.prompt.messages().front().icon, Prompt::Icon::Error);
        }
    }

    // An exception of the component passes through, as automation errors do.
    ShtrihRig r;
    // Raise makes the component itself throw; the driver does not catch ComponentError, and
    // Connected() stays false.
    r.setup = [](DrvFRSim &s) { s.settings().portFailure = DrvFRSimSettings::PortFailure::Raise; };
    auto d = r.make();
    EXPECT_THROW(d->DriverConnect(QStringLiteral("COM1"), 115200, Operator, 50), ComponentError);
    EXPECT_FALSE(d->Connected());
}

TEST(TShtrihFR, WithoutTheComponentItSaysSoAndDoesNotConnect)
{
    SimTestEnv t;
    // Built without a rig, so no component exists; the constructor itself shows the one error
    // prompt.
    TShtrihFR d(30, t.env());
    EXPECT_FALSE(d.hasComponent());
    ASSERT_EQ(t.prompt.messages().size(), 1u);
    EXPECT_EQ(t.prompt.messages().front().caption, QStringLiteral("Кассовый терминал"));
    EXPECT_EQ(t.prompt.messages().front().text,
              QStringLiteral("Не удалось создать объект общего драйвера ККМ!"));
    EXPECT_EQ(t.prompt.messages().front().icon, Prompt::Icon::Error);
    EXPECT_FALSE(d.DriverConnect(QStringLiteral("COM1"), 115200, Operator, 50));
    EXPECT_FALSE(d.Connected());
    // Disconnecting reports success without a component, while report and print calls throw
    // ECashError instead of returning a code.
    EXPECT_TRUE(d.DriverDisconnect());
    EXPECT_THROW(d.XOtchet(), ECashError);
    EXPECT_THROW(d.PrintCheck(makeSale({{QStringLiteral("Бинт"), 100}})), ECashError);
}

TEST(TShtrihFR, SaleLinesPacksAndMarks)
{
    ShtrihRig r;
    auto d = r.connected();
    const QString ean = QStringLiteral("4601234567893");
    SaleCheckData sale = makeSale({{QStringLiteral("Арбидол"), 1000, 3, 10},
                                   {QStringLiteral("Нурофен"), 25000, 2, 1, 1, Gtin},
                                   {QStringLiteral("Бинт"), 4500, 2, 1, 2, ean},
                                   {QStringLiteral("Пакет"), 500, 1, 1, 1, "1234567"}},
                                  2);
    // PrintCheck returns the total in hundredths: 30 + 500 + 90 + 5 = 625.00, i.e. 62500.
    EXPECT_EQ(d->PrintCheck(sale), 3000 + 50000 + 9000 + 500);

    const QList<DrvFRSim::Call> ops = r.sim->callsOf(QStringLiteral("FNOperation"));
    // One FNOperation per sale line, in order.
    ASSERT_EQ(ops.size(), 4);
    const struct
    {
        double quantity;
        double summ1;
        double price;
        bool divisional;
        const char *numerator;
        const char *denominator;
    } expected[] = {
        {1, 30, 10, true, "3", "10"}, // 3 parts of a pack of 10
        {1, 500, 250, false, "", ""}, // a marked pack at a time, the sum for 2
        {2, 90, 45, false, "", ""},
        {1, 5, 5, false, "", ""},
    };
    for (int i = 0; i < 4; ++i) {
        const QVariantHash &p = ops.at(i).properties;
        EXPECT_EQ(p.value("Quantity").toDouble(), expected[i].quantity) << i;
        EXPECT_EQ(p.value("Summ1").toDouble(), expected[i].summ1) << i;
        EXPECT_TRUE(p.value("Summ1Enabled").toBool()) << i;
        EXPECT_EQ(p.value("Price").toDouble(), expected[i].price) << i;
        EXPECT_EQ(p.value("DivisionalQuantity").toBool(), expected[i].divisional) << i;
        if (expected[i].divisional) {
            EXPECT_EQ(p.value("Numerator").toString(), QLatin1String(expected[i].numerator));
            EXPECT_EQ(p.value("Denominator").toString(), QLatin1String(expected[i].denominator));
        }
        // These three values are expected to be the same on every line of a plain sale.
        EXPECT_EQ(p.value("CheckType").toInt(), 1) << i;
        EXPECT_EQ(p.value("PaymentTypeSign").toInt(), 4) << i;
        EXPECT_EQ(p.value("PaymentItemSign").toInt(), 1) << i;
        // No tax sum is passed, so the register works out the tax itself.
        EXPECT_FALSE(p.value("TaxValueEnabled").toBool()) << i;
    }
    // Codes longer than 7 characters go with their line.
    const QList<DrvFRSim::Call> codes = r.sim->callsOf(QStringLiteral("FNSendItemBarcode"));
    // Only the GTIN and the 13-digit EAN exceed 7 characters. The 7-character code of the last
    // line is not sent, and its document line has no barcode.
    ASSERT_EQ(codes.size(), 2);
    EXPECT_EQ(codes.at(0).properties.value("BarcodeHex").toString(), hexOf(Gtin));
    EXPECT_EQ(codes.at(1).properties.value("BarcodeHex").toString(), hexOf(ean));

    const QJsonObject doc = r.document(QStringLiteral("sell"));
    // The divisional line prints as numerator/denominator, and its amount is 10 × 3 = 30.00.
    EXPECT_EQ(text(lineAt(doc, 0), "fractionalAmount"), QStringLiteral("3/10"));
    EXPECT_EQ(text(lineAt(doc, 0), "amount"), QStringLiteral("30.00"));
    EXPECT_EQ(text(lineAt(doc, 1), "quantity"), QStringLiteral("1"));
    EXPECT_EQ(text(lineAt(doc, 1), "amount"), QStringLiteral("500.00"));
    EXPECT_EQ(text(lineAt(doc, 1), "barcode"), Gtin);
    EXPECT_EQ(text(lineAt(doc, 2), "barcode"), ean);
    EXPECT_FALSE(lineAt(doc, 3).contains("barcode"));
    // The fifth field of a sale line reaches the register as the department.
    EXPECT_EQ(lineAt(doc, 2).value("department").toInt(), 2);
    EXPECT_EQ(text(doc, "total"), QStringLiteral("625.00"));
    // Paid by card: the whole total in Summ2.
    EXPECT_EQ(doc.value("payments").toArray(), payments({{"electronically", "625.00"}}));
}

TEST(TShtrihFR, PaymentPropertyByPayType)
{
    const struct
    {
        int payType;
        int summ;
        const char *payment;
    } cases[] = {{1, 1, "cash"},   {2, 2, "electronically"}, {3, 3, "prepaid"},
                 {4, 4, "credit"}, {0, 1, "cash"},           {7, 1, "cash"}};
    for (const auto &c : cases) {
        ShtrihRig r;
        auto d = r.connected();
        // Left over from an earlier sale: every payment is set again.
        r.sim->setProperty(QStringLiteral("Summ5"), 99.0);
        ASSERT_EQ(d->PrintCheck(makeSale({{QStringLiteral("Бинт"), 4500, 2}}, c.payType)), 9000);
        const QVariantHash p = lastCall(*r.sim, QStringLiteral("FNCloseCheckEx"));
        // 9000 hundredths gives 90 in the chosen Summ and 0 in each of the other fifteen.
        for (int n = 1; n <= 16; ++n)
            EXPECT_EQ(p.value(QStringLiteral("Summ%1").arg(n)).toDouble(), n == c.summ ? 90 : 0)
                << c.payType << " Summ" << n;
        EXPECT_EQ(p.value("RoundingSumm").toDouble(), 0.0);
        EXPECT_EQ(r.document(QStringLiteral("sell")).value("payments").toArray(),
                  payments({{c.payment, "90.00"}}))
            << c.payType;
    }
}

TEST(TShtrihFR, TaxesAndTaxation)
{
    const struct
    {
        int percent;
        int group;
    } taxes[] = {{0, 3}, {10, 2}, {18, 1}, {20, 1}, {-100, 0}, {12, 0}};
    for (const auto &c : taxes)
        EXPECT_EQ(TShtrihFR::taxGroup(c.percent), c.group) << c.percent;

    const struct
    {
        int taxSystem;
        int taxType;
        const char *taxation;
    } systems[] = {{0, 8, "envd"}, {1, 2, "usnIncome"}, {2, 4, "usnIncomeOutcome"}, {3, 1, "osn"}};
    for (const auto &c : systems) {
        ShtrihRig r;
        auto d = r.connected();
        d->SetTaxSystem(c.taxSystem);
        const SaleCheckData sale =
            makeSale({{QStringLiteral("Нурофен"), 25000, 1, 1, 1, QString(), 20},
                      {QStringLiteral("Хлеб"), 5000, 1, 1, 1, QString(), 10},
                      {QString(150, QChar(u'Я')), 100, 1, 1, 1, QString(), 0}});
        // 25000 + 5000 + 100 = 30100.
        ASSERT_EQ(d->PrintCheck(sale), 30100);
        EXPECT_EQ(lastCall(*r.sim, QStringLiteral("FNCloseCheckEx")).value("TaxType").toInt(),
                  c.taxType);
        const QJsonObject doc = r.document(QStringLiteral("sell"));
        EXPECT_EQ(text(doc, "taxation"), QLatin1String(c.taxation));
        EXPECT_EQ(text(lineAt(doc, 0), "tax"), QStringLiteral("vat20"));
        EXPECT_EQ(text(lineAt(doc, 1), "tax"), QStringLiteral("vat10"));
        EXPECT_EQ(text(lineAt(doc, 2), "tax"), QStringLiteral("vat0"));
        EXPECT_EQ(text(lineAt(doc, 2), "name"), QString(100, QChar(u'Я')));
    }
}

TEST(TShtrihFR, ExtrasArePrintedInsideTheReceiptAndTheDriverWaits)
{
    ShtrihRig r;
    auto d = r.connected();
    // Drops the waits recorded while connecting, so only this receipt's waits remain.
    r.t.delay.waits.clear();
    const SaleCheckData sale =
        makeSale({{QStringLiteral("Бинт"), 4500}}, 1,
                 {QStringLiteral("num_doc=7"), QStringLiteral("rec_ps="), QString()});
    EXPECT_EQ(d->PrintCheck(sale), 4500);
    const QJsonObject doc = r.document(QStringLiteral("sell"));
    EXPECT_EQ(doc.value("texts").toArray(),
              (QJsonArray{QStringLiteral("num_doc=7").leftJustified(32),
                          QStringLiteral("rec_ps=").leftJustified(32)}));
    // The timeout, then the print (1.5 s) waited out in polls, then the timeout again.
    QList<int> waits{50};
    // With a 1500 ms print that is 10 polls of 150 ms between two 50 ms waits.
    waits << QList<int>(SimPrinter::DefaultPrintMs / 150, 150) << 50;
    EXPECT_EQ(r.t.delay.waits, waits);
}

TEST(TShtrihFR, FailedSaleStepsCancelTheReceipt)
{
    {
        ShtrihRig r;
        auto d = r.connected();
        const SaleCheckData sale =
            makeSale({{QStringLiteral("Нурофен"), 25000}, {QStringLiteral("Бинт"), 4500, 1, 1, 0}});
        // A failed sale step comes back as the register's code negated.
        EXPECT_EQ(d->PrintCheck(sale), -DrvFRSim::InvalidValue);
        EXPECT_TRUE(r.documents(QStringLiteral("sell")).isEmpty());
        const QList<QJsonObject> cancelled = r.documents(QStringLiteral("cancelledReceipt"));
        ASSERT_EQ(cancelled.size(), 1);
        // The first line was already registered, so the cancelled receipt holds one line.
        EXPECT_EQ(cancelled.first().value("lines").toArray().size(), 1);
    }
    const struct
    {
        const char *method;
        int code;
    } failures[] = {{"PrintString", DrvFRSim::NoPaper},
                    {"FNCloseCheckEx", DrvFRSim::NotEnoughPayment}};
    for (const auto &f : failures) {
        ShtrihRig r;
        auto d = r.connected();
        // failNextCall fails only the next call of that method with the given code. PrintString is
        // the extra text, FNCloseCheckEx the closing.
        r.sim->failNextCall(QLatin1String(f.method), f.code);
        const SaleCheckData sale =
            makeSale({{QStringLiteral("Бинт"), 4500}}, 1, {QStringLiteral("num_doc=7")});
        EXPECT_EQ(d->PrintCheck(sale), -f.code) << f.method;
        // Whatever step failed, the receipt is cancelled as the final call.
        EXPECT_EQ(r.sim->methodsCalled().last(), QStringLiteral("CancelCheck")) << f.method;
        EXPECT_TRUE(r.documents(QStringLiteral("sell")).isEmpty()) << f.method;
        EXPECT_EQ(r.documents(QStringLiteral("cancelledReceipt")).size(), 1) << f.method;
        EXPECT_FALSE(r.sim->hasOpenReceipt()) << f.method;
    }
}

TEST(TShtrihFR, ReturnReceipt)
{
    ShtrihRig r;
    auto d = r.connected();
    // CachIncome takes whole units: the drawer now holds 1000.
    ASSERT_TRUE(d->CachIncome(1000));
    // A card sale leaves its payment in Summ2.
    ASSERT_EQ(d->PrintCheck(makeSale({{QStringLiteral("Бинт"), 4500, 2}}, 2)), 9000);

    const ReturnCheckData ret =
        makeReturn({QStringLiteral("Нурофен"), QStringLiteral("Арбидол (3/10)")}, {100.5, 20},
                   {1, 0.5}, 110.5);
    // A successful return gives 0, not its sum as PrintCheck does.
    EXPECT_EQ(d->PrintReturnCheck(ret), 0);
    const QList<QJsonObject> returns = r.documents(QStringLiteral("sellReturn"));
    ASSERT_EQ(returns.size(), 1);
    EXPECT_EQ(text(returns.first(), "total"), QStringLiteral("110.50"));
    EXPECT_EQ(text(lineAt(returns.first(), 1), "quantity"), QStringLiteral("0.5"));
    // Paid back in cash only: the card payment of the sale is not carried over.
    EXPECT_EQ(returns.first().value("payments").toArray(), payments({{"cash", "110.50"}}));
    // 1000 - 110.5 = 889.5; the card sale added nothing to the drawer.
    EXPECT_EQ(d->GetNalInKKM(), 889.5);

    // Refused: the register's code is the result, and the receipt is cancelled.
    r.sim->failNextCall(QStringLiteral("ReturnSale"), DrvFRSim::InvalidValue);
    // Unlike PrintCheck, a failed return gives the code itself, not negated.
    EXPECT_EQ(d->PrintReturnCheck(ret), DrvFRSim::InvalidValue);
    const ReturnCheckData large = makeReturn({QStringLiteral("Холодильник")}, {5000}, {1}, 5000);
    // 5000 exceeds the 889.5 in the drawer.
    EXPECT_EQ(d->PrintReturnCheck(large), DrvFRSim::NotEnoughCash);
    EXPECT_EQ(r.sim->methodsCalled().last(), QStringLiteral("CancelCheck"));
    EXPECT_FALSE(r.sim->hasOpenReceipt());
    EXPECT_EQ(r.documents(QStringLiteral("sellReturn")).size(), 1);
    EXPECT_EQ(r.documents(QStringLiteral("cancelledReceipt")).size(), 1);
}

TEST(TShtrihFR, PrintStringCutsAndPadsTheText)
{
    const QString a32(32, QLatin1Char('A'));
    const struct
    {
        QString text;
        quint8 alignment;
        bool wide;
        QStringList lines;
    } cases[] = {
        {QStringLiteral("  Итого  "), 0, false, {QStringLiteral("Итого").leftJustified(32)}},
        {QStringLiteral("Итого"), 1, false, {QStringLiteral("Итого").rightJustified(32)}},
        // Centred a blank on each side at a time: may end one wider.
        {QStringLiteral("Итого"),
         2,
         false,
         {QString(14, QLatin1Char(' ')) + QStringLiteral("Итого") + QString(14, QLatin1Char(' '))}},
        {a32 + QStringLiteral("   BBB"), 0, false, {a32, QStringLiteral("BBB").leftJustified(32)}},
        {QStringLiteral("ШИРОКАЯ СТРОКА ТЕКСТА"),
         0,
         true,
         {QStringLiteral("ШИРОКАЯ СТРОКА Т"), QStringLiteral("ЕКСТА").leftJustified(16)}},
        {QStringLiteral("   "), 0, false, {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TShtrihFR::printLines(c.text, c.alignment, c.wide), c.lines)
            << c.text.toStdString();

    ShtrihRig r;
    auto d = r.connected();
    // Split into two pieces, each printed as its own text document.
    EXPECT_EQ(d->PrintString(a32 + QStringLiteral(" BBB"), 0, false), 0);
    EXPECT_EQ(d->PrintString(QStringLiteral("ШИРОКАЯ"), 1, true), 0);
    QStringList printed;
    for (const QJsonObject &t : r.documents(QStringLiteral("text")))
        printed << text(t, "text") + (t.value("wide").toBool() ? QStringLiteral("|wide") : "");
    EXPECT_EQ(printed, (QStringList{a32, QStringLiteral("BBB").leftJustified(32),
                                    QStringLiteral("ШИРОКАЯ").rightJustified(16) + "|wide"}));
    const QVariantHash p = lastCall(*r.sim, QStringLiteral("PrintWideString"));
    // Wide strings go to the receipt ribbon only.
    EXPECT_TRUE(p.value("UseReceiptRibbon").toBool());
    EXPECT_FALSE(p.value("UseJournalRibbon").toBool());
    // The result is the last piece's.
    r.sim->settings().noPaper = true;
    // With no paper each piece fails, and the code comes back unnegated.
    EXPECT_EQ(d->PrintString(QStringLiteral("Текст"), 0, false), DrvFRSim::NoPaper);
    EXPECT_EQ(d->PrintString(QString(), 0, false), 0); // nothing to print
}

TEST(TShtrihFR, WaitKKMFollowsTheRegister)
{
    {
        // Printing: polled every 150 ms, then the timeout.
        ShtrihRig r;
        r.setup = [](DrvFRSim &s) { s.settings().busyMs = 400; };
        auto d = r.connected();
        r.t.delay.waits.clear();
        d->XOtchet();
        // busyMs 400 needs three 150 ms polls (450 ≥ 400), then the 50 ms timeout.
        EXPECT_EQ(r.t.delay.waits, (QList<int>{150, 150, 150, 50}));
        EXPECT_EQ(r.kinds(), (QStringList{QStringLiteral("xReport"), QStringLiteral("cut")}));
    }
    {
        // Paper ran out and was replaced: the register is told to go on.
        ShtrihRig r;
        r.setup = [](DrvFRSim &s) { s.settings().paperOutDocuments = 1; };
        auto d = r.connected();
        d->XOtchet();
        EXPECT_EQ(r.kinds(), (QStringList{QStringLiteral("xReport"),
                                          QStringLiteral("continuePrint"), QStringLiteral("cut")}));
        // The continue call uses password 30, as connecting does.
        EXPECT_EQ(lastCall(*r.sim, QStringLiteral("ContinuePrint")).value("Password").toInt(), 30);
    }
    {
        // A slip document: the cashier is asked to insert the form, then it is printed.
        ShtrihRig r;
        r.setup = [](DrvFRSim &s) {
            s.settings().slipDocuments = 1;
            s.settings().busyMs = 400;
        };
        auto d = r.connected();
        d->XOtchet();
        EXPECT_EQ(r.kinds(), (QStringList{QStringLiteral("xReport"), QStringLiteral("slipDocument"),
                                          QStringLiteral("cut")}));
        ASSERT_EQ(r.t.prompt.messages().size(), 1u);
        EXPECT_EQ(r.t.prompt.messages().front().caption, QStringLiteral("Указание"));
        EXPECT_EQ(r.t.prompt.messages().front().text,
                  QStringLiteral("Вставьте подкладной документ в кассу!"));
        const QVariantHash p = lastCall(*r.sim, QStringLiteral("PrintSlipDocument"));
        // The slip is printed with these fixed InfoType and clearing values.
        EXPECT_EQ(p.value("InfoType").toInt(), 2);
        EXPECT_FALSE(p.value("IsClearUnfiscalInfo").toBool());
        // Mode 14 was waited out before the cut.
        EXPECT_EQ(r.sim->methodsCalled().last(), QStringLiteral("CutCheck"));
        // At least the 400 ms the register stays busy was waited.
        EXPECT_GE(r.t.delay.total(), 400);
    }
    const struct
    {
        const char *name;
        bool printerStuck;
        bool receiptOpen;
    } stuck[] = {
        {"printer never finishes", true, false},
        // A report refused because of a receipt left open: mode 8 does not end by itself.
        {"receipt open", false, true},
    };
    for (const auto &c : stuck) {
        ShtrihRig r;
        DrvFRSimSettings settings;
        settings.printerStuck = c.printerStuck;
        settings.openDocumentAtStart = c.receiptOpen;
        r.saveSettings(settings);
        auto d = r.make();
        // Connected by hand: connecting would cancel the receipt.
        r.sim->setProperty(QStringLiteral("ComNumber"), 1);
        // ComNumber must be 1 for the register to answer, as the connect tests show.
        r.sim->call(QStringLiteral("Connect"));
        r.t.delay.waits.clear();
        try {
            d->XOtchet();
            ADD_FAILURE() << c.name << ": no exception";
        } catch (const ECashError &e) {
            EXPECT_EQ(e.message(), QStringLiteral("Ответ от кассы не получен.")) << c.name;
        }
        // The wait ends exactly at WaitLimitMs, after which the driver throws ECashError with this
        // message.
        EXPECT_EQ(r.t.delay.total(), TShtrihFR::WaitLimitMs) << c.name;
    }
}

TEST(TShtrihFR, DayOfWorkTotalsMatchTheJournal)
{
    ShtrihRig r;
    auto d = r.connected();
    const SaleCheckData sale =
        makeSale({{QStringLiteral("Нурофен"), 25000}, {QStringLiteral("Бинт"), 4500, 2, 1, 3}}, 1);
    SaleCheckData card = sale;
    card.PayType = 2;
    ASSERT_TRUE(d->CachIncome(1000));
    ASSERT_EQ(d->PrintCheck(sale), 34000);
    ASSERT_EQ(d->PrintCheck(card), 34000);
    // A cash return of 2 × 45 = 90.
    ASSERT_EQ(d->PrintReturnCheck(makeReturn({QStringLiteral("Бинт")}, {45}, {2}, 90)), 0);
    ASSERT_TRUE(d->CachOutcome(200));
    // Currency cash movements also count in the drawer and in the shift's cash totals.
    d->CachIncomeCurr(Decimal<4>::fromString(QStringLiteral("50.5")));
    d->CachOutcomeCurr(Decimal<4>::fromString(QStringLiteral("10")));

    const double registered = d->GetSumRegistration();
    const double drawer = d->GetNalInKKM();
    // Both sales, cash and card, count: 680 - 90 = 590.
    EXPECT_EQ(registered, 340 + 340 - 90);
    // Only cash moves the drawer, so the card sale is left out: 1090.5.
    EXPECT_EQ(drawer, 1000 + 340 - 90 - 200 + 50.5 - 10);
    EXPECT_EQ(d->GetSmenaSumm(), drawer);
    // This driver reads no returns or cash totals from the register.
    EXPECT_EQ(d->GetSumVozvrat(), 0.0);
    EXPECT_EQ(d->GetCachIncomeSum(), 0.0);
    EXPECT_EQ(d->GetCachOutcomeSum(), 0.0);

    d->ZOtchet();
    const QList<QJsonObject> z = r.documents(QStringLiteral("closeShift"));
    ASSERT_EQ(z.size(), 1);
    const QJsonObject totals = z.first().value("totals").toObject();
    // Adds the five payment kinds of one totals object.
    const auto sum = [](const QJsonObject &kind) {
        Money m;
        for (const char *p : {"cash", "electronically", "prepaid", "credit", "other"})
            m += Money::fromString(kind.value(QLatin1String(p)).toString());
        return m;
    };
    EXPECT_EQ((sum(totals.value("sell").toObject()) - sum(totals.value("sellReturn").toObject()))
                  .toDouble(),
              registered);
    EXPECT_EQ(Money::fromString(text(z.first(), "drawer")).toDouble(), drawer);
    // 1000 + 50.5 in and 200 + 10 out.
    EXPECT_EQ(text(z.first(), "cashIn"), QStringLiteral("1050.50"));
    EXPECT_EQ(text(z.first(), "cashOut"), QStringLiteral("210.00"));
    Money receipts;
    for (const QJsonObject &s : r.documents(QStringLiteral("sell")))
        receipts += Money::fromString(text(s, "total"));
    for (const QJsonObject &s : r.documents(QStringLiteral("sellReturn")))
        receipts -= Money::fromString(text(s, "total"));
    EXPECT_EQ(receipts.toDouble(), registered);

    // The Z report zeroes registration, while the drawer keeps its cash.
    EXPECT_EQ(d->GetSumRegistration(), 0.0);
    EXPECT_EQ(d->GetNalInKKM(), drawer);
    EXPECT_EQ(r.kinds().mid(r.kinds().size() - 2),
              (QStringList{QStringLiteral("closeShift"), QStringLiteral("cut")}));
}

TEST(TShtrihFR, ReportsTextAndStatus)
{
    ShtrihRig r;
    auto d = r.connected();
    EXPECT_EQ(d->GetStatus(), IDrvFR::ModeShiftClosed);
    EXPECT_EQ(d->GetStatusStr(), QStringLiteral("Закрытая смена"));
    // False in a closed shift; true once the open shift is past 24 hours.
    EXPECT_FALSE(d->CheckEKLZ());

    d->SectionOtchet();
    d->PrintHeader();
    d->FeedDoc(3);
    d->CutCheck(2);
    // The two cuts leave a single cut document, of type partial.
    d->CutCheck(5);
    EXPECT_EQ(r.kinds(), (QStringList{QStringLiteral("departmentsReport"), QStringLiteral("cliche"),
                                      QStringLiteral("feed"), QStringLiteral("cut")}));
    EXPECT_EQ(r.document(QStringLiteral("feed")).value("lines").toInt(), 3);
    EXPECT_EQ(text(r.document(QStringLiteral("cut")), "type"), QStringLiteral("partial"));
    d->EndWork();
    d->Beep();
    // EndWork and Beep together are expected to give two beeps.
    EXPECT_EQ(r.sim->beeps(), 2);
    // No receipt is open, so there is nothing to cancel.
    EXPECT_FALSE(d->CancelCheck());

    ASSERT_TRUE(d->CachIncome(100));
    EXPECT_EQ(d->GetStatus(), IDrvFR::ModeShiftOpened);
    // Both the last document and the last receipt are read as the register's current document
    // number.
    EXPECT_EQ(d->GetLastDoc(), r.sim->state().documentNumber);
    EXPECT_EQ(d->GetLastCheck(), r.sim->state().documentNumber);
    EXPECT_EQ(d->GetKKMNumber(), r.sim->settings().serialNumber);
    r.t.clock.advanceSecs(25 * 3600);
    EXPECT_TRUE(d->CheckEKLZ());
    EXPECT_EQ(d->GetStatus(), IDrvFR::ModeShiftExpired);
    // Refused in an expired shift, with the register's reason.
    EXPECT_EQ(d->PrintCheck(makeSale({{QStringLiteral("Бинт"), 100}})), -DrvFRSim::ShiftExpired);

    // What this driver answers without asking the register.
    EXPECT_EQ(d->GetFPD(), QStringLiteral("0000"));
    EXPECT_EQ(d->GetNumFN(), QStringLiteral("000"));
    EXPECT_TRUE(d->SessionIsOpened());
    EXPECT_FALSE(d->Check24());
    EXPECT_FALSE(d->CheckIsOpen());
    // Marking codes are always accepted here.
    EXPECT_TRUE(d->CheckDataMatrix({1}, {1}, {Gtin}, true));
}
