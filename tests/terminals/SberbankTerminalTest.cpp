/*
 * Drives SberbankTerminal against the simulator that the fixture registers in a ComponentFactory.
 * Each test makes payments, refunds or a day closing, then checks the simulator's shared State:
 * the journal of server calls and the payment, amount and rollback counters. Printing is checked
 * through TerminalReceipt or TerminalService writing into a RecordingKKM. The journal expectations
 * fix the exact order of calls, with a Clear at both ends of each operation. Settings go through a
 * ParamsStore on a temporary regparams.xml, so what one terminal saves can be read back by
 * another.
 */
#include "TerminalFakes.h"
#include "data/ParamsStore.h"
#include "fiscal/components/ComponentFactory.h"
#include "support/ScriptedPrompt.h"
#include "support/TempDir.h"
#include "terminals/BankTerminals.h"
#include "terminals/SberbankTerminal.h"
#include "terminals/TerminalError.h"
#include "terminals/TerminalReceipt.h"
#include "terminals/TerminalService.h"
#include "terminals/sim/SberbankSimulator.h"

#include <gtest/gtest.h>

namespace {

using Sim = SberbankSimulator;

class SberbankTest : public ::testing::Test
{
protected:
    // The terminal is built before registerIn runs in the body. The unregistered case below fails
    // only when a call is made, not at construction.
    SberbankTest()
        : params(dir.file(QStringLiteral("regparams.xml")), {}, QStringLiteral("APTEKA-1")),
          state(std::make_shared<Sim::State>()), terminal(params, components)
    {
        // The store's XML must be open before LoadSettings or SaveSettings touch it.
        params.openXml();
        Sim::registerIn(components, state);
    }

