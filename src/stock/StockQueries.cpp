/*
 * Builds the SQL text and named bindings for the stock list, its change tracking, its sums, the
 * login snapshot and the report data set. stockRows and changedRows share unionOf, a UNION ALL
 * whose first branch lists unmarked batches and whose second lists marked units, both using the
 * column list from columns. wordConditions turns the search words into a condition for one branch
 * or the other and appends the bindings those conditions name.
 */
#include "StockQueries.h"

#include "StockSearchText.h"

namespace {

// CONTAINING takes the type of its left side, so the word gets a type of its
// own; no name, maker, МНН or series is longer than this.
constexpr int kLongestWord = 1000;

QString columns(bool units)
{
    // Both branches of the union must yield this same column list in the same order, because UNION
    // ALL pairs the columns by position.
    QString s = QStringLiteral(
        "SELECT LOWER(TN.TRADE_NAME) AS TRADE_NAME_LOWER, LOWER(FN.FABR_NAME) AS FABR_NAME_LOWER, "
        "PDL.ID, PDL.TRADE_NAME_ID, TN.TRADE_NAME, PDL.FABR_NAME_ID, FN.FABR_NAME, "
        "PDL.PRICE_DISTR, PDL.PRICE_ROZN, ");
    // For a unit row whose ORIGINAL_PDID is 0, both the balance and the reserve are 1 minus the
    // unit's reserve, with NULL counted as 0; every other unit row shows the batch's own figures.
    if (units)
        s += QStringLiteral("IIF(HS.ORIGINAL_PDID = 0, 1 - COALESCE(HS.RESERVED, 0), "
                            "PDL.QNT_BALANCE) AS QNT_BALANCE, ");
    else
        s += QStringLiteral("PDL.QNT_BALANCE, ");
    s += QStringLiteral("PDL.EAN13, PDL.EAN13_RESERVED, PDL.SERIES_TOVAR AS SERIES, PDL.GDATE, "
                        "RN.MNN AS MNN_NAME, PDL.GNVLS AS IS_GNVLS, ");
    if (units)
        s += QStringLiteral("IIF(HS.ORIGINAL_PDID = 0, 1 - COALESCE(HS.RESERVED, 0), "
                            "PDL.QNT_RESERVED) AS QNT_RESERVED, ");
    else
        s += QStringLiteral("PDL.QNT_RESERVED, ");
    s += QStringLiteral(
        "PD.DISTRIB_DATA_DOC, PDL.FASOVKA, PDL.DISCOUNT_PROC AS SET_DISCOUNT, PDL.SHELF_NAME, "
        "PDL.EAN13_INTERNAL, DT.NAME_TYPE AS NAME_TYPE_DOC, ");
    // Batch rows get typed NULLs and HS_ID 0 so that their columns line up with the unit branch.
    if (units)
        s += QStringLiteral("HS.GTIN, HS.SN_DM, HS.DATA_MATRIX_CODE, HS.ID AS HS_ID, ");
    else
        s +=
            QStringLiteral("CAST(NULL AS VARCHAR(14)) AS GTIN, CAST(NULL AS VARCHAR(13)) AS SN_DM, "
                           "CAST(NULL AS VARCHAR(150)) AS DATA_MATRIX_CODE, 0 AS HS_ID, ");
    s += QStringLiteral("PDL.FASOVKA_PACK, PDL.MOTIVATION_VALUE, PDL.GTIN AS LINE_GTIN ");
    return s;
}

// The names of the batch: trade name, maker, the МНН of the first register
// row of the pair (a register with two rows for a pair must not list the
// batch twice) and the document kind.
const char kNameJoins[] =
    "LEFT JOIN TBL_TRADE_NAME TN ON TN.SERVER_ID = PDL.TRADE_NAME_ID "
    "LEFT JOIN TBL_FABR_NAME FN ON FN.SERVER_ID = PDL.FABR_NAME_ID "
    "LEFT JOIN TBL_REESTR_NAMES RN ON RN.ID = (SELECT MIN(R.ID) FROM TBL_REESTR_NAMES R "
    "WHERE R.TRADE_NAME_ID = PDL.TRADE_NAME_ID AND R.FABR_NAME_ID = PDL.FABR_NAME_ID) "
    "LEFT JOIN TBL_PRIHOD_DOC_TYPES DT ON DT.ID = PD.TYPE_DOC ";

// With a history restriction the storage conditions must not take an index,
// so that the batches are found through their history ids.
QString stockConditions(bool byHistory)
{
    if (byHistory)
        return QStringLiteral(
            "WHERE PDL.HISTORY_PRIHOD_ID > :HID AND PD.STORAGE_ID + 0 = :STORAGE_ID "
            "AND PD.STATUS_NAKLAD + 0 = 3 ");
    return QStringLiteral("WHERE PD.STORAGE_ID = :STORAGE_ID AND PD.STATUS_NAKLAD = 3 ");
}

// A NULL balance or reserve counts as 0, so a batch is listed when the two together exceed zero,
// e.g. balance 0 with reserve 1.
const char kBalance[] = "AND (COALESCE(PDL.QNT_BALANCE, 0) + COALESCE(PDL.QNT_RESERVED, 0)) > 0 ";

// The word conditions: a scanned DataMatrix code picks its unit, a price
// picks by the whole roubles of the package price, other words by names,
// series and codes.
struct WordConditions
{
    // Goes into the batch branch, while bySnDm goes into the unit branch; an empty one leaves its
    // branch unrestricted by the words.
    QString byParams; // the batches
    QString bySnDm;   // the marked units
};

WordConditions wordConditions(const QStringList &words, StockQueries::Bindings *values)
{
    WordConditions c;
    if (words.isEmpty())
        return c;
    if (words.size() == 1) {
        if (const auto dm = StockSearchText::dataMatrix(words.front())) {
            // The scanned code is matched against the unit's GTIN and serial joined together; the
            // batch branch gets no word condition, so the record filter must drop its rows.
            c.bySnDm = QStringLiteral("AND ((HS.GTIN || HS.SN_DM) = :DM) ");
            values->push_back({QStringLiteral("DM"), fb::Value(dm->gtin + dm->serial)});
            return c;
        }
        if (const auto price = StockSearchText::positiveInteger(words.front())) {
            // The price restricts only the batch branch, so every marked unit is still returned
            // and the filter judges units by their own price as well.
            c.byParams = QStringLiteral("AND ((TRUNC(PDL.PRICE_ROZN * PDL.FASOVKA_PACK) = :P)) ");
            values->push_back({QStringLiteral("P"), fb::Value(int64_t(*price))});
            return c;
        }
    }
    QStringList conditions;
    for (int i = 0; i < words.size(); ++i) {
        const QString &word = words[i];
        // An over-long word gets a condition that is never true and binds nothing; its index is
        // still used, so later words keep their own W and C numbers.
        if (word.size() > kLongestWord) {
            conditions << QStringLiteral("1 = 0");
            continue;
        }
        const QString w = QStringLiteral(":W%1").arg(i);
        // Each alternative closes its own parenthesis: for word 0 the first one reads
        // (LOWER(TN.TRADE_NAME) CONTAINING CAST(:W0 AS VARCHAR(1000))).
        const QString contains =
            QStringLiteral(" CONTAINING CAST(%1 AS VARCHAR(%2)))").arg(w).arg(kLongestWord);
        QString cond = QStringLiteral("(LOWER(TN.TRADE_NAME)") + contains +
                       QStringLiteral(" OR (LOWER(FN.FABR_NAME)") + contains +
                       QStringLiteral(" OR (LOWER(RN.MNN)") + contains +
                       QStringLiteral(" OR (LOWER(PDL.SERIES_TOVAR)") + contains;
        // mid(1) drops the colon to give the binding name; the word is lower-cased because it is
        // compared with lower-cased columns.
        values->push_back({w.mid(1), fb::Value(word.toLower())});
        // A 13- or 14-character word may also be a barcode, so it is bound a second time as typed;
        // e.g. word 2 with 13 characters adds C2, which is checked against the three EAN-13
        // columns.
        if (word.size() == 13 || word.size() == 14) {
            const QString code = QStringLiteral(":C%1").arg(i);
            if (word.size() == 13)
                cond += QStringLiteral(" OR (PDL.EAN13 = %1) OR (PDL.EAN13_RESERVED = %1)"
                                       " OR (PDL.EAN13_INTERNAL = %1)")
                            .arg(code);
            else
                cond += QStringLiteral(" OR (PDL.GTIN = %1)").arg(code);
            values->push_back({code.mid(1), fb::Value(word)});
        }
        conditions << cond;
    }
    // The words are alternatives: two words give AND ((cond0) OR (cond1)), so a row matching any
    // word is returned.
    c.byParams = QStringLiteral("AND ((") + conditions.join(QStringLiteral(") OR (")) +
                 QStringLiteral(")) ");
    return c;
}

QString unionOf(bool byHistory, const WordConditions &c)
{
    QString sql = columns(false);
    sql += QStringLiteral("FROM TBL_PRIHOD_DOC PD "
                          "JOIN TBL_PRIHOD_DOC_LINES PDL ON PDL.PRIHOD_DOC_ID = PD.ID ");
    sql += QLatin1String(kNameJoins);
    sql += stockConditions(byHistory);
    sql += QLatin1String(kBalance);
    // A batch that has marked units is left out here and appears only through its unit rows in the
    // second branch.
    sql += QStringLiteral("AND (COALESCE(PDL.HS_COUNT, 0) = 0) ");
    sql += c.byParams;
    sql += QStringLiteral("UNION ALL ");
    sql += columns(true);
    if (byHistory)
        // the outer join keeps the batches first, found by their history ids
        sql += QStringLiteral("FROM TBL_PRIHOD_DOC_LINES PDL "
                              "JOIN TBL_PRIHOD_DOC PD ON PD.ID = PDL.PRIHOD_DOC_ID "
                              "LEFT JOIN TBL_HONEST_SIGN HS ON HS.PRIHOD_DOC_ID = PDL.ID ");
    else
        sql += QStringLiteral("FROM TBL_HONEST_SIGN HS "
                              "JOIN TBL_PRIHOD_DOC_LINES PDL ON PDL.ID = HS.PRIHOD_DOC_ID "
                              "JOIN TBL_PRIHOD_DOC PD ON PD.ID = PDL.PRIHOD_DOC_ID ");
    sql += QLatin1String(kNameJoins);
    sql += stockConditions(byHistory);
    sql += QLatin1String(kBalance);
    // A unit is listed when it is accepted and either not discarded, or returned (ORIGINAL_PDID
    // not 0) into a batch that still has a balance.
    sql += QStringLiteral("AND HS.ACCEPTED = 1 AND ((HS.DISCARDED = 0) OR "
                          "((HS.ORIGINAL_PDID <> 0) AND (PDL.QNT_BALANCE > 0))) ");
    sql += c.bySnDm;
    // The sort keys are columns 1, 3 and 27: the lower-cased trade name, the batch id and HS_ID,
    // which orders the units of one batch.
    sql += QStringLiteral("ORDER BY 1, 3, 27");
    return sql;
}

} // namespace

