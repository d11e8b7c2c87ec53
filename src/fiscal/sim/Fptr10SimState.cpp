/*
 * Saves and restores the register's counters as JSON and resets the per-shift figures when a shift
 * closes. Money is carried as its string form, and department sums as objects keyed by department
 * number. Shift and non-nullable totals are carried as receipt-kind by payment-kind tables.
 * fromJson reads leniently: missing keys give zero values, short arrays leave the remaining cells
 * at their defaults, and an open shift without a readable opening time is read as closed.
 * journalJson gives the same totals with named kinds and payments for the journal.
 */
#include "Fptr10SimState.h"

#include <QJsonArray>

namespace {

// Money goes to JSON as its own string and comes back through Money::fromString.
QJsonValue money(Money m)
{
    return m.toString();
}

Money moneyFrom(const QJsonValue &v)
{
    return Money::fromString(v.toString());
}

QJsonObject departments(const QMap<int, Money> &m)
{
    QJsonObject o;
    for (auto it = m.constBegin(); it != m.constEnd(); ++it)
        o.insert(QString::number(it.key()), money(it.value()));
    return o;
}

// JSON keys are text, so department numbers are parsed back; a non-numeric key reads as department
// 0.
QMap<int, Money> departmentsFrom(const QJsonObject &o)
{
    QMap<int, Money> m;
    for (auto it = o.constBegin(); it != o.constEnd(); ++it)
        m.insert(it.key().toInt(), moneyFrom(it.value()));
    return m;
}

} // namespace

Money Fptr10SimState::Totals::receiptsSum(ReceiptKind r) const
{
    Money sum;
    for (const Money &m : payments[r])
        sum += m;
    return sum;
}

QJsonObject Fptr10SimState::Totals::toJson() const
{
    QJsonArray pays;
    // payments is written as one array per receipt kind, each holding one string per payment kind,
    // indexed by the enum values.
    for (int r = 0; r < ReceiptKinds; ++r) {
        QJsonArray row;
        for (int p = 0; p < PaymentKinds; ++p)
            row.append(money(payments[r][p]));
        pays.append(row);
    }
    return QJsonObject{
        {QStringLiteral("payments"), pays},
        {QStringLiteral("receipts"), QJsonArray{receipts[Sell], receipts[SellReturn]}},
    };
}

Fptr10SimState::Totals Fptr10SimState::Totals::fromJson(const QJsonObject &o)
{
    Totals t;
    const QJsonArray pays = o.value(QStringLiteral("payments")).toArray();
    // Both bounds guard the reads: a shorter saved table fills only its own cells, and a longer
    // one has its extra cells ignored.
    for (int r = 0; r < ReceiptKinds && r < pays.size(); ++r) {
        const QJsonArray row = pays.at(r).toArray();
        for (int p = 0; p < PaymentKinds && p < row.size(); ++p)
            t.payments[r][p] = moneyFrom(row.at(p));
    }
    const QJsonArray counts = o.value(QStringLiteral("receipts")).toArray();
    for (int r = 0; r < ReceiptKinds && r < counts.size(); ++r)
        t.receipts[r] = counts.at(r).toInt();
    return t;
}

QJsonObject Fptr10SimState::toJson() const
{
    QJsonObject o{
        {QStringLiteral("documentNumber"), documentNumber},
        {QStringLiteral("shiftNumber"), shiftNumber},
        {QStringLiteral("receiptNumber"), receiptNumber},
        {QStringLiteral("shiftOpened"), shiftOpened},
        {QStringLiteral("shiftOpenedAt"), shiftOpenedAt.toString(Qt::ISODate)},
        {QStringLiteral("shift"), shift.toJson()},
        {QStringLiteral("nonNullable"), nonNullable.toJson()},
        {QStringLiteral("cashIn"), money(cashIn)},
        {QStringLiteral("cashOut"), money(cashOut)},
        {QStringLiteral("drawer"), money(drawer)},
        {QStringLiteral("departmentSells"), departments(departmentSells)},
        {QStringLiteral("departmentReturns"), departments(departmentReturns)},
    };
    if (hasLastReceipt) {
        o.insert(QStringLiteral("lastReceipt"),
                 QJsonObject{
                     {QStringLiteral("documentNumber"), lastReceipt.documentNumber},
                     {QStringLiteral("receiptNumber"), lastReceipt.receiptNumber},
                     {QStringLiteral("fiscalSign"), lastReceipt.fiscalSign},
                     {QStringLiteral("sum"), money(lastReceipt.sum)},
                     {QStringLiteral("kind"), int(lastReceipt.kind)},
                     {QStringLiteral("time"), lastReceipt.time.toString(Qt::ISODate)},
                 });
    }
    return o;
}

