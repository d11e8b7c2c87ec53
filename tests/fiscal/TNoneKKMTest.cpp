/*
 * Tests the driver used when no fiscal register is present, against the fakes in FiscalTestEnv. A
 * sale sends a clear-marking message and a receipt task through the prompt fake and returns the
 * line total without moving cash. Returns and cash in/out move a cash counter that lives in a
 * SimState shared by every driver built on it, and each new driver resets that state. Marking
 * checks only wait 2000 ms on the delay fake, and most other methods give fixed answers or do
 * nothing.
 */
#include "FiscalFakes.h"

#include "fiscal/ReceiptTask.h"
#include "fiscal/TNoneKKM.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

#include <memory>

namespace {

class NoneKKMTest : public ::testing::Test
{
protected:
    // Each driver gets password 30, the fake environment and the fixture's one SimState, so a
    // second call resets what the first driver sees.
    std::unique_ptr<TNoneKKM> makeDriver()
    {
        return std::make_unique<TNoneKKM>(30, t.env(), state);
    }

    FiscalTestEnv t;
    // Held by the fixture so tests can write SimLastCheck, SimLastDoc and SimDepartments directly
    // and then check what a new driver resets.
    std::shared_ptr<TNoneKKM::SimState> state = std::make_shared<TNoneKKM::SimState>();
};

// Sample marking code put on a sale line and passed to CheckDataMatrix; the tests never check what
// it contains.
const QString MarkedCode = QStringLiteral("010460123456789021ABCDEFGHIJKLM93dGVz");

// Builds a one-line return whose Names, Prices, Quantities, Departments and Taxes lists are all of
// length 1, so it passes the list-length check; Sum is price times quantity, e.g. 150.50 * 2 =
// 301.
ReturnCheckData makeReturn(double price, double quantity)
{
    ReturnCheckData r;
    r.Names << QStringLiteral("Аспирин");
    r.Prices << price;
    r.Quantities << quantity;
    r.Departments << 1;
    r.Taxes << -1;
    r.Sum = price * quantity;
    return r;
}

} // namespace

// The sale line is priced 15050 with quantity 2, so PrintCheck returns 30100, while the 1000 cash
// from CachIncome stays as it was.
TEST_F(NoneKKMTest, SaleShowsTheTaskAndReturnsTheTotalWithoutMovingCash)
{
    auto kkm = makeDriver();
    kkm->DriverConnect(QStringLiteral("COM3"), 9600, QStringLiteral("Фармацевт: Иванова"), 50);
    kkm->SetSid(QStringLiteral("SID-1"));
    kkm->SetTaxSystem(0);
    ASSERT_TRUE(kkm->CachIncome(1000));

    const QStringList extras = {QStringLiteral("email=client@example.ru"),
                                QStringLiteral("rec_ps=30-77"), QStringLiteral("rec_dn=1"),
                                QStringLiteral("rec_dd=250115"), QString()};
    const SaleCheckData sale =
        makeSale({{QStringLiteral("Аспирин"), 15050, 2, 10, 1, MarkedCode, -100}}, 1, extras);
    EXPECT_EQ(kkm->PrintCheck(sale), 30100);
    EXPECT_EQ(kkm->GetNalInKKM(), 1000.0);

    // Exactly two prompt messages: the clear-marking-result message first, then the receipt task.
    ASSERT_EQ(t.prompt.messages().size(), 2u);
    EXPECT_EQ(t.prompt.texts().at(0),
              QStringLiteral("{\"type\": \"clearMarkingCodeValidationResult\"}"));
    const QString task = t.prompt.texts().at(1);
    // The task is built from an empty ReceiptExtras, not from the sale's extras, with the operator
    // text given at connect and the NoRegister style.
    EXPECT_EQ(task, ReceiptTask::build(sale, ReceiptExtras(), QStringLiteral("SID-1"), 0,
                                       QStringLiteral("Фармацевт: Иванова"),
                                       ReceiptTask::Style::NoRegister));
    // Paper receipt whatever the Extras say; no prescription block.
    EXPECT_TRUE(task.contains(QStringLiteral("\n  \"electronically\": false,\n")));
    EXPECT_FALSE(task.contains(QStringLiteral("client@example.ru")));
    EXPECT_FALSE(task.contains(QStringLiteral("1084")));
    EXPECT_FALSE(task.contains(QStringLiteral("itemFractionalAmount")));
    // A whole quantity is written as the integer 2, not as a fraction.
    EXPECT_TRUE(task.contains(QStringLiteral("\n    \"quantity\": 2,\n")));
    // The task must also parse as JSON with no error.
    QJsonParseError error;
    QJsonDocument::fromJson(task.toUtf8(), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError);
}

