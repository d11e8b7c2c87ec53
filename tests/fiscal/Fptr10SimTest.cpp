/*
 * Tests of the Fptr10 register simulator through its call-and-parameter interface. Inputs are set
 * with setParam or setSingleSetting, a method consumes them and returns a code, and outputs are
 * read back with getParam. SimRig opens the simulator on COM3 and wraps common sequences: a
 * one-line sale, a data query and a marking code validation. The tests cover port and link
 * failures, shift and document numbering, refused receipts and JSON tasks, cash counters and the
 * closing report, marking validation stages, TLV utilities, and the state and settings kept in the
 * folder across components.
 */
#include "AtolRig.h"

#include "fiscal/components/ComponentError.h"
#include "fiscal/components/Fptr10Constants.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace Fptr10;

namespace {

// The simulator on its own, opened on COM3, driven through its interface.
struct SimRig
{
    SettableClock clock;
    TempDir dir;
    std::unique_ptr<Fptr10Sim> sim = std::make_unique<Fptr10Sim>(clock, dir.path());

    SimRig() { open(); }

    void open()
    {
        // The port settings are staged first and then applied in one step. open() without an
        // applied port fails, as PortFailuresAndClosedConnection shows.
        sim->setSingleSetting(LIBFPTR_SETTING_PORT, QString::number(LIBFPTR_PORT_COM));
        sim->setSingleSetting(LIBFPTR_SETTING_COM_FILE, QStringLiteral("COM3"));
        sim->applySingleSettings();
        sim->open();
    }

    // A sale by calls: one line of the price and quantity, paid by type.
    int sell(double price, double quantity, int paymentType, double paid,
             int receiptType = LIBFPTR_RT_SELL)
    {
        // Each step returns at its first non-zero code, so a failed sale leaves its receipt open
        // and the caller must cancel it.
        sim->setParam(LIBFPTR_PARAM_RECEIPT_TYPE, receiptType);
        if (int r = sim->openReceipt())
            return r;
        sim->setParam(LIBFPTR_PARAM_COMMODITY_NAME, QStringLiteral("Товар"));
        sim->setParam(LIBFPTR_PARAM_PRICE, price);
        sim->setParam(LIBFPTR_PARAM_QUANTITY, quantity);
        sim->setParam(LIBFPTR_PARAM_TAX_TYPE, LIBFPTR_TAX_NO);
        if (int r = sim->registration())
            return r;
        sim->setParam(LIBFPTR_PARAM_PAYMENT_TYPE, paymentType);
        sim->setParam(LIBFPTR_PARAM_PAYMENT_SUM, paid);
        if (int r = sim->payment())
            return r;
        return sim->closeReceipt();
    }

    int query(int dataType)
    {
        sim->setParam(LIBFPTR_PARAM_DATA_TYPE, dataType);
        return sim->queryData();
    }

    int shiftState()
    {
        query(LIBFPTR_DT_SHIFT_STATE);
        return sim->getParamInt(LIBFPTR_PARAM_SHIFT_STATE);
    }

    int validate(const QString &code, int polls)
    {
        // Status 2 and the piece unit are fixed inputs. polls counts the status requests made
        // before accepting, which is what markReadyAfterPolls is compared with.
        sim->setParam(LIBFPTR_PARAM_MARKING_CODE_TYPE, LIBFPTR_MCT12_AUTO);
        sim->setParam(LIBFPTR_PARAM_MARKING_CODE, code);
        sim->setParam(LIBFPTR_PARAM_MARKING_CODE_STATUS, 2);
        sim->setParam(LIBFPTR_PARAM_QUANTITY, 1);
        sim->setParam(LIBFPTR_PARAM_MEASUREMENT_UNIT, LIBFPTR_IU_PIECE);
        if (int r = sim->beginMarkingCodeValidation())
            return r;
        // The poll results are ignored; only acceptMarkingCode's code tells whether the result was
        // ready.
        for (int i = 0; i < polls; ++i)
            sim->getMarkingCodeValidationStatus();
        return sim->acceptMarkingCode();
    }

    QList<QJsonObject> journal() const { return sim->journal().readAll(); }
};

const QString Code = QStringLiteral(
    "0104601234567890215ABCDEFGHIJKL91EE0692dGVzdGNyeXB0b2dyYW1zaWduYXR1cmVzdHJpbmc0MTIzNA==");

// extra is inserted before "items" as it stands, so it must carry its own trailing comma to keep
// the JSON valid.
QString task(const QString &items, const QString &payments, const QString &extra = QString())
{
    return QStringLiteral("{\"type\": \"sell\", %1 \"items\": [%2], \"payments\": [%3]}")
        .arg(extra, items, payments);
}

// The three numbers are placed raw into the JSON, so a test can make amount disagree with price ×
// quantity. more is appended inside the object and must start with a comma.
QString item(const char *price, const char *quantity, const char *amount,
             const QString &more = QString())
{
    return QStringLiteral("{\"type\": \"position\", \"name\": \"Нурофен\", \"price\": %1, "
                          "\"quantity\": %2, \"amount\": %3, \"tax\": {\"type\": \"none\"}%4}")
        .arg(QLatin1String(price), QLatin1String(quantity), QLatin1String(amount), more);
}

} // namespace

