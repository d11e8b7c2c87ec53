/*
 * Runs the stock view's write operations and stored procedures, each in its own transaction that
 * is committed at the end. Single statements go through run, which binds the named values,
 * executes and commits. Operations that read results or need several statements manage their
 * transaction themselves.
 */
#include "StockOperations.h"

#include "StockQueries.h"

#include "data/fb/Fb.h"

#include <utility>
#include <vector>

namespace {

void run(fb::Attachment &att, const QString &sql,
         const std::vector<std::pair<QString, fb::Value>> &values)
{
    fb::Transaction tr = att.startTransaction();
    fb::Statement st(att, tr, sql);
    for (const auto &[name, value] : values)
        st.bind(name, value);
    st.execute();
    st.close();
    tr.commit();
}

} // namespace

void StockOperations::recalcAll(const std::function<void(int, int)> &progress)
{
    fb::Transaction tr = m_att.startTransaction();
    fb::Statement st(m_att, tr,
                     QStringLiteral("SELECT CUR_POSITION, COUNT_POSITION FROM RECALC_BALANCE"));
    // The progress rows come from a selectable procedure, which advances only as rows are fetched,
    // so reading to the end is what completes the recalculation before the commit.
    while (st.next()) {
        const int position = st.row().toInt(0);
        // Positions 30, 60, 90 and so on are reported, so the callback fires once per 30 positions
        // rather than on every row.
        if (progress && position % 30 == 0)
            progress(position, st.row().toInt(1));
    }
    tr.commit();
}

void StockOperations::recalcPosition(int lineId)
{
    fb::Transaction tr = m_att.startTransaction();
    fb::Statement st(m_att, tr,
                     QStringLiteral("SELECT CUR_POSITION, COUNT_POSITION "
                                    "FROM RECALC_POSITION_BALANCE(:PID)"));
    st.bind(QStringLiteral("PID"), lineId);
    // One fetch runs the procedure; the returned position is not used.
    st.next();
    st.close();
    tr.commit();
}

bool StockOperations::releaseReservation(int lineId)
{
    // one transaction: a check deferred meanwhile waits for this one or is seen
    fb::Transaction tr = m_att.startTransaction();
    int held = 0;
    {
        fb::Statement st(
            m_att, tr,
            QStringLiteral("SELECT COUNT(TC.ID) FROM TBL_CHECK TC "
                           "JOIN TBL_CHECK_LINES TCL ON TCL.CHECK_ID = TC.ID "
                           "WHERE TC.STATE_CHECK = 2 AND TCL.PRIHOD_DOC_TOVAR = :PID"));
        st.bind(QStringLiteral("PID"), lineId);
        held = st.next() ? st.row().toInt(0) : 0;
    }
    // Nothing is written while any check in state 2 still lists the batch.
    if (held > 0)
        return false;
    // The reserve is added back to the balance: balance 5 with reserve 2 becomes balance 7 with
    // reserve 0.
    fb::Statement st(m_att, tr,
                     QStringLiteral("UPDATE TBL_PRIHOD_DOC_LINES SET QNT_BALANCE = QNT_BALANCE + "
                                    "QNT_RESERVED, QNT_RESERVED = 0 WHERE ID = :PID"));
    st.bind(QStringLiteral("PID"), lineId);
    st.execute();
    st.close();
    tr.commit();
    return true;
}

void StockOperations::setFasovka(int lineId, int fasovka)
{
    run(m_att, QStringLiteral("UPDATE TBL_PRIHOD_DOC_LINES SET FASOVKA = :FASOVKA WHERE ID = :PID"),
        {{QStringLiteral("FASOVKA"), fb::Value(int64_t(fasovka))},
         {QStringLiteral("PID"), fb::Value(int64_t(lineId))}});
}

void StockOperations::setBarcode(int lineId, const QString &ean13)
{
    fb::Transaction tr = m_att.startTransaction();
    // Both rows share the id, since the snapshot stores the batch id as its own, and the single
    // commit keeps them in step.
    for (const char *sql : {"UPDATE TBL_PRIHOD_DOC_LINES SET EAN13 = :EAN13 WHERE ID = :PID",
                            "UPDATE TBL_ASSORTIMENT SET EAN13 = :EAN13 WHERE ID = :PID"}) {
        fb::Statement st(m_att, tr, QString::fromLatin1(sql));
        st.bind(QStringLiteral("EAN13"), ean13).bind(QStringLiteral("PID"), lineId);
        st.execute();
    }
    tr.commit();
}

void StockOperations::addToPrintList(int lineId)
{
    run(m_att,
        QStringLiteral("UPDATE OR INSERT INTO TBL_NAMES_TO_PRINT (PRIHOD_TOVAR_ID) VALUES (:PID) "
                       "MATCHING (PRIHOD_TOVAR_ID)"),
        {{QStringLiteral("PID"), fb::Value(int64_t(lineId))}});
}

void StockOperations::fillSnapshot(int storage)
{
    // Two terminals logging in at once: the second waits for the first and
    // then finds its work done.
    for (int attempt = 0;; ++attempt) {
        try {
            run(m_att, StockQueries::fillSnapshot(),
                {{QStringLiteral("STORAGE"), fb::Value(int64_t(storage))}});
            return;
        } catch (const fb::Error &e) {
            // Only the first lock conflict or unique violation is retried; any other error, or any
            // error on the second attempt, is rethrown.
            if (attempt > 0 || !(e.isLockConflict() || e.isUniqueViolation()))
                throw;
        }
    }
}
