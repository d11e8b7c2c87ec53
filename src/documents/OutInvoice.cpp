/*
 * Reads and writes the outgoing invoice, a check in TBL_CHECK whose payment kind is an expense
 * reason. payKinds loads TBL_TYPES_PAY and expenseReasons filters out the register's own kinds.
 * header and lines only build bound queries for DocsQueries to run. The remaining writes go
 * through run, which gives every statement its own transaction, so each call commits on its own
 * and a sequence of calls is not atomic.
 */
#include "OutInvoice.h"

namespace OutInvoice {

namespace {

// Binds each name-value pair in order, executes and commits; an fb::Error from the statement
// passes out to the caller.
void run(fb::Attachment &att, const QString &sql, const DocsQueries::Bindings &bindings)
{
    fb::Transaction tr = att.startTransaction();
    fb::Statement st(att, tr, sql);
    for (const auto &[name, value] : bindings)
        st.bind(name, value);
    st.execute();
    tr.commit();
}

} // namespace

std::vector<Reason> payKinds(fb::Attachment &att)
{
    fb::Transaction tr = att.startTransaction();
    const DocsQueries::Table t = DocsQueries::fetch(
        att, tr, {QStringLiteral("SELECT ID, NAME_PAY FROM TBL_TYPES_PAY ORDER BY ID"), {}});
    tr.commit();
    std::vector<Reason> kinds;
    for (const auto &row : t.rows) {
        Reason r;
        // The ID column must arrive as int64_t, or std::get throws std::bad_variant_access. A name
        // that is not a QString, such as NULL, leaves the name empty.
        r.id = int(std::get<int64_t>(row[0]));
        if (const auto *name = std::get_if<QString>(&row[1]))
            r.name = *name;
        kinds.push_back(r);
    }
    return kinds;
}

std::vector<Reason> expenseReasons(const std::vector<Reason> &kinds, const QStringList &fiscalNames)
{
    std::vector<Reason> reasons;
    for (const Reason &r : kinds) {
        // Matching is exact and case-sensitive on the whole name; any kind the settings give to
        // the register is left out.
        if (!fiscalNames.contains(r.name))
            reasons.push_back(r);
    }
    return reasons;
}

DocsQueries::Query header(int documentId)
{
    DocsQueries::Query q;
    q.sql = QStringLiteral(
        "SELECT C.ID, C.DT_CHECK, C.SUM_CHECK, C.POSITIONS_IN_CHECK, C.PROC_DISCOUNT_CHECK, "
        "C.SUM_DISCOUNT_CHECK, C.USER_ID, C.STATE_CHECK, C.DT_OPENED, C.DT_RESERVATION, "
        "C.DT_CLOSED, C.TYPE_PAY, C.CONNECTION_ID, C.NUM_KKM, C.DT_DELETED, C.CLIENT_ID, "
        "CL.NAME_CLIENT FROM TBL_CHECK C "
        "LEFT JOIN TBL_CLIENTS CL ON CL.SERVER_ID = C.CLIENT_ID WHERE C.ID = :ID");
    // The query is only built here; DocsQueries runs it with this binding.
    q.bindings.emplace_back(QStringLiteral("ID"), int64_t(documentId));
    return q;
}

DocsQueries::Query lines(int documentId)
{
    DocsQueries::Query q;
    // The database computes SUM_LINE as quantity × sale price and SUM_WITH_DISCOUNT as that minus
    // the line's discount sum. The inner join drops check lines without a batch line.
    q.sql = QStringLiteral(
        "SELECT TCL.ID, TN.TRADE_NAME, FN.FABR_NAME, TCL.QNT_SALE, TCL.PRICE_SALE, "
        "TCL.DISCOUNT_PROC, TCL.DISCOUNT_SUM, TCL.PRICE_WITH_DISCOUNT, "
        "TCL.QNT_SALE*TCL.PRICE_SALE as SUM_LINE, "
        "(TCL.QNT_SALE*TCL.PRICE_SALE)-TCL.DISCOUNT_SUM as SUM_WITH_DISCOUNT, "
        "PDL.GNVLS, PDL.QNT_BALANCE, PDL.QNT_RESERVED, TCL.QNT_FASOVKA, TCL.FASOVKA, "
        "TCL.CHECK_ID, TCL.PRIHOD_DOC_TOVAR "
        "FROM TBL_CHECK_LINES TCL "
        "JOIN TBL_PRIHOD_DOC_LINES PDL ON PDL.ID = TCL.PRIHOD_DOC_TOVAR "
        "LEFT JOIN TBL_TRADE_NAME TN ON TN.SERVER_ID = PDL.TRADE_NAME_ID "
        "LEFT JOIN TBL_FABR_NAME FN ON FN.SERVER_ID = PDL.FABR_NAME_ID "
        "WHERE TCL.CHECK_ID = :ID ORDER BY TCL.ID");
    q.bindings.emplace_back(QStringLiteral("ID"), int64_t(documentId));
    return q;
}

QStringList editableLineColumns()
{
    return {QStringLiteral("QNT_SALE"), QStringLiteral("DISCOUNT_PROC")};
}

bool updateLine(fb::Attachment &att, int lineId, const QString &column, const fb::Value &value)
{
    // the column name comes from the fixed list, never from outside
    const QStringList columns = editableLineColumns();
    // Input case is ignored: "qnt_sale" finds index 0, and the SQL gets "QNT_SALE" from the list,
    // so only the two listed names can reach the statement text.
    const int index = columns.indexOf(column.toUpper());
    if (index < 0)
        return false;
    run(att,
        QStringLiteral("UPDATE TBL_CHECK_LINES SET %1 = :VALUE WHERE ID = :ID").arg(columns[index]),
        {{QStringLiteral("VALUE"), value}, {QStringLiteral("ID"), int64_t(lineId)}});
    return true;
}

void close(fb::Attachment &att, int documentId, int reasonId)
{
    // 3 is the value of StateClosed; the reason ID goes into TYPE_PAY.
    run(att,
        QStringLiteral("UPDATE TBL_CHECK SET STATE_CHECK = 3, TYPE_PAY = :TYPE_PAY "
                       "WHERE ID = :ID"),
        {{QStringLiteral("TYPE_PAY"), int64_t(reasonId)},
         {QStringLiteral("ID"), int64_t(documentId)}});
}

void defer(fb::Attachment &att, int documentId)
{
    // 2 is the value of StateDeferred.
    run(att, QStringLiteral("UPDATE TBL_CHECK SET STATE_CHECK = 2 WHERE ID = :ID"),
        {{QStringLiteral("ID"), int64_t(documentId)}});
}

void setRecipient(fb::Attachment &att, int documentId, qint64 clientId)
{
    run(att, QStringLiteral("UPDATE TBL_CHECK SET CLIENT_ID = :CLIENT_ID WHERE ID = :ID"),
        {{QStringLiteral("CLIENT_ID"), int64_t(clientId)},
         {QStringLiteral("ID"), int64_t(documentId)}});
}

int insertReason(fb::Attachment &att, const QString &name)
{
    fb::Transaction tr = att.startTransaction();
    // New reasons are stored with USE_KKM 0, and the generated ID comes back through RETURNING.
    fb::Statement st(att, tr,
                     QStringLiteral("INSERT INTO TBL_TYPES_PAY (NAME_PAY, USE_KKM) "
                                    "VALUES (:NAME, 0) RETURNING ID"));
    st.bind(QStringLiteral("NAME"), name);
    st.execute();
    int id = 0;
    // The result stays 0 if no row comes back.
    if (st.next())
        id = int(std::get<int64_t>(st.row().value(0)));
    tr.commit();
    return id;
}

void renameReason(fb::Attachment &att, int id, const QString &name)
{
    run(att, QStringLiteral("UPDATE TBL_TYPES_PAY SET NAME_PAY = :NAME WHERE ID = :ID"),
        {{QStringLiteral("NAME"), name}, {QStringLiteral("ID"), int64_t(id)}});
}

void deleteReason(fb::Attachment &att, int id)
{
    // Deletes the kind by ID only; checks already closed with that kind are not touched here.
    run(att, QStringLiteral("DELETE FROM TBL_TYPES_PAY WHERE ID = :ID"),
        {{QStringLiteral("ID"), int64_t(id)}});
}

} // namespace OutInvoice