    // Declaration order is initialisation order: dir must exist before params names a file in it,
    // and params and components before terminal takes them.
    TempDir dir;
    ParamsStore params;
    ComponentFactory components;
    // Shared with the simulator. Tests flip its flags (declineAll, failConfirm, failingFunction,
    // closeDayCode) to choose the server's answer, and read its journal and counters afterwards.
    std::shared_ptr<Sim::State> state;
    SberbankTerminal terminal;
    // Collects what TerminalService and TerminalReceipt would show to the user instead of
    // printing.
    ScriptedPrompt prompt;
};

// One copy of the simulator's slip as the register prints it.
QStringList slipLines(const QString &operation, const QString &sum, int transaction,
                      const QString &signature, const QString &approval)
{
    // Gives the seven "S:" actions of one copy, in printed order. For example, sum "123.45" and
    // transaction 1 yield "S:Сумма: 123.45 руб." and "S:Операция: 1".
    return printed({QStringLiteral("      ПАО СБЕРБАНК"), QStringLiteral("Терминал: 00914021"),
                    operation, QStringLiteral("Сумма: %1 руб.").arg(sum), approval,
                    QStringLiteral("Операция: %1").arg(transaction), signature});
}

TEST_F(SberbankTest, ApprovedPaymentIsConfirmedAndPrintsTwoCopiesSeparatedByACut)
{
    // Amounts are in kopecks: 12345 becomes "123.45" on the slip.
    ASSERT_EQ(terminal.TerminalPay(12345), 0);
    // After the Amount parameter and NFun 4000, a successful payment runs NFun 6003, reads the
    // Cheque string, then runs NFun 6001. The failed-confirmation test shows NFun 6004 following
    // 6001 when the rollback happens.
    EXPECT_EQ(state->journal, (QStringList{"Clear", "SParam Amount=12345", "NFun 4000", "NFun 6003",
                                           "GParamString Cheque", "NFun 6001", "Clear"}));
    EXPECT_EQ(state->payments, 1);
    EXPECT_EQ(state->paidKopecks, 12345);
    // The stored receipt text has the character 1 and the "~S" markers of the server's cheque
    // taken out.
    EXPECT_FALSE(terminal.receiptText().contains(QChar(1)));
    EXPECT_FALSE(terminal.receiptText().contains(QStringLiteral("~S")));

    RecordingKKM kkm;
    // The payment is printed from the kept lines through the same path the register uses in normal
    // work.
    TerminalReceipt(&kkm, prompt).printPayment(terminal.ReceiptLines());
    // Character 1 before the approval prints as a blank.
    const QString approval = QStringLiteral(" ОДОБРЕНО");
    // Both copies come from one cheque. Each ends with the header H and a type-2 cut, and only the
    // signature line differs between them.
    const QStringList expected = slipLines(QStringLiteral("ОПЛАТА"), QStringLiteral("123.45"), 1,
                                           QStringLiteral("Копия клиента"), approval) +
                                 QStringList{"H", "C2"} +
                                 slipLines(QStringLiteral("ОПЛАТА"), QStringLiteral("123.45"), 1,
                                           QStringLiteral("Подпись клиента ________"), approval) +
                                 QStringList{"H", "C2"};
    EXPECT_EQ(kkm.actions, expected);
}

TEST_F(SberbankTest, DeclinedPaymentsAreNotConfirmedAndLeaveNoReceipt)
{
    // One way for the server to decline, with the code TerminalPay must return for it.
    struct Case
    {
        const char *name;
        bool declineAll;
        qint64 amount;
        int code;
    };
    // Three declines: the simulator's declineAll switch, an amount of 100000001 kopecks over its
    // limit, and an amount of zero, which gives NoAmountCode instead.
    const Case cases[] = {
        {"switch", true, 100, Sim::DeclinedCode},
        {"over the limit", false, 100000001, Sim::DeclinedCode},
        {"no amount", false, 0, Sim::NoAmountCode},
    };
    for (const Case &c : cases) {
        // Cleared per case so each journal check sees only that case's calls. declineAll is set on
        // every pass, so the switch does not leak into later cases.
        state->journal.clear();
        state->declineAll = c.declineAll;
        EXPECT_EQ(terminal.TerminalPay(c.amount), c.code) << c.name;
        EXPECT_TRUE(terminal.ReceiptLines().isEmpty()) << c.name;
        // A decline stops right after NFun 4000 and still ends with Clear. No confirmation calls
        // are made and no cheque is read.
        EXPECT_EQ(state->journal,
                  (QStringList{"Clear", QStringLiteral("SParam Amount=%1").arg(c.amount),
                               "NFun 4000", "Clear"}))
            << c.name;
    }
    EXPECT_EQ(state->payments, 0);
}

TEST_F(SberbankTest, FailedConfirmationRollsBackAndFailsKeepingTheReceipt)
{
    state->failConfirm = true;
    // A failed confirmation makes TerminalPay return -1 rather than throw.
    EXPECT_EQ(terminal.TerminalPay(5000), -1);
    EXPECT_EQ(state->journal,
              (QStringList{"Clear", "SParam Amount=5000", "NFun 4000", "NFun 6003",
                           "GParamString Cheque", "NFun 6001", "NFun 6004", "Clear"}));
    // The rollback is counted once and no payment is recorded, yet the cheque read before
    // confirming stays available.
    EXPECT_EQ(state->rolledBack, 1);
    EXPECT_EQ(state->payments, 0);
    // 5000 kopecks shows as "50.00". The kept lines also still hold the "#CUT#" copy separator.
    EXPECT_TRUE(terminal.ReceiptLines().contains(QStringLiteral("Сумма: 50.00 руб.")));
    EXPECT_TRUE(terminal.ReceiptLines().contains(QStringLiteral("#CUT#")));
}

TEST_F(SberbankTest, ServerErrorsOutsideTheConfirmationReachTheCaller)
{
    // A failure in the payment or refund function itself reaches the caller as a TerminalError,
    // not as a return code.
    state->failingFunction = Sim::Payment;
    EXPECT_THROW(terminal.TerminalPay(100), TerminalError);
    state->failingFunction = Sim::Refund;
    EXPECT_THROW(terminal.TerminalRefund(100), TerminalError);

    // With nothing registered, no server object can be created. The error only appears on the
    // first call, carrying its message.
    ComponentFactory empty;
    SberbankTerminal unregistered(params, empty);
    try {
        unregistered.TerminalCloseShift();
        ADD_FAILURE() << "no error without a server";
    } catch (const TerminalError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Не удалось создать объект SBRFSRV.Server."));
    }
    // The dialog buttons show such errors instead of passing them on.
    RecordingKKM kkm;
    // TerminalService catches the TerminalError: run returns false, the message goes to the
    // prompt, and nothing is printed.
    EXPECT_FALSE(TerminalService(unregistered, &kkm, prompt).run(TerminalService::CloseShift));
    EXPECT_EQ(prompt.texts(), QStringList{"Не удалось создать объект SBRFSRV.Server."});
    EXPECT_TRUE(kkm.actions.isEmpty());
}

TEST_F(SberbankTest, RefundReceiptIsKeptAsTheServerGaveIt)
{
    // A refund uses NFun 4002, then reads the cheque. It has no confirmation step and no 6003/6001
    // calls.
    ASSERT_EQ(terminal.TerminalRefund(700), 0);
    EXPECT_EQ(state->journal, (QStringList{"Clear", "SParam Amount=700", "NFun 4002",
                                           "GParamString Cheque", "Clear"}));
    // The refund lines are the simulator's cheque split into lines unchanged, so the "~S" marker
    // is still in them.
    EXPECT_EQ(terminal.ReceiptLines(),
              BankTerminal::splitLines(Sim::refundCheque(700, state->transactionNumber)));
    EXPECT_TRUE(terminal.ReceiptLines().contains(QStringLiteral("~S")));
}

TEST_F(SberbankTest, DayClosingPrintsThreeEmptyLinesForTheMarker)
{
    // One payment of 100.00 and one refund of 25.50 make the counts shown in the day-closing
    // report.
    ASSERT_EQ(terminal.TerminalPay(10000), 0);
    ASSERT_EQ(terminal.TerminalRefund(2550), 0);

    RecordingKKM kkm;
    ASSERT_TRUE(TerminalService(terminal, &kkm, prompt).run(TerminalService::CloseShift));
    // The report is framed by type-2 cuts. Its "~S" marker becomes three empty lines, and its
    // lines are printed without copy handling.
    const QStringList expected =
        QStringList{"C2"} +
        printed({QStringLiteral("      ПАО СБЕРБАНК"), QStringLiteral("СВЕРКА ИТОГОВ"),
                 QStringLiteral("Оплата: 1 на сумму 100.00 руб."),
                 QStringLiteral("Возврат: 1 на сумму 25.50 руб."), QString(), QString(), QString(),
                 QStringLiteral("ИТОГИ СОВПАЛИ")}) +
        QStringList{"C2"};
    EXPECT_EQ(kkm.actions, expected);
    EXPECT_TRUE(prompt.messages().empty());
    // Closing the day resets the simulator's payment count. The report shown next therefore has
    // zero payments.
    EXPECT_EQ(state->payments, 0);

    // Without a register the report is shown instead.
    ASSERT_TRUE(TerminalService(terminal, nullptr, prompt).run(TerminalService::CloseShift));
    ASSERT_EQ(prompt.messages().size(), 1u);
    EXPECT_TRUE(prompt.messages()[0].text.contains(QStringLiteral("Оплата: 0 на сумму 0.00")));
}

TEST_F(SberbankTest, RefusedDayClosingShowsAMessageAndPrintsNothing)
{
    // A nonzero closing code is refused: the service returns false and shows the code in a
    // message.
    state->closeDayCode = 4200;
    RecordingKKM kkm;
    EXPECT_FALSE(TerminalService(terminal, &kkm, prompt).run(TerminalService::CloseShift));
    EXPECT_TRUE(terminal.ReceiptLines().isEmpty());
    EXPECT_TRUE(kkm.actions.isEmpty());
    ASSERT_EQ(prompt.messages().size(), 1u);
    EXPECT_EQ(prompt.messages()[0].text, QStringLiteral("Терминал вернул код ошибки 4200."));
}

TEST_F(SberbankTest, ReconciliationIsNotSupportedAndPrintsThatLine)
{
    // The terminal has no reconciliation. The service still reports success and prints one framed
    // line, without calling the server.
    EXPECT_FALSE(terminal.canReconcile());
    RecordingKKM kkm;
    EXPECT_TRUE(TerminalService(terminal, &kkm, prompt).run(TerminalService::Reconcile));
    EXPECT_EQ(kkm.actions, (QStringList{"C2", "S:Функция не поддерживается", "C2"}));
    EXPECT_TRUE(state->journal.isEmpty());
}

TEST_F(SberbankTest, SettingsDefaultAndRoundTripThroughTheStore)
{
    // On a fresh store the defaults are an empty reconciliation file name and DOS encoding on.
    terminal.LoadSettings();
    EXPECT_EQ(terminal.settings().sverkaFileName, QString());
    EXPECT_TRUE(terminal.settings().sverkaDOS);

    // Saved under the item "Devices_" plus the name given to ParamsStore in the fixture. The DOS
    // flag is stored as "0" or "1".
    terminal.setSettings({QStringLiteral("/var/lib/sb/sverka.txt"), false});
    terminal.SaveSettings();
    const QString item = QStringLiteral("Devices_APTEKA-1");
    EXPECT_EQ(params.read(item, QStringLiteral("Файл сверки терминал")),
              QStringLiteral("/var/lib/sb/sverka.txt"));
    EXPECT_EQ(params.read(item, QStringLiteral("Файл сверки терминал DOS")), QStringLiteral("0"));

    // A second terminal on the same store reads back what the first one saved.
    SberbankTerminal other(params, components);
    other.LoadSettings();
    EXPECT_EQ(other.settings().sverkaFileName, QStringLiteral("/var/lib/sb/sverka.txt"));
    EXPECT_FALSE(other.settings().sverkaDOS);
}

TEST_F(SberbankTest, TheSettingsChooseTheCurrentTerminal)
{
    BankTerminals terminals(params, components);
    // Index 0 selects the first terminal and 1 the second. Any other index, negative included,
    // selects none.
    EXPECT_EQ(terminals.current(0), &terminals.sberbank());
    EXPECT_EQ(terminals.current(1), &terminals.arcus());
    for (int other : {-1, 2, 7})
        EXPECT_EQ(terminals.current(other), nullptr) << other;
}

} // namespace