TEST_F(NoneKKMTest, TotalIsReadBackFromTheSimulatedAnswer)
{
    // simulatedAnswer and readTotal must round-trip both large and small totals.
    EXPECT_EQ(ReceiptTask::readTotal(TNoneKKM::simulatedAnswer(30150)), 30150);
    EXPECT_EQ(ReceiptTask::readTotal(TNoneKKM::simulatedAnswer(29)), 29);
    auto kkm = makeDriver();
    const SaleCheckData sale = makeSale({{QStringLiteral("Бинт"), 1999, 3},
                                         {QStringLiteral("Вата"), 1, 1},
                                         {QStringLiteral("Йод"), 5000, 2}});
    // The total is the sum of price times quantity over the lines: 5997 + 1 + 10000 = 15998; a
    // sale with no lines gives 0.
    EXPECT_EQ(kkm->PrintCheck(sale), 1999 * 3 + 1 + 10000);
    EXPECT_EQ(kkm->PrintCheck(makeSale({})), 0);
}

TEST_F(NoneKKMTest, CashMovesWithCashInOutAndReturns)
{
    auto kkm = makeDriver();
    EXPECT_TRUE(kkm->CachIncome(1000));
    // A return of 150.50 * 2 = 301 takes the cash from 1000 to 699 and PrintReturnCheck reports 0;
    // GetNalInKKM and GetSumRegistration both read the same counter.
    EXPECT_EQ(kkm->PrintReturnCheck(makeReturn(150.50, 2)), 0);
    EXPECT_EQ(kkm->SimCash(), Money(699));
    EXPECT_EQ(kkm->GetNalInKKM(), 699.0);
    EXPECT_EQ(kkm->GetSumRegistration(), 699.0);

    // 699 - 99.99 leaves 599.01.
    EXPECT_TRUE(kkm->CachOutcome(99.99));
    EXPECT_EQ(kkm->SimCash(), Money::fromString(QStringLiteral("599.01")));
    // The currency forms move the same counter.
    kkm->CachIncomeCurr(Decimal<4>::fromString(QStringLiteral("100.9900")));
    // 599.01 + 100.99 - 0.50 = 699.50; the four-place amounts land on the two-place counter.
    kkm->CachOutcomeCurr(Decimal<4>::fromString(QStringLiteral("0.5000")));
    EXPECT_EQ(kkm->SimCash(), Money::fromString(QStringLiteral("699.50")));
    // The shift counters stay zero.
    EXPECT_EQ(kkm->GetSmenaSumm(), 0.0);
    EXPECT_EQ(kkm->GetSumVozvrat(), 0.0);
    EXPECT_EQ(kkm->GetCachIncomeSum(), 0.0);
    EXPECT_EQ(kkm->GetCachOutcomeSum(), 0.0);
}

// A second driver built on the same SimState zeroes the cash and document counters and rebuilds
// the department list, and the first driver sees the reset too.
TEST_F(NoneKKMTest, ConstructingAgainResetsTheSharedState)
{
    auto first = makeDriver();
    first->CachIncome(1000);
    state->SimLastCheck = 5;
    state->SimLastDoc = 9;
    state->SimDepartments.clear();

    auto second = makeDriver();
    EXPECT_EQ(first->SimCash(), Money());
    EXPECT_EQ(second->SimCash(), Money());
    EXPECT_EQ(first->GetLastCheck(), 0);
    EXPECT_EQ(second->GetLastDoc(), 0);
    second->CachIncome(10);
    // The first driver sees the second's income because both read the one shared state.
    EXPECT_EQ(first->GetNalInKKM(), 10.0);

    // The rebuilt list has 16 lines of the form "n=Отдел №n", numbered from 1.
    const QStringList departments = second->GetListDepartments().split(QLatin1Char('\n'));
    ASSERT_EQ(departments.size(), 16);
    EXPECT_EQ(departments.first(), QStringLiteral("1=Отдел №1"));
    EXPECT_EQ(departments.at(9), QStringLiteral("10=Отдел №10"));
    EXPECT_EQ(departments.last(), QStringLiteral("16=Отдел №16"));
}

