/*
 * Simulates the Sberbank server. Each instance keeps its own input and output parameter tables and
 * at most one pending payment. The journal, counters and failure switches live in a State shared
 * by every instance the factory creates. Every call is added to the journal. Payment approves and
 * marks the amount as pending, BeforeReceipt writes its two-copy cheque, Confirm adds it to the
 * totals, and RollBack drops it. Refund counts at once and writes its cheque. CloseDay reports the
 * totals and zeroes them. Since the pending payment belongs to one instance, confirming only works
 * on the instance that approved it.
 */
#include "SberbankSimulator.h"

#include "common/Decimal.h"
#include "fiscal/components/ComponentFactory.h"
#include "terminals/TerminalError.h"

namespace {

const QString AmountParam = QStringLiteral("Amount");
const QString ChequeParam = QStringLiteral("Cheque");

QString rubles(qint64 kopecks)
{
    return Money::fromRaw(kopecks).toString();
}

QString slip(const QString &operation, qint64 amountKopecks, int transaction,
             const QString &signature)
{
    // Puts character 1 before the approval line; TerminalPay replaces it with a space.
    const QString approved = QStringLiteral("%1ОДОБРЕНО").arg(QChar(1));
    return QStringLiteral("      ПАО СБЕРБАНК\r\n"
                          "Терминал: 00914021\r\n"
                          "%1\r\n"
                          "Сумма: %2 руб.\r\n"
                          "%3\r\n"
                          "Операция: %4\r\n"
                          "%5\r\n")
        .arg(operation, rubles(amountKopecks), approved, QString::number(transaction), signature);
}

QString twoCopies(const QString &operation, qint64 amountKopecks, int transaction)
{
    // The "~S" line between the copies is what TerminalPay turns into a cut marker.
    return slip(operation, amountKopecks, transaction, QStringLiteral("Копия клиента")) +
           QStringLiteral("~S\r\n") +
           slip(operation, amountKopecks, transaction, QStringLiteral("Подпись клиента ________"));
}

} // namespace

SberbankSimulator::SberbankSimulator(std::shared_ptr<State> state) : m_state(std::move(state)) {}

void SberbankSimulator::registerIn(ComponentFactory &factory, std::shared_ptr<State> state)
{
    // The lambda holds the shared state, so every server the factory creates counts into the same
    // State.
    factory.registerComponent(progId(), [state]() -> std::unique_ptr<Component> {
        return std::make_unique<SberbankSimulator>(state);
    });
}

void SberbankSimulator::Clear()
{
    m_state->journal << QStringLiteral("Clear");
    // Leaves the pending payment untouched; only the parameter tables are emptied.
    m_in.clear();
    m_out.clear();
}

void SberbankSimulator::SParam(const QString &name, const QVariant &value)
{
    m_state->journal << QStringLiteral("SParam %1=%2").arg(name, value.toString());
    m_in.insert(name, value);
}

int SberbankSimulator::NFun(int function)
{
    m_state->journal << QStringLiteral("NFun %1").arg(function);
    // Checked before dispatch, so the error is thrown for any code, including unknown ones, and
    // nothing else happens.
    if (function == m_state->failingFunction)
        throw TerminalError(
            QStringLiteral("Ошибка сервера терминала при выполнении функции %1.").arg(function));
    switch (function) {
    case Payment:
        return pay();
    case Refund:
        return refund();
    case CloseDay:
        return closeDay();
    case BeforeReceipt:
        if (m_pending)
            m_out.insert(ChequeParam, paymentCheque(m_pendingAmount, m_state->transactionNumber));
        return 0;
    case Confirm:
        if (!m_pending)
            return NoAmountCode;
        // The payment is still pending when this throws, so a following RollBack finds it and
        // counts it in rolledBack.
        if (m_state->failConfirm)
            throw TerminalError(QStringLiteral("Нет связи с терминалом."));
        m_pending = false;
        ++m_state->payments;
        m_state->paidKopecks += m_pendingAmount;
        return 0;
    case RollBack:
        if (m_pending) {
            m_pending = false;
            // Counted only when there was a pending payment, so repeated rollbacks count once.
            ++m_state->rolledBack;
        }
        return 0;
    default:
        return NoAmountCode;
    }
}

QString SberbankSimulator::GParamString(const QString &name)
{
    m_state->journal << QStringLiteral("GParamString %1").arg(name);
    return m_out.value(name);
}

int SberbankSimulator::pay()
{
    bool ok = false;
    const qint64 amount = m_in.value(AmountParam).toLongLong(&ok);
    // A missing or non-numeric amount, or one of 0 or less, gives NoAmountCode.
    if (!ok || amount <= 0)
        return NoAmountCode;
    // The limit itself is approved. With the default of 100000000 kopecks, 100000001 is declined.
    if (m_state->declineAll || amount > m_state->maxAmountKopecks)
        return DeclinedCode;
    // The number advances at approval, so a payment that is later rolled back still uses one.
    ++m_state->transactionNumber;
    m_pendingAmount = amount;
    m_pending = true;
    return 0;
}

int SberbankSimulator::refund()
{
    bool ok = false;
    const qint64 amount = m_in.value(AmountParam).toLongLong(&ok);
    if (!ok || amount <= 0)
        return NoAmountCode;
    if (m_state->declineAll || amount > m_state->maxAmountKopecks)
        return DeclinedCode;
    ++m_state->transactionNumber;
    ++m_state->refunds;
    m_state->refundedKopecks += amount;
    m_out.insert(ChequeParam, refundCheque(amount, m_state->transactionNumber));
    return 0;
}

int SberbankSimulator::closeDay()
{
    // A nonzero code returns without a report and keeps the totals for the next try.
    if (m_state->closeDayCode != 0)
        return m_state->closeDayCode;
    // The totals hold only confirmed payments and all approved refunds.
    m_out.insert(ChequeParam, closeDayReport(m_state->payments, m_state->paidKopecks,
                                             m_state->refunds, m_state->refundedKopecks));
    m_state->payments = 0;
    m_state->paidKopecks = 0;
    m_state->refunds = 0;
    m_state->refundedKopecks = 0;
    return 0;
}

QString SberbankSimulator::paymentCheque(qint64 amountKopecks, int transaction)
{
    return twoCopies(QStringLiteral("ОПЛАТА"), amountKopecks, transaction);
}

QString SberbankSimulator::refundCheque(qint64 amountKopecks, int transaction)
{
    return twoCopies(QStringLiteral("ВОЗВРАТ"), amountKopecks, transaction);
}

QString SberbankSimulator::closeDayReport(int payments, qint64 paid, int refunds, qint64 refunded)
{
    // The "~S" line is expanded by the report layout into three blank lines.
    return QStringLiteral("      ПАО СБЕРБАНК\r\n"
                          "СВЕРКА ИТОГОВ\r\n"
                          "Оплата: %1 на сумму %2 руб.\r\n"
                          "Возврат: %3 на сумму %4 руб.\r\n"
                          "~S\r\n"
                          "ИТОГИ СОВПАЛИ\r\n")
        .arg(QString::number(payments), rubles(paid), QString::number(refunds), rubles(refunded));
}
