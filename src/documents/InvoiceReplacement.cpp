/*
 * Supports replacing the stock sold from an incoming invoice before that invoice is deleted.
 * invoices lists documents to choose from, and rows lists every check line sold from the chosen
 * document's lines. setReplacement fills a row with another batch line and its names.
 * deleteWithReplacements re-points the check lines and deletes the document once complete accepts
 * the rows. The Row vector belongs to the caller and passes between these calls.
 */
#include "InvoiceReplacement.h"

#include "data/fb/Fb.h"

std::vector<InvoiceReplacement::Invoice> InvoiceReplacement::invoices()
{
    fb::Transaction tr = m_att.startTransaction();
    // The distributor's catalogue name wins over the name typed in the document; with neither, the
    // caption ends in "()". Captions read "<number> от dd.MM.yyyy (<supplier>)", newest document
    // first, with ties broken by the higher ID.
    fb::Statement st(m_att, tr,
                     QStringLiteral("SELECT PD.ID, TRIM(PD.NUM_DOC), PD.DATA_DOC, "
                                    "COALESCE(D.NAME_DISTRIB, PD.DISTRIB_NAME, '') "
                                    "FROM TBL_PRIHOD_DOC PD "
                                    "LEFT JOIN TBL_DISTRIBS D ON D.ID = PD.DISTRIB_ID "
                                    "ORDER BY PD.DATA_DOC DESC, PD.ID DESC"));
    std::vector<Invoice> out;
    while (st.next()) {
        const fb::Row r = st.row();
        out.push_back({r.toInt(0), r.toString(1) + QStringLiteral(" от ") +
                                       r.toDate(2).toString(QStringLiteral("dd.MM.yyyy")) +
                                       QStringLiteral(" (") + r.toString(3) + QStringLiteral(")")});
    }
    tr.commit();
    return out;
}

std::vector<InvoiceReplacement::Row> InvoiceReplacement::rows(int documentId)
{
    fb::Transaction tr = m_att.startTransaction();
    // The inner joins keep only check lines whose batch belongs to this document; trade and maker
    // names are left-joined, and rows are ordered by check time, then by line ID.
    fb::Statement st(
        m_att, tr,
        QStringLiteral("SELECT C.DT_CHECK, C.ID, TN.TRADE_NAME, FN.FABR_NAME, "
                       "CL.QNT_SALE, CL.PRICE_WITH_DISCOUNT, CL.ID, "
                       "CL.PRIHOD_DOC_TOVAR "
                       "FROM TBL_CHECK_LINES CL "
                       "JOIN TBL_CHECK C ON C.ID = CL.CHECK_ID "
                       "JOIN TBL_PRIHOD_DOC_LINES PDL ON PDL.ID = CL.PRIHOD_DOC_TOVAR "
                       "LEFT JOIN TBL_TRADE_NAME TN ON TN.SERVER_ID = PDL.TRADE_NAME_ID "
                       "LEFT JOIN TBL_FABR_NAME FN ON FN.SERVER_ID = PDL.FABR_NAME_ID "
                       "WHERE PDL.PRIHOD_DOC_ID = :ID ORDER BY C.DT_CHECK, CL.ID"));
    st.bind(QStringLiteral("ID"), documentId);
    std::vector<Row> out;
    while (st.next()) {
        const fb::Row r = st.row();
        Row row;
        row.checkDate = r.toDateTime(0);
        row.checkId = r.toInt(1);
        row.tradeName = r.toString(2);
        row.fabrName = r.toString(3);
        // Quantity and price are kept as text for display and are not written back.
        row.qnt = r.toString(4);
        row.priceWithDiscount = r.toString(5);
        row.checkLineId = r.toInt(6);
        row.soldBatch = r.toInt(7);
        out.push_back(row);
    }
    tr.commit();
    return out;
}

bool InvoiceReplacement::setReplacement(Row &row, int batchLineId)
{
    fb::Transaction tr = m_att.startTransaction();
    fb::Statement st(
        m_att, tr,
        QStringLiteral("SELECT TN.TRADE_NAME, FN.FABR_NAME "
                       "FROM TBL_PRIHOD_DOC_LINES PDL "
                       "LEFT JOIN TBL_TRADE_NAME TN ON TN.SERVER_ID = PDL.TRADE_NAME_ID "
                       "LEFT JOIN TBL_FABR_NAME FN ON FN.SERVER_ID = PDL.FABR_NAME_ID "
                       "WHERE PDL.ID = :ID"));
    st.bind(QStringLiteral("ID"), batchLineId);
    // An unknown batch line leaves the row untouched.
    if (!st.next())
        return false;
    row.replacement = batchLineId;
    row.replacementTrade = st.row().toString(0);
    row.replacementFabr = st.row().toString(1);
    return true;
}

bool InvoiceReplacement::complete(const std::vector<Row> &rows)
{
    // A row with no choice (0), or one pointing back at its own sold batch, blocks deletion. An
    // empty vector passes, so a document with no sold lines can be deleted at once.
    for (const Row &r : rows)
        if (r.replacement <= 0 || r.replacement == r.soldBatch)
            return false;
    return true;
}

bool InvoiceReplacement::deleteWithReplacements(int documentId, const std::vector<Row> &rows)
{
    fb::Transaction tr = m_att.startTransaction();
    // When the set is incomplete, nothing is written before the commit.
    const bool done = complete(rows);
    if (done) {
        fb::Statement repoint(m_att, tr,
                              QStringLiteral("UPDATE TBL_CHECK_LINES SET PRIHOD_DOC_TOVAR = :PID "
                                             "WHERE ID = :ID"));
        // Every check line is moved to its replacement before the document is deleted, so none
        // still names a batch of the document when it goes.
        for (const Row &r : rows) {
            repoint.bind(QStringLiteral("PID"), r.replacement)
                .bind(QStringLiteral("ID"), r.checkLineId);
            repoint.execute();
        }
        fb::Statement del(m_att, tr, QStringLiteral("DELETE FROM TBL_PRIHOD_DOC WHERE ID = :ID"));
        del.bind(QStringLiteral("ID"), documentId);
        del.execute();
    }
    tr.commit();
    return done;
}
