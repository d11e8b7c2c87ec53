/*
 * Simulates a register for runs with no hardware. Cash, counters and departments live in a
 * SimState shared through the shell, and the constructor resets it. Sale receipts are only shown
 * to the cashier through the prompt. Their total is computed from the lines and passed through the
 * same answer parsing a real register's JSON gets. Printed text is collected in memory.
 */
#include "TNoneKKM.h"

#include "common/Clock.h"
#include "common/Prompt.h"
#include "fiscal/Delay.h"
#include "fiscal/ReceiptTask.h"
#include "fiscal/Workplace.h"

TNoneKKM::TNoneKKM(int password, const KKMEnvironment &env, std::shared_ptr<SimState> state)
    : TKPObject(password), m_env(env), m_state(std::move(state))
{
    // Without a shared state the driver makes its own, so the driver always has a state.
    if (!m_state)
        m_state = std::make_shared<SimState>();
    m_state->SimCash = Money();
    m_state->SimLastCheck = 0;
    m_state->SimLastDoc = 0;
    m_state->SimDepartments.clear();
    // Fills in sixteen departments as "number=name" lines, for example "3=Отдел №3".
    // GetListDepartments joins them with newlines.
    for (int n = 1; n <= 16; ++n)
        m_state->SimDepartments << QStringLiteral("%1=Отдел №%2").arg(n).arg(n);
}

bool TNoneKKM::DriverConnect(const QString &port, int baudRate, const QString &operatorText,
                             int timeout)
{
    // No port is opened; Timeout stays 0 so WaitKKM never waits.
    m_operator = operatorText;
    m_connected = true;
    return true;
}

QString TNoneKKM::GetStatusStr()
{
    return QStringLiteral("Открытая смена");
}

QString TNoneKKM::ErrorCodeStr()
{
    return QStringLiteral("Нет ошибок");
}

QTime TNoneKKM::GetTimeKKM()
{
    return m_env.clock.now().time();
}

QDate TNoneKKM::GetDateKKM()
{
    return m_env.clock.today();
}

QString TNoneKKM::GetNameKKM()
{
    // The computer name, cut to 50 characters.
    return m_env.workplace.computerName().left(50);
}

QString TNoneKKM::GetKKMNumber()
{
    const int key = m_env.workplace.workplaceKey();
    // A key of zero or less gives an empty number.
    return key > 0 ? QString::number(key) : QString();
}

QString TNoneKKM::GetNameOp()
{
    return QStringLiteral("Администратор");
}

QString TNoneKKM::GetListDepartments()
{
    return m_state->SimDepartments.join(QLatin1Char('\n'));
}

QString TNoneKKM::GetINNKKM()
{
    return QStringLiteral("000000000000");
}

QString TNoneKKM::GetFPD()
{
    return QStringLiteral("0000");
}

QString TNoneKKM::GetNumFN()
{
    return QStringLiteral("000");
}

// The currency forms move the counter like CachIncome and CachOutcome so that
// the cash window works with the test register.
void TNoneKKM::CachIncomeCurr(Decimal<4> amount)
{
    m_state->SimCash += Money::from(amount);
}

void TNoneKKM::CachOutcomeCurr(Decimal<4> amount)
{
    m_state->SimCash -= Money::from(amount);
}

int TNoneKKM::PrintString(const QString &text, quint8 alignment, bool wide)
{
    // Only the text is kept; alignment and width are ignored.
    m_printedLines << text;
    return 0;
}

bool TNoneKKM::CachIncome(double amount)
{
    // Converts the real-ruble amount, so the counter moves by the same amount as the currency
    // forms.
    m_state->SimCash += Money::fromDouble(amount);
    return true;
}

bool TNoneKKM::CachOutcome(double amount)
{
    m_state->SimCash -= Money::fromDouble(amount);
    return true;
}

qint64 TNoneKKM::DoPrintCheck(const SaleCheckData &check)
{
    // Built with empty extras, whatever the check's Extras hold.
    const QString task = ReceiptTask::build(check, ReceiptExtras(), m_sid, m_taxSystem, m_operator,
                                            ReceiptTask::Style::NoRegister);
    // Shows the command that clears marking results, then the task, in the order a real register
    // would get them.
    m_env.prompt.info(QStringLiteral("{\"type\": \"clearMarkingCodeValidationResult\"}"));
    m_env.prompt.info(task);

    // The total in kopecks is the sum of price times quantity. For example, a price of 1050 with
    // quantity 2 plus 300 with quantity 1 gives 2400.
    qint64 total = 0;
    for (int i = 0; i < check.lineCount(); ++i)
        total += qint64(check.Prices.at(i)) * check.Quantities.at(i);
    // The total goes out as rubles text in the simulated answer and is read back from it.
    return ReceiptTask::readTotal(simulatedAnswer(total));
}

int TNoneKKM::DoPrintReturnCheck(const ReturnCheckData &check)
{
    // Each returned line lowers the simulated cash by its price times its quantity.
    for (int i = 0; i < check.lineCount(); ++i) {
        const Money price = Money::fromDouble(check.Prices.at(i));
        m_state->SimCash -= price.mul(Quantity::fromDouble(check.Quantities.at(i)));
    }
    return 0;
}

bool TNoneKKM::DoCheckDataMatrix(const QList<int> &quantities, const QList<int> &packs,
                                 const QStringList &codes, bool accept)
{
    // Waits as long as a validation might take, then reports success for any codes, and accept has
    // no effect.
    m_env.delay.wait(MarkCheckMilliseconds);
    return true;
}

QString TNoneKKM::simulatedAnswer(qint64 totalKopecks)
{
    // A fixed answer: only the total changes, and there is always exactly one validateMarks entry.
    const QStringList lines = {
        QStringLiteral("{"),
        QStringLiteral("  \"fiscalParams\": {"),
        QStringLiteral("    \"fiscalDocumentDateTime\": \"2021-01-01T12:00:00+03:00\","),
        QStringLiteral("    \"fiscalDocumentNumber\": 1,"),
        QStringLiteral("    \"fiscalDocumentSign\": \"0000000000\","),
        QStringLiteral("    \"fiscalReceiptNumber\": 1,"),
        QStringLiteral("    \"fnNumber\": \"0000000000000000\","),
        QStringLiteral("    \"fnsUrl\": \"www.nalog.gov.ru\","),
        QStringLiteral("    \"registrationNumber\": \"0000000000000000\","),
        QStringLiteral("    \"shiftNumber\": 1,"),
        QStringLiteral("    \"total\": ") + ReceiptTask::rublesText(totalKopecks),
        QStringLiteral("  },"),
        QStringLiteral("  \"validateMarks\": ["),
        QStringLiteral("    {"),
        QStringLiteral("      \"imcCheckFlag\": true,"),
        QStringLiteral("      \"imcCheckResult\": true,"),
        QStringLiteral("      \"imcStatusInfo\": true,"),
        QStringLiteral("      \"imcEstimatedStatusCorrect\": true"),
        QStringLiteral("    }"),
        QStringLiteral("  ],"),
        QStringLiteral("  \"warnings\": {}"),
        QStringLiteral("}"),
    };
    return lines.join(QLatin1Char('\n'));
}