Fptr10SimState Fptr10SimState::fromJson(const QJsonObject &o)
{
    Fptr10SimState s;
    s.documentNumber = o.value(QStringLiteral("documentNumber")).toInt();
    s.shiftNumber = o.value(QStringLiteral("shiftNumber")).toInt();
    s.receiptNumber = o.value(QStringLiteral("receiptNumber")).toInt();
    s.shiftOpened = o.value(QStringLiteral("shiftOpened")).toBool();
    s.shiftOpenedAt =
        QDateTime::fromString(o.value(QStringLiteral("shiftOpenedAt")).toString(), Qt::ISODate);
    // An open shift needs its opening time, so without a valid time the shift is read as closed.
    if (s.shiftOpened && !s.shiftOpenedAt.isValid())
        s.shiftOpened = false;
    s.shift = Totals::fromJson(o.value(QStringLiteral("shift")).toObject());
    s.nonNullable = Totals::fromJson(o.value(QStringLiteral("nonNullable")).toObject());
    s.cashIn = moneyFrom(o.value(QStringLiteral("cashIn")));
    s.cashOut = moneyFrom(o.value(QStringLiteral("cashOut")));
    s.drawer = moneyFrom(o.value(QStringLiteral("drawer")));
    s.departmentSells = departmentsFrom(o.value(QStringLiteral("departmentSells")).toObject());
    s.departmentReturns = departmentsFrom(o.value(QStringLiteral("departmentReturns")).toObject());
    const QJsonValue last = o.value(QStringLiteral("lastReceipt"));
    // lastReceipt is written only when hasLastReceipt is set, so its presence restores that flag.
    if (last.isObject()) {
        const QJsonObject l = last.toObject();
        s.hasLastReceipt = true;
        s.lastReceipt.documentNumber = l.value(QStringLiteral("documentNumber")).toInt();
        s.lastReceipt.receiptNumber = l.value(QStringLiteral("receiptNumber")).toInt();
        s.lastReceipt.fiscalSign = l.value(QStringLiteral("fiscalSign")).toString();
        s.lastReceipt.sum = moneyFrom(l.value(QStringLiteral("sum")));
        // Any kind other than the SellReturn value, a missing one included, reads as Sell.
        s.lastReceipt.kind =
            l.value(QStringLiteral("kind")).toInt() == SellReturn ? SellReturn : Sell;
        s.lastReceipt.time =
            QDateTime::fromString(l.value(QStringLiteral("time")).toString(), Qt::ISODate);
    }
    return s;
}

// Clears only the per-shift figures. The shift, document and receipt numbers, the nonNullable
// totals, the drawer and the last receipt carry over.
void Fptr10SimState::closeShift()
{
    shiftOpened = false;
    shift = Totals();
    cashIn = Money();
    cashOut = Money();
    departmentSells.clear();
    departmentReturns.clear();
}

QString Fptr10SimState::kindName(ReceiptKind k)
{
    return k == SellReturn ? QStringLiteral("sellReturn") : QStringLiteral("sell");
}

QString Fptr10SimState::paymentName(int type)
{
    // Any type without a case, including an unknown one, is named "other".
    switch (type) {
    case Cash:
        return QStringLiteral("cash");
    case Electronically:
        return QStringLiteral("electronically");
    case Prepaid:
        return QStringLiteral("prepaid");
    case Credit:
        return QStringLiteral("credit");
    default:
        return QStringLiteral("other");
    }
}

// The journal form keys each receipt kind by its name and gives its count plus one money string
// per payment name; for example, {"sell": {"count": 2, "cash": …}}.
QJsonObject Fptr10SimState::Totals::journalJson() const
{
    QJsonObject out;
    for (int r = 0; r < ReceiptKinds; ++r) {
        QJsonObject kind{{QStringLiteral("count"), receipts[r]}};
        for (int p = 0; p < PaymentKinds; ++p)
            kind.insert(paymentName(p), payments[r][p].toString());
        out.insert(kindName(ReceiptKind(r)), kind);
    }
    return out;
}