TEST(Fptr10Sim, ConstantsByNameAndUnknownNamesRaise)
{
    SimRig r;
    // Names resolve to the same values as the compiled constants, and an unknown name throws
    // rather than returning a code.
    EXPECT_EQ(r.sim->constant(QStringLiteral("LIBFPTR_PARAM_SUM")), int(LIBFPTR_PARAM_SUM));
    EXPECT_EQ(r.sim->constant(QStringLiteral("LIBFPTR_MODEL_ATOL_AUTO")), 500);
    // Parameter ids stay clear of fiscal tag numbers.
    EXPECT_GT(r.sim->constant(QStringLiteral("LIBFPTR_PARAM_DATA_TYPE")), 2999);
    EXPECT_THROW(r.sim->constant(QStringLiteral("LIBFPTR_PARAM_NO_SUCH")), ComponentError);
}

TEST(Fptr10Sim, RegisteredUnderItsProgrammaticId)
{
    SettableClock clock;
    TempDir dir;
    ComponentFactory factory;
    Fptr10Sim::registerIn(factory, clock, dir.path());
    const auto first = factory.createAs<IFptr10>(QStringLiteral("AddIn.Fptr10"));
    ASSERT_NE(first, nullptr);
    auto *sim = dynamic_cast<Fptr10Sim *>(first.get());
    ASSERT_NE(sim, nullptr);
    // The journal lives in the folder passed to registerIn.
    EXPECT_EQ(sim->journal().path(), dir.file(QStringLiteral("atol10-journal.jsonl")));
    // Each creation is a new component over the same register files.
    EXPECT_NE(factory.createAs<IFptr10>(QStringLiteral("AddIn.Fptr10")), nullptr);
}

TEST(Fptr10Sim, PortFailuresAndClosedConnection)
{
    SettableClock clock;
    TempDir dir;
    Fptr10Sim sim(clock, dir.path());
    // Nothing answers before open.
    sim.setParam(LIBFPTR_PARAM_DATA_TYPE, LIBFPTR_DT_STATUS);
    // A query before open() is refused with a code, not thrown.
    EXPECT_EQ(sim.queryData(), int(LIBFPTR_ERROR_CONNECTION_DISABLED));
    // No port given.
    EXPECT_EQ(sim.open(), int(LIBFPTR_ERROR_PORT_NOT_AVAILABLE));

    sim.setSingleSetting(LIBFPTR_SETTING_PORT, QString::number(LIBFPTR_PORT_COM));
    sim.setSingleSetting(LIBFPTR_SETTING_COM_FILE, QStringLiteral("COM7"));
    EXPECT_EQ(sim.applySingleSettings(), 0);
    // portFailure is read on each open(). Refuse returns PORT_NOT_AVAILABLE with the port named in
    // the description, Raise throws ComponentError, and None opens; only None leaves isOpened
    // true.
    sim.settings().portFailure = Fptr10SimSettings::PortFailure::Refuse;
    EXPECT_EQ(sim.open(), int(LIBFPTR_ERROR_PORT_NOT_AVAILABLE));
    EXPECT_EQ(sim.errorDescription(), QStringLiteral("Порт недоступен: COM7"));
    EXPECT_FALSE(sim.isOpened());
    sim.settings().portFailure = Fptr10SimSettings::PortFailure::Raise;
    EXPECT_THROW(sim.open(), ComponentError);
    EXPECT_FALSE(sim.isOpened());
    sim.settings().portFailure = Fptr10SimSettings::PortFailure::None;
    EXPECT_EQ(sim.open(), 0);
    EXPECT_TRUE(sim.isOpened());

    // A lost link raises out of every call on the connection.
    sim.settings().linkLost = true;
    sim.setParam(LIBFPTR_PARAM_DATA_TYPE, LIBFPTR_DT_STATUS);
    EXPECT_THROW(sim.queryData(), ComponentError);
    sim.settings().linkLost = false;
    // ...and the inputs of the failed call are gone.
    EXPECT_EQ(sim.queryData(), int(LIBFPTR_ERROR_NO_REQUIRED_PARAM));
}