namespace StockQueries {

Query stockRows(int storage, const QStringList &words)
{
    Query q;
    // STORAGE_ID is bound first, and wordConditions then appends its W, C, P or DM bindings in the
    // order it builds them.
    q.values.push_back({QStringLiteral("STORAGE_ID"), fb::Value(int64_t(storage))});
    q.sql = unionOf(false, wordConditions(words, &q.values));
    return q;
}

Query changedRows(int storage, qint64 historyId)
{
    Query q;
    q.values.push_back({QStringLiteral("STORAGE_ID"), fb::Value(int64_t(storage))});
    q.values.push_back({QStringLiteral("HID"), fb::Value(int64_t(historyId))});
    q.sql = unionOf(true, WordConditions());
    return q;
}

Query changedIds(qint64 historyId)
{
    Query q;
    q.sql = QStringLiteral("SELECT ID FROM TBL_PRIHOD_DOC_LINES WHERE HISTORY_PRIHOD_ID > :HID "
                           "UNION ALL "
                           "SELECT PID FROM TBL_PRIHOD_DOC_LINES_DELETED WHERE HISTORY_ID > :HID");
    q.values.push_back({QStringLiteral("HID"), fb::Value(int64_t(historyId))});
    return q;
}

QString lastHistoryId()
{
    // COALESCE turns the NULL that MAX gives for an empty table into 0.
    return QStringLiteral("SELECT COALESCE(MAX(HISTORY_PRIHOD_ID), 0) FROM TBL_PRIHOD_DOC_LINES");
}

Query totals(int storage)
{
    Query q;
    // A batch with a balance over 1000000 adds 0 to both sums, and storage 0 takes every storage
    // marked local. The last test keeps a batch whose balance plus reserve reaches 0.9 divided by
    // FASOVKA: FASOVKA 10 gives 0.09, so a quantity of 0.1 counts. A NULL, zero or smaller FASOVKA
    // counts as 1.
    q.sql = QStringLiteral(
        "SELECT SUM(IIF(PDL.QNT_BALANCE > 1000000, 0, "
        "PDL.PRICE_DISTR * (PDL.QNT_BALANCE + PDL.QNT_RESERVED))) AS SUM_BALANCE_BY_DISTR, "
        "SUM(IIF(PDL.QNT_BALANCE > 1000000, 0, "
        "PDL.PRICE_ROZN * (PDL.QNT_BALANCE + PDL.QNT_RESERVED))) AS SUM_BALANCE_BY_ROZN "
        "FROM TBL_PRIHOD_DOC_LINES PDL "
        "JOIN TBL_PRIHOD_DOC PD ON PD.ID = PDL.PRIHOD_DOC_ID "
        "JOIN TBL_TORG_POINTS TP ON TP.ID = PD.STORAGE_ID "
        "WHERE PD.STATUS_NAKLAD = 3 AND COALESCE(TP.LOCALE_STORAGE, 0) = 1 "
        "AND (PD.STORAGE_ID = :STORAGE_ID OR :STORAGE_ID = 0) "
        "AND (PDL.QNT_BALANCE + PDL.QNT_RESERVED) >= "
        "CAST(0.9000000 / COALESCE(MAXVALUE(PDL.FASOVKA, 1), 1) AS TQNT)");
    q.values.push_back({QStringLiteral("STORAGE_ID"), fb::Value(int64_t(storage))});
    return q;
}

// Changed batches are deleted first and reinserted only when they still meet the quantity
// threshold, so a batch that sold out leaves the snapshot.
QString fillSnapshot()
{
    // Brought up to date from the batches changed since the build before the
    // last one (a sale that was still uncommitted at the last build is taken
    // now); rebuilt whole for another storage or a changed catalogue.
    return QStringLiteral(
        "EXECUTE BLOCK (STORAGE INTEGER = :STORAGE) AS "
        "DECLARE NOW_ID BIGINT; "
        "DECLARE CATALOG BIGINT; "
        "DECLARE BUILT_FOR INTEGER; "
        "DECLARE BUILT_AT BIGINT; "
        "DECLARE SINCE BIGINT; "
        "DECLARE BUILT_CATALOG BIGINT; "
        "DECLARE PID INTEGER; "
        "BEGIN "
        "  NOW_ID = GEN_ID(GEN_HISTORY_PRIHOD_ID, 0); "
        "  SELECT COUNT(*) + COALESCE(SUM(MOD(HASH(SERVER_ID || '|' || TRADE_NAME), 2147483647)), "
        "0) "
        "  FROM TBL_TRADE_NAME INTO :CATALOG; "
        "  CATALOG = CATALOG * 7 + (SELECT COUNT(*) + COALESCE(SUM(MOD(HASH(SERVER_ID "
        "  || '|' || FABR_NAME), 2147483647)), 0) FROM TBL_FABR_NAME); "
        "  SELECT STORAGE_ID, HISTORY_ID, PREV_HISTORY_ID, CATALOG_HASH "
        "  FROM TBL_ASSORTIMENT_STATE WHERE ID = 1 "
        "  INTO :BUILT_FOR, :BUILT_AT, :SINCE, :BUILT_CATALOG; "
        "  IF (ROW_COUNT = 0 OR BUILT_FOR IS DISTINCT FROM STORAGE OR SINCE IS NULL "
        "      OR BUILT_CATALOG IS DISTINCT FROM CATALOG) THEN "
        "  BEGIN "
        "    DELETE FROM TBL_ASSORTIMENT; "
        "    INSERT INTO TBL_ASSORTIMENT (ID, TRADE_NAME_ID, TRADE_NAME, FABR_NAME_ID, FABR_NAME, "
        "      PRICE_DISTR, PRICE_ROZN, QNT_BALANCE, EAN13, EAN13_RESERVED, SERIES, GDATE, "
        "      MNN_NAME, IS_GNVLS, HISTORY_ID) "
        "    SELECT PDL.ID, PDL.TRADE_NAME_ID, SUBSTRING(TN.TRADE_NAME FROM 1 FOR 250), "
        "      PDL.FABR_NAME_ID, FN.FABR_NAME, PDL.PRICE_DISTR, PDL.PRICE_ROZN, PDL.QNT_BALANCE, "
        "      PDL.EAN13, PDL.EAN13_RESERVED, PDL.SERIES_TOVAR, PDL.GDATE, '', PDL.GNVLS, "
        "      PDL.HISTORY_PRIHOD_ID "
        "    FROM TBL_PRIHOD_DOC PD "
        "    JOIN TBL_PRIHOD_DOC_LINES PDL ON PDL.PRIHOD_DOC_ID = PD.ID "
        "    LEFT JOIN TBL_TRADE_NAME TN ON TN.SERVER_ID = PDL.TRADE_NAME_ID "
        "    LEFT JOIN TBL_FABR_NAME FN ON FN.SERVER_ID = PDL.FABR_NAME_ID "
        "    WHERE PD.STORAGE_ID = :STORAGE AND PD.STATUS_NAKLAD = 3 "
        "      AND (PDL.QNT_BALANCE + PDL.QNT_RESERVED) >= "
        "      CAST(0.9000000 / COALESCE(MAXVALUE(PDL.FASOVKA, 1), 1) AS TQNT); "
        "    BUILT_AT = NOW_ID; "
        "  END "
        "  ELSE "
        "  BEGIN "
        "    FOR SELECT ID FROM TBL_PRIHOD_DOC_LINES WHERE HISTORY_PRIHOD_ID > :SINCE "
        "        UNION ALL "
        "        SELECT PID FROM TBL_PRIHOD_DOC_LINES_DELETED WHERE HISTORY_ID > :SINCE "
        "        INTO :PID DO "
        "      DELETE FROM TBL_ASSORTIMENT WHERE ID = :PID; "
        "    INSERT INTO TBL_ASSORTIMENT (ID, TRADE_NAME_ID, TRADE_NAME, FABR_NAME_ID, FABR_NAME, "
        "      PRICE_DISTR, PRICE_ROZN, QNT_BALANCE, EAN13, EAN13_RESERVED, SERIES, GDATE, "
        "      MNN_NAME, IS_GNVLS, HISTORY_ID) "
        "    SELECT PDL.ID, PDL.TRADE_NAME_ID, SUBSTRING(TN.TRADE_NAME FROM 1 FOR 250), "
        "      PDL.FABR_NAME_ID, FN.FABR_NAME, PDL.PRICE_DISTR, PDL.PRICE_ROZN, PDL.QNT_BALANCE, "
        "      PDL.EAN13, PDL.EAN13_RESERVED, PDL.SERIES_TOVAR, PDL.GDATE, '', PDL.GNVLS, "
        "      PDL.HISTORY_PRIHOD_ID "
        "    FROM TBL_PRIHOD_DOC_LINES PDL "
        "    JOIN TBL_PRIHOD_DOC PD ON PD.ID = PDL.PRIHOD_DOC_ID "
        "    LEFT JOIN TBL_TRADE_NAME TN ON TN.SERVER_ID = PDL.TRADE_NAME_ID "
        "    LEFT JOIN TBL_FABR_NAME FN ON FN.SERVER_ID = PDL.FABR_NAME_ID "
        "    WHERE PDL.HISTORY_PRIHOD_ID > :SINCE "
        "      AND PD.STORAGE_ID + 0 = :STORAGE AND PD.STATUS_NAKLAD + 0 = 3 "
        "      AND (PDL.QNT_BALANCE + PDL.QNT_RESERVED) >= "
        "      CAST(0.9000000 / COALESCE(MAXVALUE(PDL.FASOVKA, 1), 1) AS TQNT); "
        "  END "
        "  UPDATE OR INSERT INTO TBL_ASSORTIMENT_STATE (ID, STORAGE_ID, HISTORY_ID, "
        "    PREV_HISTORY_ID, CATALOG_HASH) "
        "  VALUES (1, :STORAGE, :NOW_ID, :BUILT_AT, :CATALOG) MATCHING (ID); "
        "END");
}

// Joins the snapshot to the live batch rows and applies the quantity threshold again on live
// figures, so a batch sold out after the build drops out; SELECTEDQNT is always 0 and FASOVKA is
// at least 1.
QString reportDataSet()
{
    return QStringLiteral(
        "SELECT A.ID, A.TRADE_NAME_ID, A.TRADE_NAME, A.FABR_NAME_ID, A.FABR_NAME, "
        "A.PRICE_DISTR, A.PRICE_ROZN, A.QNT_BALANCE, A.EAN13, A.EAN13_RESERVED, A.SERIES, "
        "A.GDATE, A.MNN_NAME, A.IS_GNVLS, CAST(0 AS TQNT) AS SELECTEDQNT, PDL.QNT_RESERVED, "
        "PD.DISTRIB_DATA_DOC, MAXVALUE(COALESCE(PDL.FASOVKA, 1), 1) AS FASOVKA, "
        "PDL.DISCOUNT_PROC AS SET_DISCOUNT, PDL.SHELF_NAME, PDL.EAN13_INTERNAL, "
        "DT.NAME_TYPE AS NAME_TYPE_DOC, PDL.GTIN "
        "FROM TBL_ASSORTIMENT A "
        "JOIN TBL_PRIHOD_DOC_LINES PDL ON PDL.ID = A.ID "
        "JOIN TBL_PRIHOD_DOC PD ON PD.ID = PDL.PRIHOD_DOC_ID "
        "LEFT JOIN TBL_PRIHOD_DOC_TYPES DT ON DT.ID = PD.TYPE_DOC "
        "WHERE (PDL.QNT_BALANCE + PDL.QNT_RESERVED) >= "
        "CAST(0.9000000 / COALESCE(MAXVALUE(PDL.FASOVKA, 1), 1) AS TQNT) "
        "AND PD.STORAGE_ID = :STORAGE_ID AND PD.STATUS_NAKLAD = 3 "
        "ORDER BY LOWER(A.TRADE_NAME)");
}

} // namespace StockQueries
