#pragma once

#include "common/Decimal.h"

#include <QDateTime>
#include <QString>

#include <vector>

namespace fb {
class Attachment;
} // namespace fb

// One deferred check of the list.
struct ReservedCheck
{
    int id = 0;
    QString userName;
    QDateTime dtReservation;
    Money sumWithDiscount;
    QString nameClient;
    int typeClient = -1; // -1: no client
    int typePay = 0;
    int useKkm = 0;
};

// One line of a deferred check, its sums rounded for display.
struct ReservedLine
{
    QString tradeName;
    QString fabrName;
    Quantity qntSale;
    Money priceSale;
    Money sumLine;
    Decimal<2> discountProc;
    Money discountSum;
    Money priceWithDiscount;
    Money sumWithDiscount;
};

// The deferred checks (state 2): the list, the lines of one, and taking one
// back into the check window. Plain reads in short transactions, so that a
// bench can time them and a test can drive them without a window.
class ReservedList
{
public:
    // The client-kind filter: the combo box index minus 1.
    static constexpr int AllClients = -1;
    static constexpr int Employee = 0;

    explicit ReservedList(fb::Attachment &att) : m_att(att) {}

    // Deferred checks with lines, newest id first; the check open in the
    // check window (`currentCheck`) is never among them.
    std::vector<ReservedCheck> checks(int currentCheck, int typeClient = AllClients);
    std::vector<ReservedLine> lines(int checkId);
    // Deferred checks with lines, for the reserve tab's counter.
    int count();

    // Takes a deferred check back (state 2 -> 1, this connection's). False
    // when it is no longer deferred: another terminal took, paid or turned it
    // into an invoice first. Throws fb::Error on other database errors.
    bool takeBack(int checkId);

private:
    fb::Attachment &m_att;
};
