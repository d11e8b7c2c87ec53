#include "PaysSumQuery.h"

#include <QDateTime>

namespace {

// The period as closing times: from its first moment up to, not including,
// the day after its last day, so that the index on DT_CLOSED serves it.
void bindPeriod(fb::Statement &st, const QDate &from, const QDate &to)
{
    st.bind("DT_FROM", QDateTime(from, QTime(0, 0)));
    st.bind("DT_AFTER", QDateTime(to.addDays(1), QTime(0, 0)));
}

} // namespace

std::vector<PaysSumQuery::Row> PaysSumQuery::rows(fb::Attachment &att, fb::Transaction &tr,
                                                  const Params &p)
{
    // The checks are first summed by their own small keys (day, payment type
    // id, state, and the register, user id and discount when they are not
    // merged); only those few groups are joined to the payment types (which
    // drops the ones not through the register) and the users, and summed
    // again by their texts. A month of checks is read once, with no join and
    // no text per check; sorting them costs by the width of the key, so a
    // merged dimension is no key at all, and the state as a key leaves plain
    // sums per check. A returned check keeps its row and its closing day; it
    // adds nothing to the takings and counts as a return. A check whose user
    // was deleted since still counts, under an empty name.
    const bool mergeKkm = p.numKkm == allRegisters();
    const bool mergeUsers = p.userId == kAll;
    const bool mergePays = p.typePay == kAll;
    const QString sql = QStringLiteral(
        "SELECT DAY_CLOSED, NUM_KKM, USER_NAME, NAME_PAY, NAME_PROC_DISCOUNT, "
        "SUM(SUM_PAYS) AS SUM_PAYS, SUM(SUM_DISCOUNT) AS SUM_DISCOUNT, "
        "SUM(COUNT_CHECKS) AS COUNT_CHECKS, SUM(COUNT_VOZVRATS) AS COUNT_VOZVRATS "
        "FROM (SELECT G.DAY_CLOSED, CAST(%1 AS VARCHAR(30)) AS NUM_KKM, "
        "CAST(%2 AS VARCHAR(30)) AS USER_NAME, CAST(%3 AS VARCHAR(50)) AS NAME_PAY, "
        "CAST(%4 AS VARCHAR(60)) AS NAME_PROC_DISCOUNT, "
        "IIF(G.STATE_CHECK = 3, COALESCE(G.SUM_CHECK, 0), 0) AS SUM_PAYS, "
        "IIF(G.STATE_CHECK = 3, COALESCE(G.SUM_DISCOUNT_CHECK, 0), 0) AS SUM_DISCOUNT, "
        "IIF(G.STATE_CHECK = 3, G.CHECKS, 0) AS COUNT_CHECKS, "
        "IIF(G.STATE_CHECK = 4, G.CHECKS, 0) AS COUNT_VOZVRATS "
        "FROM (SELECT CAST(C.DT_CLOSED AS DATE) AS DAY_CLOSED, %5 AS NUM_KKM, "
        "%6 AS USER_ID, C.TYPE_PAY, %7 AS PROC_DISCOUNT_CHECK, C.STATE_CHECK, "
        "SUM(C.SUM_CHECK) AS SUM_CHECK, SUM(C.SUM_DISCOUNT_CHECK) AS SUM_DISCOUNT_CHECK, "
        "COUNT(*) AS CHECKS "
        "FROM TBL_CHECK C "
        "WHERE C.STATE_CHECK IN (3, 4) "
        "AND C.DT_CLOSED >= :DT_FROM AND C.DT_CLOSED < :DT_AFTER "
        "AND (:ANY_USER = 1 OR C.USER_ID = :USER_ID) "
        "AND (:ANY_PAY = 1 OR C.TYPE_PAY = :TYPE_PAY) "
        "AND (:ANY_KKM = 1 OR C.NUM_KKM = CAST(:NUM_KKM AS VARCHAR(30))) "
        "GROUP BY 1, 2, 3, 4, 5, 6) G "
        "JOIN TBL_TYPES_PAY P ON P.ID = G.TYPE_PAY AND P.USE_KKM = 1 "
        "LEFT JOIN TBL_USERS U ON U.ID = G.USER_ID) "
        "GROUP BY DAY_CLOSED, NUM_KKM, USER_NAME, NAME_PAY, NAME_PROC_DISCOUNT "
        "ORDER BY DAY_CLOSED, NUM_KKM, USER_NAME, NAME_PAY, NAME_PROC_DISCOUNT");
    // Only these fixed pieces go into the text; every value is a parameter.
    auto piece = [](bool merged, const char *mergedText, const char *text) {
        return QString::fromUtf8(merged ? mergedText : text);
    };
    fb::Statement st(
        att, tr,
        sql.arg(piece(mergeKkm, "'<все кассы>'", "COALESCE(G.NUM_KKM, '')"),
                piece(mergeUsers, "'<все>'", "COALESCE(U.USERNAME, '')"),
                piece(mergePays, "'<все>'", "COALESCE(P.NAME_PAY, '')"),
                piece(!p.byDiscounts, "'<все скидки>'",
                      "'Скидка ' || TRIM(CAST(G.PROC_DISCOUNT_CHECK AS VARCHAR(40))) || '%'"),
                piece(mergeKkm, "CAST(NULL AS VARCHAR(1))", "C.NUM_KKM"),
                piece(mergeUsers, "CAST(NULL AS INTEGER)", "C.USER_ID"),
                piece(!p.byDiscounts, "CAST(NULL AS DOUBLE PRECISION)", "C.PROC_DISCOUNT_CHECK")));
    const bool anyKkm = mergeKkm || p.numKkm == byRegisters();
    bindPeriod(st, p.from, p.to);
    st.bind("ANY_USER", p.userId == kAll || p.userId == kSplit ? 1 : 0)
        .bind("USER_ID", p.userId)
        .bind("ANY_PAY", p.typePay == kAll || p.typePay == kSplit ? 1 : 0)
        .bind("TYPE_PAY", p.typePay)
        .bind("ANY_KKM", anyKkm ? 1 : 0)
        // a number longer than the column matches no check
        .bind("NUM_KKM", anyKkm ? QString() : p.numKkm.left(30));
    std::vector<Row> out;
    while (st.next()) {
        const fb::Row r = st.row();
        Row row;
        row.day = r.toDate("DAY_CLOSED");
        row.numKkm = r.toString("NUM_KKM");
        row.userName = r.toString("USER_NAME");
        row.namePay = r.toString("NAME_PAY");
        row.nameProcDiscount = r.toString("NAME_PROC_DISCOUNT");
        row.sumPays = r.toMoney("SUM_PAYS");
        row.sumDiscount = r.toMoney("SUM_DISCOUNT");
        row.countChecks = r.toInt("COUNT_CHECKS");
        row.countVozvrats = r.toInt("COUNT_VOZVRATS");
        out.push_back(std::move(row));
    }
    return out;
}

