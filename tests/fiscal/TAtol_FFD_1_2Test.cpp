/*
 * Exercises the FFD 1.2 Atol driver against the simulated register from AtolRig. It also checks a
 * few paths shared with TAtolFRV9 and TShellKKM. Sales with marked lines are validated code by
 * code before the receipt, and the receipt is then read back through the getters. Further tests
 * cover CheckDataMatrix outcomes, the two-hour polling limit, and connection failures. They also
 * cover shift state, shift sums cross-checked by summing the simulator's journal, return receipts
 * with their failures and retries, model names and parameters, and the settings window saving
 * "atol.set". Sales are built by makeSale with prices in kopecks, while returns are built by
 * makeReturn with prices in roubles as doubles.
 */
#include "AtolRig.h"

#include "fiscal/ECashError.h"
#include "fiscal/ReceiptTask.h"
#include "fiscal/TAtolFRV9.h"
#include "fiscal/TAtol_FFD_1_2.h"
#include "fiscal/TShellKKM.h"
#include "fiscal/components/Fptr10Constants.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace Fptr10;

namespace {

// A medicine's DataMatrix as a scanner gives it: no group separators.
QString markCode(const QString &gtin, const QString &serial)
{
    // Joins the fields in a fixed order with nothing between them, and cuts the tail to the first
    // 44 characters of a fixed string. The validation receives this code unchanged, while the
    // receipt line carries ReceiptTask::normaliseMarkingCode of it.
    return QStringLiteral("01") + gtin + QStringLiteral("21") + serial +
           QStringLiteral("91EE0692") +
           QStringLiteral("dGVzdGNyeXB0b2dyYW1zaWduYXR1cmVzdHJpbmc0MTIzNA==").left(44);
}

// These are the same GTIN and serial pairs the version-9 tests use.
const QString CodeA = markCode(QStringLiteral("04601234567890"), QStringLiteral("5ABCDEFGHIJKL"));
const QString CodeB = markCode(QStringLiteral("04607777777777"), QStringLiteral("5ZYXWVUTSRQPO"));

// Six extras with empty prescription fields. The fractional test overwrites entries 2 to 4 and
// prepends an e-mail entry.
QStringList saleExtras()
{
    return {QStringLiteral("num_doc=5"), QStringLiteral("data_doc=15.01.2026"),
            QStringLiteral("rec_ps="),   QStringLiteral("rec_dn="),
            QStringLiteral("rec_dd="),   QString()};
}

// Price is in roubles here. For example, 45.0 becomes "45.00", where makeSale would take 4500.
struct ReturnLine
{
    QString name;
    double price;
    double quantity;
};

// Every line goes to department 1 with tax -1. Sum accumulates price × quantity; for example,
// 25.05 × 3 + 45 × 1 = 120.15. Pay type 1 is cash.
ReturnCheckData makeReturn(std::initializer_list<ReturnLine> lines, int payType = 1)
{
    ReturnCheckData r;
    for (const ReturnLine &l : lines) {
        r.Names << l.name;
        r.Prices << l.price;
        r.Quantities << l.quantity;
        r.Departments << 1;
        r.Taxes << -1;
        r.Sum += l.price * l.quantity;
    }
    r.PayType = payType;
    return r;
}

// Parses a money string from a document into Money, so sums compare exactly rather than as
// doubles.
Money moneyOf(const QJsonObject &o, const char *key)
{
    return Money::fromString(str(o, key));
}

} // namespace

