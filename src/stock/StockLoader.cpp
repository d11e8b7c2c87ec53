/*
 * Reads a storage's stock from the Firebird database. loadAll builds the whole StockData and
 * per-batch totals inside one snapshot transaction. It first fills lookup maps of names, makers,
 * МНН, document types, local storages and posted documents, then reads batch lines with stock,
 * then their marked units. changesSince returns what changed after a history id: ids to drop,
 * fresh rows for the storage and, optionally, totals lines. searchBySql and totalsBySql leave the
 * search and the sums to the server, and each method opens and commits its own transaction.
 */
#include "StockLoader.h"

#include "StockCursor.h"
#include "StockQueries.h"
#include "StockRecordFilter.h"

#include "data/fb/Fb.h"

#include <algorithm>
#include <climits>
#include <unordered_map>
#include <unordered_set>

namespace {

// The raw value of a numeric column brought to `scale` decimals.
int64_t scaled(const StockCursor &c, int column, int scale)
{
    // Scaling happens by repeated multiply or divide, and division truncates. For example, 12345
    // at scale 3 brought to scale 2 becomes 1234, and 125 at scale 2 brought to scale 4 becomes
    // 12500.
    int64_t v = c.integer(column);
    for (int s = c.scale(column); s < scale; ++s)
        v *= 10;
    for (int s = c.scale(column); s > scale; --s)
        v /= 10;
    return v;
}

// This only sets a bit and never clears one, so the record's nulls must start at 0.
void setNull(StockRecord &r, StockRecord::NullBit bit, bool null)
{
    if (null)
        r.nulls |= bit;
}

// The numbers of a batch line as the stock rows query returns them.
struct LineColumns
{
    // Each field is a column index, because the full-load query and the changed-rows query put the
    // same numbers at different positions.
    int id, tradeNameId, fabrNameId, priceDistr, priceRozn, balance, reserved, gdate, gnvls;
    int fasovka, discount, fasovkaPack, motivation;
};

// Balance and reserve have no NULL bit, so only their integer values are kept. A NULL or
// non-positive pack size (fasovka) becomes 1, which keeps the "at least 1" rule of StockRecord.
void readNumbers(const StockCursor &c, const LineColumns &k, StockRecord &r)
{
    r.id = int32_t(c.integer(k.id));
    r.tradeNameId = int32_t(c.integer(k.tradeNameId));
    setNull(r, StockRecord::NullTradeNameId, c.isNull(k.tradeNameId));
    r.fabrNameId = int32_t(c.integer(k.fabrNameId));
    setNull(r, StockRecord::NullFabrNameId, c.isNull(k.fabrNameId));
    r.priceDistr = scaled(c, k.priceDistr, 2);
    setNull(r, StockRecord::NullPriceDistr, c.isNull(k.priceDistr));
    r.priceRozn = scaled(c, k.priceRozn, 2);
    setNull(r, StockRecord::NullPriceRozn, c.isNull(k.priceRozn));
    r.balance = scaled(c, k.balance, 4);
    r.reserved = scaled(c, k.reserved, 4);
    r.gdate = c.isNull(k.gdate) ? StockRecord::NoDate : c.julianDay(k.gdate);
    r.gnvls = c.integer(k.gnvls) != 0;
    const int64_t fasovka = c.integer(k.fasovka);
    r.fasovka = c.isNull(k.fasovka) || fasovka < 1 ? 1 : int32_t(fasovka);
    r.discount = scaled(c, k.discount, 2);
    setNull(r, StockRecord::NullDiscount, c.isNull(k.discount));
    r.fasovkaPack = int32_t(c.integer(k.fasovkaPack));
    setNull(r, StockRecord::NullFasovkaPack, c.isNull(k.fasovkaPack));
    r.motivation = int32_t(c.integer(k.motivation));
    setNull(r, StockRecord::NullMotivation, c.isNull(k.motivation));
}

// A row of the stock rows query (changed rows) as input.
StockInputCopy unionRow(const StockCursor &c)
{
    // These are the column positions of the changed-rows query. Its texts come from the other
    // positions read below.
    static const LineColumns k{2, 3, 5, 7, 8, 9, 16, 13, 15, 18, 19, 27, 28};
    StockInput in;
    readNumbers(c, k, in.numbers);
    // Here the distribution date and marked-unit id come from the row itself. loadAll instead
    // takes the date from the document and the unit id from TBL_HONEST_SIGN.
    in.numbers.distribDate = c.isNull(17) ? StockRecord::NoDate : c.julianDay(17);
    in.numbers.hsId = int32_t(c.integer(26));
    in.tradeName = c.text(4);
    in.fabrName = c.text(6);
    in.ean13 = c.text(10);
    in.ean13Reserved = c.text(11);
    in.series = c.text(12);
    in.mnn = c.text(14);
    in.shelf = c.text(20);
    in.ean13Internal = c.text(21);
    in.docType = c.text(22);
    in.gtin = c.text(23);
    in.snDm = c.text(24);
    in.dataMatrix = c.text(25);
    in.lineGtin = c.text(29);
    // The views point into the cursor's current row, so they are copied before next() moves on.
    return StockInputCopy(in);
}

// Every batch line changed since HID is selected, whatever its stock or storage, along with its
// document's status and storage locality. countsInTotals can then decide whether the line counts.
const char kTotalsLines[] =
    "SELECT PDL.ID, PDL.PRICE_DISTR, PDL.PRICE_ROZN, PDL.QNT_BALANCE, PDL.QNT_RESERVED, "
    "PDL.FASOVKA, PD.STORAGE_ID, PD.STATUS_NAKLAD, TP.LOCALE_STORAGE "
    "FROM TBL_PRIHOD_DOC_LINES PDL "
    "JOIN TBL_PRIHOD_DOC PD ON PD.ID = PDL.PRIHOD_DOC_ID "
    "LEFT JOIN TBL_TORG_POINTS TP ON TP.ID = PD.STORAGE_ID "
    "WHERE PDL.HISTORY_PRIHOD_ID > :HID";

// A storage of 0 counts every storage. For example, storage 5 counts a posted line in local
// storage 5 but not one in storage 7, while storage 0 counts both.
bool countsInTotals(int storage, bool posted, bool docStorageNull, int64_t docStorage, bool local)
{
    return posted && local && !docStorageNull && (storage == 0 || docStorage == storage);
}

// Batch id -> where its record is: an array by id while the ids lie close
// together (they come from a generator), else a sorted list.
class LineIndex
{
public:
    // This marks an id that has no record.
    static constexpr uint32_t None = UINT32_MAX;