std::vector<PaysSumQuery::Choice> PaysSumQuery::users(fb::Attachment &att, fb::Transaction &tr)
{
    std::vector<Choice> out{{kAll, QStringLiteral("<Все пользователи>")},
                            {kSplit, QStringLiteral("<По пользователям>")}};
    fb::Statement st(att, tr,
                     QStringLiteral("SELECT ID, USERNAME FROM TBL_USERS ORDER BY ID, USERNAME"));
    while (st.next())
        out.push_back({st.row().toInt(0), st.row().toString(1)});
    return out;
}

std::vector<PaysSumQuery::Choice> PaysSumQuery::typesPay(fb::Attachment &att, fb::Transaction &tr)
{
    std::vector<Choice> out{{kAll, QStringLiteral("<Все виды оплат>")},
                            {kSplit, QStringLiteral("<По видам оплат>")}};
    fb::Statement st(att, tr,
                     QStringLiteral("SELECT ID, NAME_PAY FROM TBL_TYPES_PAY WHERE USE_KKM = 1 "
                                    "ORDER BY ID"));
    while (st.next())
        out.push_back({st.row().toInt(0), st.row().toString(1)});
    return out;
}

QStringList PaysSumQuery::registers(fb::Attachment &att, fb::Transaction &tr, const QDate &from,
                                    const QDate &to)
{
    QStringList out{allRegisters(), byRegisters()};
    // A month holds tens of thousands of checks but a pharmacy only a few
    // registers: walk the distinct numbers along the index on NUM_KKM and ask
    // each whether it closed a check in the period (the index on NUM_KKM and
    // DT_CLOSED answers from its first entry) rather than read and sort every
    // check of the period. The engine starts a "> number" search at the
    // number itself, reading all its checks; so the next search starts at
    // the least text that compares greater (trailing spaces do not count):
    // the number padded to 29 characters and "!". A number of the column's
    // full length has no such text and takes the slow step.
    fb::Statement st(
        att, tr,
        QStringLiteral(
            "EXECUTE BLOCK (DT_FROM TIMESTAMP = :DT_FROM, DT_AFTER TIMESTAMP = :DT_AFTER) "
            "RETURNS (NUM_KKM VARCHAR(30)) AS "
            "DECLARE LAST_KKM VARCHAR(30) = ''; "
            "BEGIN "
            "  WHILE (LAST_KKM IS NOT NULL) DO BEGIN "
            "    IF (CHAR_LENGTH(TRIM(TRAILING FROM LAST_KKM)) < 30) THEN "
            "      NUM_KKM = (SELECT MIN(C.NUM_KKM) FROM TBL_CHECK C "
            "        WHERE C.NUM_KKM >= RPAD(TRIM(TRAILING FROM :LAST_KKM), 29) || '!'); "
            "    ELSE "
            "      NUM_KKM = (SELECT MIN(C.NUM_KKM) FROM TBL_CHECK C "
            "        WHERE C.NUM_KKM > :LAST_KKM); "
            "    IF (EXISTS (SELECT 1 FROM TBL_CHECK C WHERE C.NUM_KKM = :NUM_KKM "
            "        AND C.DT_CLOSED >= :DT_FROM AND C.DT_CLOSED < :DT_AFTER)) THEN "
            "      SUSPEND; "
            "    LAST_KKM = NUM_KKM; "
            "  END "
            "END"));
    bindPeriod(st, from, to);
    while (st.next())
        out << st.row().toString(0);
    return out;
}
