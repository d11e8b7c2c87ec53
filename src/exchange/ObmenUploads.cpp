/*
 * Builds the upload payloads of the exchange from Firebird queries. The money and quantity scaling
 * is done inside the SQL text. Rows are written as TAB-separated UTF-8 text with CR LF line ends.
 * Generic rows go through `appendRows`, `appendColumn` and `appendValue`, which try the row's own
 * integer and text appenders before converting a value. The balance files are built in two passes:
 * first the documents, keyed by id and holding their pre-rendered columns, then the batch lines.
 * Each batch line is assembled in a `LinePieces` stack buffer and routed to its server point's
 * buffer.
 */
#include "ObmenUploads.h"

#include "data/fb/Fb.h"

#include <QRegularExpression>

#include <charconv>
#include <cstring>
#include <iterator>
#include <unordered_map>

namespace {

// The scaled integers of the exchange, computed by the database.
QString money(const char *expr)
{
    // For example, 12.345 becomes 1234.5 + 0.9 = 1235.4 and truncates to 1235, while 12.30 gives
    // 1230.9 and stays 1230.
    return QStringLiteral("cast(trunc(%1 * 100.00 + 0.9) as bigint)").arg(QLatin1String(expr));
}

QString quantity(const char *expr)
{
    // For example, a quantity of 1.5 gives 1500.9, which truncates to 1500.
    return QStringLiteral("cast(trunc(%1 * 1000.00 + 0.9) as bigint)").arg(QLatin1String(expr));
}

// "-" for a goods code that is null or of length 0.
const char kCodeTovar[] =
    "case when char_length(coalesce(pdl.code_tovar, '')) = 0 then '-' else pdl.code_tovar end";

// The batches on balance of every storage, scanned alone: the documents they
// belong to are few and are read first (balanceDocumentsSql), so the engine
// spends no index lookups per line on the document, its storage and supplier.
// The columns come as stored, apart from the scaled integers: a million rows
// make every expression the engine evaluates per column count, so the file's
// stand-ins for empty values are written here (BalanceLine).
QString balanceLinesSql()
{
    // The select order must match the `BalanceLine` indices below. Only batches with a positive
    // balance plus reserve are returned, ordered by batch id, which fixes the line order of every
    // file.
    return QStringLiteral("select pdl.prihod_doc_id, pdl.trade_name_id, pdl.fabr_name_id, ")
           + money("pdl.price_distr") + QStringLiteral(", ") + money("pdl.price_rozn")
           + QStringLiteral(", ") + quantity("(pdl.qnt_balance + pdl.qnt_reserved)")
           + QStringLiteral(", pdl.series_tovar, pdl.id, pdl.ean13, pdl.gdate, pdl.nds_inner, "
                            "pdl.nds, pdl.code_tovar, pdl.fasovka_pack, pdl.gtin "
                            "from tbl_prihod_doc_lines pdl "
                            "where (pdl.qnt_balance + pdl.qnt_reserved) > 0 "
                            "order by pdl.id");
}

// The columns of balanceLinesSql().
namespace BalanceLine {
// The values are column indices into `balanceLinesSql()`, starting at zero. Reordering either one
// without the other shifts every column.
enum {
    Document,
    TradeName,
    Maker,
    PriceDistr,
    PriceRozn,
    Quantity,
    Series,
    Id,
    Ean13,
    Expiry,
    NdsInner,
    Nds,
    CodeTovar,
    FasovkaPack,
    Gtin
};
} // namespace BalanceLine

// Every document with its storage's server point and the columns the balance
// file takes from the document and its supplier.
const char kBalanceDocumentsSql[] =
    "select pd.id, tp.server_point_id, pd.data_doc as data_prihod, "
    "coalesce(d.server_id, 0) as distrib_id, pd.num_doc, pd.invoice_type_id "
    "from tbl_prihod_doc pd "
    "join tbl_torg_points tp on tp.id = pd.storage_id "
    "left join tbl_distribs d on d.id = pd.distrib_id";

// Covers the day's documents with status 3 at local storages, one row per line. A document without
// lines still gives one row with the line columns empty. A `distrib_id` of zero or less names a
// storage by its negated id. For example, -7 joins storage 7, and that storage's server point 4 is
// written as -4.
QString documentsSql()
{
    return QStringLiteral(
               "select coalesce(tp.server_point_id, 0) as point_id, "
               "coalesce(tp.id, 0) as sklad_id, "
               "coalesce(pd.distrib_data_doc, cast(:DAY as date)) as data_doc, "
               "coalesce(pd.distrib_num_doc, '-') as num_doc, "
               "case when pd.distrib_id > 0 then coalesce(d.server_id, 0) "
               "else -tp_d.server_point_id end as distrib_id, ")
           + money("pd.sum_by_distrib") + QStringLiteral(" as sum_distrib_with_nds, ")
           + money("pd.sum_nds_distrib") + QStringLiteral(" as sum_distrib_nds, ")
           + money("pd.sum_rozn") + QStringLiteral(" as sum_rozn, ")
           + QStringLiteral(
               "coalesce(pd.num_doc, '-') as local_num_doc, pd.data_doc as local_data_doc, "
               "pd.status_naklad, pdl.id as original_id, "
               "coalesce(pdl.trade_name_id, 0) as trade_name_id, "
               "coalesce(pdl.fabr_name_id, 0) as fabr_name_id, ")
           + quantity("pdl.qnt") + QStringLiteral(" as qnt, ")
           + QStringLiteral("coalesce(pdl.series_tovar, ' ') as series_tovar, pdl.gdate, "
                            "coalesce(pdl.nds, 0) as nds, ")
           + money("pdl.price_izg") + QStringLiteral(" as price_izg, ")
           + money("pdl.price_reestr") + QStringLiteral(" as price_reestr, ")
           + money("pdl.price_post") + QStringLiteral(" as price_post, ")
           + money("pdl.price_distr_no_nds") + QStringLiteral(" as price_distr_no_nds, ")
           + money("pdl.price_distr") + QStringLiteral(" as price_distr, ")
           + money("pdl.price_rozn") + QStringLiteral(" as price_rozn, ")
           + QStringLiteral(
               "coalesce(pdl.numgtd, ' ') as num_gtd, coalesce(pdl.sertif, ' ') as sertif, "
               "coalesce(pdl.sertdate, cast('1899-12-31' as date)) as sertdate, "
               "coalesce(pdl.sertorg, ' ') as sertorg, coalesce(pdl.ean13, ' ') as ean13, "
               "coalesce(pdl.qr_code, ' ') as qr_code, coalesce(pdl.gnvls, 0) as gnvls, "
               "coalesce(pdl.fasovka, 1) as fasovka, coalesce(pdl.section_id, 1) as section_id, "
               "maxvalue(coalesce(pd.history_id, 0), coalesce(pdl.history_id, 0)) "
               "as history_id, ")
           + QLatin1String(kCodeTovar)
           + QStringLiteral(
               " as code_tovar, pdl.fasovka_pack, pdl.gtin, pd.invoice_type_id "
               "from tbl_prihod_doc pd "
               "left join tbl_prihod_doc_lines pdl on pdl.prihod_doc_id = pd.id "
               "left join tbl_torg_points tp on tp.id = pd.storage_id "
               "left join tbl_distribs d on d.id = pd.distrib_id "
               "left join tbl_torg_points tp_d on tp_d.id = -pd.distrib_id "
               "where pd.data_doc = cast(:DAY as date) and tp.locale_storage = 1 "
               "and pd.status_naklad = 3 "
               "order by pd.id, pdl.id");
}

// Covers checks of the day with state 3 and a positive sum, one row per check line. A negative
// agent is mapped the way the documents map suppliers: the negated server point of storage
// `-agent_id`. A `hs_id` of 0 is turned into null, so it matches no mark row and gives "-".
QString checksSql()
{
    return QStringLiteral(
               "select coalesce(tp.server_point_id, 0) as point_id, "
               "coalesce(tp.id, 0) as sklad_id, tc.id as num_check, "
               "cast(tc.dt_check as date) as data_check, "
               "cast(tc.dt_check as time) as time_check, "
               "coalesce(tc.num_kkm, ' ') as num_kkm, tc.doc_num, "
               "coalesce(pdl.trade_name_id, 0) as trade_name_id, "
               "coalesce(pdl.fabr_name_id, 0) as fabr_name_id, ")
           + quantity("tcl.qnt_sale") + QStringLiteral(" as qnt_sale, ")
           + money("pdl.price_distr") + QStringLiteral(" as price_distr, ")
           + money("pdl.price_rozn") + QStringLiteral(" as price_rozn, ")
           + money("tcl.price_sale") + QStringLiteral(" as price_sale, ")
           + QStringLiteral(
               "coalesce(pdl.gdate, cast('2000-01-01' as date)) as gdate, "
               "coalesce(pdl.series_tovar, ' ') as series, coalesce(pdl.ean13, ' ') as ean13, "
               "pdl.id as unq, pd.data_doc as data_prihod, "
               "coalesce(d.server_id, 0) as distrib_id, "
               "case when char_length(coalesce(u.username, '')) = 0 then '-' "
               "else u.username end as user_saled, "
               "maxvalue(coalesce(tc.history_id, 0), coalesce(tcl.history_id, 0)) "
               "as history_id, coalesce(tc.client_id, 0) as client_id, ")
           + money("tc.sum_check") + QStringLiteral(" as sum_check, ")
           + QStringLiteral("tc.type_pay, "
                            "case when coalesce(tc.agent_id, 0) >= 0 then coalesce(tc.agent_id, 0) "
                            "else -tp_d.server_point_id end as agent, ")
           + QLatin1String(kCodeTovar)
           + QStringLiteral(
               " as code_tovar, coalesce(pdl.nds, 20) as nds, pdl.fasovka_pack, "
               "case when hs.id is null then '-' "
               "else coalesce(hs.gtin, '') || coalesce(hs.sn_dm, '') end as sgtin "
               "from tbl_check tc "
               "left join tbl_check_lines tcl on tcl.check_id = tc.id "
               "left join tbl_prihod_doc_lines pdl on pdl.id = tcl.prihod_doc_tovar "
               "left join tbl_prihod_doc pd on pd.id = pdl.prihod_doc_id "
               "left join tbl_distribs d on d.id = pd.distrib_id "
               "left join tbl_users u on u.id = tc.user_id "
               "left join tbl_torg_points tp on tp.id = tc.storage_id "
               "left join tbl_torg_points tp_d on tp_d.id = -tc.agent_id "
               "left join tbl_honest_sign hs on hs.id = nullif(tcl.hs_id, 0) "
               "where cast(tc.dt_check as date) = cast(:DAY as date) "
               "and tp.locale_storage = 1 and tc.state_check = 3 and tc.sum_check > 0 "
               "order by tc.id, tcl.id");
}

// Twenty-four bytes hold any `int64_t` in decimal, sign included, which is at most 20 characters.
void appendNumber(QByteArray &out, int64_t n)
{
    char buf[24];
    const auto end = std::to_chars(buf, buf + sizeof buf, n).ptr;
    out.append(buf, end - buf);
}

// The caller keeps `n` within 0..99. Larger values would write characters other than digits.
void putTwoDigits(char *p, int n)
{
    p[0] = char('0' + n / 10);
    p[1] = char('0' + n % 10);
}

// A date of the years 1..9999 as the 10 characters dd.MM.yyyy or yyyy-MM-dd;
// false, writing nothing, for an invalid date or one outside those years.
bool putDate(char *text, const QDate &date, bool isoOrder)
{
    int y = 0;
    int m = 0;
    int d = 0;
    date.getDate(&y, &m, &d);
    if (!date.isValid() || y < 1 || y > 9999)
        return false;
    // The year is written as two pairs of digits. For example, 987 gives "09" and "87", so "0987",
    // always four characters.
    char *year = text + (isoOrder ? 0 : 6);
    putTwoDigits(year, y / 100);
    putTwoDigits(year + 2, y % 100);
    if (isoOrder) {
        text[4] = '-';
        putTwoDigits(text + 5, m);
        text[7] = '-';
        putTwoDigits(text + 8, d);
    } else {
        putTwoDigits(text, d);
        text[2] = '.';
        putTwoDigits(text + 3, m);
        text[5] = '.';
    }
    return true;
}

// An invalid date writes nothing. Years outside 1..9999 take the slower path, where the year is
// padded to at least four digits but not cut, so 12345 stays whole.
void appendDate(QByteArray &out, const QDate &date, bool isoOrder)
{
    if (!date.isValid())
        return;
    // Written in place: a million dates should not make a million small arrays.
    char text[10];
    if (putDate(text, date, isoOrder)) {
        out.append(text, sizeof text);
        return;
    }
    int y = 0;
    int m = 0;
    int d = 0;
    date.getDate(&y, &m, &d);
    const QByteArray year = QByteArray::number(y).rightJustified(4, '0');
    if (isoOrder)
        out += year + '-' + QByteArray::number(m).rightJustified(2, '0') + '-'
               + QByteArray::number(d).rightJustified(2, '0');
    else
        out += QByteArray::number(d).rightJustified(2, '0') + '.'
               + QByteArray::number(m).rightJustified(2, '0') + '.' + year;
}

// The pieces of a line gathered on the stack and appended to the file at
// once: with a million lines, two dozen appends to the file per line cost
// more than the rest of the writing.
class LinePieces
{
public:
    explicit LinePieces(QByteArray &out) : m_out(out) {}
    ~LinePieces() { flush(); }
    LinePieces(const LinePieces &) = delete;
    LinePieces &operator=(const LinePieces &) = delete;