    void add(int id, uint32_t where) { m_pairs.push_back({id, where}); }
    // build must run after the last add and before any find. The flat array is chosen only when no
    // id is negative and maxId < 4·n + 1024. For 1000 lines, a maximum id of 4500 gives a flat
    // array because 4500 < 5024, while 6000 gives the sorted list.
    void build()
    {
        int maxId = 0;
        bool positive = true;
        for (const auto &[id, where] : m_pairs) {
            maxId = std::max(maxId, id);
            positive = positive && id >= 0;
        }
        m_flat = positive && size_t(maxId) < m_pairs.size() * 4 + 1024;
        if (m_flat) {
            m_byId.assign(size_t(maxId) + 1, None);
            for (const auto &[id, where] : m_pairs)
                m_byId[size_t(id)] = where;
            // A flat lookup never reads the pairs again, so their memory is released.
            m_pairs.clear();
        } else {
            std::sort(m_pairs.begin(), m_pairs.end());
        }
    }
    uint32_t find(int64_t id) const
    {
        if (m_flat)
            return id >= 0 && size_t(id) < m_byId.size() ? m_byId[size_t(id)] : None;
        const auto it =
            std::lower_bound(m_pairs.begin(), m_pairs.end(), std::pair<int, uint32_t>(int(id), 0));
        return it != m_pairs.end() && it->first == id ? it->second : None;
    }

private:
    std::vector<std::pair<int, uint32_t>> m_pairs;
    std::vector<uint32_t> m_byId;
    bool m_flat = false;
};

// This returns the first column of the first row, or 0 when the query gives no row.
qint64 scalarOf(fb::Attachment &att, fb::Transaction &tr, const QString &sql,
                const StockCursor::Parameters &p = {})
{
    StockCursor c(att, tr, sql, p);
    return c.next() ? c.integer(0) : 0;
}

QString textOf(const fb::Row &row, int column)
{
    return row.isNull(column) ? QString() : row.toString(column);
}

std::optional<int> intOf(const fb::Row &row, int column)
{
    if (row.isNull(column))
        return std::nullopt;
    return row.toInt(column);
}

std::optional<Money> moneyOf(const fb::Row &row, int column)
{
    if (row.isNull(column))
        return std::nullopt;
    return row.toDecimal<2>(column);
}

} // namespace

