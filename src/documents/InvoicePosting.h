#pragma once

#include "common/Decimal.h"

#include <QString>

namespace fb {
class Attachment;
}

// Brings a loaded invoice onto the stock of a storage: retail prices from
// the purchase prices and a markup, balances equal to the quantities,
// STATUS_NAKLAD 3. The program itself never posts; cash-admin, the demo and
// the tests do.
class InvoicePosting
{
public:
    static constexpr int Posted = 3;

    struct Result
    {
        bool ok = false;
        int lines = 0;
        Money sumRozn;
        QString error;
    };

    explicit InvoicePosting(fb::Attachment &att) : m_att(att) {}

    // markupPercent: 25.00 makes 100.00 into 125.00.
    Result post(int documentId, int storageId, Decimal<2> markupPercent);

    // purchase × (1 + markup/100), rounded half away from zero to kopecks
    static Money retailPrice(Money purchase, Decimal<2> markupPercent);

private:
    fb::Attachment &m_att;
};
