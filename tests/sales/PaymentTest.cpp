/*
 * Tests Payment::btnPayClick and reconcilePrinting in process, with a scripted register built on
 * the no-register driver, a fake bank terminal and a host that records what it is asked, on the
 * CheckFixture database. Each test builds a check with checkOf or lot, pays through pay(), and
 * reads the outcome from TBL_CHECK (STATE_CHECK 1 while open, 3 once sold), from the marks in
 * TBL_CHECK_PRINTING, from the register's receipts and call log, and from the prompt's texts. The
 * document counter m_lastDoc belongs to the fixture and each ScriptedKKM holds it by reference, so
 * makeRegister stands for a restart of the same device.
 */
#include "CheckFixture.h"

#include "../fiscal/FiscalFakes.h"
#include "fiscal/TNoneKKM.h"
#include "sales/Payment.h"
#include "terminals/BankTerminal.h"

#include <stdexcept>

namespace {

// A register for the payment: the no-register driver with a document
// counter of its own that survives a "restart" (a test keeps it), every sale
// receipt kept, and a failure at a named call. "raise:" makes the call raise
// as a lost link does; "refuse:PrintCheck" makes the print answer 0.
class ScriptedKKM : public TNoneKKM
{
public:
    // Connects at construction, so a new object is ready to pay at once; the counter stays in the
    // caller's int and outlives the object.
    ScriptedKKM(FiscalTestEnv &env, int &lastDoc)
        : TNoneKKM(30, env.env(), std::make_shared<SimState>()), m_lastDoc(lastDoc)
    {
        DriverConnect(QStringLiteral("COM1"), 115200, QStringLiteral("Фармацевт: Иванова"), 50);
    }

    // "raise:<call>" throws from call() at that name; "refuse:PrintCheck" answers 0 with no
    // receipt kept and the counter unchanged; "lost:PrintCheck" advances the counter and throws
    // before the call is logged.
    QString failAt; // "raise:GetFPD", "refuse:PrintCheck", "lost:PrintCheck"
    // Read by SessionIsOpened; OpenSmena sets it back to true.
    bool shiftOpen = true;
    QList<SaleCheckData> receipts;
    QStringList calls;
    QStringList printed; // PrintString texts, "<header>", "<cut 2>"

    // Each getter uses the comma operator: call() logs the name and may throw, and only then is
    // the value returned.
    int GetLastDoc() override { return call("GetLastDoc"), m_lastDoc; }
    QString GetKKMNumber() override { return call("GetKKMNumber"), QStringLiteral("00106107"); }
    // Follows the counter: after document 41 it reads FPD41.
    QString GetFPD() override { return call("GetFPD"), QStringLiteral("FPD%1").arg(m_lastDoc); }
    QString GetNumFN() override { return call("GetNumFN"), QStringLiteral("9960440300000001"); }
    bool SessionIsOpened() override { return call("SessionIsOpened"), shiftOpen; }
    void OpenSmena() override
    {
        call("OpenSmena");
        shiftOpen = true;
        // The shift opening takes a document number, so a payment that opens the shift prints its
        // receipt one number later.
        ++m_lastDoc;
    }
    bool CancelCheck() override { return call("CancelCheck"), true; }
    void StartWork() override { call("StartWork"); }
    void EndWork() override { call("EndWork"); }
    void PrintHeader() override { call("PrintHeader"), printed << QStringLiteral("<header>"); }
    void CutCheck(int type) override
    {
        call("CutCheck");
        printed << QStringLiteral("<cut %1>").arg(type);
    }
    int PrintString(const QString &text, quint8, bool) override
    {
        call("PrintString");
        printed << text;
        return 0;
    }

protected:
    // Returns the sum of price times quantity over the lines, in the prices' units: a line at
    // 12345 for 1 gives 12345. The counter moves only after the receipt is kept, so a refused
    // print leaves it as it was.
    qint64 DoPrintCheck(const SaleCheckData &check) override
    {
        // Placed before call(), so PrintCheck is neither logged nor kept as a receipt, yet the
        // counter moves as if the register printed.
        if (failAt == QLatin1String("lost:PrintCheck")) {
            // printed, and the answer lost on the way back
            ++m_lastDoc;
            throw std::runtime_error("нет ответа от ККМ");
        }
        call("PrintCheck");
        if (failAt == QLatin1String("refuse:PrintCheck"))
            return 0;
        receipts << check;
        ++m_lastDoc;
        qint64 total = 0;
        for (int i = 0; i < check.lineCount(); ++i)
            total += qint64(check.Prices.at(i)) * check.Quantities.at(i);
        return total;
    }

private:
    // The name is logged before the failure, so calls also shows the call that raised.
    void call(const char *name)
    {
        calls << QString::fromLatin1(name);
        if (failAt == QLatin1String("raise:") + QLatin1String(name))
            throw std::runtime_error("нет связи с ККМ");
    }
    // A reference to the test's counter: the object must not outlive it.
    int &m_lastDoc;
};

// Records every amount asked for; with raise set the call throws with text as its message,
// otherwise text becomes the slip and result the answer.
class FakeTerminal : public BankTerminal
{
public:
    // The tests use 0 for approved, 4 for a decline and -1 for the terminal's own time limit.
    int result = 0;
    QString text;
    bool raise = false; // the terminal's program fails instead of answering
    QList<qint64> amounts;

