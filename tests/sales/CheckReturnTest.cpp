/*
 * Tests CheckReturn, which turns a sold check back: for card checks it refunds through a bank
 * terminal and prints the terminal's slip, then prints a return receipt on the register, marks the
 * check as state 4 and restores the stock. It also leaves a mark that reconcileReturning settles
 * at the next login. A fake register records every call and printed line, keeps the return
 * receipts, and can throw or refuse at one named call. A fake terminal records refund amounts and
 * can decline or throw. The fixture's links record the window callbacks by name, so each test
 * checks which steps ran, in what order, and what was left in the database.
 */
#include "CheckFixture.h"

#include "../fiscal/FiscalFakes.h"
#include "fiscal/TNoneKKM.h"
#include "sales/CheckReturn.h"
#include "sales/SaleReceipt.h"
#include "terminals/BankTerminal.h"
#include "terminals/TerminalError.h"

#include <stdexcept>

namespace {

// A register for returns: every call and every printed line recorded, the
// return receipts kept, a failure at a named call. "raise:<call>" raises as a
// lost link does; "refuse:PrintReturnCheck" answers a non-zero code.
class ReturnKKM : public TNoneKKM
{
public:
    explicit ReturnKKM(FiscalTestEnv &env) : TNoneKKM(30, env.env(), std::make_shared<SimState>())
    {
        DriverConnect(QStringLiteral("COM1"), 115200, QStringLiteral("Фармацевт: Иванова"), 50);
    }

    // "raise:<call>" makes that call throw after it is recorded. "refuse:PrintReturnCheck" makes
    // the receipt call answer 12. Any other value fails nothing.
    QString failAt;
    // The number and the last document together identify where the register stands. The reconcile
    // test sets both to match or miss the stored mark.
    QString number = QStringLiteral("0000000001");
    // Starts at 7, the DOC_BEFORE of the reconcile test's mark. Each accepted return receipt adds
    // one, so 8 means a document was printed after the mark.
    int lastDoc = 7;
    QStringList calls;
    // Items are appended in print order, so the slip's exact layout can be compared as a list.
    QStringList printed; // PrintString texts and "<cut N>"
    QList<ReturnCheckData> returns;

    int GetLastDoc() override { return lastDoc; }
    QString GetKKMNumber() override { return number; }
    void StartWork() override { call("StartWork"); }
    void EndWork() override { call("EndWork"); }
    void CutCheck(int type) override
    {
        call("CutCheck");
        printed << QStringLiteral("<cut %1>").arg(type);
    }
    int PrintString(const QString &text, quint8 alignment, bool) override
    {
        call("PrintString");
        // A non-zero alignment is marked with an "<align>" prefix. The third argument is ignored.
        printed << (alignment == 0 ? text : QStringLiteral("<align>") + text);
        return 0;
    }

protected:
    int DoPrintReturnCheck(const ReturnCheckData &check) override
    {
        call("PrintReturnCheck");
        if (failAt == QLatin1String("refuse:PrintReturnCheck"))
            return 12;
        // Only an accepted receipt is kept and counted, so a refused one leaves returns empty and
        // lastDoc unchanged.
        returns << check;
        ++lastDoc;
        return 0;
    }

private:
    // Every call is recorded before it may throw. A call that raises still shows in calls, which
    // is why "receipt raises" counts PrintReturnCheck as called.
    void call(const char *name)
    {
        calls << QString::fromLatin1(name);
        if (failAt == QLatin1String("raise:") + QLatin1String(name))
            throw std::runtime_error("нет связи с ККМ");
    }
};

class RefundTerminal : public BankTerminal
{
public:
    int result = 0;
    bool raises = false;
    // A default slip of three lines with the refund sum. Tests replace it per case.
    QString text = QStringLiteral("ВОЗВРАТ ПОКУПКИ\r\nСУММА 150.00\r\nОДОБРЕНО");
    QList<qint64> refunds;

