#pragma once

#include <QDateTime>
#include <QString>

#include <vector>

namespace fb {
class Attachment;
}

// The logic of the replacement window: the sold check lines of an invoice,
// their replacement batches, and the deletion once every line has one.
class InvoiceReplacement
{
public:
    struct Invoice
    {
        int id = 0;
        QString caption; // "<NUM_DOC> от <DATA_DOC> (<supplier>)"
    };
    struct Row
    {
        QDateTime checkDate;
        int checkId = 0;
        QString tradeName;
        QString fabrName;
        QString qnt;
        QString priceWithDiscount;
        int checkLineId = 0;
        int soldBatch = 0;   // PRIHOD_DOC_TOVAR now
        int replacement = 0; // 0: none chosen yet
        QString replacementTrade;
        QString replacementFabr;
    };

    explicit InvoiceReplacement(fb::Attachment &att) : m_att(att) {}

    std::vector<Invoice> invoices();
    // One row per sold check line of the invoice's lines.
    std::vector<Row> rows(int documentId);
    // Sets the replacement batch of a row with its names; false when the
    // batch does not exist.
    bool setReplacement(Row &row, int batchLineId);

    // Every row has a replacement and none replaces a batch by itself.
    static bool complete(const std::vector<Row> &rows);
    // When complete: re-points every check line, deletes the invoice and
    // returns true; otherwise changes nothing and returns false. The
    // transaction is committed at the end either way. Throws fb::Error.
    bool deleteWithReplacements(int documentId, const std::vector<Row> &rows);

private:
    fb::Attachment &m_att;
};