    void SaveSettings() override {}
    void LoadSettings() override {}
    int TerminalPay(qint64 amount) override
    {
        amounts << amount;
        if (raise)
            throw std::runtime_error(text.toStdString());
        setReceiptText(text);
        return result;
    }
    int TerminalRefund(qint64) override { return 0; }
    int TerminalReconcile() override { return 0; }
    int TerminalCloseShift() override { return 0; }
};

// Records each call Payment makes on its host, so tests read the log lines, the asked code
// lengths, the thanks shown and the e-checks sent.
class TestPaymentHost : public PaymentHost
{
public:
    void log(const QString &message) override { logLines << message; }
    std::optional<QString> askAuthCode(int length) override
    {
        askedLengths << length;
        return authCode;
    }
    void showThanksOnDisplay() override { ++thanks; }
    void sendECheck(int checkId, const QString &) override { eChecks << checkId; }
    void stockChanged() override {}

    QStringList logLines;
    QList<int> askedLengths;
    // Returned as is: nullopt leaves the card check unpaid in AuthorizationCode.
    std::optional<QString> authCode;
    int thanks = 0;
    QList<int> eChecks;
};

// What the tests expect the cashier to read when a payment ends with no receipt printed.
const QString kPrintError =
    QStringLiteral("Произошла ошибка при печати чека. Просьба повторить попытку или свяжитесь с "
                   "администратором системы.");

class PaymentTest : public CheckFixture
{
protected:
    void SetUp() override
    {
        CheckFixture::SetUp();
        makeRegister();
        // The terminal getter returns null when m_terminalOn is off, which the tests use as a till
        // with no terminal configured.
        m_payment = std::make_unique<Payment>(
            m_att, *m_model, m_payHost, m_prompt, m_env.clock, [this] { return m_kkm.get(); },
            [this] { return m_terminalOn ? &m_terminal : nullptr; });
        m_settings.userId = 1;
        m_settings.storageId = 1;
        m_settings.kkmName = QStringLiteral("Регистратор Атол v10");
        m_settings.receipt.kkmPassword = QStringLiteral("30");
        m_settings.receipt.kkmKind = 3;
    }

    // A new register object on the same device: its document counter stays.
    void makeRegister() { m_kkm = std::make_unique<ScriptedKKM>(m_env, m_lastDoc); }

    // A check with one line of `price` roubles.
    void checkOf(Money price, const QString &name = {})
    {
        LotSpec spec;
        spec.price = price;
        // Every call makes a new lot and adds one unit of it to the current check, so two calls
        // give a check of two lines.
        const int id = lot(spec);
        if (!name.isEmpty()) {
            StockTestDb s(m_att);
            // The lot's line is pointed at a new trade name whose id is 900 plus the lot id.
            s.addName(900 + id, name);
            s.exec(QStringLiteral("UPDATE TBL_PRIHOD_DOC_LINES SET TRADE_NAME_ID=:T WHERE ID=:ID"),
                   {{"T", int64_t(900 + id)}, {"ID", int64_t(id)}});
        }
        ASSERT_EQ(m_model->AddPosition(id, 1), QString());
    }

    // Reads 0 when the row is gone; 1 and 3 are the open and sold states the tests compare.
    int stateOf(int checkId)
    {
        return int(scalar(QStringLiteral("SELECT STATE_CHECK FROM TBL_CHECK WHERE ID=:ID"),
                          {{"ID", int64_t(checkId)}}));
    }
    int sold()
    {
        return int(scalar(QStringLiteral("SELECT COUNT(*) FROM TBL_CHECK WHERE "
                                         "STATE_CHECK=3")));
    }
    int marks() { return int(scalar(QStringLiteral("SELECT COUNT(*) FROM TBL_CHECK_PRINTING"))); }
    QString textOf(const char *column, int checkId)
    {
        fb::Transaction tr = m_att.startTransaction();
        fb::Statement st(
            m_att, tr,
            QStringLiteral("SELECT %1 FROM TBL_CHECK WHERE ID=:ID").arg(QLatin1String(column)));
        st.bind("ID", checkId);
        // A NULL column reads as an empty string, so a missing fiscal sign compares equal to
        // QString().
        if (!st.next() || st.row().isNull(0))
            return QString();
        return st.row().toString(0);
    }
    bool pay() { return m_payment->btnPayClick(m_settings, m_input); }

