#pragma once

#include "terminals/components/SberbankServer.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>

class ComponentFactory;

// Stands in for the Sberbank terminal software. Payments are approved up to
// a limit and declined above it or when told to; receipts carry two copies
// separated by "~S" and a character 1 before the approval line, as the real
// software's do. Every call is written to the shared state's journal so a
// test can see the order of calls.
class SberbankSimulator : public SberbankServer
{
public:
    // Result of a declined payment or refund, and of a missing amount.
    static constexpr int DeclinedCode = 4100;
    static constexpr int NoAmountCode = 4101;

    // One simulated terminal, shared by the servers created for it.
    struct State
    {
        // Set by tests or the person trying the program out.
        bool declineAll = false;
        qint64 maxAmountKopecks = 100000000; // larger payments are declined
        bool failConfirm = false;            // confirming a payment raises an error
        int failingFunction = 0;             // this function code raises an error
        int closeDayCode = 0;                // result of closing the day

        // What the terminal went through.
        QStringList journal;
        int payments = 0;
        qint64 paidKopecks = 0;
        int refunds = 0;
        qint64 refundedKopecks = 0;
        int rolledBack = 0;
        int transactionNumber = 0;
    };

    explicit SberbankSimulator(std::shared_ptr<State> state);

    // Registers the simulator under "SBRFSRV.Server".
    static void registerIn(ComponentFactory &factory, std::shared_ptr<State> state);

    void Clear() override;
    void SParam(const QString &name, const QVariant &value) override;
    int NFun(int function) override;
    QString GParamString(const QString &name) override;

    // Receipts as this simulator prints them.
    static QString paymentCheque(qint64 amountKopecks, int transaction);
    static QString refundCheque(qint64 amountKopecks, int transaction);
    static QString closeDayReport(int payments, qint64 paid, int refunds, qint64 refunded);

private:
    int pay();
    int refund();
    int closeDay();

    std::shared_ptr<State> m_state;
    QHash<QString, QVariant> m_in;
    QHash<QString, QString> m_out;
    qint64 m_pendingAmount = 0; // an approved payment awaiting confirmation
    bool m_pending = false;
};