// The id is read in a short transaction of its own, apart from any load.
qint64 StockLoader::lastHistoryId()
{
    fb::Transaction tr = m_att.startTransaction();
    const qint64 id = scalarOf(m_att, tr, StockQueries::lastHistoryId());
    tr.commit();
    return id;
}

qint64 StockLoader::catalogHash()
{
    fb::Transaction tr = m_att.startTransaction();
    const qint64 h = catalogHash(tr);
    tr.commit();
    return h;
}

// The result changes when rows of the names, makers, register or document-type tables are added,
// removed or edited. Each table gives its row count plus a sum of row hashes, so row order does
// not matter. The four sums are folded together with the FNV-1a constants.
qint64 StockLoader::catalogHash(fb::Transaction &tr)
{
    StockCursor c(
        m_att, tr,
        QStringLiteral(
            "SELECT (SELECT COUNT(*) + COALESCE(SUM(MOD(HASH(SERVER_ID || '|' || "
            "TRADE_NAME), 2147483647)), 0) FROM TBL_TRADE_NAME), "
            "(SELECT COUNT(*) + COALESCE(SUM(MOD(HASH(SERVER_ID || '|' || FABR_NAME), "
            "2147483647)), 0) FROM TBL_FABR_NAME), "
            "(SELECT COUNT(*) + COALESCE(SUM(MOD(HASH(ID || '|' || TRADE_NAME_ID || "
            "'|' || FABR_NAME_ID || '|' || MNN), 2147483647)), 0) FROM TBL_REESTR_NAMES), "
            "(SELECT COUNT(*) + COALESCE(SUM(MOD(HASH(ID || '|' || NAME_TYPE), "
            "2147483647)), 0) FROM TBL_PRIHOD_DOC_TYPES) FROM RDB$DATABASE"));
    // If no row comes back, the result is the bare offset basis.
    quint64 h = 1469598103934665603ull;
    if (c.next()) {
        for (int i = 0; i < 4; ++i)
            h = (h ^ quint64(c.integer(i))) * 1099511628211ull;
    }
    return qint64(h);
}