    void SaveSettings() override {}
    void LoadSettings() override {}
    int TerminalPay(qint64) override { return 0; }
    // Throwing comes before recording, so a terminal that raises leaves refunds empty. A non-zero
    // result declines the refund, but the slip text is still set.
    int TerminalRefund(qint64 amount) override
    {
        if (raises)
            throw TerminalError(QStringLiteral("Сервер терминала не отвечает"));
        refunds << amount;
        setReceiptText(text);
        return result;
    }
    int TerminalReconcile() override { return 0; }
    int TerminalCloseShift() override { return 0; }
};

class CheckReturnTest : public CheckFixture
{
protected:
    void SetUp() override
    {
        CheckFixture::SetUp();
        m_kkm = std::make_unique<ReturnKKM>(m_env);
        CheckReturn::Links links;
        links.log = [this](const QString &l) { m_log << l; };
        links.reloadList = [this] { m_calls << QStringLiteral("reloadList"); };
        links.findAssortiment = [this] { m_calls << QStringLiteral("findAssortiment"); };
        links.showCheckPage = [this] { m_calls << QStringLiteral("showCheckPage"); };
        links.runExchange = [this] { m_calls << QStringLiteral("runExchange"); };
        m_return = std::make_unique<CheckReturn>(
            m_att, m_env.prompt, [this] { return m_kkm.get(); },
            [this] { return m_terminalOn ? &m_terminal : nullptr; }, links);
        m_settings.termAmount = true;
        m_settings.kkmPassword = QStringLiteral("30");
    }

    // A sold check of one unit at 150.00, paid in `typePay`.
    int soldCheck(int typePay)
    {
        LotSpec spec;
        spec.price = Money(150);
        m_lot = lot(spec);
        StockTestDb s(m_att);
        const int id = s.addCheck(1);
        s.addLine(id, m_lot, Quantity(1));
        s.exec(QStringLiteral("UPDATE TBL_CHECK_LINES SET PRICE_SALE=150 WHERE CHECK_ID=:C"),
               {{"C", int64_t(id)}});
        s.exec(QStringLiteral("UPDATE TBL_CHECK SET STATE_CHECK=3, TYPE_PAY=:T, SUM_CHECK=150 "
                              "WHERE ID=:C"),
               {{"T", int64_t(typePay)}, {"C", int64_t(id)}});
        return id;
    }
    int stateOf(int checkId)
    {
        return int(scalar(QStringLiteral("SELECT STATE_CHECK FROM TBL_CHECK WHERE ID=:ID"),
                          {{"ID", int64_t(checkId)}}));
    }
    int refundRows(int checkId)
    {
        return int(scalar(QStringLiteral("SELECT COUNT(*) FROM TBL_CHECK_REFUND WHERE "
                                         "CHECK_ID=:ID"),
                          {{"ID", int64_t(checkId)}}));
    }
    int returningRows()
    {
        return int(scalar(QStringLiteral("SELECT COUNT(*) FROM TBL_CHECK_RETURNING")));
    }
    // The settings are read at each run, so tests can change them between runs.
    bool run(int checkId) { return m_return->run(checkId, m_settings); }