TEST(TAtol_FFD_1_2, SaleWithMarkedLinesValidatesThemAndReadsBackTheReceipt)
{
    AtolRig r;
    auto d = r.connected<TAtol_FFD_1_2>();
    ASSERT_NE(d, nullptr);
    // The shift is opened before the sale.
    d->OpenSmena();
    const SaleCheckData sale =
        makeSale({{QStringLiteral("Нурофен таб. №10"), 25050, 1, 1, 1, CodeA},
                  {QStringLiteral("Бинт стерильный"), 4500, 2, 1, 2},
                  {QStringLiteral("Арбидол капс. №20"), 30000, 1, 1, 1, CodeB, 10}},
                 1, saleExtras());

    // 25050 + 4500 × 2 + 30000 = 64050, shown as "640.50".
    EXPECT_EQ(d->PrintCheck(sale), 25050 + 9000 + 30000);

    // Each marked code was validated, unchanged and in the order of the lines.
    ASSERT_EQ(r.sim->validations().size(), 2);
    EXPECT_EQ(r.sim->validations().at(0).code, CodeA);
    EXPECT_EQ(r.sim->validations().at(1).code, CodeB);
    for (const auto &v : r.sim->validations()) {
        EXPECT_EQ(v.stage, Fptr10Sim::Validation::Stage::Accepted);
        EXPECT_TRUE(v.fractionalQuantity.isEmpty());
    }

    const QList<QJsonObject> sells = r.documents(QStringLiteral("sell"));
    ASSERT_EQ(sells.size(), 1);
    const QJsonObject doc = sells.first();
    EXPECT_EQ(doc.value("lines").toArray().size(), 3);
    // The expected tax is "none" for the default rate and "vat10" for the line given rate 10. Only
    // marked lines get a mark and a "valid" result.
    const struct
    {
        QString name;
        const char *price;
        const char *quantity;
        const char *amount;
        QString mark;
        const char *tax;
    } expected[] = {
        {sale.Names[0], "250.50", "1", "250.50", ReceiptTask::normaliseMarkingCode(CodeA), "none"},
        {sale.Names[1], "45.00", "2", "90.00", QString(), "none"},
        {sale.Names[2], "300.00", "1", "300.00", ReceiptTask::normaliseMarkingCode(CodeB), "vat10"},
    };
    for (int i = 0; i < 3; ++i) {
        const QJsonObject line = lineOf(doc, i);
        EXPECT_EQ(str(line, "name"), expected[i].name);
        EXPECT_EQ(str(line, "price"), QLatin1String(expected[i].price));
        EXPECT_EQ(str(line, "quantity"), QLatin1String(expected[i].quantity));
        EXPECT_EQ(str(line, "amount"), QLatin1String(expected[i].amount));
        EXPECT_EQ(str(line, "mark"), expected[i].mark);
        EXPECT_EQ(str(line, "tax"), QLatin1String(expected[i].tax));
        EXPECT_EQ(str(line, "markResult"),
                  expected[i].mark.isEmpty() ? QString() : QStringLiteral("valid"));
    }
    EXPECT_EQ(str(doc, "total"), QStringLiteral("640.50"));
    EXPECT_EQ(doc.value("payments").toArray(),
              (QJsonArray{QJsonObject{{"type", "cash"}, {"sum", "640.50"}}}));
    // This driver prefixes the operator with " Кассир: ", leading space included.
    EXPECT_EQ(str(doc, "operator"), QStringLiteral(" Кассир: Фармацевт: Иванова Анна"));
    EXPECT_EQ(str(doc, "source"), QStringLiteral("json"));
    EXPECT_FALSE(doc.contains("industryAttribute")); // no prescription series

    // The getters below read back what the simulator recorded for this receipt and its own
    // settings.
    EXPECT_EQ(d->GetFPD(), str(doc, "fiscalSign"));
    EXPECT_FALSE(d->GetFPD().isEmpty());
    EXPECT_EQ(d->GetNumFN(), r.sim->settings().fnSerialNumber);
    EXPECT_EQ(d->GetLastDoc(), doc.value("documentNumber").toInt());
    EXPECT_EQ(d->GetLastCheck(), doc.value("receiptNumber").toInt());
    EXPECT_EQ(d->GetKKMNumber(), r.sim->settings().serialNumber);
}

TEST(TAtol_FFD_1_2, FractionalMarkedLineAndSaleWithoutMarks)
{
    AtolRig r;
    auto d = r.connected<TAtol_FFD_1_2>();
    d->SetSid(QStringLiteral("12345678901234"));
    // Tax system 3 gives "osn", as it does with the version-9 driver.
    d->SetTaxSystem(3);
    QStringList extras = saleExtras();
    // The series is padded with spaces here and arrives trimmed in tag 1086.
    extras[2] = QStringLiteral("rec_ps= 34АБ ");
    extras[3] = QStringLiteral("rec_dn=001");
    extras[4] = QStringLiteral("rec_dd=260110");
    // With the e-mail entry prepended, the prescription fields move to indexes 3 to 5. The
    // expected tag shows they are still read.
    extras.prepend(QStringLiteral("email= client@example.ru "));
    EXPECT_EQ(
        d->PrintCheck(makeSale({{QStringLiteral("Арбидол"), 3000, 1, 10, 1, CodeA}}, 2, extras)),
        3000);
    ASSERT_EQ(r.sim->validations().size(), 1);
    // One part of ten is passed to the validation as "1/10" and appears on the line as
    // fractionalAmount.
    EXPECT_EQ(r.sim->validations().first().fractionalQuantity, QStringLiteral("1/10"));
    const QJsonObject doc = r.documents(QStringLiteral("sell")).last();
    EXPECT_EQ(str(lineOf(doc, 0), "fractionalAmount"), QStringLiteral("1/10"));
    EXPECT_EQ(str(doc, "taxation"), QStringLiteral("osn"));
    EXPECT_TRUE(doc.value("electronically").toBool());
    EXPECT_EQ(str(doc, "email"), QStringLiteral("client@example.ru"));
    EXPECT_EQ(
        doc.value("industryAttribute").toObject(),
        (QJsonObject{{"1085", "mdlp"}, {"1086", "ps34АБ&dn001&dd260110&sid12345678901234&"}}));
    EXPECT_EQ(str(doc.value("payments").toArray().at(0).toObject(), "type"),
              QStringLiteral("electronically"));

    // No marked line: no validation at all, no mark in the receipt.
    EXPECT_EQ(d->PrintCheck(makeSale({{QStringLiteral("Бинт"), 4500, 2}})), 9000);
    // The count is unchanged from the first sale, so a sale without marks makes no validation
    // call.
    EXPECT_EQ(r.sim->validations().size(), 1);
    EXPECT_FALSE(lineOf(r.documents(QStringLiteral("sell")).last(), 0).contains("mark"));
}