// CheckDataMatrix waits 2000 ms per call and succeeds whether the lists are empty or hold an
// unreadable code, with no prompt message.
TEST_F(NoneKKMTest, MarkingCheckTakesTwoSecondsAndSucceeds)
{
    auto kkm = makeDriver();
    EXPECT_TRUE(kkm->CheckDataMatrix({}, {}, {}, true));
    EXPECT_EQ(t.delay.waits, QList<int>{2000});
    EXPECT_TRUE(kkm->CheckDataMatrix({1}, {1}, {QStringLiteral("garbage")}, false));
    EXPECT_EQ(t.delay.waits, (QList<int>{2000, 2000}));
    EXPECT_TRUE(t.prompt.messages().empty());
}

// Only Connected and Operator follow DriverConnect here; Timeout stays 0 though 5000 was passed,
// and Password keeps the 30 from makeDriver.
TEST_F(NoneKKMTest, ConnectionAndFixedAnswers)
{
    auto kkm = makeDriver();
    EXPECT_FALSE(kkm->Connected());
    EXPECT_TRUE(
        kkm->DriverConnect(QStringLiteral("COM9"), 1200, QStringLiteral("Кассир: Петров"), 5000));
    EXPECT_TRUE(kkm->Connected());
    EXPECT_EQ(kkm->Operator(), QStringLiteral("Кассир: Петров"));
    EXPECT_EQ(kkm->Timeout(), 0);
    EXPECT_EQ(kkm->Password(), 30);

    EXPECT_EQ(kkm->GetStatus(), 0);
    EXPECT_EQ(kkm->ErrorCode(), 0);
    EXPECT_EQ(kkm->GetStatusStr(), QStringLiteral("Открытая смена"));
    EXPECT_EQ(kkm->ErrorCodeStr(), QStringLiteral("Нет ошибок"));
    EXPECT_EQ(kkm->GetNameOp(), QStringLiteral("Администратор"));
    EXPECT_EQ(kkm->GetINNKKM(), QStringLiteral("000000000000"));
    EXPECT_EQ(kkm->GetFPD(), QStringLiteral("0000"));
    EXPECT_EQ(kkm->GetNumFN(), QStringLiteral("000"));
    EXPECT_TRUE(kkm->GetEKLZNumber().isEmpty());
    EXPECT_TRUE(kkm->GetKKMParams().isEmpty());
    EXPECT_EQ(kkm->GetLastDoc(), 0);
    EXPECT_EQ(kkm->GetLastCheck(), 0);

    // Each flag is paired with its name so a failure in the single loop shows which call differed.
    const struct
    {
        const char *name;
        bool value;
        bool expected;
    } flags[] = {
        {"Check24", kkm->Check24(), false},
        {"CheckIsOpen", kkm->CheckIsOpen(), false},
        {"CheckEKLZ", kkm->CheckEKLZ(), false},
        {"CheckNoFiscalWork", kkm->CheckNoFiscalWork(), true},
        {"SessionIsOpened", kkm->SessionIsOpened(), true},
        {"CheckPaperIsPresent", kkm->CheckPaperIsPresent(), true},
        {"ControlPaperIsPresent", kkm->ControlPaperIsPresent(), true},
        {"CancelCheck", kkm->CancelCheck(), true},
        {"DriverDisconnect", kkm->DriverDisconnect(), true},
    };
    for (const auto &f : flags)
        EXPECT_EQ(f.value, f.expected) << f.name;
}

