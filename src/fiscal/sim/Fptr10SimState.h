#pragma once

#include "common/Decimal.h"

#include <QDateTime>
#include <QJsonObject>
#include <QMap>
#include <QString>

// What the simulated register remembers between runs: its numbering, the
// shift, the cash counters of the shift and of the fiscal drive's life, and
// the last receipt. Saved as JSON beside the journal after every document.
struct Fptr10SimState
{
    static constexpr const char *FileName = "atol10-state.json";

    // Receipt kinds and payment kinds the counters keep apart.
    enum ReceiptKind { Sell, SellReturn, ReceiptKinds };
    enum PaymentKind { Cash, Electronically, Prepaid, Credit, Other, PaymentKinds };

    // Their names in the journal: "sell", "sellReturn"; "cash", "electronically", ...
    static QString kindName(ReceiptKind k);
    static QString paymentName(int type);

    struct Totals
    {
        Money payments[ReceiptKinds][PaymentKinds];
        int receipts[ReceiptKinds] = {};

        Money receiptsSum(ReceiptKind r) const;
        QJsonObject toJson() const;
        // As the journal's reports show them: counts and sums by kind names.
        QJsonObject journalJson() const;
        static Totals fromJson(const QJsonObject &o);
    };

    struct LastReceipt
    {
        int documentNumber = 0;
        int receiptNumber = 0;
        QString fiscalSign;
        Money sum;
        ReceiptKind kind = Sell;
        QDateTime time;
    };

    int documentNumber = 0; // last fiscal document
    int shiftNumber = 0;    // last shift opened
    int receiptNumber = 0;  // last receipt of the shift
    bool shiftOpened = false;
    QDateTime shiftOpenedAt;

    Totals shift;                       // zeroed by the Z report
    Totals nonNullable;                 // the fiscal drive's life
    Money cashIn;                       // of the shift
    Money cashOut;                      // of the shift
    Money drawer;                       // cash in the drawer
    QMap<int, Money> departmentSells;   // of the shift
    QMap<int, Money> departmentReturns; // of the shift

    bool hasLastReceipt = false;
    LastReceipt lastReceipt;

    QJsonObject toJson() const;
    static Fptr10SimState fromJson(const QJsonObject &o);

    // Clears what the Z report clears.
    void closeShift();

    // Books a fiscalised receipt (a SimReceipt with a kind): its numbers, its
    // payments (cash less the change) in the shift and the drive's counters,
    // the drawer, the departments and the last receipt, signed by
    // sign(document number, total). Returns the change.
    template <class Receipt, class Sign>
    Money book(const Receipt &r, const QDateTime &time, Sign sign)
    {
        const Money total = r.total();
        const Money change = r.paid() - total;
        ++documentNumber;
        ++receiptNumber;
        for (int p = 0; p < PaymentKinds; ++p) {
            Money sum = r.paidBy(p);
            if (p == Cash)
                sum -= change;
            shift.payments[r.kind][p] += sum;
            nonNullable.payments[r.kind][p] += sum;
        }
        ++shift.receipts[r.kind];
        ++nonNullable.receipts[r.kind];
        const Money cash = r.paidBy(Cash) - change;
        drawer += r.kind == Sell ? cash : -cash;
        for (const auto &l : r.lines)
            (r.kind == Sell ? departmentSells : departmentReturns)[l.department] += l.amount;
        hasLastReceipt = true;
        lastReceipt = {documentNumber, receiptNumber, sign(documentNumber, total),
                       total,          r.kind,        time};
        return change;
    }
};