TEST(Fptr10Sim, ShiftNumbersAndTwentyFourHours)
{
    SimRig r;
    EXPECT_EQ(r.shiftState(), int(LIBFPTR_SS_CLOSED));
    // Tag 1021 carries the cashier name that operatorLogin applies; the journal's first record
    // shows it.
    r.sim->setParam(1021, QStringLiteral("Кассир Петров"));
    EXPECT_EQ(r.sim->operatorLogin(), 0);
    EXPECT_EQ(r.sim->openShift(), 0);
    EXPECT_EQ(r.shiftState(), int(LIBFPTR_SS_OPENED));
    EXPECT_EQ(r.sim->openShift(), int(LIBFPTR_ERROR_DENIED_IN_OPENED_SHIFT));

    EXPECT_EQ(r.sell(10, 1, LIBFPTR_PT_CASH, 10), 0);
    EXPECT_EQ(r.sell(20, 1, LIBFPTR_PT_CASH, 20), 0);
    r.query(LIBFPTR_DT_RECEIPT_STATE);
    // Document numbers count the shift opening too: openShift is 1 and the sales are 2 and 3,
    // while receipt numbers count sales only.
    EXPECT_EQ(r.sim->getParamInt(LIBFPTR_PARAM_RECEIPT_NUMBER), 2);
    EXPECT_EQ(r.sim->getParamInt(LIBFPTR_PARAM_DOCUMENT_NUMBER), 3);

    // One second past 24 hours turns the open shift into EXPIRED, and sales are refused until it
    // is closed.
    r.clock.advanceSecs(24 * 3600 + 1);
    EXPECT_EQ(r.shiftState(), int(LIBFPTR_SS_EXPIRED));
    EXPECT_EQ(r.sell(10, 1, LIBFPTR_PT_CASH, 10), int(LIBFPTR_ERROR_SHIFT_EXPIRED));
    EXPECT_EQ(r.sim->errorDescription(), QStringLiteral("Смена превысила 24 часа"));

    // A closing report is still allowed on an expired shift; a second one finds the shift closed.
    r.sim->setParam(LIBFPTR_PARAM_REPORT_TYPE, LIBFPTR_RT_CLOSE_SHIFT);
    EXPECT_EQ(r.sim->report(), 0);
    EXPECT_EQ(r.shiftState(), int(LIBFPTR_SS_CLOSED));
    r.sim->setParam(LIBFPTR_PARAM_REPORT_TYPE, LIBFPTR_RT_CLOSE_SHIFT);
    EXPECT_EQ(r.sim->report(), int(LIBFPTR_ERROR_DENIED_IN_CLOSED_SHIFT));

    // A receipt in a closed shift opens the next one by itself; receipt
    // numbers start again, document numbers go on.
    EXPECT_EQ(r.sell(10, 1, LIBFPTR_PT_CASH, 10), 0);
    r.query(LIBFPTR_DT_RECEIPT_STATE);
    EXPECT_EQ(r.sim->getParamInt(LIBFPTR_PARAM_RECEIPT_NUMBER), 1);
    // The closing report took 4, the automatic openShift 5, and this sale 6.
    EXPECT_EQ(r.sim->getParamInt(LIBFPTR_PARAM_DOCUMENT_NUMBER), 6);
    EXPECT_EQ(r.sim->state().shiftNumber, 2);

    QStringList kinds;
    for (const QJsonObject &d : r.journal())
        kinds << str(d, "kind");
    EXPECT_EQ(kinds, (QStringList{"openShift", "sell", "sell", "closeShift", "openShift", "sell"}));
    // The operator logged in before the first shift is recorded on that shift's opening.
    EXPECT_EQ(str(r.journal().first(), "operator"), QStringLiteral("Кассир Петров"));
}

TEST(Fptr10Sim, ReceiptsTheRegisterRefuses)
{
    SimRig r;
    const struct
    {
        const char *what;
        double price;
        double quantity;
        int paymentType;
        double paid;
        int receiptType;
        int code;
    } cases[] = {
        {"paid less than the total", 100, 2, LIBFPTR_PT_CASH, 199.99, LIBFPTR_RT_SELL,
         LIBFPTR_ERROR_NOT_ENOUGH_PAYMENT},
        {"card pays more than the total", 100, 1, LIBFPTR_PT_ELECTRONICALLY, 150, LIBFPTR_RT_SELL,
         LIBFPTR_ERROR_CASHLESS_OVERPAYMENT},
        {"zero quantity", 100, 0, LIBFPTR_PT_CASH, 0, LIBFPTR_RT_SELL, LIBFPTR_ERROR_INVALID_PARAM},
        {"negative price", -1, 1, LIBFPTR_PT_CASH, 0, LIBFPTR_RT_SELL, LIBFPTR_ERROR_INVALID_PARAM},
        {"cash return beyond the drawer", 50, 1, LIBFPTR_PT_CASH, 50, LIBFPTR_RT_SELL_RETURN,
         LIBFPTR_ERROR_NOT_ENOUGH_CASH},
        {"unknown receipt type", 1, 1, LIBFPTR_PT_CASH, 1, 77, LIBFPTR_ERROR_NOT_SUPPORTED},
    };
    // Totals are price × quantity. 100 × 2 = 200.00 is set against 199.99 in cash, and 100 × 1 =
    // 100.00 against 150 by card. The cash return fails because nothing is in the drawer yet.
    for (const auto &c : cases) {
        EXPECT_EQ(r.sell(c.price, c.quantity, c.paymentType, c.paid, c.receiptType), c.code)
            << c.what;
        // The description begins with the code's standard text and may add detail after it.
        EXPECT_TRUE(r.sim->errorDescription().startsWith(Fptr10Sim::describe(c.code))) << c.what;
        // cancelReceipt returns 0 in every case, including the unknown receipt type, where
        // openReceipt itself failed.
        EXPECT_EQ(r.sim->cancelReceipt(), 0);
        EXPECT_FALSE(r.sim->hasOpenReceipt());
    }
    EXPECT_EQ(r.sim->state().documentNumber, 1); // only the shift the first receipt opened

    // Registration, payment and close need an open receipt.
    r.sim->setParam(LIBFPTR_PARAM_COMMODITY_NAME, QStringLiteral("Бинт"));
    r.sim->setParam(LIBFPTR_PARAM_PRICE, 10.0);
    r.sim->setParam(LIBFPTR_PARAM_QUANTITY, 1.0);
    r.sim->setParam(LIBFPTR_PARAM_TAX_TYPE, LIBFPTR_TAX_NO);
    EXPECT_EQ(r.sim->registration(), int(LIBFPTR_ERROR_DENIED_IN_CLOSED_RECEIPT));
    EXPECT_EQ(r.sim->closeReceipt(), int(LIBFPTR_ERROR_DENIED_IN_CLOSED_RECEIPT));
    r.sim->setParam(LIBFPTR_PARAM_RECEIPT_TYPE, LIBFPTR_RT_SELL);
    EXPECT_EQ(r.sim->openReceipt(), 0);
    // An open receipt with no registered line cannot be closed. It stays open, so a second
    // openReceipt is refused.
    EXPECT_EQ(r.sim->closeReceipt(), int(LIBFPTR_ERROR_EMPTY_RECEIPT));
    r.sim->setParam(LIBFPTR_PARAM_RECEIPT_TYPE, LIBFPTR_RT_SELL);
    EXPECT_EQ(r.sim->openReceipt(), int(LIBFPTR_ERROR_DENIED_IN_OPENED_RECEIPT));

    const QStringList kinds = [&r] {
        QStringList k;
        for (const QJsonObject &d : r.journal())
            k << str(d, "kind");
        return k;
    }();
    // No refused receipt leaves a sale or return record in the journal.
    EXPECT_FALSE(kinds.contains(QStringLiteral("sell")));
    EXPECT_FALSE(kinds.contains(QStringLiteral("sellReturn")));
}