TEST(TAtol_FFD_1_2, CheckDataMatrixResults)
{
    AtolRig r;
    auto d = r.connected<TAtol_FFD_1_2>();
    // Only CodeB is set to fail validation.
    r.sim->settings().setMarkResult(CodeB, Fptr10SimSettings::MarkResult::Invalid);

    EXPECT_TRUE(d->CheckDataMatrix({1}, {1}, {CodeA}, true));
    EXPECT_EQ(r.sim->acceptedCodes().size(), 1);
    // One invalid code makes the whole call fail. The table grows from 1 to 3 because both new
    // codes are kept, and the last one has result 0.
    EXPECT_FALSE(d->CheckDataMatrix({1, 1}, {1, 1}, {CodeA, CodeB}, true));
    // A code that did not validate is kept for the receipt all the same.
    EXPECT_EQ(r.sim->acceptedCodes().size(), 3);
    EXPECT_EQ(r.sim->acceptedCodes().last().result, 0);
    d->ClearMarkTable();
    EXPECT_TRUE(r.sim->acceptedCodes().isEmpty());

    // Without accept the register forgets the codes before and after.
    ASSERT_TRUE(d->CheckDataMatrix({1}, {1}, {CodeA}, true));
    // Passing false as the last argument clears the table, including the code accepted by the
    // previous call.
    EXPECT_TRUE(d->CheckDataMatrix({1}, {1}, {CodeA}, false));
    EXPECT_TRUE(r.sim->acceptedCodes().isEmpty());
    // The total is 1 + 2 + 1 + 1 = 5 validations so far.
    EXPECT_EQ(r.sim->validations().size(), 5);

    // A validation that cannot begin, or whose status the register cannot
    // tell, counts as failed at once instead of being polled for two hours.
    r.sim->failNextCall(QStringLiteral("beginMarkingCodeValidation"), LIBFPTR_ERROR_NO_CONNECTION);
    // A failed begin adds no validation record, since the count only reaches 6 after the next
    // case.
    EXPECT_FALSE(d->CheckDataMatrix({1}, {1}, {CodeA}, true));
    r.sim->failNextCall(QStringLiteral("getMarkingCodeValidationStatus"),
                        LIBFPTR_ERROR_NO_CONNECTION);
    EXPECT_FALSE(d->CheckDataMatrix({1}, {1}, {CodeA}, true));
    // A failed status read cancels the validation it began.
    EXPECT_EQ(r.sim->validations().last().stage, Fptr10Sim::Validation::Stage::Cancelled);
    EXPECT_EQ(r.sim->validations().size(), 6);

    // Lists of unequal lengths are refused without a call.
    EXPECT_FALSE(d->CheckDataMatrix({1}, {1, 1}, {CodeA}, true));
    EXPECT_EQ(r.sim->validations().size(), 6);
}

TEST(TAtol_FFD_1_2, ValidationNeverReadyIsGivenUpAfterTwoHours)
{
    AtolRig r;
    // Each clock read advances by 60 seconds, so every poll costs a minute.
    TickingClock clock(60); // a minute per poll
    KKMEnvironment env{r.t.components, r.t.prompt, clock, r.t.delay, r.t.workplace};
    // The driver is built on this environment so it uses the ticking clock; the password is 30.
    TAtol_FFD_1_2 d(30, env, r.dir.path());
    ASSERT_TRUE(d.DriverConnect(QStringLiteral("COM3"), 115200, QStringLiteral("Кассир"), 50));
    r.sim->settings().setMarkResult(CodeA, Fptr10SimSettings::MarkResult::NeverReady);

    // The code that never gets ready fails the call, but CodeB after it is still validated.
    EXPECT_FALSE(d.CheckDataMatrix({1, 1}, {1, 1}, {CodeA, CodeB}, true));
    ASSERT_EQ(r.sim->validations().size(), 2);
    const Fptr10Sim::Validation &given = r.sim->validations().at(0);
    EXPECT_EQ(given.stage, Fptr10Sim::Validation::Stage::Cancelled);
    // 121 whole minutes after the start, at one minute per poll.
    EXPECT_EQ(given.polls, 121);
    // The next code is validated as usual.
    EXPECT_EQ(r.sim->validations().at(1).stage, Fptr10Sim::Validation::Stage::Accepted);
    // No waits are recorded on the delay, so time passes here only through the clock's ticks.
    EXPECT_TRUE(r.t.delay.waits.isEmpty());
}

