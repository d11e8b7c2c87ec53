/*
 * Keeps a simulated register's books. The constructor reloads the saved state. Each operation
 * changes m_state, builds a JSON document on the header from document() and appends it to the
 * journal; operations that change numbers or counters then save the state. fiscalise expects a
 * receipt that passed checkPayments and hands the booking to State::book with fiscalSign as the
 * signer. Reports read the shift's totals, and the Z report numbers itself before clearing the
 * shift.
 */
#include "SimRegister.h"

#include "common/Clock.h"
#include "fiscal/sim/SimFiles.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>

SimRegister::SimRegister(const Clock &clock, const QString &folder, const char *journalFile,
                         const char *stateFile)
    : m_clock(clock), m_folder(folder), m_stateFile(stateFile),
      m_journal(folder, QString::fromLatin1(journalFile)), m_printer(clock)
{
    // A missing file, or one that is not a JSON object, leaves the default state: numbering from
    // zero and no shift open.
    if (const auto data = SimFiles::read(folder, stateFile)) {
        const QJsonDocument doc = QJsonDocument::fromJson(*data);
        if (doc.isObject())
            m_state = State::fromJson(doc.object());
    }
}

bool SimRegister::shiftExpired() const
{
    // Strictly more than 24 hours, so a shift opened exactly 24 hours ago still takes receipts;
    // always false with no shift open.
    return m_state.shiftOpened && m_state.shiftOpenedAt.secsTo(m_clock.now()) > 24 * 3600;
}

QJsonObject SimRegister::document(const QString &kind, const QString &operatorName) const
{
    // Reads the current shift number, so a caller that changes it must do so before building the
    // header.
    return QJsonObject{
        {QStringLiteral("kind"), kind},
        {QStringLiteral("time"), m_clock.now().toString(Qt::ISODate)},
        {QStringLiteral("shiftNumber"), m_state.shiftNumber},
        {QStringLiteral("operator"), operatorName},
    };
}

void SimRegister::write(const QJsonObject &document)
{
    m_journal.append(document);
}

void SimRegister::saveState() const
{
    SimFiles::save(m_folder, m_stateFile,
                   QJsonDocument(m_state.toJson()).toJson(QJsonDocument::Indented));
}

QString SimRegister::fiscalSign(int documentNumber, Money sum) const
{
    // The fiscal drive's serial, the document number, the sum and the current time are joined by
    // "|" and hashed; the same number and sum signed in another second give another sign.
    const QByteArray data = m_fnSerial.toLatin1() + '|' + QByteArray::number(documentNumber) + '|' +
                            sum.toString().toLatin1() + '|' +
                            m_clock.now().toString(Qt::ISODate).toLatin1();
    return QString::number(simFiscalHash(data));
}

void SimRegister::openShift(const QString &operatorName)
{
    // Clears the previous shift's counters first, so the new shift always starts from zero.
    m_state.closeShift();
    ++m_state.shiftNumber;
    // Opening a shift is itself a fiscal document; receipt numbering restarts, so the shift's
    // first receipt is number 1.
    ++m_state.documentNumber;
    m_state.receiptNumber = 0;
    m_state.shiftOpened = true;
    m_state.shiftOpenedAt = m_clock.now();
    QJsonObject doc = document(QStringLiteral("openShift"), operatorName);
    doc.insert(QStringLiteral("documentNumber"), m_state.documentNumber);
    // Signed with a default Money as its sum.
    doc.insert(QStringLiteral("fiscalSign"), fiscalSign(m_state.documentNumber, Money()));
    write(doc);
    // The journal is written first, then the state, as in every operation that changes numbers or
    // counters.
    saveState();
}

// Checks run in this order and the first failure is returned. Example: a total of 100 paid by card
// 120 passes the payment check but fails CashlessOverpayment, since only cash may exceed the total
// and make change.
SimRegister::Refusal SimRegister::checkPayments(const Receipt &r) const
{
    if (r.lines.isEmpty())
        return Refusal::EmptyReceipt;
    const Money total = r.total();
    if (r.paid() < total)
        return Refusal::NotEnoughPayment;
    if (r.paid() - r.paidBy(State::Cash) > total)
        return Refusal::CashlessOverpayment;
    if (r.kind == State::SellReturn) {
        // The cash that leaves the drawer is the cash paid less the change: total 100 with cash
        // 150 gives change 50 and cash back 100, which the drawer must hold.
        const Money cashBack = r.paidBy(State::Cash) - (r.paid() - total);
        if (cashBack > m_state.drawer)
            return Refusal::NotEnoughCash;
    }
    return Refusal::None;
}