TEST(Fptr10Sim, CashCountersChangeAndZReport)
{
    SimRig r;
    r.sim->setParam(LIBFPTR_PARAM_SUM, 1000.0);
    EXPECT_EQ(r.sim->cashIncome(), 0);
    EXPECT_EQ(r.sell(99.99, 1, LIBFPTR_PT_CASH, 100), 0); // change 0.01
    EXPECT_EQ(r.sell(0.5, 3, LIBFPTR_PT_ELECTRONICALLY, 1.5), 0);
    EXPECT_EQ(r.sell(20, 1, LIBFPTR_PT_CASH, 20, LIBFPTR_RT_SELL_RETURN), 0);
    // The sum may also be passed as a Decimal<4> wrapped in a QVariant instead of a double.
    r.sim->setParam(LIBFPTR_PARAM_SUM, QVariant::fromValue(Decimal<4>::fromString("300.5")));
    EXPECT_EQ(r.sim->cashOutcome(), 0);
    r.sim->setParam(LIBFPTR_PARAM_SUM, 5000.0);
    // 1000 in, then a 99.99 cash sale (100 paid, 0.01 change), a 1.50 card sale that never touches
    // the drawer, a 20.00 cash return and 300.50 out: 1000 + 99.99 − 20 − 300.50 = 779.49 left, so
    // 5000 out is refused.
    EXPECT_EQ(r.sim->cashOutcome(), int(LIBFPTR_ERROR_NOT_ENOUGH_CASH));

    // Payment and receipt type are set only when given; the cash-in, cash-out and drawer queries
    // here pass only the data type.
    const auto sumOf = [&r](int dataType, int payment = -1, int receipt = -1) {
        r.sim->setParam(LIBFPTR_PARAM_DATA_TYPE, dataType);
        if (payment >= 0)
            r.sim->setParam(LIBFPTR_PARAM_PAYMENT_TYPE, payment);
        if (receipt >= 0)
            r.sim->setParam(LIBFPTR_PARAM_RECEIPT_TYPE, receipt);
        EXPECT_EQ(r.sim->queryData(), 0);
        return Money::fromDouble(r.sim->getParamDouble(LIBFPTR_PARAM_SUM));
    };
    EXPECT_EQ(sumOf(LIBFPTR_DT_PAYMENT_SUM, LIBFPTR_PT_CASH, LIBFPTR_RT_SELL),
              Money::fromString("99.99"));
    EXPECT_EQ(sumOf(LIBFPTR_DT_PAYMENT_SUM, LIBFPTR_PT_ELECTRONICALLY, LIBFPTR_RT_SELL),
              Money::fromString("1.50"));
    EXPECT_EQ(sumOf(LIBFPTR_DT_PAYMENT_SUM, LIBFPTR_PT_CASH, LIBFPTR_RT_SELL_RETURN), Money(20));
    EXPECT_EQ(sumOf(LIBFPTR_DT_CASHIN_SUM), Money(1000));
    EXPECT_EQ(sumOf(LIBFPTR_DT_CASHOUT_SUM), Money::fromString("300.50"));
    EXPECT_EQ(sumOf(LIBFPTR_DT_CASH_SUM), Money::fromString("779.49"));

    r.sim->setParam(LIBFPTR_PARAM_FN_DATA_TYPE, LIBFPTR_FNDT_TOTALS);
    r.sim->setParam(LIBFPTR_PARAM_RECEIPT_TYPE, LIBFPTR_RT_SELL);
    r.sim->setParam(LIBFPTR_PARAM_FN_COUNTERS_TYPE, LIBFPTR_FNCT_SHIFT);
    // Shift totals for sale receipts: two sale receipts, with cash and card payments kept apart
    // and the return not among them.
    EXPECT_EQ(r.sim->fnQueryData(), 0);
    EXPECT_EQ(r.sim->getParamInt(LIBFPTR_PARAM_RECEIPTS_COUNT), 2);
    EXPECT_DOUBLE_EQ(r.sim->getParamDouble(LIBFPTR_PARAM_PAYMENTS_SUM_CASH), 99.99);
    EXPECT_DOUBLE_EQ(r.sim->getParamDouble(LIBFPTR_PARAM_PAYMENTS_SUM_ELECTRONICALLY), 1.5);

    const QJsonObject sale = r.journal().at(2); // openShift, cashIn, sell
    EXPECT_EQ(str(sale, "kind"), QStringLiteral("sell"));
    EXPECT_EQ(str(sale, "change"), QStringLiteral("0.01"));

    r.sim->setParam(LIBFPTR_PARAM_REPORT_TYPE, LIBFPTR_RT_CLOSE_SHIFT);
    EXPECT_EQ(r.sim->report(), 0);
    const QJsonObject z = r.journal().last();
    EXPECT_EQ(str(z, "kind"), QStringLiteral("closeShift"));
    // The closing report's record carries the shift totals by receipt type and payment type, and
    // the cash taken out.
    EXPECT_EQ(str(z.value("totals").toObject().value("sell").toObject(), "cash"),
              QStringLiteral("99.99"));
    EXPECT_EQ(str(z, "cashOut"), QStringLiteral("300.50"));
    // The shift's counters are zeroed, the drawer and the drive's life are not.
    EXPECT_EQ(sumOf(LIBFPTR_DT_PAYMENT_SUM, LIBFPTR_PT_CASH, LIBFPTR_RT_SELL), Money());
    EXPECT_EQ(sumOf(LIBFPTR_DT_CASHIN_SUM), Money());
    EXPECT_EQ(sumOf(LIBFPTR_DT_CASH_SUM), Money::fromString("779.49"));
    // The lifetime count of sale receipts survives the closing report.
    EXPECT_EQ(r.sim->state().nonNullable.receipts[Fptr10SimState::Sell], 2);
}