StockLoader::FullLoad StockLoader::loadAll(int storage)
{
    FullLoad out;
    // A snapshot lets every query below see one state. The history id and catalog hash read here
    // therefore describe exactly the data that is loaded.
    fb::Transaction tr = m_att.startTransaction(fb::Attachment::Isolation::Snapshot);
    out.lastHistoryId = scalarOf(m_att, tr, StockQueries::lastHistoryId());
    out.catalog = catalogHash(tr);
    StockData &data = out.data;

    // This maps a trade-name server id to its number in data.names. A batch's TRADE_NAME_ID is
    // looked up here instead of being joined in SQL.
    std::unordered_map<int, uint32_t> names;
    {
        StockCursor c(m_att, tr,
                      QStringLiteral("SELECT SERVER_ID, TRADE_NAME FROM TBL_TRADE_NAME "
                                     "WHERE SERVER_ID IS NOT NULL"));
        while (c.next())
            names[int(c.integer(0))] = StockData::internOrNull(data.names, c.text(1));
    }
    std::unordered_map<int, uint32_t> makers;
    {
        StockCursor c(m_att, tr,
                      QStringLiteral("SELECT SERVER_ID, FABR_NAME FROM TBL_FABR_NAME "
                                     "WHERE SERVER_ID IS NOT NULL"));
        while (c.next())
            makers[int(c.integer(0))] = StockData::internOrNull(data.makers, c.text(1));
    }
    // the first register row of a pair gives its МНН
    std::unordered_map<quint64, uint32_t> mnns;
    {
        StockCursor c(
            m_att, tr,
            QStringLiteral("SELECT TRADE_NAME_ID, FABR_NAME_ID, MNN FROM TBL_REESTR_NAMES "
                           "WHERE TRADE_NAME_ID IS NOT NULL AND FABR_NAME_ID IS NOT NULL "
                           "ORDER BY ID"));
        while (c.next()) {
            // The key is the trade-name id in the high 32 bits and the maker id in the low 32.
            // try_emplace keeps the row with the lowest ID for each pair, because of ORDER BY ID.
            const quint64 key = (quint64(quint32(c.integer(0))) << 32) | quint32(c.integer(1));
            mnns.try_emplace(key, StockData::internOrNull(data.mnns, c.text(2)));
        }
    }
    std::unordered_map<int, uint32_t> docTypes;
    {
        StockCursor c(m_att, tr, QStringLiteral("SELECT ID, NAME_TYPE FROM TBL_PRIHOD_DOC_TYPES"));
        while (c.next())
            docTypes[int(c.integer(0))] = StockData::internOrNull(data.others, c.text(1));
    }
    std::unordered_set<int> localStorages;
    {
        StockCursor c(m_att, tr,
                      QStringLiteral("SELECT ID FROM TBL_TORG_POINTS "
                                     "WHERE COALESCE(LOCALE_STORAGE, 0) = 1"));
        while (c.next())
            localStorages.insert(int(c.integer(0)));
    }
    // These are the document fields that every one of its batch lines inherits.
    struct Doc
    {
        int64_t storage = 0;
        bool storageNull = true;
        uint32_t docType = TextPool::Null;
        int32_t distribDate = StockRecord::NoDate;
    };
    // Only documents with status 3 are kept, so lines of any other document are skipped below.
    std::unordered_map<int, Doc> docs; // posted documents
    {
        StockCursor c(m_att, tr,
                      QStringLiteral("SELECT ID, STORAGE_ID, TYPE_DOC, DISTRIB_DATA_DOC "
                                     "FROM TBL_PRIHOD_DOC WHERE STATUS_NAKLAD = 3"));
        while (c.next()) {
            Doc d;
            d.storage = c.integer(1);
            d.storageNull = c.isNull(1);
            if (!c.isNull(2)) {
                const auto t = docTypes.find(int(c.integer(2)));
                d.docType = t == docTypes.end() ? TextPool::Null : t->second;
            }
            d.distribDate = c.isNull(3) ? StockRecord::NoDate : c.julianDay(3);
            docs.emplace(int(c.integer(0)), d);
        }
    }

    // Batches: those of the storage with a balance or reserve are stock; the
    // marked ones are listed by their units below.
    // batch id -> its record: in data.records, or with this bit in markedLines
    constexpr uint32_t kMarked = 0x80000000u;
    // This index is needed by the marked-units pass, which finds a unit's batch through it.
    LineIndex lines;
    std::vector<StockRecord> markedLines; // listed by their units only
    {
        static const LineColumns k{0, 2, 3, 4, 5, 6, 7, 11, 12, 13, 14, 18, 19};
        StockCursor c(
            m_att, tr,
            QStringLiteral("SELECT ID, PRIHOD_DOC_ID, TRADE_NAME_ID, FABR_NAME_ID, PRICE_DISTR, "
                           "PRICE_ROZN, QNT_BALANCE, QNT_RESERVED, EAN13, EAN13_RESERVED, "
                           "SERIES_TOVAR, GDATE, GNVLS, FASOVKA, DISCOUNT_PROC, SHELF_NAME, "
                           "EAN13_INTERNAL, GTIN, FASOVKA_PACK, MOTIVATION_VALUE, HS_COUNT "
                           "FROM TBL_PRIHOD_DOC_LINES WHERE QNT_BALANCE + QNT_RESERVED > 0"));
        while (c.next()) {
            const auto doc = docs.find(int(c.integer(1)));
            if (doc == docs.end())
                continue;
            const Doc &d = doc->second;
            const int id = int(c.integer(0));
            // Totals get a line for every posted batch with stock in any storage, before the
            // storage filter. countsInTotals then decides whether that line counts.
            StockTotals::Line t;
            t.priceDistr = scaled(c, 4, 2);
            t.distrNull = c.isNull(4);
            t.priceRozn = scaled(c, 5, 2);
            t.roznNull = c.isNull(5);
            t.balance = scaled(c, 6, 4);
            t.reserved = scaled(c, 7, 4);
            t.fasovka = int32_t(c.integer(13));
            t.fasovkaNull = c.isNull(13);
            t.counts = countsInTotals(storage, true, d.storageNull, d.storage,
                                      !d.storageNull && localStorages.count(int(d.storage)));
            out.totals.set(id, t);
            // Only lines whose document storage equals `storage` become records.
            if (d.storageNull || d.storage != storage)
                continue;

            StockRecord r;
            readNumbers(c, k, r);
            r.distribDate = d.distribDate;
            r.docType = d.docType;
            if (!c.isNull(2)) {
                const auto n = names.find(int(c.integer(2)));
                r.name = n == names.end() ? TextPool::Null : n->second;
            }
            if (!c.isNull(3)) {
                const auto m = makers.find(int(c.integer(3)));
                r.maker = m == makers.end() ? TextPool::Null : m->second;
            }
            // An МНН needs both ids, because the register is keyed by the trade-name and maker
            // pair.
            if (!c.isNull(2) && !c.isNull(3)) {
                const quint64 key = (quint64(quint32(c.integer(2))) << 32) | quint32(c.integer(3));
                const auto m = mnns.find(key);
                r.mnn = m == mnns.end() ? TextPool::Null : m->second;
            }
            r.ean13 = CodeKey::make(c.text(8), data.codes);
            r.ean13Reserved = CodeKey::make(c.text(9), data.codes);
            r.series = StockData::internOrNull(data.series, c.text(10));
            r.shelf = StockData::internOrNull(data.others, c.text(15));
            r.ean13Internal = CodeKey::make(c.text(16), data.codes);
            r.lineGtin = CodeKey::make(c.text(17), data.codes);
            // When HS_COUNT is 0, the batch is listed as a row itself. Otherwise it goes to
            // markedLines only as a template, and each of its units becomes a row below.
            if (c.integer(20) == 0) {
                lines.add(id, uint32_t(data.records.size()));
                data.records.push_back(r);
            } else {
                lines.add(id, kMarked | uint32_t(markedLines.size()));
                markedLines.push_back(r);
            }
        }
        // Building is safe here because every line has been added.
        lines.build();
    }
    // Marked units: accepted, not written off (a copy on a part batch while
    // that batch has a balance).
    {
        StockCursor c(
            m_att, tr,
            QStringLiteral("SELECT ID, PRIHOD_DOC_ID, GTIN, SN_DM, DATA_MATRIX_CODE, "
                           "DISCARDED, RESERVED, ORIGINAL_PDID FROM TBL_HONEST_SIGN "
                           "WHERE ACCEPTED = 1 AND (DISCARDED = 0 OR ORIGINAL_PDID <> 0)"));
        while (c.next()) {
            // A unit is skipped when its batch is not among the loaded lines, for example because
            // the batch is in another storage, has no stock or belongs to an unposted document.
            const uint32_t where = lines.find(c.integer(1));
            if (where == LineIndex::None)
                continue;
            const StockRecord &l =
                (where & kMarked) ? markedLines[where & ~kMarked] : data.records[where];
            const bool discarded = c.isNull(5) || c.integer(5) != 0;
            const bool copy = !c.isNull(7) && c.integer(7) != 0;
            // A discarded unit stays only when it is a copy (ORIGINAL_PDID non-zero) on a batch
            // that still has a balance.
            if (discarded && !(copy && l.balance > 0))
                continue;
            StockRecord r = l; // a copy: the push below may move the records
            r.hsId = int32_t(c.integer(0));
            r.gtin = CodeKey::make(c.text(2), data.codes);
            r.snDm = StockData::internOrNull(data.codes, c.text(3));
            r.dataMatrix = StockData::internOrNull(data.dataMatrixCodes, c.text(4));
            // A unit that is not a copy gets its own quantity. With RESERVED 0, balance and
            // reserve are both 10000 (1.0); with RESERVED 1, both are 0. Copies, and units with a
            // NULL ORIGINAL_PDID, keep the batch's numbers.
            if (!c.isNull(7) && c.integer(7) == 0) {
                r.balance = (1 - c.integer(6)) * 10000;
                r.reserved = r.balance;
            }
            data.records.push_back(r);
        }
    }
    tr.commit();
    return out;
}