TEST(TAtol_FFD_1_2, RefusedSaleReturnsNoTotal)
{
    AtolRig r;
    auto d = r.connected<TAtol_FFD_1_2>();
    d->OpenSmena();
    // The clock moves a minute past 24 hours after the shift opened.
    r.t.clock.advanceSecs(24 * 3600 + 60);
    // An expired shift gives EmptyAnswer. The register's code and its text stay available through
    // ErrorCode and ErrorCodeStr.
    EXPECT_EQ(d->PrintCheck(makeSale({{QStringLiteral("Бинт"), 4500}})), ReceiptTask::EmptyAnswer);
    EXPECT_EQ(d->ErrorCode(), int(LIBFPTR_ERROR_SHIFT_EXPIRED));
    EXPECT_EQ(d->ErrorCodeStr(), QStringLiteral("Смена превысила 24 часа"));
    EXPECT_TRUE(r.documents(QStringLiteral("sell")).isEmpty());

    // A pay type the register does not know.
    d->ZOtchet();
    // Pay type 0 is rejected with INVALID_PARAM, and no sale is journaled.
    EXPECT_LE(d->PrintCheck(makeSale({{QStringLiteral("Бинт"), 4500}}, 0)), 0);
    EXPECT_EQ(d->ErrorCode(), int(LIBFPTR_ERROR_INVALID_PARAM));
    EXPECT_TRUE(r.documents(QStringLiteral("sell")).isEmpty());
}

TEST(TAtol_FFD_1_2, ConnectionSettingsAndFailures)
{
    AtolRig r;
    auto d = r.connected<TAtol_FFD_1_2>(QStringLiteral("Провизор: Петрова"));
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(d->Connected());
    EXPECT_EQ(d->GetNameOp(), QStringLiteral("Провизор: Петрова"));
    // The settings the driver passed to the component: model 500, a COM port, the port name and
    // the baud rate.
    const QMap<QString, QString> expected = {{"Model", "500"},
                                             {"Port", QString::number(LIBFPTR_PORT_COM)},
                                             {"ComFile", "COM3"},
                                             {"BaudRate", "115200"}};
    EXPECT_EQ(r.sim->settings().connection, expected);

    // The driver is constructed first, and the simulator's port behaviour is set afterwards but
    // before connecting.
    TAtol_FFD_1_2 refused(30, r.t.env(), r.dir.path());
    r.sim->settings().portFailure = Fptr10SimSettings::PortFailure::Refuse;
    // With Refuse, DriverConnect returns false and the driver stays disconnected.
    EXPECT_FALSE(refused.DriverConnect(QStringLiteral("COM9"), 9600, QStringLiteral("К"), 50));
    EXPECT_FALSE(refused.Connected());

    TAtolFRV9 raised(30, r.t.env(), r.dir.path());
    r.sim->settings().portFailure = Fptr10SimSettings::PortFailure::Raise;
    // With Raise, the version-9 driver throws ECashError with the message shown instead of
    // returning false.
    try {
        raised.DriverConnect(QStringLiteral("COM9"), 9600, QStringLiteral("К"), 50);
        ADD_FAILURE() << "no exception";
    } catch (const ECashError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Не удалось создать объект общего драйвера ККМ!"));
    }
    EXPECT_FALSE(raised.Connected());

    FiscalTestEnv empty;
    // Even the constructor throws when given a FiscalTestEnv that AtolRig has not prepared.
    EXPECT_THROW(TAtol_FFD_1_2(30, empty.env(), r.dir.path()), ECashError);
}