TEST(Fptr10Sim, JsonTasksItRefuses)
{
    SimRig r;
    const QString oneItem = item("150.5", "2.0", "301");
    // JSON payment types are numbers in text: "0" is cash here, and "1" is recorded as
    // electronically in the sale test below.
    const QString cash = QStringLiteral("{\"type\": \"0\", \"sum\": 301}");
    const struct
    {
        const char *what;
        QString text;
        int code;
    } cases[] = {
        {"not JSON", QStringLiteral("{\"type\": \"sell\", \"items\": ["),
         LIBFPTR_ERROR_INVALID_JSON},
        {"not an object", QStringLiteral("[1, 2]"), LIBFPTR_ERROR_INVALID_JSON},
        {"amount is not price times quantity", task(item("150.5", "2.0", "300"), cash),
         LIBFPTR_ERROR_JSON_TOTALS_MISMATCH},
        {"payments short of the total",
         task(oneItem, QStringLiteral("{\"type\": \"0\", \"sum\": 300.99}")),
         LIBFPTR_ERROR_NOT_ENOUGH_PAYMENT},
        {"unknown payment type", task(oneItem, QStringLiteral("{\"type\": \"-1\", \"sum\": 301}")),
         LIBFPTR_ERROR_INVALID_PARAM},
        {"no items", task(QString(), cash), LIBFPTR_ERROR_EMPTY_RECEIPT},
        {"unknown VAT", task(QString(oneItem).replace("none", "vat33"), cash),
         LIBFPTR_ERROR_INVALID_PARAM},
        {"unknown taxation", task(oneItem, cash, QStringLiteral("\"taxationType\": \"x\",")),
         LIBFPTR_ERROR_INVALID_PARAM},
        {"electronic receipt without an address",
         task(oneItem, cash, QStringLiteral("\"electronically\": true,")),
         LIBFPTR_ERROR_NO_REQUIRED_PARAM},
        {"marking code never validated",
         task(item("150.5", "2.0", "301",
                   QStringLiteral(", \"imcParams\": {\"imc\": \"%1\"}")
                       .arg(QString::fromLatin1(Code.toLatin1().toBase64()))),
              cash),
         LIBFPTR_ERROR_MARKING_CODE_NOT_CHECKED},
        {"not a receipt", QStringLiteral("{\"type\": \"reportX\"}"), LIBFPTR_ERROR_NOT_SUPPORTED},
    };
    for (const auto &c : cases) {
        r.sim->setParam(LIBFPTR_PARAM_JSON_DATA, c.text);
        EXPECT_EQ(r.sim->processJson(), c.code) << c.what;
        EXPECT_EQ(r.sim->errorCode(), c.code) << c.what;
        EXPECT_TRUE(r.sim->errorDescription().startsWith(Fptr10Sim::describe(c.code))) << c.what;
        EXPECT_TRUE(r.sim->getParamString(LIBFPTR_PARAM_JSON_DATA).isEmpty()) << c.what;
    }
    // No refused task opens a shift or takes a document number, unlike a refused call-by-call
    // receipt.
    EXPECT_TRUE(r.journal().isEmpty());
    EXPECT_EQ(r.sim->state().documentNumber, 0);
}