    FiscalTestEnv m_env;
    // Starts at 40, so the first receipt of a test is document 41.
    int m_lastDoc = 40;
    std::unique_ptr<ScriptedKKM> m_kkm;
    FakeTerminal m_terminal;
    bool m_terminalOn = true;
    TestPaymentHost m_payHost;
    ScriptedPrompt &m_prompt = m_env.prompt;
    PaymentSettings m_settings;
    PaymentInput m_input;
    std::unique_ptr<Payment> m_payment;
};

TEST_F(PaymentTest, CashRules)
{
    struct Case
    {
        const char *name;
        bool printCheckAfterPay;
        int payType;
        const char *cash;
        const char *sum;
        const char *message; // empty: the check is paid
    };
    const char *const needCash = "Для пробития чека, требуется ввести сумму наличных!";
    const char *const less = "Сумма наличных меньше суммы чека!";
    // With printCheckAfterPay on, pay type 1 needs cash above 0 while card pay type 2 needs none;
    // with it off, empty cash pays. A comma counts as the decimal point, and letters, a minus sign
    // or an exponent are all refused.
    const Case cases[] = {
        {"empty cash, setting on", true, 1, "", "120", needCash},
        {"zero cash, setting on", true, 1, "0", "120", needCash},
        {"empty cash, setting off", false, 1, "", "120", ""},
        {"card pay type, setting on", true, 2, "", "120", ""},
        {"100 for 120", false, 1, "100", "120", less},
        {"100,50 for 100.50", true, 1, "100,50", "100.50", ""},
        {"500 for 123.45", true, 1, "500", "123.45", ""},
        {"letters", false, 1, "abc", "120", "Сумма наличных введена неверно"},
        {"negative", false, 1, "-100", "120", "Сумма наличных введена неверно"},
        {"exponent", false, 1, "1e10", "120", "Сумма наличных введена неверно"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        m_prompt.clear();
        // Cleared per case so the receipt count of a paid case is its own.
        m_kkm->receipts.clear();
        checkOf(Money::fromString(QString::fromLatin1(c.sum)));
        const int checkId = m_model->checkId();
        m_settings.printCheckAfterPay = c.printCheckAfterPay;
        m_input.payType = c.payType;
        m_input.cashText = QString::fromLatin1(c.cash);
        const bool paid = pay();
        const QString expected = QString::fromUtf8(c.message);
        EXPECT_EQ(paid, expected.isEmpty());
        if (expected.isEmpty()) {
            EXPECT_EQ(stateOf(checkId), 3);
            EXPECT_FALSE(m_model->hasOpenCheck());
            ASSERT_EQ(m_kkm->receipts.size(), 1);
            continue;
        }
        ASSERT_EQ(m_prompt.texts().size(), 1);
        EXPECT_TRUE(m_prompt.texts().at(0).startsWith(expected))
            << m_prompt.texts().at(0).toStdString();
        EXPECT_EQ(m_prompt.messages().at(0).icon, Prompt::Icon::Warning);
        EXPECT_TRUE(m_kkm->receipts.isEmpty());
        EXPECT_EQ(m_model->checkId(), checkId);
        EXPECT_EQ(stateOf(checkId), 1);
        // The refused check keeps its lines; they are removed so the next case starts on an empty
        // check.
        m_model->deleteAllLines();
    }
}

TEST_F(PaymentTest, ChangeAndTenderedFor500)
{
    // Change is cash minus sum: 500 - 123.45 = 376.55; too little cash, text that is not a number,
    // or a zero sum give an empty string.
    EXPECT_EQ(Payment::changeText(Money::fromString(QStringLiteral("123.45")), "500"),
              QStringLiteral("376.55"));
    EXPECT_EQ(Payment::changeText(Money(120), "100"), QString());
    EXPECT_EQ(Payment::changeText(Money(120), "abc"), QString());
    EXPECT_EQ(Payment::changeText(Money(0), "100"), QString());

    checkOf(Money::fromString(QStringLiteral("123.45")));
    const int checkId = m_model->checkId();
    m_input.cashText = QStringLiteral("500");
    ASSERT_TRUE(pay());
    ASSERT_EQ(m_kkm->receipts.size(), 1);
    const SaleCheckData &r = m_kkm->receipts.at(0);
    EXPECT_DOUBLE_EQ(r.Tendered, 500.0);
    // Prices go to the register in kopecks: 123.45 becomes 12345.
    EXPECT_EQ(r.Prices, QList<int>{12345});
    EXPECT_EQ(textOf("SUM_CHECK", checkId), QStringLiteral("123.45"));
    // The counter was 40 before the print, so this receipt is 41 and its sign FPD41.
    EXPECT_EQ(textOf("DOC_NUM", checkId), QStringLiteral("41"));
    EXPECT_EQ(textOf("NUM_KKM", checkId), QStringLiteral("00106107"));
    EXPECT_EQ(textOf("FPD", checkId), QStringLiteral("FPD41"));
    EXPECT_EQ(textOf("NUM_FN", checkId), QStringLiteral("9960440300000001"));
    EXPECT_EQ(marks(), 0);
    EXPECT_EQ(m_payHost.thanks, 1);
    // the Part's order of register calls for one receipt
    EXPECT_EQ(m_kkm->calls, (QStringList{"SessionIsOpened", "CancelCheck", "GetLastDoc",
                                         "StartWork", "GetKKMNumber", "PrintCheck", "GetLastDoc",
                                         "GetKKMNumber", "GetFPD", "GetNumFN", "EndWork"}));
    EXPECT_TRUE(m_payHost.logLines.contains(QStringLiteral("\tпроведенная сумма оплаты - 123.45")));
}

TEST_F(PaymentTest, ReceiptListsNamesTaxesAndExtras)
{
    struct Case
    {
        const char *name;
        int taxation;
        int nds;
        int expectedTax;
    };
    // With taxation 1 or 0 the line tax goes as -100 whatever the NDS; under taxation 3 the NDS of
    // 10 goes as 10.
    const Case cases[] = {
        {"УСНО 6%", 1, 10, -100},
        {"ЕНВД", 0, 20, -100},
        {"Общее налогообложение", 3, 10, 10},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        m_kkm->receipts.clear();
        checkOf(Money(10), QStringLiteral("Капли \"Нафтизин\" 0,1%"));
        checkOf(Money(20));
        // Sets NDS on every stock line, so reload makes the model read the new rate for both
        // lines.
        StockTestDb(m_att).exec(QStringLiteral("UPDATE TBL_PRIHOD_DOC_LINES SET NDS=:N"),
                                {{"N", int64_t(c.nds)}});
        m_model->reload();
        m_settings.receipt.taxation = c.taxation;
        // Spaces around the address are trimmed in the first extra.
        m_settings.emailForChecks = QStringLiteral("  checks@apteka.ru ");
        m_input.sendByEMail = true;
        m_input.recipeSeries = QStringLiteral("ab");
        ASSERT_TRUE(pay());
        ASSERT_EQ(m_kkm->receipts.size(), 1);
        const SaleCheckData &r = m_kkm->receipts.at(0);
        // Double quotes in a name are sent as apostrophes.
        EXPECT_EQ(r.Names.at(0), QStringLiteral("Капли 'Нафтизин' 0,1%"));
        EXPECT_EQ(r.Taxes, (QList<int>{c.expectedTax, c.expectedTax}));
        EXPECT_EQ(r.Departments, (QList<int>{1, 1}));
        EXPECT_EQ(m_kkm->TaxSystem(), c.taxation);
        EXPECT_EQ(
            r.Extras.mid(0, 6),
            (QStringList{"email=checks@apteka.ru", QStringLiteral("num_doc=%1").arg(m_lastDoc - 1),
                         "data_doc=15.01.2026", "rec_ps=ab", "rec_dn=", "rec_dd="}));
        EXPECT_EQ(r.Extras.last(), QString());
    }
}

TEST_F(PaymentTest, ProductCodes)
{
    CheckLine l;
    l.hsId = 7;
    l.gtin = QStringLiteral("04601234567890");
    l.dataMatrixCode = QStringLiteral("stored");
    SaleReceiptSettings s;
    const QMap<int, QString> scanned{{7, QStringLiteral("0104601234567890215Фиы")}};
    s.kkmKind = 3;
    // With kind 3 the line's GTIN is sent; only the AtolFfd12 kind uses the scanned code for the
    // line's hsId.
    EXPECT_EQ(SaleReceipt::codeOf(l, s, scanned), l.gtin);
    s.kkmKind = SaleReceiptSettings::AtolFfd12;
    // typed with the Russian layout on: sent in Latin letters
    EXPECT_EQ(SaleReceipt::codeOf(l, s, scanned), QStringLiteral("0104601234567890215Abs"));
    // Without a scanned code the stored DataMatrix code goes instead.
    EXPECT_EQ(SaleReceipt::codeOf(l, s, {}), QStringLiteral("stored"));

    CheckLine plain;
    plain.ean13 = QStringLiteral("4601234567893");
    plain.ean13Reserved = QStringLiteral("2400003675805");
    // This EAN-13 gives no code, so the reserved one is sent; below, an EAN-13 that yields a code
    // takes precedence, and when both are 4601234567893 nothing is sent.
    EXPECT_EQ(SaleReceipt::codeOf(plain, s, {}), QStringLiteral("2400003675805"));
    plain.ean13 = QStringLiteral("2400001323807");
    EXPECT_EQ(SaleReceipt::codeOf(plain, s, {}), QStringLiteral("2400001323807"));
    plain.ean13 = plain.ean13Reserved = QStringLiteral("4601234567893");
    EXPECT_EQ(SaleReceipt::codeOf(plain, s, {}), QString());
    EXPECT_EQ(SaleReceipt::eanMasks().size(), 46);
}

TEST_F(PaymentTest, ShiftNotOpened)
{
    for (const int answer : {Prompt::No, Prompt::Yes}) {
        SCOPED_TRACE(answer == Prompt::Yes ? "Yes" : "No");
        checkOf(Money(50));
        const int checkId = m_model->checkId();
        m_kkm->shiftOpen = false;
        m_kkm->receipts.clear();
        // The answer is queued for the question about opening the shift.
        m_prompt.queueButton(answer);
        const bool paid = pay();
        // Opened shifts are counted as TBL_DOCS rows of type 1 for this register's number.
        const qint64 shifts = scalar(QStringLiteral("SELECT COUNT(*) FROM TBL_DOCS WHERE "
                                                    "DOC_TYPE_ID=1 AND KKM_NUM='00106107'"));
        if (answer == Prompt::No) {
            EXPECT_FALSE(paid);
            EXPECT_TRUE(m_kkm->receipts.isEmpty());
            EXPECT_EQ(stateOf(checkId), 1);
            EXPECT_EQ(m_model->checkId(), checkId);
            EXPECT_EQ(shifts, 0);
            // The refused check is emptied so the Yes case starts on a check of its own.
            m_model->deleteAllLines();
        } else {
            // Yes opens the shift (OpenSmena takes one document number) and then prints.
            EXPECT_TRUE(paid);
            EXPECT_EQ(m_kkm->receipts.size(), 1);
            EXPECT_EQ(stateOf(checkId), 3);
            EXPECT_EQ(shifts, 1);
        }
    }
}

// The register fails at each call of a payment: a failure before the print
// keeps the check payable, a refused print too, and a failure after the
// print still records the sale once.
TEST_F(PaymentTest, RegisterFailingAtEachCall)
{
    struct Case
    {
        const char *failAt;
        bool printed;  // the register holds a receipt
        bool recorded; // TBL_CHECK holds the sale
        int marksLeft;
    };
    // Failures up to the print, and a refused print, leave the counter as it was; GetFPD and
    // GetNumFN fail after the print, so the sale is recorded with a mark left for what is missing,
    // while a failing EndWork comes after all of it is read and leaves no mark.
    const Case cases[] = {
        {"raise:SessionIsOpened", false, false, 0},
        {"raise:CancelCheck", false, false, 0},
        {"raise:GetLastDoc", false, false, 0},
        {"raise:StartWork", false, false, 0},
        {"raise:GetKKMNumber", false, false, 0},
        {"refuse:PrintCheck", false, false, 0},
        {"raise:GetFPD", true, true, 1},
        {"raise:GetNumFN", true, true, 1},
        {"raise:EndWork", true, true, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.failAt);
        m_prompt.clear();
        checkOf(Money(75));
        const int checkId = m_model->checkId();
        const int soldBefore = sold();
        // The counter lives in the fixture, so its change shows whether a receipt was printed.
        const int docBefore = m_lastDoc;
        m_kkm->failAt = QString::fromLatin1(c.failAt);
        const bool paid = pay();
        // Cleared before the retries and the reconciliation so they run on a working register.
        m_kkm->failAt.clear();
        EXPECT_EQ(m_lastDoc, docBefore + (c.printed ? 1 : 0));
        EXPECT_EQ(paid, c.recorded);
        EXPECT_EQ(sold(), soldBefore + (c.recorded ? 1 : 0));
        EXPECT_EQ(marks(), c.marksLeft);
        if (!c.printed) {
            EXPECT_EQ(m_prompt.texts(), QStringList{kPrintError});
            // the check stays current and a second attempt prints it once
            EXPECT_EQ(m_model->checkId(), checkId);
            EXPECT_EQ(stateOf(checkId), 1);
            ASSERT_TRUE(pay());
            EXPECT_EQ(m_lastDoc, docBefore + 1);
        }
        EXPECT_EQ(stateOf(checkId), 3);
        // In every case the check ends as document docBefore + 1: one receipt, whether printed on
        // the first try or the second.
        EXPECT_EQ(textOf("DOC_NUM", checkId), QString::number(docBefore + 1));
        if (c.marksLeft > 0) {
            // recorded without the fiscal sign; the next login fills it in
            EXPECT_EQ(textOf("FPD", checkId), QString());
            m_payment->reconcilePrinting();
            // Reconciliation removes the mark and fills in the data without recording a second
            // sale.
            EXPECT_EQ(marks(), 0);
            EXPECT_EQ(sold(), soldBefore + 1);
        }
    }
}

TEST_F(PaymentTest, NoAnswerFromTheRegister)
{
    struct Case
    {
        const char *name;
        int answer;
        const char *failAt;
    };
    // raise:PrintCheck throws before anything is printed; lost:PrintCheck advances the counter
    // before it throws, so the register holds a receipt the payment never heard about.
    const Case cases[] = {
        {"Yes: recorded", Prompt::Yes, "lost:PrintCheck"},
        {"No, not printed: the next attempt prints", Prompt::No, "raise:PrintCheck"},
        {"No, but printed: the next attempt records without printing", Prompt::No,
         "lost:PrintCheck"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        m_prompt.clear();
        checkOf(Money(90));
        const int checkId = m_model->checkId();
        const int docBefore = m_lastDoc;
        const int soldBefore = sold();
        m_kkm->failAt = QString::fromLatin1(c.failAt);
        m_prompt.queueButton(c.answer);
        const bool paid = pay();
        m_kkm->failAt.clear();
        // Only a Yes to the question records the sale at once.
        EXPECT_EQ(paid, c.answer == Prompt::Yes);
        EXPECT_EQ(m_prompt.texts().at(0),
                  QStringLiteral("Ответ от кассы не получен. Печать кассового чека произошла?"));
        if (c.answer == Prompt::Yes) {
            EXPECT_EQ(stateOf(checkId), 3);
            EXPECT_FALSE(m_model->hasOpenCheck());
        } else {
            EXPECT_EQ(m_prompt.texts().at(1), kPrintError);
            EXPECT_EQ(stateOf(checkId), 1);
            EXPECT_EQ(m_model->checkId(), checkId);
            // the next check's clean-up keeps it; paying again asks the register first
            ASSERT_TRUE(pay());
        }
        // Whether the second attempt printed or only recorded, the register holds one new document
        // and TBL_CHECK one new sale.
        EXPECT_EQ(m_lastDoc, docBefore + 1) << "one fiscal document";
        EXPECT_EQ(sold(), soldBefore + 1) << "one recorded sale";
        EXPECT_EQ(stateOf(checkId), 3);
        EXPECT_EQ(textOf("DOC_NUM", checkId), QString::number(docBefore + 1));
        EXPECT_EQ(marks(), 0);
    }
}

TEST_F(PaymentTest, SplitIntoTwoReceiptsUnmarkedFirst)
{
    m_model->settings().splitMarked = true;
    m_settings.receipt.splitMarked = true;
    // Sections 0 and 2 go out as departments 1 and 3, the section plus one.
    m_settings.receipt.sectionNoMark = 0;
    m_settings.receipt.sectionMark = 2;
    m_settings.receipt.taxationNoMark = 1;
    m_settings.receipt.taxationMark = 2;
    // The marked lot is priced 150; the unmarked one from lot() comes at 100 and is printed first,
    // as 10000.
    const int marked = lot({Quantity(5), Money(150)});
    ASSERT_EQ(m_model->AddPosition(marked, 1, {}, code(marked, QStringLiteral("A1"))), QString());
    ASSERT_EQ(m_model->AddPosition(lot(), 1), QString());
    const int first = m_model->checkId();
    ASSERT_TRUE(pay());
    ASSERT_EQ(m_kkm->receipts.size(), 2);
    EXPECT_EQ(m_kkm->receipts.at(0).Prices, QList<int>{10000});
    EXPECT_EQ(m_kkm->receipts.at(0).Departments, QList<int>{1});
    EXPECT_EQ(m_kkm->receipts.at(1).Prices, QList<int>{15000});
    EXPECT_EQ(m_kkm->receipts.at(1).Departments, QList<int>{3});
    EXPECT_EQ(m_kkm->receipts.at(1).Serials, QStringList{"A1"});
    // The register is left on taxationMark, the setting of the second receipt, the one printed
    // last.
    EXPECT_EQ(m_kkm->TaxSystem(), 2);
    // The second receipt becomes a TBL_CHECK row of its own, the newest id, numbered 42 after the
    // first's 41.
    const int second = int(scalar(QStringLiteral("SELECT MAX(ID) FROM TBL_CHECK")));
    EXPECT_NE(second, first);
    EXPECT_EQ(stateOf(first), 3);
    EXPECT_EQ(stateOf(second), 3);
    EXPECT_EQ(textOf("DOC_NUM", first), QStringLiteral("41"));
    EXPECT_EQ(textOf("DOC_NUM", second), QStringLiteral("42"));
    EXPECT_EQ(textOf("SUM_CHECK", second), QStringLiteral("150.00"));
    EXPECT_FALSE(m_model->hasOpenCheck());
}

TEST_F(PaymentTest, SplitWithTheFirstReceiptRefusedKeepsTheWholeCheck)
{
    m_model->settings().splitMarked = true;
    m_settings.receipt.splitMarked = true;
    const int marked = lot({Quantity(5), Money(150)});
    ASSERT_EQ(m_model->AddPosition(marked, 1, {}, code(marked, QStringLiteral("A1"))), QString());
    ASSERT_EQ(m_model->AddPosition(lot(), 1), QString());
    const int first = m_model->checkId();
    m_kkm->failAt = QStringLiteral("refuse:PrintCheck");
    EXPECT_FALSE(pay());
    // With the first receipt refused the check is not split in the database: it stays one row
    // holding both lines.
    EXPECT_EQ(m_model->checkId(), first);
    EXPECT_EQ(m_model->lines().size(), 2u);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM TBL_CHECK")), 1);
}

TEST_F(PaymentTest, CardPayment)
{
    m_input.cardButton = true;
    m_input.payType = 2;
    m_settings.termAmount = true;

    // declined: the terminal's own words, nothing printed, the check stays
    checkOf(Money::fromString(QStringLiteral("99.90")));
    const int checkId = m_model->checkId();
    m_terminal.result = 4;
    m_terminal.text = QStringLiteral("ОТКАЗ\r\nНедостаточно средств\r\n");
    EXPECT_FALSE(pay());
    // With termAmount on, the terminal is asked for the sum in kopecks: 99.90 as 9990.
    EXPECT_EQ(m_terminal.amounts, QList<qint64>{9990});
    // The terminal's text is shown with CR LF turned into LF and the trailing line break dropped.
    EXPECT_EQ(m_prompt.texts(), QStringList{"ОТКАЗ\nНедостаточно средств"});
    EXPECT_TRUE(m_kkm->receipts.isEmpty());
    EXPECT_EQ(stateOf(checkId), 1);
    EXPECT_TRUE(m_payHost.logLines.contains(
        QStringLiteral("Пробитие чека %1 - err чек не записан").arg(checkId)));

    // approved: the slip goes to the register, cut at "#CUT#" and at the end
    m_terminal.result = 0;
    m_terminal.text = QStringLiteral("ОДОБРЕНО\n  \n#CUT#\nКопия клиента\n");
    // Approval pays the same check: the slip's blank line is dropped, and each part, before #CUT#
    // and at the end, is followed by a header and a cut of type 2.
    ASSERT_TRUE(pay());
    EXPECT_EQ(m_kkm->printed, (QStringList{"ОДОБРЕНО", "<header>", "<cut 2>", "Копия клиента",
                                           "<header>", "<cut 2>"}));
    ASSERT_EQ(m_kkm->receipts.size(), 1);
    EXPECT_EQ(m_kkm->receipts.at(0).PayType, 2);
    EXPECT_EQ(textOf("TYPE_PAY", checkId), QStringLiteral("2"));

    // no terminal configured: silently not paid
    checkOf(Money(10));
    m_terminalOn = false;
    m_prompt.clear();
    EXPECT_FALSE(pay());
    EXPECT_TRUE(m_prompt.texts().isEmpty());
}

// A terminal that does not answer: its own time limit, or its program
// failing. The cashier reads why, nothing is printed, the check stays to be
// paid again, and once the terminal answers it is paid and printed once.
TEST_F(PaymentTest, CardTerminalWithoutAnswer)
{
    m_input.cardButton = true;
    m_input.payType = 2;
    m_settings.termAmount = true;
    struct Case
    {
        const char *name;
        bool raise;
        int result;
        const char *text;
    };
    // Both failures put the terminal's text before the cashier as it stands: the message that
    // comes with a -1 answer, or the exception's message.
    const Case cases[] = {
        {"time limit", false, -1,
         "Терминал не ответил за 1 с. Проверьте по терминалу, прошла ли операция."},
        {"program fails", true, 0, "Нет связи с терминалом"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        m_prompt.clear();
        m_kkm->receipts.clear();
        checkOf(Money(40));
        const int checkId = m_model->checkId();
        m_terminal.raise = c.raise;
        m_terminal.result = c.result;
        m_terminal.text = QString::fromUtf8(c.text);
        EXPECT_FALSE(pay());
        EXPECT_EQ(m_prompt.texts(), QStringList{QString::fromUtf8(c.text)});
        EXPECT_TRUE(m_kkm->receipts.isEmpty());
        EXPECT_EQ(m_model->checkId(), checkId);
        EXPECT_EQ(stateOf(checkId), 1);
        EXPECT_EQ(marks(), 0);

        // The terminal is reset to answer 0 so the same check can be paid.
        m_terminal.raise = false;
        m_terminal.result = 0;
        m_terminal.text = QStringLiteral("ОДОБРЕНО");
        ASSERT_TRUE(pay());
        EXPECT_EQ(m_kkm->receipts.size(), 1);
        EXPECT_EQ(stateOf(checkId), 3);
    }
}

TEST_F(PaymentTest, AuthorizationCode)
{
    m_input.cardButton = true;
    m_input.payType = 2;
    struct Case
    {
        int length;
        std::optional<QString> code;
        bool paid;
    };
    // A code length above 0 asks the host for a code of that length; no code leaves the check
    // unpaid, and length 0 skips the question.
    const Case cases[] = {
        {6, std::nullopt, false}, {6, QStringLiteral("123456"), true}, {0, std::nullopt, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.length);
        m_payHost.askedLengths.clear();
        checkOf(Money(10));
        m_settings.authCreditLength = c.length;
        m_payHost.authCode = c.code;
        EXPECT_EQ(pay(), c.paid);
        EXPECT_EQ(m_payHost.askedLengths, c.length > 0 ? QList<int>{6} : QList<int>{});
        // termAmount is not set in this test, and the terminal is never asked for an amount.
        EXPECT_TRUE(m_terminal.amounts.isEmpty());
        // An unpaid check is emptied so the next case starts clean.
        if (!c.paid)
            m_model->deleteAllLines();
    }
}

TEST_F(PaymentTest, NoRegisterModeRecordsWithTheCheckId)
{
    m_settings.useKKM = false;
    checkOf(Money(33));
    const int checkId = m_model->checkId();
    ASSERT_TRUE(pay());
    // With useKKM off no register call is made; the document number recorded is the check id and
    // NUM_KKM stays empty.
    EXPECT_TRUE(m_kkm->calls.isEmpty());
    EXPECT_EQ(stateOf(checkId), 3);
    EXPECT_EQ(textOf("DOC_NUM", checkId), QString::number(checkId));
    EXPECT_EQ(textOf("NUM_KKM", checkId), QString());
}

TEST_F(PaymentTest, DatabaseErrorWhileRecording)
{
    // the record fails while the session counter is above zero
    StockTestDb s(m_att);
    s.exec(QStringLiteral("CREATE EXCEPTION E_TEST_RECORD 'запись невозможна'"));
    // The trigger raises on the update to state 3 while the session's FAILS counter is above 0 and
    // counts it down by one each time, so setFails(n) makes the next n records fail.
    s.exec(QStringLiteral(
        "CREATE TRIGGER TEST_RECORD_FAILS FOR TBL_CHECK BEFORE UPDATE AS "
        "DECLARE N INTEGER; DECLARE R INTEGER; BEGIN "
        "N = COALESCE(CAST(RDB$GET_CONTEXT('USER_SESSION', 'FAILS') AS INTEGER), 0); "
        "IF (NEW.STATE_CHECK = 3 AND N > 0) THEN BEGIN "
        "R = RDB$SET_CONTEXT('USER_SESSION', 'FAILS', N - 1); EXCEPTION E_TEST_RECORD; END END"));
    // RDB$SET_CONTEXT in USER_SESSION is per attachment, and it is set through m_att, the
    // attachment the payment records on.
    auto setFails = [this](int n) {
        StockTestDb(m_att).scalar(
            QStringLiteral("SELECT RDB$SET_CONTEXT('USER_SESSION', 'FAILS', :N) FROM "
                           "RDB$DATABASE"),
            {{"N", int64_t(n)}});
    };
    const QString retry =
        QStringLiteral("Произошла ошибка при записи чека(%1), повторите попытку и "
                       "сообщите в отдел технической поддержки. Повторить "
                       "попытку?");

    // one failure, Yes: recorded on the second try
    checkOf(Money(20));
    int checkId = m_model->checkId();
    setFails(1);
    m_prompt.queueButton(Prompt::Yes);
    EXPECT_TRUE(pay());
    // The retry question names the check id; Yes retries, and the second update finds the counter
    // at 0.
    EXPECT_EQ(m_prompt.texts(), QStringList{retry.arg(checkId)});
    EXPECT_EQ(stateOf(checkId), 3);
    EXPECT_EQ(marks(), 0);

    // always failing, No: the printed receipt is not lost; the mark keeps it
    // for the next login, which records it once
    m_prompt.clear();
    checkOf(Money(30));
    checkId = m_model->checkId();
    // With 100 failures the record cannot succeed; answering No to the retry ends the attempt.
    setFails(100);
    m_prompt.queueButton(Prompt::No);
    EXPECT_FALSE(pay());
    EXPECT_EQ(m_prompt.texts().at(1),
              QStringLiteral("Чек(%1) не был сохранен в базу данных, настоятельно просим Вас "
                             "сообщить об этом в технический отдел!")
                  .arg(checkId));
    // The model has closed the check though its row is still state 1; the mark is what keeps the
    // printed receipt.
    EXPECT_FALSE(m_model->hasOpenCheck());
    EXPECT_EQ(stateOf(checkId), 1);
    EXPECT_EQ(marks(), 1);
    m_model->OpenNewCheck(); // the clean-up of open checks leaves it alone
    EXPECT_EQ(stateOf(checkId), 1);
    setFails(0);
    m_payment->reconcilePrinting();
    EXPECT_EQ(stateOf(checkId), 3);
    // Reconciliation records the check under the register's last document and its own sum of
    // 30.00.
    EXPECT_EQ(textOf("DOC_NUM", checkId), QString::number(m_lastDoc));
    EXPECT_EQ(textOf("SUM_CHECK", checkId), QStringLiteral("30.00"));
    EXPECT_EQ(marks(), 0);
}

// A crash at each point of a payment, then a restart: a new connection, a
// new register object on the same device, and the login's reconciliation.
TEST_F(PaymentTest, CrashAtEachStepThenRestart)
{
    struct Case
    {
        Payment::Step step;
        const char *name;
        bool printed;
    };
    const Case cases[] = {
        {Payment::Step::MarkWritten, "before the print", false},
        {Payment::Step::Printed, "after the print, before the record", true},
        {Payment::Step::Recorded, "after the record", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        checkOf(Money(64));
        const int checkId = m_model->checkId();
        const int docBefore = m_lastDoc;
        const int soldBefore = sold();
        // stopAfter makes pay throw Payment::Stopped right after the named step, so nothing after
        // that step runs.
        m_payment->stopAfter(c.step);
        EXPECT_THROW(pay(), Payment::Stopped);

        // the restart
        m_payment.reset();
        m_model.reset();
        m_att.detach();
        m_att = m_db.attach();
        makeRegister();
        m_model = std::make_unique<CheckModel>(m_att, m_host);
        m_model->settings().userId = 1;
        m_model->settings().storageId = 1;
        m_payment = std::make_unique<Payment>(
            m_att, *m_model, m_payHost, m_prompt, m_env.clock, [this] { return m_kkm.get(); },
            [this] { return &m_terminal; });
        m_prompt.clear();
        // Reconciliation runs before OpenNewCheck, the order a login uses.
        m_payment->reconcilePrinting();
        m_model->OpenNewCheck();

        EXPECT_EQ(m_lastDoc, docBefore + (c.printed ? 1 : 0));
        EXPECT_EQ(sold(), soldBefore + (c.printed ? 1 : 0)) << "one sale per fiscal document";
        EXPECT_EQ(marks(), 0);
        // unprinted, the check is an open check of a connection that is gone:
        // the opening's clean-up of abandoned checks deletes it (0: no row)
        EXPECT_EQ(stateOf(checkId), c.printed ? 3 : 0);
        if (c.printed) {
            EXPECT_EQ(textOf("DOC_NUM", checkId), QString::number(docBefore + 1));
            EXPECT_EQ(textOf("SUM_CHECK", checkId), QStringLiteral("64.00"));
        }
        // After Recorded there is nothing to reconcile and no message; the other two steps report
        // how many checks were recorded, 1 or 0.
        if (c.step != Payment::Step::Recorded) {
            ASSERT_EQ(m_prompt.texts().size(), 1);
            EXPECT_TRUE(m_prompt.texts().at(0).startsWith(
                QStringLiteral("Прерванная оплата сверена с ККМ. Записано проданными чеков: %1")
                    .arg(c.printed ? 1 : 0)));
        } else {
            EXPECT_TRUE(m_prompt.texts().isEmpty());
        }
        // Empties the current check before the next case.
        m_model->deleteAllLines();
    }
}

} // namespace
