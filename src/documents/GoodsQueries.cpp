/*
 * Builds and runs the goods queries: catalog, sales, movement, history and the lists that feed
 * their filters. Each query function returns SQL with its bound values, and a matching load
 * function runs it and turns each row into a struct. Most loaders go through forEachRow, which
 * wraps one query in its own transaction. loadCatalog instead keeps one read transaction open
 * across the catalog and both name tables, then sorts on the client. loadHistory also sorts on the
 * client and adds a running balance.
 */
#include "GoodsQueries.h"

#include <QHash>

#include <algorithm>
#include <tuple>

namespace GoodsQueries {

namespace {

// A check's moment: the sale, else its closing, reservation or opening.
const char kCheckTime[] = "COALESCE(C.DT_CHECK, C.DT_CLOSED, C.DT_RESERVATION, C.DT_OPENED)";

// Midnight at the start of the given day.
QDateTime dayStart(const QDate &d)
{
    return QDateTime(d, QTime(0, 0));
}

} // namespace

QString errorText(const std::exception &e)
{
    // Database errors give their own text; any other exception gives what() decoded in the local
    // 8-bit encoding.
    if (const auto *fbError = dynamic_cast<const fb::Error *>(&e))
        return fbError->text();
    return QString::fromLocal8Bit(e.what());
}

namespace {

// Binds every value by name, hands each row to the callback and closes the statement; the
// transaction is left to the caller.
void eachRow(fb::Attachment &att, fb::Transaction &tr, const Query &query,
             const std::function<void(const fb::Row &)> &onRow)
{
    fb::Statement st(att, tr, query.sql);
    for (const auto &[name, value] : query.values)
        st.bind(name, value);
    while (st.next())
        onRow(st.row());
    st.close();
}

// Every row of a name table (server id, name) that has a server id.
QHash<int, QString> namesById(fb::Attachment &att, fb::Transaction &tr, const QString &sql)
{
    QHash<int, QString> names;
    // Rows with a null id are skipped; a repeated id keeps the last name read.
    eachRow(att, tr, {sql, {}}, [&names](const fb::Row &r) {
        if (!r.isNull(0))
            names.insert(r.toInt(0), r.toString(1));
    });
    return names;
}

} // namespace

// The commit is reached only after every row has been handled, so an exception from the callback
// skips it.
void forEachRow(fb::Attachment &att, const Query &query,
                const std::function<void(const fb::Row &)> &onRow)
{
    fb::Transaction tr = att.startTransaction();
    eachRow(att, tr, query, onRow);
    tr.commit();
}

Query catalog(const CatalogFilter &filter)
{
    // Grouped by the ids alone and named afterwards: sorting a hundred
    // thousand rows with their long names spills Firebird's sort to disk.
    // The rows are ordered by name on this side (loadCatalog).
    const QString name = filter.name.trimmed();
    Query q;
    // Without a name filter the rows are about every name there is: the name
    // columns stay empty and loadCatalog reads the two name tables whole,
    // which costs a fraction of looking a hundred thousand names up one by
    // one. A filtered catalog is small and names its rows here.
    q.sql = QStringLiteral("SELECT G.TRADE_NAME_ID, G.FABR_NAME_ID, G.PACK, ");
    // The two NULL placeholder columns keep every later column at the same position whether or not
    // names are selected, so loadCatalog reads one layout.
    q.sql += name.isEmpty() ? QStringLiteral("CAST(NULL AS VARCHAR(1)), CAST(NULL AS VARCHAR(1)), ")
                            : QStringLiteral("TN.TRADE_NAME, FN.FABR_NAME, ");
    // Lines are grouped by goods, maker and pack, where a missing or 1 pack counts as 1, so split
    // packs of one item form their own row. Only posted documents (STATUS_NAKLAD = 3) count.
    q.sql += QStringLiteral(
        "G.QNT, G.QNT_BALANCE, G.QNT_RESERVED, G.MIN_PRICE_DISTR, G.MAX_PRICE_DISTR, "
        "G.MIN_PRICE_ROZN, G.MAX_PRICE_ROZN, G.FIRST_DATE, G.LAST_DATE, G.CNT FROM ("
        "SELECT PDL.TRADE_NAME_ID, PDL.FABR_NAME_ID, "
        "IIF(COALESCE(PDL.FASOVKA_PACK, 1) > 1, PDL.FASOVKA_PACK, 1) AS PACK, "
        "SUM(PDL.QNT) AS QNT, SUM(PDL.QNT_BALANCE) AS QNT_BALANCE, "
        "SUM(PDL.QNT_RESERVED) AS QNT_RESERVED, "
        "MIN(PDL.PRICE_DISTR) AS MIN_PRICE_DISTR, MAX(PDL.PRICE_DISTR) AS MAX_PRICE_DISTR, "
        "MIN(PDL.PRICE_ROZN) AS MIN_PRICE_ROZN, MAX(PDL.PRICE_ROZN) AS MAX_PRICE_ROZN, "
        "MIN(PD.DATA_DOC) AS FIRST_DATE, MAX(PD.DATA_DOC) AS LAST_DATE, COUNT(*) AS CNT ");
    // The join order is fixed by "+ 0" (an index unusable on that side), not
    // left to index statistics: those of a database filled after its creation
    // are empty and made Firebird read every line and look its document up.
    // Without a name the few documents lead to their lines; with a name the
    // matching names lead to their lines through the goods index.
    if (name.isEmpty())
        q.sql += QStringLiteral("FROM TBL_PRIHOD_DOC PD "
                                "JOIN TBL_PRIHOD_DOC_LINES PDL ON PDL.PRIHOD_DOC_ID = PD.ID + 0 ");
    else
        q.sql +=
            QStringLiteral("FROM TBL_TRADE_NAME T "
                           "JOIN TBL_PRIHOD_DOC_LINES PDL ON PDL.TRADE_NAME_ID = T.SERVER_ID + 0 "
                           "JOIN TBL_PRIHOD_DOC PD ON PD.ID = PDL.PRIHOD_DOC_ID + 0 ");
    q.sql += QStringLiteral("WHERE PD.STATUS_NAKLAD = 3");
    if (!name.isEmpty()) {
        q.sql += QStringLiteral(" AND LOWER(T.TRADE_NAME) CONTAINING LOWER(:FIND_NAME)");
        q.values.emplace_back(QStringLiteral("FIND_NAME"), name);
    }
    q.sql += QStringLiteral(" GROUP BY 1, 2, 3");
    // onBalance keeps groups with any stock left or reserved: balance plus reserve above zero.
    if (filter.onBalance)
        q.sql += QStringLiteral(" HAVING (SUM(PDL.QNT_BALANCE) + SUM(PDL.QNT_RESERVED)) > 0");
    q.sql += QStringLiteral(") G");
    if (!name.isEmpty())
        q.sql += QStringLiteral(" LEFT JOIN TBL_TRADE_NAME TN ON TN.SERVER_ID = G.TRADE_NAME_ID "
                                "LEFT JOIN TBL_FABR_NAME FN ON FN.SERVER_ID = G.FABR_NAME_ID");
    return q;
}

std::vector<CatalogRow> loadCatalog(fb::Attachment &att, const CatalogFilter &filter)
{
    std::vector<CatalogRow> rows;
    // Decides whether the names came with the rows or must be filled in from the name tables
    // below.
    const bool named = !filter.name.trimmed().isEmpty();
    fb::Transaction tr = att.startReadTransaction();
    eachRow(att, tr, catalog(filter), [&rows](const fb::Row &r) {
        CatalogRow c;
        c.tradeNameId = r.toInt(0);
        c.fabrNameId = r.toInt(1);
        // A pack below 1 is raised to 1, so the "(1/N)" prefix below appears only for real split
        // packs.
        c.pack = std::max(r.toInt(2), 1);
        c.tradeName = r.toString(3);
        c.fabrName = r.toString(4);
        c.qnt = r.toDecimal<4>(5);
        c.balance = r.toDecimal<4>(6);
        c.reserved = r.toDecimal<4>(7);
        c.minPriceDistr = r.toDecimal<2>(8);
        c.maxPriceDistr = r.toDecimal<2>(9);
        c.minPriceRozn = r.toDecimal<2>(10);
        c.maxPriceRozn = r.toDecimal<2>(11);
        c.firstDate = r.toDate(12);
        c.lastDate = r.toDate(13);
        c.count = r.toInt(14);
        rows.push_back(std::move(c));
    });
    // Names are looked up in the same read transaction as the rows; an id missing from a table
    // gives an empty name.
    if (!named && !rows.empty()) {
        const QHash<int, QString> tradeNames = namesById(
            att, tr, QStringLiteral("SELECT SERVER_ID, TRADE_NAME FROM TBL_TRADE_NAME"));
        const QHash<int, QString> makers =
            namesById(att, tr, QStringLiteral("SELECT SERVER_ID, FABR_NAME FROM TBL_FABR_NAME"));
        for (CatalogRow &c : rows) {
            c.tradeName = tradeNames.value(c.tradeNameId);
            c.fabrName = makers.value(c.fabrNameId);
        }
    }
    tr.commit();
    for (CatalogRow &c : rows) {
        // The pack prefix is added before sorting, so "(1/10) X" sorts by its prefix rather than
        // next to "X".
        if (c.pack > 1)
            c.tradeName = QStringLiteral("(1/%1) %2").arg(c.pack).arg(c.tradeName);
    }
    // Sorted by name and maker with QString::compare, which is case-sensitive, then by the ids so
    // equal names still come out in a fixed order.
    std::sort(rows.begin(), rows.end(), [](const CatalogRow &a, const CatalogRow &b) {
        if (const int c = a.tradeName.compare(b.tradeName))
            return c < 0;
        if (const int c = a.fabrName.compare(b.fabrName))
            return c < 0;
        return std::tuple(a.tradeNameId, a.fabrNameId, a.pack)
               < std::tuple(b.tradeNameId, b.fabrNameId, b.pack);
    });
    return rows;
}

Query sales(const SalesFilter &filter)
{
    const QString when = QString::fromLatin1(kCheckTime);
    Query q;
    // The stock columns are per goods-and-maker pair over all lines, negative balances counted as
    // 0; IS NOT DISTINCT FROM also pairs lines whose maker is NULL. The sum uses the discounted
    // price when there is one and is cast to two decimals. kCheckTime is the eighth column, which
    // ORDER BY refers to as 8.
    q.sql = QStringLiteral(
                "SELECT TN.TRADE_NAME, FN.FABR_NAME, CL.QNT_SALE, "
                "COALESCE(S.BAL, 0) AS QNT_BALANCE, COALESCE(S.RES, 0) AS QNT_RESERVED, "
                "CL.PRICE_SALE, "
                "CAST(CL.QNT_SALE * COALESCE(CL.PRICE_WITH_DISCOUNT, CL.PRICE_SALE) "
                "AS NUMERIC(15, 2)) AS SUM_SALE, %1 AS DT_CHECK, C.ID "
                "FROM TBL_CHECK_LINES CL "
                "JOIN TBL_CHECK C ON C.ID = CL.CHECK_ID "
                "JOIN TBL_PRIHOD_DOC_LINES L ON L.ID = CL.PRIHOD_DOC_TOVAR "
                "LEFT JOIN TBL_TRADE_NAME TN ON TN.SERVER_ID = L.TRADE_NAME_ID "
                "LEFT JOIN TBL_FABR_NAME FN ON FN.SERVER_ID = L.FABR_NAME_ID "
                "LEFT JOIN (SELECT TRADE_NAME_ID, FABR_NAME_ID, "
                "  SUM(IIF(QNT_BALANCE > 0, QNT_BALANCE, 0)) AS BAL, SUM(QNT_RESERVED) AS RES "
                "  FROM TBL_PRIHOD_DOC_LINES GROUP BY TRADE_NAME_ID, FABR_NAME_ID) S "
                "ON S.TRADE_NAME_ID = L.TRADE_NAME_ID "
                "AND S.FABR_NAME_ID IS NOT DISTINCT FROM L.FABR_NAME_ID "
                "WHERE 1 = 1")
                .arg(when);
    if (filter.from.isValid()) {
        q.sql += QStringLiteral(" AND %1 >= :DATE_FROM").arg(when);
        q.values.emplace_back(QStringLiteral("DATE_FROM"), dayStart(filter.from));
    }
    // A till date of 31.03 binds 01.04 00:00, so every sale on the 31st is included.
    if (filter.till.isValid()) {
        // the end date is a whole day: up to the next midnight
        q.sql += QStringLiteral(" AND %1 < :DATE_TILL").arg(when);
        q.values.emplace_back(QStringLiteral("DATE_TILL"), dayStart(filter.till.addDays(1)));
    }
    const QString name = filter.name.trimmed();
    if (!name.isEmpty()) {
        q.sql += QStringLiteral(" AND LOWER(TN.TRADE_NAME) CONTAINING LOWER(:FIND_NAME)");
        q.values.emplace_back(QStringLiteral("FIND_NAME"), name);
    }
    // finishedOnly keeps sales of goods with no positive balance left anywhere.
    if (filter.finishedOnly)
        q.sql += QStringLiteral(" AND COALESCE(S.BAL, 0) = 0");
    q.sql += QStringLiteral(" ORDER BY TN.TRADE_NAME, FN.FABR_NAME, 8, C.ID, CL.ID");
    return q;
}

std::vector<SaleRow> loadSales(fb::Attachment &att, const SalesFilter &filter)
{
    std::vector<SaleRow> rows;
    forEachRow(att, sales(filter), [&rows](const fb::Row &r) {
        SaleRow s;
        s.tradeName = r.toString(0);
        s.fabrName = r.toString(1);
        s.qnt = r.toDecimal<4>(2);
        s.balance = r.toDecimal<4>(3);
        s.reserved = r.toDecimal<4>(4);
        s.price = r.toDecimal<2>(5);
        s.sum = r.toDecimal<2>(6);
        s.dateCheck = r.toDateTime(7);
        s.checkId = r.toInt(8);
        rows.push_back(std::move(s));
    });
    return rows;
}

// A null series lists all series; an empty but non-null string filters on the empty series.
Query movement(int tradeNameId, int storageId, const QString &series)
{
    Query q;
    q.sql = QStringLiteral("SELECT * FROM GET_GOODS_HISTORY(:TRADE_NAME_ID, :STORAGE_ID)");
    q.values.emplace_back(QStringLiteral("TRADE_NAME_ID"), int64_t(tradeNameId));
    q.values.emplace_back(QStringLiteral("STORAGE_ID"), int64_t(storageId));
    if (!series.isNull()) {
        q.sql += QStringLiteral(" WHERE SERIES_TOVAR = :SERIES");
        q.values.emplace_back(QStringLiteral("SERIES"), series);
    }
    return q;
}

std::vector<MovementRow> loadMovement(fb::Attachment &att, int tradeNameId, int storageId,
                                      const QString &series)
{
    std::vector<MovementRow> rows;
    // Columns are read by name, since the procedure's column order is not fixed here; quantities
    // keep three decimals.
    forEachRow(att, movement(tradeNameId, storageId, series), [&rows](const fb::Row &r) {
        MovementRow m;
        m.type = r.toString(QStringLiteral("TYPE"));
        m.dateDoc = r.toDateTime(QStringLiteral("DATE_DOC"));
        m.numDoc = r.toString(QStringLiteral("NUM_DOC"));
        m.typeDoc = r.toString(QStringLiteral("TYPE_DOC"));
        m.qntPrihod = r.toDecimal<3>(QStringLiteral("QNT_PRIHOD"));
        m.qntRashod = r.toDecimal<3>(QStringLiteral("QNT_RASHOD"));
        m.balance = r.toDecimal<3>(QStringLiteral("CUR_OSTATOK"));
        m.priceDistr = r.toMoney(QStringLiteral("PRICE_DISTR"));
        m.priceRozn = r.toMoney(QStringLiteral("PRICE_ROZN"));
        m.series = r.toString(QStringLiteral("SERIES_TOVAR"));
        m.gdate = r.toDate(QStringLiteral("GDATE"));
        m.client = r.toString(QStringLiteral("NAME_CLIENT"));
        rows.push_back(std::move(m));
    });
    return rows;
}

// Gives an empty name when the id has no row.
QString tradeName(fb::Attachment &att, int tradeNameId)
{
    QString name;
    forEachRow(att,
               {QStringLiteral("SELECT TRADE_NAME FROM TBL_TRADE_NAME WHERE SERVER_ID = :ID"),
                {{QStringLiteral("ID"), int64_t(tradeNameId)}}},
               [&name](const fb::Row &r) { name = r.toString(0); });
    return name;
}

QStringList seriesOf(fb::Attachment &att, int tradeNameId)
{
    QStringList out;
    // Only batches of posted documents, without NULL series, distinct and sorted.
    forEachRow(att,
               {QStringLiteral("SELECT DISTINCT L.SERIES_TOVAR FROM TBL_PRIHOD_DOC_LINES L "
                               "JOIN TBL_PRIHOD_DOC PD ON PD.ID = L.PRIHOD_DOC_ID + 0 "
                               "WHERE L.TRADE_NAME_ID = :ID AND PD.STATUS_NAKLAD = 3 "
                               "AND L.SERIES_TOVAR IS NOT NULL ORDER BY 1"),
                {{QStringLiteral("ID"), int64_t(tradeNameId)}}},
               [&out](const fb::Row &r) { out << r.toString(0); });
    return out;
}

Query history(const HistoryFilter &f)
{
    // The filters on the batch and its document, shared by both halves.
    QString where = QStringLiteral("L.TRADE_NAME_ID = :TRADE_NAME_ID AND PD.STATUS_NAKLAD = 3");
    Query q;
    q.values.emplace_back(QStringLiteral("TRADE_NAME_ID"), int64_t(f.tradeNameId));
    // A zero storage, supplier or a null series adds no condition.
    if (f.storageId) {
        where += QStringLiteral(" AND PD.STORAGE_ID = :STORAGE_ID");
        q.values.emplace_back(QStringLiteral("STORAGE_ID"), int64_t(f.storageId));
    }
    if (!f.series.isNull()) {
        where += QStringLiteral(" AND L.SERIES_TOVAR = :SERIES");
        q.values.emplace_back(QStringLiteral("SERIES"), f.series);
    }
    if (f.distribId) {
        where += QStringLiteral(" AND PD.DISTRIB_ID = :DISTRIB_ID");
        q.values.emplace_back(QStringLiteral("DISTRIB_ID"), int64_t(f.distribId));
    }
    // The period limits the arrivals by their document date (both bounds inclusive) and, below,
    // the sales by check time up to the midnight after till. Sales of a batch whose document falls
    // outside the period are left out as well.
    if (f.from.isValid()) {
        where += QStringLiteral(" AND PD.DATA_DOC >= :DATE_FROM");
        q.values.emplace_back(QStringLiteral("DATE_FROM"), f.from);
    }
    if (f.till.isValid()) {
        where += QStringLiteral(" AND PD.DATA_DOC <= :DATE_TILL");
        q.values.emplace_back(QStringLiteral("DATE_TILL"), f.till);
    }
    const QString when = QString::fromLatin1(kCheckTime);
    QString salePeriod;
    if (f.from.isValid()) {
        salePeriod += QStringLiteral(" AND %1 >= :TIME_FROM").arg(when);
        q.values.emplace_back(QStringLiteral("TIME_FROM"), dayStart(f.from));
    }
    if (f.till.isValid()) {
        salePeriod += QStringLiteral(" AND %1 < :TIME_TILL").arg(when);
        q.values.emplace_back(QStringLiteral("TIME_TILL"), dayStart(f.till.addDays(1)));
    }
    // The item's lines lead both halves (the goods index), then their
    // documents and their sales by key: "+ 0" keeps the other ways shut, so
    // empty index statistics cannot make Firebird read every check line.
    // Each arrival is followed by the sales of its batch: ordered by the
    // document date and batch, then arrival before sales, then check time;
    // loadHistory sorts by these keys (a server sort of the wide rows is
    // slower than the whole rest).
    q.sql = QStringLiteral(
                "SELECT KIND, DT, NUM, QNT, TYPE_NAME, PRICE_DISTR, PRICE, SERIES, GDATE, WHO, "
                "FASOVKA, O_DATE, O_LINE, O_KIND, O_TIME, O_ID FROM ("
                "SELECT CAST('+' AS VARCHAR(1)) AS KIND, CAST(PD.DATA_DOC AS TIMESTAMP) AS DT, "
                "CAST(PD.NUM_DOC AS VARCHAR(30)) AS NUM, L.QNT AS QNT, "
                "CAST(NT.NAME_TYPE AS VARCHAR(100)) AS TYPE_NAME, L.PRICE_DISTR AS PRICE_DISTR, "
                "L.PRICE_ROZN AS PRICE, L.SERIES_TOVAR AS SERIES, L.GDATE AS GDATE, "
                "CAST(COALESCE(DS.NAME_DISTRIB, PD.DISTRIB_NAME) AS VARCHAR(250)) AS WHO, "
                "L.FASOVKA AS FASOVKA, PD.DATA_DOC AS O_DATE, L.ID AS O_LINE, 0 AS O_KIND, "
                "CAST(NULL AS TIMESTAMP) AS O_TIME, 0 AS O_ID "
                "FROM TBL_PRIHOD_DOC_LINES L "
                "JOIN TBL_PRIHOD_DOC PD ON PD.ID = L.PRIHOD_DOC_ID + 0 "
                "LEFT JOIN TBL_NAKLAD_TYPES NT ON NT.ID = PD.INVOICE_TYPE_ID "
                "LEFT JOIN TBL_DISTRIBS DS ON DS.ID = PD.DISTRIB_ID "
                "WHERE %1 "
                "UNION ALL "
                "SELECT IIF(C.STATE_CHECK = 2, '/', '-'), %2, CAST(C.ID AS VARCHAR(30)), "
                "CL.QNT_SALE, CAST(TP.NAME_PAY AS VARCHAR(100)), L.PRICE_DISTR, "
                "COALESCE(CL.PRICE_WITH_DISCOUNT, CL.PRICE_SALE), L.SERIES_TOVAR, L.GDATE, "
                "CAST(COALESCE(CLI.NAME_CLIENT, PT.NAME_POINT) AS VARCHAR(250)), "
                "COALESCE(CL.FASOVKA, L.FASOVKA), PD.DATA_DOC, L.ID, 1, %2, CL.ID "
                "FROM TBL_PRIHOD_DOC_LINES L "
                "JOIN TBL_PRIHOD_DOC PD ON PD.ID = L.PRIHOD_DOC_ID + 0 "
                "JOIN TBL_CHECK_LINES CL ON CL.PRIHOD_DOC_TOVAR = L.ID + 0 "
                "JOIN TBL_CHECK C ON C.ID = CL.CHECK_ID + 0 "
                "LEFT JOIN TBL_TYPES_PAY TP ON TP.ID = C.TYPE_PAY "
                "LEFT JOIN TBL_CLIENTS CLI ON CLI.ID = C.CLIENT_ID "
                "LEFT JOIN TBL_TORG_POINTS PT ON C.AGENT_ID < 0 AND PT.ID = -C.AGENT_ID "
                "WHERE %1 AND C.STATE_CHECK IN (2, 3)%3"
                ")")
                .arg(where, when, salePeriod);
    return q;
}

std::vector<HistoryRow> loadHistory(fb::Attachment &att, const HistoryFilter &filter)
{
    // The sort keys are kept beside each row, since HistoryRow does not carry them.
    struct Keyed
    {
        QDate date;
        int line = 0;
        int kind = 0;
        QDateTime time;
        int id = 0;
        HistoryRow row;
    };
    std::vector<Keyed> keyed;
    forEachRow(att, history(filter), [&keyed](const fb::Row &r) {
        Keyed k;
        HistoryRow &h = k.row;
        const QString kind = r.toString(0);
        // An empty kind becomes a null QChar, which the balance loop treats as an outgoing row.
        h.kind = kind.isEmpty() ? QChar() : kind.at(0);
        h.date = r.toDateTime(1);
        h.number = r.toString(2);
        h.qnt = r.toDecimal<4>(3);
        h.typeName = r.toString(4);
        h.priceDistr = r.toDecimal<2>(5);
        h.price = r.toDecimal<2>(6);
        h.series = r.toString(7);
        h.gdate = r.toDate(8);
        h.counterparty = r.toString(9);
        h.fasovka = r.toInt(10);
        k.date = r.toDate(11);
        k.line = r.toInt(12);
        k.kind = r.toInt(13);
        k.time = r.toDateTime(14);
        k.id = r.toInt(15);
        keyed.push_back(std::move(k));
    });
    // The same order the query's key columns describe: document date, batch line, arrival before
    // sales, check time, check line id.
    std::sort(keyed.begin(), keyed.end(), [](const Keyed &a, const Keyed &b) {
        return std::tie(a.date, a.line, a.kind, a.time, a.id) <
               std::tie(b.date, b.line, b.kind, b.time, b.id);
    });
    std::vector<HistoryRow> rows;
    rows.reserve(keyed.size());
    // The running balance spans every row in sorted order and is not reset per batch. Reserves
    // ('/') subtract like sales: +10, -3 and /2 give 10, 7 and 5.
    Quantity balance;
    for (Keyed &k : keyed) {
        balance = k.row.kind == QLatin1Char('+') ? balance + k.row.qnt : balance - k.row.qnt;
        k.row.balance = balance;
        rows.push_back(std::move(k.row));
    }
    return rows;
}

std::vector<Choice> storages(fb::Attachment &att)
{
    std::vector<Choice> out;
    // The default storage comes first, then the others by name; the third field flags the default.
    forEachRow(att,
               {QStringLiteral("SELECT ID, NAME_POINT, COALESCE(DEFAULT_STORAGE, 0) "
                               "FROM TBL_TORG_POINTS "
                               "ORDER BY IIF(COALESCE(DEFAULT_STORAGE, 0) = 1, 0, 1), NAME_POINT"),
                {}},
               [&out](const fb::Row &r) {
                   out.push_back({r.toInt(0), r.toString(1), r.toInt(2) == 1});
               });
    return out;
}

std::vector<Choice> suppliersOf(fb::Attachment &att, int tradeNameId)
{
    std::vector<Choice> out;
    // Every supplier that ever delivered the item, whatever its document's status, ordered by name
    // then id.
    forEachRow(att,
               {QStringLiteral("SELECT DISTINCT DS.ID, DS.NAME_DISTRIB "
                               "FROM TBL_PRIHOD_DOC_LINES L "
                               "JOIN TBL_PRIHOD_DOC PD ON PD.ID = L.PRIHOD_DOC_ID + 0 "
                               "JOIN TBL_DISTRIBS DS ON DS.ID = PD.DISTRIB_ID "
                               "WHERE L.TRADE_NAME_ID = :ID ORDER BY 2, 1"),
                {{QStringLiteral("ID"), int64_t(tradeNameId)}}},
               [&out](const fb::Row &r) {
                   out.push_back({r.toInt(0), r.toString(1), false});
               });
    return out;
}

std::optional<QDate> firstDocumentDate(fb::Attachment &att)
{
    std::optional<QDate> out;
    // MIN gives one NULL row when there are no documents, which leaves the result empty.
    forEachRow(att, {QStringLiteral("SELECT MIN(DATA_DOC) FROM TBL_PRIHOD_DOC"), {}},
               [&out](const fb::Row &r) {
                   if (!r.isNull(0))
                       out = r.toDate(0);
               });
    return out;
}

} // namespace GoodsQueries