TEST(Fptr10Sim, JsonSaleAnswersWithItsFiscalParams)
{
    SimRig r;
    // The code is validated and accepted first, since a task carrying an unchecked code is
    // refused.
    EXPECT_EQ(r.validate(Code, 2), 0);
    // imc carries the code in Base64; itemFractionalAmount marks part of a pack and appears on the
    // journal line as fractionalAmount.
    const QString withMark = item(
        "150.5", "2.0", "301",
        QStringLiteral(", \"imcParams\": {\"imc\": \"%1\", \"itemFractionalAmount\": \"2/10\"}")
            .arg(QString::fromLatin1(Code.toLatin1().toBase64())));
    r.sim->setParam(LIBFPTR_PARAM_JSON_DATA,
                    task(withMark + QStringLiteral(",") + item("0.29", "1", "0.29"),
                         QStringLiteral("{\"type\": \"1\", \"sum\": 301.29}"),
                         QStringLiteral("\"taxationType\": \"osn\", \"operator\": {\"name\": "
                                        "\"Иванова\"},")));
    ASSERT_EQ(r.sim->processJson(), 0) << r.sim->errorDescription().toStdString();

    const QJsonObject answer =
        QJsonDocument::fromJson(r.sim->getParamString(LIBFPTR_PARAM_JSON_DATA).toUtf8()).object();
    const QJsonObject params = answer.value("fiscalParams").toObject();
    // The total is 150.5 × 2 = 301 plus 0.29, giving 301.29, which the single payment matches.
    EXPECT_DOUBLE_EQ(params.value("total").toDouble(), 301.29);

    const QList<QJsonObject> journal = r.journal();
    ASSERT_EQ(journal.size(), 2); // the shift opened by the sale, the sale
    const QJsonObject sale = journal.at(1);
    // The answer's fiscal parameters are the ones journalled for the sale: document number, fiscal
    // sign, and receipt 1 in shift 1.
    EXPECT_EQ(params.value("fiscalDocumentNumber").toInt(), sale.value("documentNumber").toInt());
    EXPECT_EQ(params.value("fiscalDocumentSign").toString(), str(sale, "fiscalSign"));
    EXPECT_EQ(params.value("fiscalReceiptNumber").toInt(), 1);
    EXPECT_EQ(params.value("shiftNumber").toInt(), 1);
    EXPECT_EQ(params.value("fnNumber").toString(), r.sim->settings().fnSerialNumber);
    EXPECT_EQ(str(sale, "total"), QStringLiteral("301.29"));
    EXPECT_EQ(str(sale, "taxation"), QStringLiteral("osn"));
    EXPECT_EQ(str(sale, "operator"), QStringLiteral("Иванова"));
    EXPECT_EQ(str(lineOf(sale, 0), "mark"), Code);
    EXPECT_EQ(str(lineOf(sale, 0), "markResult"), QStringLiteral("valid"));
    EXPECT_EQ(str(lineOf(sale, 0), "fractionalAmount"), QStringLiteral("2/10"));
    EXPECT_EQ(str(lineOf(sale, 1), "amount"), QStringLiteral("0.29"));
    EXPECT_EQ(str(sale.value("payments").toArray().at(0).toObject(), "type"),
              QStringLiteral("electronically"));

    // The checked codes are used up by the receipt.
    r.sim->setParam(LIBFPTR_PARAM_JSON_DATA,
                    task(withMark, QStringLiteral("{\"type\": \"0\", \"sum\": 301}")));
    // An accepted code serves one receipt only; a second sale with it is refused as unchecked.
    EXPECT_EQ(r.sim->processJson(), int(LIBFPTR_ERROR_MARKING_CODE_NOT_CHECKED));
}

// Two packs whose codes share the GTIN and serial (the first 31 characters)
// are two packs: the register compares the whole code.
TEST(Fptr10Sim, MarkingCodesAreComparedWhole)
{
    SimRig r;
    // Keeps the first 31 characters and the tail from 39 on, changing only the eight characters
    // between.
    const QString other = Code.left(31) + QStringLiteral("91FF0692") + Code.mid(39);
    ASSERT_NE(other, Code);
    r.sim->settings().setMarkResult(other, Fptr10SimSettings::MarkResult::Invalid);
    // A result set for one code does not spill over to a code that shares its leading 31
    // characters.
    EXPECT_EQ(r.sim->settings().markResultFor(Code), Fptr10SimSettings::MarkResult::Valid);
    EXPECT_EQ(r.validate(Code, 2), 0);
    const auto sale = [&r](const QString &code) {
        r.sim->setParam(LIBFPTR_PARAM_JSON_DATA,
                        task(item("150.5", "1", "150.5",
                                  QStringLiteral(", \"imcParams\": {\"imc\": \"%1\"}")
                                      .arg(QString::fromLatin1(code.toLatin1().toBase64()))),
                             QStringLiteral("{\"type\": \"0\", \"sum\": 150.5}")));
        return r.sim->processJson();
    };
    // Only Code was validated, so other counts as unchecked.
    EXPECT_EQ(sale(other), int(LIBFPTR_ERROR_MARKING_CODE_NOT_CHECKED));
    EXPECT_EQ(sale(Code), 0);
}