    // A full buffer is flushed first, so a single character always fits.
    void put(char c)
    {
        if (m_end == std::end(m_buf))
            flush();
        *m_end++ = c;
    }
    // A piece longer than the free room goes straight to the file after a flush. This keeps the
    // order of bytes unchanged.
    void put(const QByteArray &bytes)
    {
        if (bytes.size() > std::end(m_buf) - m_end) {
            flush();
            m_out += bytes;
            return;
        }
        std::memcpy(m_end, bytes.constData(), size_t(bytes.size()));
        m_end += bytes.size();
    }
    // Twenty-four free bytes are enough for `to_chars` of any `int64_t`, so the call cannot run
    // out of room.
    void number(int64_t n)
    {
        if (std::end(m_buf) - m_end < kNumberRoom)
            flush();
        m_end = std::to_chars(m_end, std::end(m_buf), n).ptr;
    }
    // The 24-byte reserve also covers the 10 characters of a date. Dates that `putDate` refuses go
    // to the file through `file()`, which flushes first.
    void dayFirstDate(const QDate &date)
    {
        if (std::end(m_buf) - m_end < kNumberRoom)
            flush();
        if (putDate(m_end, date, false))
            m_end += 10;
        else
            appendDate(file(), date, false);
    }
    // The file itself, the pieces so far appended, for what is written there.
    QByteArray &file()
    {
        flush();
        return m_out;
    }

private:
    static constexpr int kNumberRoom = 24;
    // Called on every overflow, by `file()` and by the destructor, so a line's bytes reach `m_out`
    // at the latest when the object goes out of scope.
    void flush()
    {
        m_out.append(m_buf, m_end - m_buf);
        m_end = m_buf;
    }
    QByteArray &m_out;
    char m_buf[512];
    char *m_end = m_buf;
};

enum class DateStyle { DayFirst, IsoOrder };

// A column's text form in UTF-8; null is empty.
void appendValue(QByteArray &out, const fb::Value &v, DateStyle style, bool hoursMinutes)
{
    const bool iso = style == DateStyle::IsoOrder;
    if (auto *i = std::get_if<int64_t>(&v)) {
        appendNumber(out, *i);
    } else if (auto *s = std::get_if<QString>(&v)) {
        out += s->toUtf8();
    } else if (auto *d = std::get_if<QDate>(&v)) {
        appendDate(out, *d, iso);
    } else if (auto *t = std::get_if<QTime>(&v)) {
        out += t->toString(hoursMinutes ? QStringLiteral("HH:mm") : QStringLiteral("HH:mm:ss"))
                   .toLatin1();
    } else if (auto *ts = std::get_if<QDateTime>(&v)) {
        appendDate(out, ts->date(), iso);
        out += ' ';
        out += ts->time().toString(QStringLiteral("HH:mm:ss")).toLatin1();
    } else if (std::holds_alternative<fb::Null>(v)) {
        return;
    } else if (auto *sc = std::get_if<fb::ScaledInt>(&v)) {
        out += decimal_detail::formatScaled(sc->raw, sc->scale, QLatin1Char('.')).toLatin1();
    } else if (auto *b = std::get_if<bool>(&v)) {
        out += *b ? '1' : '0';
    } else if (auto *dbl = std::get_if<double>(&v)) {
        out += QByteArray::number(*dbl, 'g', QLocale::FloatingPointShortest);
    } else if (auto *bl = std::get_if<fb::Blob>(&v)) {
        out += bl->bytes;
    }
}

void appendColumn(QByteArray &out, const fb::Row &row, int i, DateStyle style,
                  bool hoursMinutes = false)
{
    // The row's integer and text appenders are tried in that order. The variant path runs only
    // when neither one took the column.
    if (!row.appendInteger(i, out) && !row.appendText(i, out))
        appendValue(out, row.value(i), style, hoursMinutes);
}

// Columns first..last of `row`, TABs between them.
void appendColumns(QByteArray &out, const fb::Row &row, int first, int last, DateStyle style)
{
    for (int i = first; i <= last; ++i) {
        if (i > first)
            out += '\t';
        appendColumn(out, row, i, style);
    }
}

// Every row of `st` as one line; `trailingTab`: each column followed by a TAB,
// else TABs only between columns.
qint64 appendRows(fb::Statement &st, QByteArray &out, DateStyle style, bool trailingTab)
{
    // The column count and the position of `TIME_CHECK` are read from the first row only. If that
    // column is absent, `timeCheck` matches no index and every time keeps seconds.
    qint64 lines = 0;
    int columns = -1;
    int timeCheck = -1;
    while (st.next()) {
        const fb::Row row = st.row();
        if (columns < 0) {
            columns = row.columnCount();
            timeCheck = row.indexOf(QStringLiteral("TIME_CHECK"));
        }
        for (int i = 0; i < columns; ++i) {
            if (i > 0 && !trailingTab)
                out += '\t';
            appendColumn(out, row, i, style, i == timeCheck);
            if (trailingTab)
                out += '\t';
        }
        out += "\r\n";
        ++lines;
    }
    return lines;
}

} // namespace