TEST(TAtol_FFD_1_2, ShellMakesTheVersion10Drivers)
{
    AtolRig r;
    TShellKKM shell(r.t.env());
    KKMSettings settings;
    settings.port = QStringLiteral("COM5");
    // Kind 3 gives a TAtolFRV9, and kind 4, set below, gives a TAtol_FFD_1_2.
    settings.kind = 3;
    auto v9 = shell.connect(settings, QStringLiteral("Кассир"));
    EXPECT_NE(dynamic_cast<TAtolFRV9 *>(v9.get()), nullptr);
    // One register on the port: the first driver lets it go before the next opens it.
    v9.reset();
    settings.kind = 4;
    settings.taxSystem = 1;
    auto ffd = shell.connect(settings, QStringLiteral("Кассир"));
    ASSERT_NE(dynamic_cast<TAtol_FFD_1_2 *>(ffd.get()), nullptr);
    EXPECT_TRUE(ffd->Connected());
    EXPECT_EQ(ffd->TaxSystem(), 1);
    // The shell passes password 30 and the configured tax system to the driver.
    EXPECT_EQ(ffd->Password(), 30);

    // A port that will not open, as "atol.set" tells the next component.
    Fptr10SimSettings failing;
    failing.portFailure = Fptr10SimSettings::PortFailure::Raise;
    // The settings file goes in the rig's directory, where the next simulator created reads it.
    QFile file(r.dir.file(QStringLiteral("atol.set")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(failing.toText().toUtf8());
    file.close();
    QString error;
    // A failed connection gives nullptr, with the component's message written to the error
    // out-parameter.
    EXPECT_EQ(shell.connect(settings, QStringLiteral("Кассир"), &error), nullptr);
    EXPECT_EQ(error, QStringLiteral("Не удалось создать объект общего драйвера ККМ!"));
}

TEST(TAtol_FFD_1_2, ShiftStateAfterZAndAfterTwentyFourHours)
{
    AtolRig r;
    auto d = r.connected<TAtol_FFD_1_2>();
    EXPECT_FALSE(d->SessionIsOpened());
    d->OpenSmena();
    EXPECT_TRUE(d->SessionIsOpened());
    EXPECT_FALSE(d->Check24());
    const QJsonObject opened = r.documents(QStringLiteral("openShift")).last();
    EXPECT_EQ(str(opened, "operator"), QStringLiteral("Фармацевт: Иванова Анна"));
    // Shift numbers count from 1 and rise with each opening.
    EXPECT_EQ(opened.value("shiftNumber").toInt(), 1);

    d->ZOtchet();
    EXPECT_FALSE(d->SessionIsOpened());
    EXPECT_FALSE(d->Check24());
    // The close-shift operator carries a leading space that the open-shift operator lacks.
    EXPECT_EQ(str(r.documents(QStringLiteral("closeShift")).last(), "operator"),
              QStringLiteral(" Фармацевт: Иванова Анна"));

    d->OpenSmena();
    EXPECT_EQ(r.documents(QStringLiteral("openShift")).last().value("shiftNumber").toInt(), 2);
    r.t.clock.advanceSecs(24 * 3600);
    EXPECT_TRUE(d->SessionIsOpened()); // exactly 24 hours is still the shift
    r.t.clock.advanceSecs(1);
    EXPECT_FALSE(d->SessionIsOpened());
    // Check24 becomes true only once the shift is past 24 hours.
    EXPECT_TRUE(d->Check24());
    // An expired shift cannot be opened again; the Z report ends it.
    d->OpenSmena();
    // The count stays at 2, so no new shift was opened.
    EXPECT_EQ(r.documents(QStringLiteral("openShift")).size(), 2);
    d->ZOtchet();
    EXPECT_FALSE(d->Check24());
    EXPECT_FALSE(d->SessionIsOpened());
}

TEST(TAtol_FFD_1_2, ShiftSumsAgreeWithTheJournal)
{
    AtolRig r;
    auto d = r.connected<TAtol_FFD_1_2>();
    d->OpenSmena();
    // CachIncome is given roubles: 1000 here plus 10 below gives Money(1010).
    EXPECT_TRUE(d->CachIncome(1000));
    EXPECT_GT(d->PrintCheck(makeSale(
                  {{QStringLiteral("Нурофен"), 25050}, {QStringLiteral("Бинт"), 4500, 3}})),
              0);
    EXPECT_GT(d->PrintCheck(makeSale({{QStringLiteral("Арбидол"), 30000}}, 2)), 0);
    // 1999 × 2 = 3998 kopecks, paid in cash, on a marked line.
    EXPECT_GT(d->PrintCheck(makeSale({{QStringLiteral("Вата"), 1999, 2, 1, 3, CodeA}})), 0);
    // A successful return yields 0, unlike PrintCheck, which yields the total.
    EXPECT_EQ(d->PrintReturnCheck(makeReturn({{QStringLiteral("Бинт"), 45.0, 1.0}})), 0);
    EXPECT_EQ(d->PrintReturnCheck(makeReturn({{QStringLiteral("Арбидол (1/10)"), 30.01, 3}}, 2)),
              0);
    d->CachOutcomeCurr(Decimal<4>::fromString("200.5"));
    d->CachIncomeCurr(Decimal<4>::fromString("10"));

    Money cashSell, cardSell, cashReturn, cardReturn, cashIn, cashOut;
    // The journal holds every document in order. Only cash-in, cash-out, sale and return documents
    // count toward the sums.
    for (const QJsonObject &doc : r.journal()) {
        const QString kind = str(doc, "kind");
        if (kind == QLatin1String("cashIn"))
            cashIn += moneyOf(doc, "sum");
        if (kind == QLatin1String("cashOut"))
            cashOut += moneyOf(doc, "sum");
        if (kind != QLatin1String("sell") && kind != QLatin1String("sellReturn"))
            continue;
        for (const QJsonValue &v : doc.value("payments").toArray()) {
            const QJsonObject p = v.toObject();
            const bool cash = str(p, "type") == QLatin1String("cash");
            Money sum = moneyOf(p, "sum");
            // Change is taken off each cash payment so that only the money kept is counted.
            if (cash)
                sum -= moneyOf(doc, "change");
            Money &target = kind == QLatin1String("sell") ? (cash ? cashSell : cardSell)
                                                          : (cash ? cashReturn : cardReturn);
            target += sum;
        }
    }
    // Cash sales are 250.50 + 135.00 + 39.98 = 425.48. Card returns are 30.01 × 3 = 90.03.
    EXPECT_EQ(cashSell, Money::fromString("425.48"));
    EXPECT_EQ(cardReturn, Money::fromString("90.03"));

    // GetSmenaSumm is net cash: 425.48 − 45.00 = 380.48.
    EXPECT_EQ(Money::fromDouble(d->GetSmenaSumm()), cashSell - cashReturn);
    EXPECT_EQ(Money::fromDouble(d->GetSumRegistration()),
              cashSell - cashReturn + cardSell - cardReturn);
    EXPECT_EQ(Money::fromDouble(d->GetSumVozvrat()), cashReturn + cardReturn);
    // GetNalInKKM equals cash sales alone, with neither deposits nor returns counted.
    EXPECT_EQ(Money::fromDouble(d->GetNalInKKM()), cashSell);
    EXPECT_EQ(Money::fromDouble(d->GetCachIncomeSum()), cashIn);
    EXPECT_EQ(Money::fromDouble(d->GetCachOutcomeSum()), cashOut);
    EXPECT_EQ(cashIn, Money(1010));
    EXPECT_EQ(cashOut, Money::fromString("200.50"));

    // The Z report starts the next shift's sums from nothing.
    d->ZOtchet();
    // Each shift sum reads exactly zero right after the Z report.
    EXPECT_EQ(d->GetSmenaSumm(), 0.0);
    EXPECT_EQ(d->GetSumRegistration(), 0.0);
    EXPECT_EQ(d->GetSumVozvrat(), 0.0);
    EXPECT_EQ(d->GetCachIncomeSum(), 0.0);
}

TEST(TAtol_FFD_1_2, ReturnReceipt)
{
    AtolRig r;
    auto d = r.connected<TAtol_FFD_1_2>();
    // The deposit puts cash in the drawer. Without it the register refuses the return with
    // NOT_ENOUGH_CASH, as the next test shows.
    ASSERT_TRUE(d->CachIncome(500));
    ReturnCheckData ret = makeReturn(
        {{QStringLiteral("Нурофен (1/10)"), 25.05, 3}, {QStringLiteral("Бинт"), 45.0, 1}});
    ret.Eans = QStringList{QString(), QStringLiteral("4601234567893")};
    // Sum is ignored, and the receipt total is computed from the lines: 25.05 × 3 + 45 = 120.15.
    ret.Sum = 1; // not what is paid back
    EXPECT_EQ(d->PrintReturnCheck(ret), 0);

    const QJsonObject doc = r.documents(QStringLiteral("sellReturn")).last();
    EXPECT_EQ(str(doc, "total"), QStringLiteral("120.15"));
    EXPECT_EQ(doc.value("payments").toArray(),
              (QJsonArray{QJsonObject{{"type", "cash"}, {"sum", "120.15"}}}));
    // The "(1/10)" in the name does not change the quantity sent, which stays 3.
    EXPECT_EQ(str(lineOf(doc, 0), "quantity"), QStringLiteral("3"));
    EXPECT_EQ(str(lineOf(doc, 0), "tax"), QStringLiteral("none"));
    EXPECT_FALSE(lineOf(doc, 0).contains("nomenclature"));
    // The 13-digit code gets the same nomenclature as in the version-9 sale test.
    EXPECT_EQ(str(lineOf(doc, 1), "nomenclature"), QStringLiteral("45 0D 04 2F 4E F3 B2 D5"));
    EXPECT_EQ(str(doc, "operator"), QStringLiteral("Фармацевт: Иванова Анна"));
    // One wait of 100, and no prompts on the way.
    EXPECT_EQ(r.t.delay.waits, QList<int>{100});
    EXPECT_TRUE(r.t.prompt.messages().empty());
}

TEST(TAtol_FFD_1_2, ReturnReceiptStepFailuresCancelAndReturnTheCode)
{
    const char *steps[] = {"openReceipt", "registration", "payment", "closeReceipt"};
    for (const char *step : steps) {
        AtolRig r;
        auto d = r.connected<TAtol_FFD_1_2>();
        ASSERT_TRUE(d->CachIncome(500));
        r.sim->failNextCall(QString::fromLatin1(step), LIBFPTR_ERROR_NO_PAPER);
        // This driver returns the register's code as it is, positive, where TAtolFRV9 negates it.
        EXPECT_EQ(d->PrintReturnCheck(makeReturn({{QStringLiteral("Бинт"), 45.0, 1}})),
                  int(LIBFPTR_ERROR_NO_PAPER))
            << step;
        EXPECT_FALSE(r.sim->hasOpenReceipt()) << step;
        EXPECT_TRUE(r.documents(QStringLiteral("sellReturn")).isEmpty()) << step;
        // A failed open leaves nothing to cancel. Every later step leaves exactly one cancelled
        // receipt.
        const qsizetype cancelled = qstrcmp(step, "openReceipt") == 0 ? 0 : 1;
        EXPECT_EQ(r.documents(QStringLiteral("cancelledReceipt")).size(), cancelled) << step;
    }

    // The register's own refusal: no cash in the drawer to pay back.
    AtolRig r;
    // A fresh rig with no deposit in the drawer.
    auto d = r.connected<TAtol_FFD_1_2>();
    EXPECT_EQ(d->PrintReturnCheck(makeReturn({{QStringLiteral("Бинт"), 45.0, 1}})),
              int(LIBFPTR_ERROR_NOT_ENOUGH_CASH));
    EXPECT_FALSE(r.sim->hasOpenReceipt());

    // A receipt someone left open does not take the return's lines.
    ASSERT_TRUE(d->CachIncome(500));
    // A receipt opened directly on the simulator, outside the driver.
    r.sim->setParam(LIBFPTR_PARAM_RECEIPT_TYPE, LIBFPTR_RT_SELL);
    ASSERT_EQ(r.sim->openReceipt(), 0);
    // Unlike a sale on the version-9 driver, the return fails with DENIED_IN_OPENED_RECEIPT. The
    // open receipt is cancelled and none of its lines are journaled.
    EXPECT_EQ(d->PrintReturnCheck(makeReturn({{QStringLiteral("Бинт"), 45.0, 1}})),
              int(LIBFPTR_ERROR_DENIED_IN_OPENED_RECEIPT));
    EXPECT_FALSE(r.sim->hasOpenReceipt());
    EXPECT_TRUE(r.documents(QStringLiteral("sell")).isEmpty());
}

TEST(TAtol_FFD_1_2, ReturnReceiptRetriesUntilTheRegisterRecovers)
{
    AtolRig r;
    auto d = r.connected<TAtol_FFD_1_2>();
    ASSERT_TRUE(d->CachIncome(500));
    // The close check fails twice, and printing fails on the first three attempts.
    r.sim->settings().checkClosedFailures = 2;
    r.sim->settings().notPrintedAttempts = 3;
    EXPECT_EQ(d->PrintReturnCheck(makeReturn({{QStringLiteral("Бинт"), 45.0, 1}})), 0);

    const QString unprinted = QStringLiteral("Не удалось напечатать документ (Ошибка \"Ошибка "
                                             "печатающего устройства\"). Устраните неполадку и "
                                             "повторите.");
    // Two connection messages and then two notices. The notices ask the user to fix the fault and
    // offer no Yes/No choice, yet the return still ends with 0.
    EXPECT_EQ(r.t.prompt.texts(),
              (QStringList{"Нет связи с ККТ", "Нет связи с ККТ", unprinted, unprinted}));
    const QList<QJsonObject> journal = r.journal();
    // The return is journaled as unprinted, followed by one continue-print document, and no
    // unprinted document remains in the register.
    EXPECT_EQ(str(journal.at(journal.size() - 2), "kind"), QStringLiteral("sellReturn"));
    EXPECT_FALSE(journal.at(journal.size() - 2).value("printed").toBool());
    EXPECT_EQ(str(journal.last(), "kind"), QStringLiteral("continuePrint"));
    EXPECT_FALSE(r.sim->hasUnprintedDocument());

    // A document the register did not close is cancelled.
    r.t.prompt.clear();
    r.sim->settings().notClosedCount = 1;
    // A receipt the register leaves open makes the return give -1 and a cancelled receipt, with no
    // prompt.
    EXPECT_EQ(d->PrintReturnCheck(makeReturn({{QStringLiteral("Бинт"), 45.0, 1}})), -1);
    EXPECT_FALSE(r.sim->hasOpenReceipt());
    EXPECT_EQ(str(r.journal().last(), "kind"), QStringLiteral("cancelledReceipt"));
    EXPECT_EQ(r.documents(QStringLiteral("sellReturn")).size(), 1);
    EXPECT_TRUE(r.t.prompt.messages().empty());
}

TEST(TAtol_FFD_1_2, NamesParamsAndPrinting)
{
    AtolRig r;
    auto d = r.connected<TAtol_FFD_1_2>();
    // The statuses below are the register's, not a printer still busy.
    r.sim->settings().printMs = 0;
    const struct
    {
        int model;
        const char *expected;
    } models[] = {
        {61, "ATOL 30Ф. Модель - АТОЛ 30Ф. ПО 5.8.18"},
        {76, "ATOL Казначей ФА. Модель - АТОЛ 30Ф. ПО 5.8.18"},
        {500, "ATOL Auto. Модель - АТОЛ 30Ф. ПО 5.8.18"},
        {58, "Неизвестная ККМ. Модель - АТОЛ 30Ф. ПО 5.8.18"},
    };
    // The name is chosen by model number: 61, 76 and 500 are known, and 58 falls back to the
    // unknown name. The part after the dot comes from the register's model name and firmware.
    for (const auto &m : models) {
        r.sim->settings().model = m.model;
        EXPECT_EQ(d->GetNameKKM(), QString::fromUtf8(m.expected));
    }

    // The parameters are one text with a "name - value" pair per line, 22 in all.
    const QStringList params = d->GetKKMParams().split(QLatin1Char('\n'));
    ASSERT_EQ(params.size(), 22);
    EXPECT_EQ(params.at(0), QStringLiteral("Система налогообложения - 1"));
    EXPECT_EQ(params.at(2), QStringLiteral("Версия ФФД - 4"));
    EXPECT_EQ(params.at(5), QStringLiteral("Признак шифрования - Нет"));
    EXPECT_EQ(params.at(12), QStringLiteral("Признак установки принтера в автомате - Нет"));
    EXPECT_EQ(params.at(14), QStringLiteral("ИНН организации - 7700000001"));
    EXPECT_EQ(params.at(21), QStringLiteral("Название ОФД - ООО \"ОФД\""));

    // Alignment 0 is left, 1 is right and 2 is center. Each call returns 0 on success.
    EXPECT_EQ(d->PrintString(QStringLiteral("слева"), 0, false), 0);
    EXPECT_EQ(d->PrintString(QStringLiteral("справа"), 1, false), 0);
    EXPECT_EQ(d->PrintString(QStringLiteral("центр"), 2, false), 0);
    d->FeedDoc(2);
    const QList<QJsonObject> texts = r.documents(QStringLiteral("text"));
    // Three strings plus the two empty lines from FeedDoc(2) make five text documents.
    ASSERT_EQ(texts.size(), 5);
    EXPECT_EQ(str(texts.at(1), "alignment"), QStringLiteral("right"));
    EXPECT_EQ(str(texts.at(2), "alignment"), QStringLiteral("center"));
    EXPECT_EQ(str(texts.at(4), "text"), QString());

    d->EndWork();
    // EndWork makes the register beep three times.
    EXPECT_EQ(r.sim->beeps(), 3);
    EXPECT_EQ(d->GetDateKKM(), r.t.clock.today());
    // Date and time are read from the register, which follows the rig's clock.
    EXPECT_EQ(d->GetTimeKKM(), QTime(10, 0));

    // Out of paper: the line is not printed and the register says why.
    EXPECT_TRUE(d->CheckPaperIsPresent());
    r.sim->settings().noPaper = true;
    // Without paper, printing returns NO_PAPER, a cash deposit fails, and the status reads 2.
    EXPECT_EQ(d->PrintString(QStringLiteral("x"), 0, false), int(LIBFPTR_ERROR_NO_PAPER));
    EXPECT_FALSE(d->CheckPaperIsPresent());
    EXPECT_FALSE(d->CachIncome(10));
    EXPECT_EQ(d->GetStatus(), 2);
    r.sim->settings().noPaper = false;

    EXPECT_FALSE(d->CheckIsOpen());
    r.sim->setParam(LIBFPTR_PARAM_RECEIPT_TYPE, LIBFPTR_RT_SELL);
    ASSERT_EQ(r.sim->openReceipt(), 0);
    EXPECT_TRUE(d->CheckIsOpen());
    // An open receipt reads as status 100. CancelCheck then closes it.
    EXPECT_EQ(d->GetStatus(), 100);
    d->CancelCheck();
    EXPECT_FALSE(d->CheckIsOpen());
}

TEST(TAtol_FFD_1_2, ShowPropertiesSavesTheSettingsForTheNextStart)
{
    AtolRig r;
    bool accept = true;
    // Registers a simulator factory under the component's progId. Each simulator it creates runs
    // the lambda as its settings window and repoints r.sim to itself. The window sets model 81 and
    // returns the current value of accept.
    r.t.components.registerComponent(IFptr10::progId(), [&]() -> std::unique_ptr<Component> {
        auto s = std::make_unique<Fptr10Sim>(r.t.clock, r.dir.path(),
                                             [&accept](Fptr10SimSettings &settings, quintptr) {
                                                 settings.model = 81;
                                                 settings.notPrintedAttempts = 2;
                                                 return accept;
                                             });
        r.sim = s.get();
        return s;
    });
    const QString file = r.dir.file(QStringLiteral("atol.set"));

    TAtol_FFD_1_2 cancelled(30, r.t.env(), r.dir.path());
    accept = false;
    cancelled.ShowProperties();
    EXPECT_FALSE(QFile::exists(file));
    // A declined window writes no file and leaves the simulator's model at 61.
    EXPECT_EQ(r.sim->settings().model, 61);

    TAtol_FFD_1_2 d(30, r.t.env(), r.dir.path());
    accept = true;
    // An accepted window writes "atol.set" and applies the new settings at once.
    d.ShowProperties();
    ASSERT_TRUE(QFile::exists(file));
    EXPECT_EQ(r.sim->settings().model, 81);

    // A simulator created on the same directory loads both saved values from the file.
    Fptr10Sim next(r.t.clock, r.dir.path());
    EXPECT_EQ(next.settings().model, 81);
    EXPECT_EQ(next.settings().notPrintedAttempts, 2);

    // A component without a settings window changes nothing.
    AtolRig plain;
    // The plain rig's simulator has no settings window, so ShowProperties writes no file.
    TAtol_FFD_1_2 p(30, plain.t.env(), plain.dir.path());
    p.ShowProperties();
    EXPECT_FALSE(QFile::exists(plain.dir.file(QStringLiteral("atol.set"))));
}
