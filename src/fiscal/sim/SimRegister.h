#pragma once

#include "common/Decimal.h"
#include "fiscal/sim/Fptr10SimState.h"
#include "fiscal/sim/SimJournal.h"
#include "fiscal/sim/SimPrinter.h"
#include "fiscal/sim/SimReceipt.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

class Clock;

// The bookkeeping of a simulated fiscal register, shared by the Atol
// version 8 and Shtrih-M simulators: document numbering, the shift, cash
// counters, fiscal signs, the journal of printed documents (in the same
// format as the Atol version 10 simulator's) and the state saved between
// runs. The simulators decide what their component refuses; this class
// records what was accepted.
class SimRegister
{
public:
    using State = Fptr10SimState;

    struct Line
    {
        QString name;
        Money price;
        Quantity quantity;
        Money amount;
        int department = 1;
        QString tax;
        QString fractionalAmount; // "3/10" for parts of a pack
        QString barcode;
        int subject = 0; // tag 1212, 0 when not sent
        int method = 0;  // tag 1214, 0 when not sent
    };

    using Payment = SimPayment;

    struct Receipt : SimReceipt<Line>
    {
        State::ReceiptKind kind = State::Sell;
        QString operatorName;
        QString taxation;
        QStringList texts;
    };

    enum class Refusal { None, EmptyReceipt, NotEnoughPayment, CashlessOverpayment, NotEnoughCash };

    // The journal and the state live in folder; the state is read back here.
    SimRegister(const Clock &clock, const QString &folder, const char *journalFile,
                const char *stateFile);

    const State &state() const { return m_state; }
    const SimJournal &journal() const { return m_journal; }
    const Clock &clock() const { return m_clock; }

    // The fiscal drive's number, part of every fiscal sign.
    void setFnSerialNumber(const QString &serial) { m_fnSerial = serial; }

    bool shiftOpened() const { return m_state.shiftOpened; }
    // Open for more than 24 hours: the register takes no more receipts.
    bool shiftExpired() const;
    // Opens a shift and prints its document.
    void openShift(const QString &operatorName);

    Refusal checkPayments(const Receipt &r) const;
    // A refusal as the device's result code (its codes of the same names); 0 for none.
    template <class Codes> static int refusalCode(Refusal r)
    {
        switch (r) {
        case Refusal::EmptyReceipt:
            return Codes::EmptyReceipt;
        case Refusal::NotEnoughPayment:
            return Codes::NotEnoughPayment;
        case Refusal::CashlessOverpayment:
            return Codes::CashlessOverpayment;
        case Refusal::NotEnoughCash:
            return Codes::NotEnoughCash;
        case Refusal::None:
            break;
        }
        return 0;
    }
    // Registers a receipt that passed checkPayments and prints it; the cash
    // beyond the total is the change.
    void fiscalise(const Receipt &r);
    void cancel(const Receipt &r);

    bool canPayOut(Money sum) const { return sum <= m_state.drawer; }
    void cashIn(Money sum, const QString &operatorName);
    void cashOut(Money sum, const QString &operatorName);

    void xReport(const QString &operatorName);
    // Closes the shift with its report.
    void zReport(const QString &operatorName);
    void departmentsReport(const QString &operatorName);

    // A document header: kind, time, shift, operator.
    QJsonObject document(const QString &kind, const QString &operatorName) const;
    void write(const QJsonObject &document);

    // The printer is busy for ms milliseconds from now.
    void startPrinting(int ms) { m_printer.print(ms); }
    bool printing() const { return m_printer.busy(); }

private:
    QJsonObject receiptJson(const Receipt &r) const;
    QJsonObject reportJson(const QString &kind, const QString &operatorName) const;
    QString fiscalSign(int documentNumber, Money sum) const;
    void saveState() const;

    const Clock &m_clock;
    QString m_folder;
    const char *m_stateFile;
    SimJournal m_journal;
    State m_state;
    QString m_fnSerial;
    SimPrinter m_printer;
};
