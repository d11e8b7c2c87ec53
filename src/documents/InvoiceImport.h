#pragma once

#include <QString>

class Clock;
class InvoiceFile;

namespace fb {
class Attachment;
}

// Writes a parsed supplier file as a new incoming invoice: the header, the
// missing trade names and the lines in one transaction, so a failure leaves
// nothing behind and names the line it stopped at.
class InvoiceImport
{
public:
    static constexpr int NumberWidth = 30;   // DISTRIB_NUM_DOC
    static constexpr int SupplierWidth = 50; // DISTRIB_NAME

    struct Result
    {
        bool ok = false;
        int documentId = 0;
        int lines = 0;
        int newNames = 0;
        QString error;
    };

    InvoiceImport(fb::Attachment &att, const Clock &clock) : m_att(att), m_clock(clock) {}

    Result run(const InvoiceFile &file, const QString &number, const QString &supplier);

    // What the pharmacist reads after the import: the lines loaded, and the
    // lines that need a look.
    static QString summary(const InvoiceFile &file, const Result &result);

private:
    fb::Attachment &m_att;
    const Clock &m_clock;
};