// All three result sets are read in one snapshot with the new history id. The caller drops every
// id in `ids` and then re-adds `rows`, so a batch that lost its stock simply disappears.
StockLoader::Changes StockLoader::changesSince(int storage, qint64 historyId, bool withTotals)
{
    Changes out;
    fb::Transaction tr = m_att.startTransaction(fb::Attachment::Isolation::Snapshot);
    out.lastHistoryId = scalarOf(m_att, tr, StockQueries::lastHistoryId());
    // HID is shared by the changed-ids and totals queries, while the rows query also binds
    // STORAGE_ID.
    const StockCursor::Parameters hid{{QStringLiteral("HID"), historyId}};
    {
        const StockQueries::Query q = StockQueries::changedIds(historyId);
        StockCursor c(m_att, tr, q.sql, hid);
        while (c.next())
            out.ids.push_back(int(c.integer(0)));
    }
    {
        const StockQueries::Query q = StockQueries::changedRows(storage, historyId);
        StockCursor c(
            m_att, tr, q.sql,
            {{QStringLiteral("HID"), historyId}, {QStringLiteral("STORAGE_ID"), int64_t(storage)}});
        while (c.next())
            out.rows.push_back(unionRow(c));
    }
    if (withTotals) {
        StockCursor c(m_att, tr, QLatin1String(kTotalsLines), hid);
        std::unordered_set<int> localStorages;
        while (c.next()) {
            StockTotals::Line t;
            t.priceDistr = scaled(c, 1, 2);
            t.distrNull = c.isNull(1);
            t.priceRozn = scaled(c, 2, 2);
            t.roznNull = c.isNull(2);
            t.balance = scaled(c, 3, 4);
            t.reserved = scaled(c, 4, 4);
            t.fasovka = int32_t(c.integer(5));
            t.fasovkaNull = c.isNull(5);
            // A line counts as posted only when its status is 3, and its storage as local only
            // when LOCALE_STORAGE is 1. A NULL in either column counts as false.
            t.counts = countsInTotals(storage, !c.isNull(7) && c.integer(7) == 3, c.isNull(6),
                                      c.integer(6), !c.isNull(8) && c.integer(8) == 1);
            out.totals.push_back({int(c.integer(0)), t});
        }
    }
    tr.commit();
    return out;
}

