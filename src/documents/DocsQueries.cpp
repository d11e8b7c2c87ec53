/*
 * Builds the documents window's SQL with its parameters and runs the few writes it needs. Each
 * list function adds fixed condition fragments for the filters that are set and a bound value for
 * each, returning a Query that fetch() runs on a transaction the caller owns. The writers
 * updateLine, deleteInvoice and deleteCheck each start and commit their own transaction. fetch()
 * keeps the column names beside the raw rows so DocsGrid::fill can find fields by name.
 */
#include "DocsQueries.h"

namespace DocsQueries {

QString allSuppliers()
{
    return QStringLiteral("<Все поставщики>");
}

Query invoiceList(const InvoiceFilter &filter)
{
    Query q;
    // "WHERE 1 = 1" lets every optional condition be appended with a plain " AND ...".
    q.sql = QStringLiteral("SELECT PD.ID, PD.NUM_DOC, PD.DATA_DOC, PD.DISTRIB_NAME, "
                           "PD.DISTRIB_NUM_DOC, PD.DISTRIB_DATA_DOC, PD.SUM_ROZN "
                           "FROM TBL_PRIHOD_DOC PD WHERE 1 = 1");
    if (filter.from) {
        // Both sides are cast to DATE so the bounds compare whole days and ignore the time of day;
        // both bounds are inclusive.
        q.sql += QStringLiteral(" AND CAST(PD.DATA_DOC AS DATE) >= CAST(:FROM_DATA AS DATE)");
        q.bindings.emplace_back(QStringLiteral("FROM_DATA"), *filter.from);
    }
    if (filter.to) {
        q.sql += QStringLiteral(" AND CAST(PD.DATA_DOC AS DATE) <= CAST(:TO_DATA AS DATE)");
        q.bindings.emplace_back(QStringLiteral("TO_DATA"), *filter.to);
    }
    if (filter.supplier) {
        // the empty name also stands for documents without one
        q.sql += filter.supplier->isEmpty()
                     ? QStringLiteral(" AND COALESCE(PD.DISTRIB_NAME, '') = ''")
                     : QStringLiteral(" AND PD.DISTRIB_NAME = :DISTRIB_NAME");
        if (!filter.supplier->isEmpty())
            q.bindings.emplace_back(QStringLiteral("DISTRIB_NAME"), *filter.supplier);
    }
    // Newest first, with the id breaking ties between documents of the same date.
    q.sql += QStringLiteral(" ORDER BY PD.DATA_DOC DESC, PD.ID DESC");
    return q;
}

Query invoiceLines(int documentId)
{
    Query q;
    // The left joins keep lines whose goods or maker has no name row; the four sums are computed
    // by the server per line.
    q.sql = QStringLiteral(
        "SELECT PDL.ID, TN.TRADE_NAME, FN.FABR_NAME, PDL.QNT, PDL.SERIES_TOVAR, PDL.GDATE, "
        "PDL.PRICE_DISTR, PDL.PRICE_ROZN, PDL.QNT_BALANCE, PDL.QNT_RESERVED, PDL.SERTIF, "
        "PDL.SERTDATE, PDL.SERTORG, PDL.EAN13, PDL.GNVLS, PDL.FASOVKA, "
        "PDL.PRICE_DISTR * PDL.QNT AS SUM_DISTR, PDL.PRICE_ROZN * PDL.QNT AS SUM_ROZN, "
        "PDL.PRICE_DISTR * PDL.QNT_BALANCE AS SUM_BALANCE, "
        "PDL.PRICE_ROZN * PDL.QNT_RESERVED AS SUM_RESERVED "
        "FROM TBL_PRIHOD_DOC_LINES PDL "
        "LEFT JOIN TBL_TRADE_NAME TN ON TN.SERVER_ID = PDL.TRADE_NAME_ID "
        "LEFT JOIN TBL_FABR_NAME FN ON FN.SERVER_ID = PDL.FABR_NAME_ID "
        "WHERE PDL.PRIHOD_DOC_ID = :ID ORDER BY TN.TRADE_NAME, FN.FABR_NAME, PDL.ID");
    q.bindings.emplace_back(QStringLiteral("ID"), int64_t(documentId));
    return q;
}

Query supplierNames()
{
    // COALESCE folds NULL names into '', so NULL and empty appear once, as the empty name.
    return {QStringLiteral("SELECT DISTINCT COALESCE(DISTRIB_NAME, '') FROM TBL_PRIHOD_DOC "
                           "ORDER BY 1"),
            {}};
}

QStringList editableLineColumns()
{
    return {QStringLiteral("QNT"),         QStringLiteral("SERIES_TOVAR"),
            QStringLiteral("PRICE_DISTR"), QStringLiteral("PRICE_ROZN"),
            QStringLiteral("SERTIF"),      QStringLiteral("SERTDATE"),
            QStringLiteral("SERTORG"),     QStringLiteral("EAN13"),
            QStringLiteral("GNVLS"),       QStringLiteral("FASOVKA")};
}

bool updateLine(fb::Attachment &att, int lineId, const QString &column, const fb::Value &value)
{
    // the column name comes from the fixed list, never from outside
    const QStringList columns = editableLineColumns();
    // Matching is case-insensitive on input, but the SQL uses the list's own spelling, so the
    // statement text only ever holds one of these fixed column names.
    const int index = columns.indexOf(column.toUpper());
    if (index < 0)
        return false;
    // An unknown column returns false before any transaction starts.
    fb::Transaction tr = att.startTransaction();
    fb::Statement st(att, tr,
                     QStringLiteral("UPDATE TBL_PRIHOD_DOC_LINES SET %1 = :VALUE WHERE ID = :ID")
                         .arg(columns[index]));
    st.bind(QStringLiteral("VALUE"), value).bind(QStringLiteral("ID"), lineId);
    st.execute();
    tr.commit();
    return true;
}

Deletion deleteInvoice(fb::Attachment &att, int documentId)
{
    // A read-committed transaction for the delete alone.
    fb::Transaction tr = att.startTransaction(fb::Attachment::Isolation::ReadCommitted, false);
    try {
        fb::Statement st(att, tr, QStringLiteral("DELETE FROM TBL_PRIHOD_DOC WHERE ID = :ID"));
        st.bind(QStringLiteral("ID"), documentId);
        st.execute();
        tr.commit();
    } catch (const fb::Error &e) {
        // A foreign-key error (sold lines still point at the document) maps to Refused and a lock
        // conflict to Busy; any other database error is rethrown to the caller.
        if (e.isForeignKeyViolation())
            return Deletion::Refused;
        if (e.isLockConflict())
            return Deletion::Busy;
        throw;
    }
    return Deletion::Deleted;
}

Query checkList(const CheckFilter &filter)
{
    Query q;
    // Only posted checks (state 3) are listed, and returns (state 4) too when :VIEW_VOZVRAT is
    // bound to 1; the toggle is a parameter, so the text is the same either way.
    q.sql = QStringLiteral(
        "SELECT CL.ID, CL.DOC_NUM, CL.DT_CHECK, CL.DT_CLOSED, CL.SUM_CHECK, "
        "CL.POSITIONS_IN_CHECK, CL.PROC_DISCOUNT_CHECK, CL.SUM_DISCOUNT_CHECK, CL.USER_ID, "
        "CL.STATE_CHECK, CL.TYPE_PAY, CL.NUM_KKM, U.USERNAME, TP.NAME_PAY "
        "FROM TBL_CHECK CL LEFT JOIN TBL_USERS U ON U.ID = CL.USER_ID "
        "LEFT JOIN TBL_TYPES_PAY TP ON TP.ID = CL.TYPE_PAY "
        "WHERE CL.STORAGE_ID = :STORAGE "
        "AND (CL.STATE_CHECK = 3 OR (:VIEW_VOZVRAT = 1 AND CL.STATE_CHECK = 4))");
    q.bindings.emplace_back(QStringLiteral("STORAGE"), int64_t(filter.storage));
    q.bindings.emplace_back(QStringLiteral("VIEW_VOZVRAT"), int64_t(filter.showReturns ? 1 : 0));
    if (filter.from) {
        q.sql += QStringLiteral(" AND CAST(CL.DT_CLOSED AS DATE) >= CAST(:FROM_DATA AS DATE)");
        q.bindings.emplace_back(QStringLiteral("FROM_DATA"), *filter.from);
    }
    if (filter.to) {
        q.sql += QStringLiteral(" AND CAST(CL.DT_CLOSED AS DATE) <= CAST(:TO_DATA AS DATE)");
        q.bindings.emplace_back(QStringLiteral("TO_DATA"), *filter.to);
    }
    // Zero and negative user ids, AllUsers included, add no user condition.
    if (filter.userId > 0) {
        q.sql += QStringLiteral(" AND CL.USER_ID = :USER_ID");
        q.bindings.emplace_back(QStringLiteral("USER_ID"), int64_t(filter.userId));
    }
    // WithRegister needs a pay kind marked USE_KKM = 1; WithoutRegister also takes checks whose
    // pay kind has no TBL_TYPES_PAY row, through the COALESCE on the left join. A positive kind
    // filters on that exact kind, and AllPayments or 0 add nothing.
    if (filter.payKind == WithRegister)
        q.sql += QStringLiteral(" AND TP.USE_KKM = 1");
    else if (filter.payKind == WithoutRegister)
        q.sql += QStringLiteral(" AND COALESCE(TP.USE_KKM, 0) = 0");
    else if (filter.payKind > 0) {
        q.sql += QStringLiteral(" AND CL.TYPE_PAY = :TYPE_PAY");
        q.bindings.emplace_back(QStringLiteral("TYPE_PAY"), int64_t(filter.payKind));
    }
    q.sql += QStringLiteral(" ORDER BY CL.DT_CLOSED DESC, CL.ID DESC");
    return q;
}

Query checkLines(int checkId)
{
    Query q;
    // Packed items get a "(1/N) " prefix. The inner join with the invoice lines leaves out check
    // lines without a batch. Sums of picking lines multiply the picking quantity by its price
    // truncated to kopecks; other lines truncate quantity to 3 and price to 2 decimals and round
    // the product: 0.3333 at 100.00 gives 0.333 × 100.00 = 33.30.
    q.sql = QStringLiteral(
        "SELECT TCL.ID, IIF(PDL.FASOVKA_PACK > 1, '(1/' || PDL.FASOVKA_PACK || ') ' || "
        "TN.TRADE_NAME, TN.TRADE_NAME) AS TRADE_NAME, FN.FABR_NAME, TCL.QNT_SALE, "
        "TCL.PRICE_SALE, "
        "IIF(TCL.PICKING_ID > 0, TCL.PICKING_QNT * TRUNC(P.NEW_PRICE, 2), "
        "ROUND(TRUNC(TCL.QNT_SALE, 3) * TRUNC(TCL.PRICE_SALE, 2), 2)) AS SUM_SALE, "
        "TCL.DISCOUNT_PROC, TCL.DISCOUNT_SUM, TCL.PRICE_WITH_DISCOUNT, "
        "IIF(TCL.PICKING_ID > 0, TCL.PICKING_QNT * TRUNC(TCL.PICKING_PRICE_WITH_DISCOUNT, 2), "
        "ROUND(TRUNC(TCL.QNT_SALE, 3) * TRUNC(TCL.PRICE_WITH_DISCOUNT, 2), 2)) "
        "AS SUM_WITH_DISCOUNT "
        "FROM TBL_CHECK_LINES TCL "
        "JOIN TBL_PRIHOD_DOC_LINES PDL ON PDL.ID = TCL.PRIHOD_DOC_TOVAR "
        "LEFT JOIN TBL_TRADE_NAME TN ON TN.SERVER_ID = PDL.TRADE_NAME_ID "
        "LEFT JOIN TBL_FABR_NAME FN ON FN.SERVER_ID = PDL.FABR_NAME_ID "
        "LEFT JOIN TBL_PICKING P ON P.ID = TCL.PICKING_ID "
        "WHERE TCL.CHECK_ID = :ID ORDER BY TCL.ID");
    q.bindings.emplace_back(QStringLiteral("ID"), int64_t(checkId));
    return q;
}

QString checkStateText(int state)
{
    // Any state other than 2, 3 or 4 shows as an unknown status.
    switch (state) {
    case 2:
        return QStringLiteral("Резерв");
    case 3:
        return QStringLiteral("Проведен");
    case 4:
        return QStringLiteral("Возврат");
    default:
        return QStringLiteral("Неизвестный статус");
    }
}

bool canReturn(int typePay)
{
    return typePay == 1 || typePay == 2;
}

void deleteCheck(fb::Attachment &att, int checkId)
{
    // The check row is deleted in its own committed transaction.
    fb::Transaction tr = att.startTransaction();
    fb::Statement st(att, tr, QStringLiteral("DELETE FROM TBL_CHECK WHERE ID = :ID"));
    st.bind(QStringLiteral("ID"), checkId);
    st.execute();
    tr.commit();
}

Query orders(bool in)
{
    // The two tables differ in their fifth column: FROM_NAME for cash-in, TO_NAME for cash-out.
    return {
        in ? QStringLiteral("SELECT ID, NUM_ORDER, DATA_ORDER, SUM_ORDER, FROM_NAME, "
                            "OSNOVANIE FROM TBL_IN_KKM_ORDER ORDER BY DATA_ORDER DESC, ID DESC")
           : QStringLiteral("SELECT ID, NUM_ORDER, DATA_ORDER, SUM_ORDER, TO_NAME, "
                            "OSNOVANIE FROM TBL_OUT_KKM_ORDER ORDER BY DATA_ORDER DESC, ID DESC"),
        {}};
}

// Runs on the caller's transaction and does not commit it.
Table fetch(fb::Attachment &att, fb::Transaction &tr, const Query &query)
{
    fb::Statement st(att, tr, query.sql);
    for (const auto &[name, value] : query.bindings)
        st.bind(name, value);
    Table t;
    st.execute();
    bool first = true;
    while (st.next()) {
        const fb::Row row = st.row();
        // Column names come from the first row, so an empty result has no columns and every
        // indexOf gives -1.
        if (first) {
            for (int i = 0; i < row.columnCount(); ++i)
                t.columns << row.columnName(i);
            first = false;
        }
        std::vector<fb::Value> values;
        values.reserve(size_t(row.columnCount()));
        for (int i = 0; i < row.columnCount(); ++i)
            values.push_back(row.value(i));
        t.rows.push_back(std::move(values));
    }
    return t;
}

} // namespace DocsQueries