TEST(Fptr10Sim, MarkingValidationStages)
{
    SimRig r;
    // Results become ready on the third status poll.
    r.sim->settings().markReadyAfterPolls = 3;
    const QString invalid =
        QString(Code).replace(QStringLiteral("ABCDEFGHIJKL"), QStringLiteral("ZZZZZZZZZZZZ"));
    r.sim->settings().setMarkResult(invalid, Fptr10SimSettings::MarkResult::Invalid);

    // Accepting before the result is ready is refused.
    EXPECT_EQ(r.validate(Code, 2), int(LIBFPTR_ERROR_MARKING_VALIDATION_NOT_READY));
    // A second validation cannot begin while one runs.
    EXPECT_EQ(r.validate(invalid, 0), int(LIBFPTR_ERROR_MARKING_VALIDATION_IN_PROGRESS));
    // This poll, added to the two from the failed attempt, makes the first validation ready.
    EXPECT_EQ(r.sim->getMarkingCodeValidationStatus(), 0);
    EXPECT_TRUE(r.sim->getParamBool(LIBFPTR_PARAM_MARKING_CODE_VALIDATION_READY));
    EXPECT_EQ(r.sim->getParamInt(LIBFPTR_PARAM_MARKING_CODE_ONLINE_VALIDATION_RESULT),
              Fptr10Sim::ValidResult);
    EXPECT_EQ(r.sim->acceptMarkingCode(), 0);

    EXPECT_EQ(r.validate(invalid, 3), 0);
    EXPECT_EQ(r.sim->validations().last().result, 0);

    r.sim->settings().defaultMarkResult = Fptr10SimSettings::MarkResult::NeverReady;
    // This code has no result of its own, so it takes the NeverReady default, and 50 polls still
    // give nothing.
    EXPECT_EQ(r.validate(QStringLiteral("010460000000000021XXXXXXXXXXXXX"), 50),
              int(LIBFPTR_ERROR_MARKING_VALIDATION_NOT_READY));
    EXPECT_EQ(r.sim->cancelMarkingCodeValidation(), 0);
    EXPECT_EQ(r.sim->acceptMarkingCode(), int(LIBFPTR_ERROR_MARKING_VALIDATION_NOT_STARTED));

    // A fractional quantity must be a proper fraction.
    for (const char *bad : {"10/10", "0/5", "1/1", "1-10", ""}) {
        r.sim->setParam(LIBFPTR_PARAM_MARKING_FRACTIONAL_QUANTITY, QString::fromLatin1(bad));
        EXPECT_EQ(r.validate(Code, 3), int(LIBFPTR_ERROR_INVALID_PARAM)) << bad;
    }

    QList<Fptr10Sim::Validation::Stage> stages;
    for (const auto &v : r.sim->validations())
        stages << v.stage;
    using S = Fptr10Sim::Validation::Stage;
    // Refused begins and bad fractions leave no record. The first, not-ready attempt ends Accepted
    // once retried, and the NeverReady one ends Cancelled.
    EXPECT_EQ(stages, (QList<S>{S::Accepted, S::Accepted, S::Cancelled}));
}