// Date, time, workplace name and number come from the environment fakes, not from a register.
TEST_F(NoneKKMTest, ComputerAnswers)
{
    auto kkm = makeDriver();
    t.clock.set(QDateTime(QDate(2026, 3, 8), QTime(14, 25, 30)));
    EXPECT_EQ(kkm->GetDateKKM(), QDate(2026, 3, 8));
    EXPECT_EQ(kkm->GetTimeKKM(), QTime(14, 25, 30));

    // A 61-character workplace name is cut to its first 50 characters; a shorter name comes back
    // whole.
    t.workplace.name = QString(60, QLatin1Char('A')) + QLatin1Char('B');
    EXPECT_EQ(kkm->GetNameKKM(), QString(50, QLatin1Char('A')));
    t.workplace.name = QStringLiteral("APTEKA-2");
    EXPECT_EQ(kkm->GetNameKKM(), QStringLiteral("APTEKA-2"));

    // The workplace key is asked for on every call.
    const struct
    {
        int key;
        const char *number;
    } keys[] = {{17, "17"}, {1, "1"}, {0, ""}, {-1, ""}};
    for (const auto &k : keys) {
        t.workplace.key = k.key;
        EXPECT_EQ(kkm->GetKKMNumber().toStdString(), k.number) << k.key;
    }
}

// PrintString records each line in order whatever its second argument, and returns 0.
TEST_F(NoneKKMTest, PrintedLinesAndSilentOperations)
{
    auto kkm = makeDriver();
    kkm->CachIncome(50);
    EXPECT_EQ(kkm->PrintString(QStringLiteral("ОПЛАТА КАРТОЙ"), 0, false), 0);
    EXPECT_EQ(kkm->PrintString(QStringLiteral("#CUT#"), 2, false), 0);
    EXPECT_EQ(kkm->PrintedLines(),
              (QStringList{QStringLiteral("ОПЛАТА КАРТОЙ"), QStringLiteral("#CUT#")}));

    // Operations the test register has nothing to do for: no message, no wait,
    // no change of the cash.
    kkm->OpenSmena();
    kkm->PrintHeader();
    kkm->Beep();
    kkm->CutCheck(1);
    kkm->FeedDoc(3);
    kkm->XOtchet();
    kkm->ZOtchet();
    kkm->SectionOtchet();
    kkm->OpenDrawer();
    kkm->StartWork();
    kkm->EndWork();
    kkm->WaitKKM();
    kkm->ClearMarkTable();
    kkm->ShowProperties();
    EXPECT_TRUE(t.prompt.messages().empty());
    EXPECT_TRUE(t.delay.waits.isEmpty());
    EXPECT_EQ(kkm->SimCash(), Money(50));
    EXPECT_EQ(kkm->PrintedLines().size(), 2);
}

// Lists of unequal length are turned away with ListsRefused before any prompt message is sent or
// any cash moves.
TEST_F(NoneKKMTest, UnequalListsAreRefusedBeforeTheDriver)
{
    auto kkm = makeDriver();
    kkm->CachIncome(1000);

    SaleCheckData sale =
        makeSale({{QStringLiteral("Аспирин"), 15050, 2}, {QStringLiteral("Бинт"), 5000, 1}});
    // Codes ends up one entry shorter than the sale's other lists.
    sale.Codes.removeLast();
    EXPECT_EQ(kkm->PrintCheck(sale), TKPObject::ListsRefused);
    EXPECT_TRUE(t.prompt.messages().empty());

    ReturnCheckData ret = makeReturn(150.50, 2);
    // Two quantities for one name.
    ret.Quantities << 1.0;
    EXPECT_EQ(kkm->PrintReturnCheck(ret), TKPObject::ListsRefused);
    ret = makeReturn(150.50, 2);
    // Eans with two entries for a one-line return.
    ret.Eans = QStringList{QString(), QString()};
    EXPECT_EQ(kkm->PrintReturnCheck(ret), TKPObject::ListsRefused);
    EXPECT_EQ(kkm->SimCash(), Money(1000));

    // Lists of sizes 2, 1 and 2 make CheckDataMatrix fail at once, without the 2000 ms wait.
    EXPECT_FALSE(kkm->CheckDataMatrix({1, 1}, {1}, {MarkedCode, MarkedCode}, true));
    EXPECT_TRUE(t.delay.waits.isEmpty());

    // Eans and Marks may come without entries, or with one per line.
    ret = makeReturn(100, 1);
    EXPECT_EQ(kkm->PrintReturnCheck(ret), 0);
    ret.Eans = QStringList{QString()};
    ret.Marks = QStringList{QString()};
    EXPECT_EQ(kkm->PrintReturnCheck(ret), 0);
    // The two accepted returns of 100 each take 1000 down to 800.
    EXPECT_EQ(kkm->SimCash(), Money(800));
}