// The server selects the rows, and StockRecordFilter then checks each row against the words. Rows
// are built straight into StockRow, with no pools involved.
std::vector<StockRow> StockLoader::searchBySql(int storage, const QStringList &words)
{
    const StockQueries::Query q = StockQueries::stockRows(storage, words);
    const StockRecordFilter filter(words);
    std::vector<StockRow> out;
    fb::Transaction tr = m_att.startTransaction();
    fb::Statement st(m_att, tr, q.sql);
    for (const auto &[name, value] : q.values)
        st.bind(name, value);
    while (st.next()) {
        const fb::Row row = st.row();
        StockRow r;
        r.TRADE_NAME_LOWER = textOf(row, 0);
        r.FABR_NAME_LOWER = textOf(row, 1);
        r.ID = row.toInt(2);
        r.TRADE_NAME_ID = intOf(row, 3);
        r.FABR_NAME_ID = intOf(row, 5);
        r.FABR_NAME = textOf(row, 6);
        r.PRICE_DISTR = moneyOf(row, 7);
        r.PRICE_ROZN = moneyOf(row, 8);
        // The whole-ruble price is set only when a retail price exists.
        if (r.PRICE_ROZN)
            r.PRICE_RUB = int(r.PRICE_ROZN->integerPart());
        r.QNT_BALANCE = row.toDecimal<4>(9);
        r.EAN13 = textOf(row, 10);
        r.EAN13_RESERVED = textOf(row, 11);
        r.SERIES = textOf(row, 12);
        r.GDATE = row.toDate(13);
        r.MNN_NAME = textOf(row, 14);
        r.IS_GNVLS = !row.isNull(15) && row.toInt(15) != 0;
        r.QNT_RESERVED = row.toDecimal<4>(16);
        r.DISTRIB_DATA_DOC = row.toDate(17);
        // This uses the same pack-size rule as readNumbers: a NULL or value below 1 gives 1.
        r.FASOVKA = row.isNull(18) || row.toInt(18) < 1 ? 1 : row.toInt(18);
        r.SET_DISCOUNT = moneyOf(row, 19);
        r.SHELF_NAME = textOf(row, 20);
        r.EAN13_INTERNAL = textOf(row, 21);
        r.NAME_TYPE_DOC = textOf(row, 22);
        r.GTIN = textOf(row, 23);
        r.SN_DM = textOf(row, 24);
        r.DATA_MATRIX_CODE = textOf(row, 25);
        r.HS_ID = row.toInt(26);
        r.FASOVKA_PACK = intOf(row, 27);
        r.MOTIVATION_VALUE = intOf(row, 28);
        const QString name = textOf(row, 4);
        // A pack larger than 1 adds the part-batch prefix. For example, a balance of 3 with a pack
        // of 10 gives "(3/10) " before the name. A NULL pack or a pack of 1 leaves the name as it
        // is.
        if (r.FASOVKA_PACK && *r.FASOVKA_PACK > 1)
            r.TRADE_NAME =
                QStringLiteral("(%1/%2) ").arg(r.QNT_BALANCE.integerPart()).arg(*r.FASOVKA_PACK) +
                name;
        else
            r.TRADE_NAME = name;
        if (filter.accepts(r))
            out.push_back(std::move(r));
    }
    tr.commit();
    return out;
}

std::pair<Money, Money> StockLoader::totalsBySql(int storage)
{
    const StockQueries::Query q = StockQueries::totals(storage);
    fb::Transaction tr = m_att.startTransaction();
    fb::Statement st(m_att, tr, q.sql);
    for (const auto &[name, value] : q.values)
        st.bind(name, value);
    std::pair<Money, Money> sums;
    // When the query returns no row, both sums keep their default-constructed values.
    if (st.next()) {
        sums.first = st.row().toDecimal<2>(0);
        sums.second = st.row().toDecimal<2>(1);
    }
    tr.commit();
    return sums;
}