TEST(Fptr10Sim, TlvAndNomenclatureUtilities)
{
    SimRig r;
    r.sim->setParam(1085, QStringLiteral("mdlp"));
    r.sim->setParam(1086, QStringLiteral("sidАБ&"));
    ASSERT_EQ(r.sim->utilFormTlv(), 0);
    const QString tlv = r.sim->getParamStringHex(LIBFPTR_PARAM_TAG_VALUE);
    // Tag and length little-endian, texts in DOS 866.
    EXPECT_EQ(tlv, QStringLiteral("3D 04 04 00 6D 64 6C 70 3E 04 06 00 73 69 64 80 81 26"));
    EXPECT_EQ(r.sim->utilFormTlv(), int(LIBFPTR_ERROR_NO_REQUIRED_PARAM)); // inputs used up

    // The TLV sent back as tag 1084 reaches the receipt.
    r.sim->setParam(LIBFPTR_PARAM_RECEIPT_TYPE, LIBFPTR_RT_SELL);
    // The TLV goes back in as hex text, the same format getParamStringHex returned.
    r.sim->setNonPrintableParamStrHex(1084, tlv);
    ASSERT_EQ(r.sim->openReceipt(), 0);
    EXPECT_EQ(r.sim->cancelReceipt(), 0);
    const QJsonObject cancelled = r.journal().last();
    EXPECT_EQ(str(cancelled, "kind"), QStringLiteral("cancelledReceipt"));
    // The industry attribute read from tag 1084 is kept even on a cancelled receipt's journal
    // record.
    EXPECT_EQ(cancelled.value("industryAttribute").toObject(),
              (QJsonObject{{"1085", "mdlp"}, {"1086", "sidАБ&"}}));

    const struct
    {
        int type;
        const char *gtin;
        const char *serial;
        int code;
        const char *hex;
    } cases[] = {
        {LIBFPTR_NT_MEDICINES, "04601234567890", "ABC", 0, "00 03 04 2F 4E F3 B2 D2 41 42 43"},
        {LIBFPTR_NT_MEDICINES, "4601234567890", "ABC", LIBFPTR_ERROR_INVALID_PARAM, ""},
        {LIBFPTR_NT_MEDICINES, "0460123456789X", "ABC", LIBFPTR_ERROR_INVALID_PARAM, ""},
        {LIBFPTR_NT_MEDICINES, "04601234567890", "", LIBFPTR_ERROR_INVALID_PARAM, ""},
        {99, "04601234567890", "ABC", LIBFPTR_ERROR_NOT_SUPPORTED, ""},
    };
    // Only a 14-digit GTIN with a non-empty serial and a known type is formed. Each refusal leaves
    // the tag value empty, so the previous case's output does not linger.
    for (const auto &c : cases) {
        r.sim->setParam(LIBFPTR_PARAM_NOMENCLATURE_TYPE, c.type);
        r.sim->setParam(LIBFPTR_PARAM_GTIN, QString::fromLatin1(c.gtin));
        r.sim->setParam(LIBFPTR_PARAM_SERIAL_NUMBER, QString::fromLatin1(c.serial));
        EXPECT_EQ(r.sim->utilFormNomenclature(), c.code) << c.gtin << " " << c.serial;
        EXPECT_EQ(r.sim->getParamStringHex(LIBFPTR_PARAM_TAG_VALUE), QLatin1String(c.hex));
    }
}

TEST(Fptr10Sim, StateAndSettingsOutliveTheComponent)
{
    SimRig r;
    r.sim->settings().model = 81;
    r.sim->settings().noPaper = true;
    r.sim->settings().setMarkResult(Code, Fptr10SimSettings::MarkResult::Invalid);
    // noPaper refuses the first sale, so the drawer ends with only the second sale's 10.00.
    EXPECT_EQ(r.sell(10, 1, LIBFPTR_PT_CASH, 10), int(LIBFPTR_ERROR_NO_PAPER));
    r.sim->settings().noPaper = false;
    EXPECT_EQ(r.sell(10, 1, LIBFPTR_PT_CASH, 10), 0);
    {
        QFile file(r.dir.file(QStringLiteral("atol.set")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // noPaper is switched on just before getSettings() is written to atol.set, so the file
        // holds it along with the model, the mark result and the port.
        r.sim->settings().noPaper = true;
        file.write(r.sim->getSettings().toUtf8());
    }
    const Fptr10SimState before = r.sim->state();

    // The next run of the program: a new component over the same folder.
    r.clock.advanceSecs(3600);
    r.sim = std::make_unique<Fptr10Sim>(r.clock, r.dir.path());
    EXPECT_EQ(r.sim->settings().model, 81);
    EXPECT_TRUE(r.sim->settings().noPaper);
    EXPECT_EQ(r.sim->settings().markResultFor(Code), Fptr10SimSettings::MarkResult::Invalid);
    EXPECT_EQ(r.sim->settings().connection.value("ComFile"), QStringLiteral("COM3"));
    EXPECT_EQ(r.sim->state().documentNumber, before.documentNumber);
    EXPECT_EQ(r.sim->state().lastReceipt.fiscalSign, before.lastReceipt.fiscalSign);
    EXPECT_EQ(r.sim->state().drawer, Money(10));
    EXPECT_TRUE(r.sim->state().shiftOpened);
    EXPECT_EQ(r.sim->state().shiftOpenedAt, before.shiftOpenedAt);

    // Settings text that is not ours gives the defaults.
    bool ok = true;
    const Fptr10SimSettings defaults = Fptr10SimSettings::fromText(QStringLiteral("[1"), &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(defaults.model, Fptr10SimSettings().model);
}

TEST(Fptr10Sim, FailNextCallFailsOnlyThatCall)
{
    SimRig r;
    // The injected code replaces only the next payment call; the earlier steps of the sale run
    // normally.
    r.sim->failNextCall(QStringLiteral("payment"), LIBFPTR_ERROR_NO_CONNECTION);
    EXPECT_EQ(r.sell(10, 1, LIBFPTR_PT_CASH, 10), int(LIBFPTR_ERROR_NO_CONNECTION));
    // The receipt is left open, so payment and close can be retried on it.
    EXPECT_TRUE(r.sim->hasOpenReceipt());
    r.sim->setParam(LIBFPTR_PARAM_PAYMENT_TYPE, LIBFPTR_PT_CASH);
    r.sim->setParam(LIBFPTR_PARAM_PAYMENT_SUM, 10.0);
    EXPECT_EQ(r.sim->payment(), 0);
    EXPECT_EQ(r.sim->closeReceipt(), 0);
}