QJsonObject SimRegister::receiptJson(const Receipt &r) const
{
    QJsonArray lines;
    for (const Line &l : r.lines) {
        QJsonObject o{
            {QStringLiteral("name"), l.name},
            {QStringLiteral("price"), l.price.toString()},
            {QStringLiteral("quantity"), SimJournal::quantityText(l.quantity)},
            {QStringLiteral("amount"), l.amount.toString()},
            {QStringLiteral("department"), l.department},
            {QStringLiteral("tax"), l.tax},
        };
        // Optional fields appear only when set; subject and method go under their tag numbers and
        // are left out when 0.
        if (!l.fractionalAmount.isEmpty())
            o.insert(QStringLiteral("fractionalAmount"), l.fractionalAmount);
        if (!l.barcode.isEmpty())
            o.insert(QStringLiteral("barcode"), l.barcode);
        if (l.subject)
            o.insert(QStringLiteral("1212"), l.subject);
        if (l.method)
            o.insert(QStringLiteral("1214"), l.method);
        lines.append(o);
    }
    QJsonArray payments;
    for (const Payment &p : r.payments)
        payments.append(QJsonObject{{QStringLiteral("type"), State::paymentName(p.type)},
                                    {QStringLiteral("sum"), p.sum.toString()}});
    QJsonObject doc = document(State::kindName(r.kind), r.operatorName);
    // Always written as false.
    doc.insert(QStringLiteral("electronically"), false);
    if (!r.taxation.isEmpty())
        doc.insert(QStringLiteral("taxation"), r.taxation);
    doc.insert(QStringLiteral("lines"), lines);
    doc.insert(QStringLiteral("payments"), payments);
    doc.insert(QStringLiteral("total"), r.total().toString());
    if (!r.texts.isEmpty())
        doc.insert(QStringLiteral("texts"), QJsonArray::fromStringList(r.texts));
    return doc;
}

void SimRegister::fiscalise(const Receipt &r)
{
    // book does the numbering, counters, drawer and last receipt and returns the change; the
    // journal entry takes its numbers and sign from lastReceipt, so the two match.
    const Money change = m_state.book(
        r, m_clock.now(), [this](int number, Money sum) { return fiscalSign(number, sum); });
    const State::LastReceipt &last = m_state.lastReceipt;

    QJsonObject doc = receiptJson(r);
    doc.insert(QStringLiteral("documentNumber"), last.documentNumber);
    doc.insert(QStringLiteral("receiptNumber"), last.receiptNumber);
    doc.insert(QStringLiteral("fiscalSign"), last.fiscalSign);
    doc.insert(QStringLiteral("change"), change.toString());
    write(doc);
    saveState();
}

void SimRegister::cancel(const Receipt &r)
{
    QJsonObject doc = receiptJson(r);
    // The receipt's own document with kind replaced and the receipt type kept in receiptType;
    // nothing is counted, numbered or saved.
    doc.insert(QStringLiteral("kind"), QStringLiteral("cancelledReceipt"));
    doc.insert(QStringLiteral("receiptType"), State::kindName(r.kind));
    write(doc);
}

void SimRegister::cashIn(Money sum, const QString &operatorName)
{
    m_state.cashIn += sum;
    // Cash in raises both the shift's cash-in counter and the drawer.
    m_state.drawer += sum;
    QJsonObject doc = document(QStringLiteral("cashIn"), operatorName);
    doc.insert(QStringLiteral("sum"), sum.toString());
    write(doc);
    saveState();
}

void SimRegister::cashOut(Money sum, const QString &operatorName)
{
    m_state.cashOut += sum;
    // Lowers the drawer without testing it; canPayOut is the separate test of whether the drawer
    // holds sum.
    m_state.drawer -= sum;
    QJsonObject doc = document(QStringLiteral("cashOut"), operatorName);
    doc.insert(QStringLiteral("sum"), sum.toString());
    write(doc);
    saveState();
}

QJsonObject SimRegister::reportJson(const QString &kind, const QString &operatorName) const
{
    QJsonObject doc = document(kind, operatorName);
    // Only the shift's totals are reported, not the fiscal drive's life totals.
    doc.insert(QStringLiteral("totals"), m_state.shift.journalJson());
    doc.insert(QStringLiteral("cashIn"), m_state.cashIn.toString());
    doc.insert(QStringLiteral("cashOut"), m_state.cashOut.toString());
    doc.insert(QStringLiteral("drawer"), m_state.drawer.toString());
    return doc;
}

void SimRegister::xReport(const QString &operatorName)
{
    // The X report has no number and changes no state, so nothing is saved.
    write(reportJson(QStringLiteral("xReport"), operatorName));
}

void SimRegister::zReport(const QString &operatorName)
{
    // Built before closeShift, so the report carries the closing shift's totals and number;
    // shiftNumber is raised only by the next openShift.
    QJsonObject doc = reportJson(QStringLiteral("closeShift"), operatorName);
    ++m_state.documentNumber;
    doc.insert(QStringLiteral("documentNumber"), m_state.documentNumber);
    doc.insert(QStringLiteral("fiscalSign"), fiscalSign(m_state.documentNumber, Money()));
    m_state.closeShift();
    write(doc);
    saveState();
}

void SimRegister::departmentsReport(const QString &operatorName)
{
    QJsonObject departments;
    // The two department lists are concatenated, which can repeat and unorder numbers, hence sort
    // then unique. A department with only one kind reports the other as a default Money.
    QList<int> numbers = m_state.departmentSells.keys() + m_state.departmentReturns.keys();
    std::sort(numbers.begin(), numbers.end());
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    for (int n : numbers) {
        departments.insert(
            QString::number(n),
            QJsonObject{
                {QStringLiteral("sell"), m_state.departmentSells.value(n).toString()},
                {QStringLiteral("sellReturn"), m_state.departmentReturns.value(n).toString()},
            });
    }
    QJsonObject doc = document(QStringLiteral("departmentsReport"), operatorName);
    doc.insert(QStringLiteral("departments"), departments);
    // Written to the journal only, with no number and no state change.
    write(doc);
}