    FiscalTestEnv m_env;
    // The return's provider reads this pointer at every call, so replacing it in a test takes
    // effect without rebuilding CheckReturn.
    std::unique_ptr<ReturnKKM> m_kkm;
    RefundTerminal m_terminal;
    bool m_terminalOn = true;
    CheckReturnSettings m_settings;
    std::unique_ptr<CheckReturn> m_return;
    QStringList m_log;
    QStringList m_calls;
    int m_lot = 0;
};

// The receipt's lists: a picking line names its part and takes the picking
// price and quantity; every line goes to section 1; the batch's VAT only
// under the general taxation (УСНО 15% sends -1, as the sale sends -100).
TEST(CheckReturnReceipt, ListsByLineKindAndTaxation)
{
    CheckReturn::Check check;
    check.sumWithDiscount = Money::fromString(QStringLiteral("212.50"));
    check.typePay = 2;
    CheckReturnLine whole;
    whole.tradeName = QStringLiteral("Анальгин табл.");
    whole.priceWithDiscount = Money::fromString(QStringLiteral("90.00"));
    whole.qntSale = Quantity(2);
    whole.nds = 10;
    CheckReturnLine part;
    part.tradeName = QStringLiteral("Йод 5% р-р");
    part.pickingId = 7;
    part.pickingQnt = 3;
    part.fasovka = 10;
    part.pickingPriceWithDiscount = Money::fromString(QStringLiteral("10.83"));
    part.priceWithDiscount = Money::fromString(QStringLiteral("108.33"));
    // The sold quantity 0.3 is ignored for a picking line, and the receipt takes the picking
    // quantity 3 instead.
    part.qntSale = Quantity::fromString(QStringLiteral("0.3"));
    part.nds = 20;
    check.lines = {whole, part};

    struct Case
    {
        int taxation;
        QList<int> taxes;
    };
    const Case cases[] = {
        {SaleReceiptSettings::General, {10, 20}},
        {SaleReceiptSettings::Usno15, {-1, -1}},
        {SaleReceiptSettings::Usno6, {-1, -1}},
        {SaleReceiptSettings::Envd, {-1, -1}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.taxation);
        CheckReturnSettings s;
        s.taxation = c.taxation;
        s.kkmPassword = QStringLiteral("30");
        // receiptOf only maps data and needs no register or database.
        const ReturnCheckData d = CheckReturn::receiptOf(check, s);
        EXPECT_EQ(d.Names, (QStringList{QStringLiteral("Анальгин табл."),
                                        QStringLiteral("Йод 5% р-р (3/10)")}));
        EXPECT_EQ(d.Prices, (QList<double>{90.0, 10.83}));
        EXPECT_EQ(d.Quantities, (QList<double>{2.0, 3.0}));
        EXPECT_EQ(d.Departments, (QList<int>{1, 1}));
        EXPECT_EQ(d.Taxes, c.taxes);
        // The sum is taken from the check's sumWithDiscount, not added up from the lines: 2 ×
        // 90.00 + 3 × 10.83 would give 212.49.
        EXPECT_DOUBLE_EQ(d.Sum, 212.5);
        EXPECT_EQ(d.PayType, 2);
        EXPECT_EQ(d.KKMPassword, QStringLiteral("30"));
        EXPECT_TRUE(d.Eans.isEmpty());
        EXPECT_TRUE(d.Marks.isEmpty());
        EXPECT_TRUE(d.listsAreConsistent());
    }
}

TEST_F(CheckReturnTest, CashCheckIsReturnedAndItsStockComesBack)
{
    const int id = soldCheck(1);
    EXPECT_EQ(balance(m_lot), Quantity(4));
    // Under this taxation every line's tax is sent as -1.
    m_settings.taxation = SaleReceiptSettings::Usno15;

    EXPECT_TRUE(run(id));
    EXPECT_EQ(stateOf(id), 4);
    EXPECT_EQ(returningRows(), 0);
    EXPECT_EQ(balance(m_lot), Quantity(5));
    EXPECT_TRUE(m_terminal.refunds.isEmpty()); // a cash check touches no card
    ASSERT_EQ(m_kkm->returns.size(), 1);
    EXPECT_EQ(m_kkm->returns.first().Names, QStringList{QStringLiteral("Анальгин табл.")});
    EXPECT_EQ(m_kkm->returns.first().Taxes, QList<int>{-1});
    // A cash check prints no slip, so there is no CutCheck. The register sees only the work
    // bracket around the receipt.
    EXPECT_EQ(m_kkm->calls,
              (QStringList{QStringLiteral("StartWork"), QStringLiteral("PrintReturnCheck"),
                           QStringLiteral("EndWork")}));
    // After a return the links run in this order. A refusal runs only reloadList.
    EXPECT_EQ(m_calls,
              (QStringList{QStringLiteral("findAssortiment"), QStringLiteral("showCheckPage"),
                           QStringLiteral("runExchange")}));
    EXPECT_TRUE(m_env.prompt.messages().empty());
}

TEST_F(CheckReturnTest, ACheckReturnedTwiceIsRefusedTheSecondTime)
{
    const int id = soldCheck(2);
    ASSERT_TRUE(run(id));
    m_kkm->calls.clear();
    m_calls.clear();

    // The second run stops at the check's state. Terminal, register and stock all stay as the
    // first run left them.
    EXPECT_FALSE(run(id));
    EXPECT_EQ(m_env.prompt.texts(), QStringList{QStringLiteral("Чек %1 уже возвращён.").arg(id)});
    EXPECT_EQ(m_terminal.refunds.size(), 1);
    EXPECT_EQ(m_kkm->returns.size(), 1);
    EXPECT_TRUE(m_kkm->calls.isEmpty());
    EXPECT_EQ(m_calls, QStringList{QStringLiteral("reloadList")});
    EXPECT_EQ(balance(m_lot), Quantity(5));
}

TEST_F(CheckReturnTest, WithoutTheRegisterInUseNothingHappens)
{
    const int id = soldCheck(1);
    m_settings.useKKM = false;
    EXPECT_FALSE(run(id));
    // The refusal comes as one information message, and the check keeps state 3.
    ASSERT_EQ(m_env.prompt.messages().size(), 1u);
    const ScriptedPrompt::Message &m = m_env.prompt.messages().front();
    EXPECT_EQ(m.caption, QStringLiteral("Сообщение"));
    EXPECT_EQ(m.text, QStringLiteral("Для операции возврата требуется включенная ККМ"));
    EXPECT_EQ(m.icon, Prompt::Icon::Information);
    EXPECT_EQ(m_calls, QStringList{QStringLiteral("reloadList")});
    EXPECT_EQ(stateOf(id), 3);
    EXPECT_TRUE(m_kkm->calls.isEmpty());
}

// The terminal's refund slip framed by cuts; each "~S" prints three empty
// lines, blank lines of the text are kept.
TEST_F(CheckReturnTest, RefundSlipPrintsThreeEmptyLinesForEachMarker)
{
    const int id = soldCheck(2);
    // The blank line after "ВОЗВРАТ" is printed as one empty line, and each "~S" as three. "~S"
    // inside "Копия~SКлиент" also splits the line. The trailing line break adds nothing.
    m_terminal.text = QStringLiteral("ВОЗВРАТ\r\n\r\n~S\r\nКопия~SКлиент\r\n");
    ASSERT_TRUE(run(id));
    // 150.00 is refunded as 15000.
    EXPECT_EQ(m_terminal.refunds, QList<qint64>{15000});
    EXPECT_EQ(m_kkm->printed, (QStringList{QStringLiteral("<cut 2>"), QStringLiteral("ВОЗВРАТ"),
                                           QString(), QString(), QString(), QString(),
                                           QStringLiteral("Копия"), QString(), QString(), QString(),
                                           QStringLiteral("Клиент"), QStringLiteral("<cut 2>")}));
    // the slip comes before the return receipt
    EXPECT_EQ(m_kkm->calls.indexOf(QStringLiteral("StartWork")),
              m_kkm->calls.lastIndexOf(QStringLiteral("CutCheck")) + 1);
}

// Card checks with the terminal setting on: the return stops at the first
// failing step; a check stays sold unless the return receipt was printed,
// and nothing reaches the register before the refund went through.
TEST_F(CheckReturnTest, FailureAtEachStepLeavesTheCheckSold)
{
    struct Case
    {
        const char *name;
        bool terminalOn;
        int terminalResult;
        bool terminalRaises;
        QString kkmFail;
        // "declined" reaches the terminal but records no refund. After "StartWork raises", the
        // refund is recorded even though the register failed, so a retry does not refund again.
        int refunds;       // refund calls that reached the terminal
        int refundRows;    // recorded refunds
        bool printsReturn; // PrintReturnCheck was called
        QString message;   // part of the one message shown
    };
    const Case cases[] = {
        {"no terminal", false, 0, false, {}, 0, 0, false, QStringLiteral("не настроен")},
        {"declined", true, 5, false, {}, 1, 0, false, QStringLiteral("ОТКАЗ")},
        {"terminal raises", true, 0, true, {}, 0, 0, false, QStringLiteral("не отвечает")},
        {"StartWork raises", true, 0, false, QStringLiteral("raise:StartWork"), 1, 1, false,
         QStringLiteral("повторно деньги на карту не вернутся")},
        {"receipt refused", true, 0, false, QStringLiteral("refuse:PrintReturnCheck"), 1, 1, true,
         QStringLiteral("(код 12)")},
        {"receipt raises", true, 0, false, QStringLiteral("raise:PrintReturnCheck"), 1, 1, true,
         QStringLiteral("нет связи с ККМ")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        m_env.prompt.clear();
        // A new register per case resets failAt, calls, returns and lastDoc. The provider lambda
        // returns the new one.
        m_kkm = std::make_unique<ReturnKKM>(m_env);
        m_kkm->failAt = c.kkmFail;
        m_terminal.refunds.clear();
        m_terminal.result = c.terminalResult;
        m_terminal.raises = c.terminalRaises;
        // A declined refund gets a refusal slip, which the message is expected to quote.
        m_terminal.text = c.terminalResult != 0 ? QStringLiteral("ОТКАЗ\r\nКод 05")
                                                : QStringLiteral("ВОЗВРАТ\r\nОДОБРЕНО");
        m_terminalOn = c.terminalOn;
        // Each case sells its own check, so a state or stock left by an earlier case cannot pass
        // for this one.
        const int id = soldCheck(2);

        EXPECT_FALSE(run(id));
        EXPECT_EQ(stateOf(id), 3);
        EXPECT_EQ(balance(m_lot), Quantity(4));
        EXPECT_EQ(m_terminal.refunds.size(), c.refunds);
        EXPECT_EQ(refundRows(id), c.refundRows);
        EXPECT_EQ(m_kkm->calls.contains(QStringLiteral("PrintReturnCheck")), c.printsReturn);
        // If no refund was recorded, the register was never touched, not even StartWork.
        if (c.refundRows == 0) {
            EXPECT_TRUE(m_kkm->calls.isEmpty()) << m_kkm->calls.join(u',').toStdString();
        }
        EXPECT_TRUE(m_kkm->returns.isEmpty());
        ASSERT_EQ(m_env.prompt.messages().size(), 1u);
        EXPECT_TRUE(m_env.prompt.texts().first().contains(c.message))
            << m_env.prompt.texts().first().toStdString();
        EXPECT_TRUE(m_log.last().contains(QStringLiteral("err:")));
        // A failed return leaves no mark for the login reconciliation.
        EXPECT_EQ(returningRows(), 0);
    }
}

// The card is refunded, then the register refuses the return receipt; the
// retry prints only the return receipt: one refund, one receipt in all.
TEST_F(CheckReturnTest, RefundThenRefusedRetriedRefundsOnce)
{
    const int id = soldCheck(2);
    // The refund goes through and is recorded, then the receipt is refused. The user is told that
    // the check stays sold and that the card has already been refunded.
    m_kkm->failAt = QStringLiteral("refuse:PrintReturnCheck");
    EXPECT_FALSE(run(id));
    EXPECT_EQ(stateOf(id), 3);
    EXPECT_EQ(refundRows(id), 1);
    const QString told = m_env.prompt.texts().join(u'\n');
    EXPECT_TRUE(told.contains(QStringLiteral("остаётся проданным")));
    EXPECT_TRUE(told.contains(QStringLiteral("Деньги на карту покупателя уже возвращены")));

    m_kkm->failAt.clear();
    m_kkm->printed.clear();
    m_env.prompt.clear();
    // The retry sees the recorded refund: no second terminal call and no second slip, just the
    // return receipt. It finishes without any prompt.
    EXPECT_TRUE(run(id));
    EXPECT_EQ(stateOf(id), 4);
    EXPECT_EQ(m_terminal.refunds, QList<qint64>{15000});
    EXPECT_EQ(m_kkm->returns.size(), 1);
    EXPECT_TRUE(m_kkm->printed.isEmpty()); // no second slip either
    EXPECT_TRUE(m_env.prompt.messages().empty());
    EXPECT_TRUE(m_log.join(u'\n').contains(QStringLiteral("уже возвращены ранее")));
}

TEST_F(CheckReturnTest, ACheckThatIsNotSoldIsRefused)
{
    StockTestDb s(m_att);
    const int deferred = s.addCheck(2);
    // The second column is the expected state after the refusal. 0 means the id has no row, so no
    // state is checked.
    const int table[][2] = {{deferred, 2}, {999999, 0}};
    for (const auto &row : table) {
        SCOPED_TRACE(row[0]);
        m_env.prompt.clear();
        EXPECT_FALSE(run(row[0]));
        ASSERT_EQ(m_env.prompt.texts().size(), 1);
        EXPECT_TRUE(m_env.prompt.texts().first().contains(QString::number(row[0])));
        EXPECT_TRUE(m_kkm->calls.isEmpty());
        if (row[1] != 0) {
            EXPECT_EQ(stateOf(row[0]), row[1]);
        }
    }
}

// A till died after the register was asked for the return receipt and
// before the check's state 4 (connection 0: a process that is gone). The
// next login asks the register: a document after the mark's is the return.
TEST_F(CheckReturnTest, InterruptedReturnIsSettledWithTheRegisterAtTheNextLogin)
{
    struct Case
    {
        const char *name;
        int lastDoc;
        const char *number;
        int state;
        int marksLeft;
        const char *message;
    };
    const Case cases[] = {
        {"receipt printed", 8, "0000000001", 4, 0,
         "Отмечено возвращёнными чеков: 1, чек возврата не был напечатан: 0."},
        {"receipt not printed", 7, "0000000001", 3, 0,
         "Отмечено возвращёнными чеков: 0, чек возврата не был напечатан: 1."},
        {"another register", 8, "0000000002", 3, 1,
         "Не удалось сверить чеков: 1, сверка повторится при следующем входе."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        m_env.prompt.clear();
        m_calls.clear();
        const int id = soldCheck(1);
        StockTestDb(m_att).exec(
            QStringLiteral("INSERT INTO TBL_CHECK_RETURNING (CHECK_ID, NUM_KKM, DOC_BEFORE, "
                           "CONNECTION_ID) VALUES (:C, '0000000001', 7, 0)"),
            {{"C", int64_t(id)}});
        m_kkm->lastDoc = c.lastDoc;
        m_kkm->number = QString::fromLatin1(c.number);

        m_return->reconcileReturning();
        EXPECT_EQ(stateOf(id), c.state);
        EXPECT_EQ(balance(m_lot), Quantity(c.state == 4 ? 5 : 4));
        EXPECT_EQ(returningRows(), c.marksLeft);
        EXPECT_EQ(m_calls.contains(QStringLiteral("findAssortiment")), c.state == 4);
        // Settling only reads the register. It never prints the receipt again.
        EXPECT_TRUE(m_kkm->returns.isEmpty()); // nothing is printed again
        ASSERT_EQ(m_env.prompt.texts().size(), 1);
        EXPECT_TRUE(m_env.prompt.texts().first().contains(QString::fromUtf8(c.message)))
            << m_env.prompt.texts().first().toStdString();
        // Any kept mark is removed so the next case starts with only its own mark.
        StockTestDb(m_att).exec(QStringLiteral("DELETE FROM TBL_CHECK_RETURNING"));
    }
    m_env.prompt.clear();
    // With no marks left, settling ends without a message.
    m_return->reconcileReturning(); // nothing left: no message
    EXPECT_TRUE(m_env.prompt.messages().empty());
}

} // namespace