QList<ObmenUploads::BalancePoint> ObmenUploads::balancePoints(fb::Attachment &att,
                                                               fb::Transaction &tr)
{
    // Only storages with a positive server point and `LOCALE_STORAGE` equal to 1 are returned,
    // ordered by storage id.
    fb::Statement st(att, tr,
                     QStringLiteral("SELECT ID, SERVER_POINT_ID FROM TBL_TORG_POINTS "
                                    "WHERE coalesce(SERVER_POINT_ID, 0) > 0 "
                                    "and coalesce(LOCALE_STORAGE, 0) = 1 ORDER BY ID"));
    QList<BalancePoint> points;
    while (st.next())
        points.append({st.row().toInt(0), st.row().toInt(1)});
    return points;
}

QList<ObmenUploads::BalanceFile> ObmenUploads::balanceFiles(fb::Attachment &att,
                                                             fb::Transaction &tr)
{
    QList<BalanceFile> files;
    for (const BalancePoint &point : balancePoints(att, tr))
        files.append({point, {}, 0});
    // With no such storage, no query for documents or batches runs.
    if (files.isEmpty())
        return files;

    // One file per server point, whatever number of storages share it.
    struct File
    {
        QByteArray bytes;
        qint64 lines = 0;
    };
    // One buffer per distinct server point, created up front. Later lookups never insert, and
    // element addresses in an `unordered_map` survive insertions, so the `File` pointers stored in
    // `documents` stay valid.
    std::unordered_map<int, File> byPoint;
    for (const BalanceFile &f : std::as_const(files))
        byPoint[f.point.serverPointId];

    // The document's columns, written once: the date and the supplier (10,
    // 11), the number (14) and the invoice type (18).
    struct Document
    {
        File *file = nullptr;
        QByteArray dateAndSupplier;
        QByteArray number;
        QByteArray invoiceType;
    };
    std::unordered_map<int, Document> documents;
    {
        fb::Statement st(att, tr, QString::fromLatin1(kBalanceDocumentsSql));
        while (st.next()) {
            const fb::Row row = st.row();
            // Documents whose storage has no server point, or a server point outside this set, are
            // left out. Their batches are then skipped in the line pass.
            if (row.isNull(1))
                continue;
            const auto file = byPoint.find(row.toInt(1));
            if (file == byPoint.end())
                continue;
            Document doc;
            doc.file = &file->second;
            appendColumns(doc.dateAndSupplier, row, 2, 3, DateStyle::DayFirst);
            appendColumn(doc.number, row, 4, DateStyle::DayFirst);
            appendColumn(doc.invoiceType, row, 5, DateStyle::DayFirst);
            documents.emplace(row.toInt(0), std::move(doc));
        }
    }

    namespace L = BalanceLine;
    fb::Statement st(att, tr, balanceLinesSql());
    while (st.next()) {
        const fb::Row row = st.row();
        const auto doc = documents.find(row.toInt(L::Document));
        // A batch whose document was not kept writes nothing.
        if (doc == documents.end())
            continue;
        const Document &d = doc->second;
        // The local buffer lives for one batch. Its destructor at the end of the iteration appends
        // whatever is still pending to the point's file.
        LinePieces out(d.file->bytes);
        // A column of integers; `whenNull` stands for an empty value.
        const auto integer = [&](int i, int64_t whenNull) {
            out.number(row.isNull(i) ? whenNull : row.toInt64(i));
            out.put('\t');
        };
        const auto integerOrEmpty = [&](int i) {
            if (!row.isNull(i))
                out.number(row.toInt64(i));
            out.put('\t');
        };
        // A text column; "-" for none with `dashForNull`, and for an empty one
        // as well with `dashForEmpty`.
        const auto text = [&](int i, bool dashForNull, bool dashForEmpty) {
            QByteArray &file = out.file();
            const qsizetype before = file.size();
            if (!row.appendText(i, file))
                appendColumn(file, row, i, DateStyle::DayFirst);
            if (file.size() == before && (dashForEmpty || (dashForNull && row.isNull(i))))
                file += '-';
        };
        // The calls write the 18 columns in order, with CR LF after the invoice type.
        integer(L::TradeName, 0);
        integer(L::Maker, 0);
        integerOrEmpty(L::PriceDistr);
        integerOrEmpty(L::PriceRozn);
        integerOrEmpty(L::Quantity);
        text(L::Series, true, false);
        out.put('\t');
        integer(L::Id, 0);
        text(L::Ean13, false, false);
        out.put('\t');
        // A null expiry is written as a fixed day.
        if (row.isNull(L::Expiry))
            out.put(QByteArray::fromRawData("31.12.1899", 10));
        else
            out.dayFirstDate(row.toDate(L::Expiry));
        out.put('\t');
        out.put(d.dateAndSupplier);
        out.put('\t');
        // Column 12 holds `NdsInner` when it is present, otherwise `Nds`, which may be empty.
        // Column 13 holds `Nds` again, defaulting to 20 when null.
        if (!row.isNull(L::NdsInner))
            integer(L::NdsInner, 0);
        else
            integerOrEmpty(L::Nds);
        integer(L::Nds, 20);
        out.put(d.number);
        out.put('\t');
        text(L::CodeTovar, true, true);
        out.put('\t');
        integer(L::FasovkaPack, 1);
        text(L::Gtin, false, false);
        out.put('\t');
        out.put(d.invoiceType);
        out.put('\r');
        out.put('\n');
        ++d.file->lines;
    }

    // Storages that share a server point each receive a copy of the same bytes and line count.
    for (BalanceFile &f : files) {
        const File &made = byPoint[f.point.serverPointId];
        f.payload = made.bytes;
        f.lines = made.lines;
    }
    return files;
}

qint64 ObmenUploads::writeDocuments(fb::Attachment &att, fb::Transaction &tr, const QDate &day,
                                    QByteArray &out)
{
    // The section markers are counted in neither total. Each statement is closed in its own scope
    // before the next one is prepared.
    out.clear();
    qint64 lines = 0;
    out += "#PRIHOD_DOC_LINES\r\n";
    {
        fb::Statement st(att, tr, documentsSql());
        st.bind("DAY", day);
        lines += appendRows(st, out, DateStyle::IsoOrder, true);
    }
    out += "#CHECK_LINES\r\n";
    {
        fb::Statement st(att, tr, checksSql());
        st.bind("DAY", day);
        lines += appendRows(st, out, DateStyle::IsoOrder, true);
    }
    return lines;
}

bool ObmenUploads::isGuid(const QString &text)
{
    static const QRegularExpression guid(QStringLiteral(
        "^[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}$"));
    // The length check rejects most non-matching text before the regular expression runs.
    return text.size() == 36 && guid.match(text).hasMatch();
}
