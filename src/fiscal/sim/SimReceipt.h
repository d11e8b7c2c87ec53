#pragma once

#include "common/Decimal.h"

#include <QByteArray>
#include <QList>

// What every simulated register's receipt has: its lines (each with an
// amount) and its payments, and the sums the register checks them by.
struct SimPayment
{
    int type; // Fptr10SimState::PaymentKind
    Money sum;
};

template <class Line> struct SimReceipt
{
    QList<Line> lines;
    QList<SimPayment> payments;

    Money total() const
    {
        Money sum;
        for (const Line &l : lines)
            sum += l.amount;
        return sum;
    }

    Money paid() const
    {
        return paidWhere([](int) { return true; });
    }
    Money paidBy(int type) const
    {
        return paidWhere([type](int t) { return t == type; });
    }

private:
    template <class Pred> Money paidWhere(Pred pred) const
    {
        Money sum;
        for (const SimPayment &p : payments) {
            if (pred(p.type))
                sum += p.sum;
        }
        return sum;
    }
};

// The hash the simulators make their fiscal signs of (FNV-1a, 32 bits).
inline quint32 simFiscalHash(const QByteArray &data)
{
    quint32 h = 2166136261u;
    for (const char c : data) {
        h ^= quint8(c);
        h *= 16777619u;
    }
    return h;
}
