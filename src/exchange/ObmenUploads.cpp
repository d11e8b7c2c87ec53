#include "ObmenUploads.h"

#include "data/fb/Fb.h"

#include <QRegularExpression>

namespace {

// The scaled integers of the exchange, computed by the database.
QString money(const char *expr)
{
    return QStringLiteral("cast(trunc(%1 * 100.00 + 0.9) as bigint)").arg(QLatin1String(expr));
}

QString quantity(const char *expr)
{
    return QStringLiteral("cast(trunc(%1 * 1000.00 + 0.9) as bigint)").arg(QLatin1String(expr));
}

// "-" for a goods code that is null or of length 0.
const char kCodeTovar[] =
    "case when char_length(coalesce(pdl.code_tovar, '')) = 0 then '-' else pdl.code_tovar end";

QString balanceSql()
{
    return QStringLiteral("select coalesce(pdl.trade_name_id, 0) as trade_name_id, "
                          "coalesce(pdl.fabr_name_id, 0) as fabr_name_id, ")
           + money("pdl.price_distr") + QStringLiteral(" as price_distrib, ")
           + money("pdl.price_rozn") + QStringLiteral(" as price_rozn, ")
           + quantity("(pdl.qnt_balance + pdl.qnt_reserved)") + QStringLiteral(" as qnt, ")
           + QStringLiteral(
               "coalesce(pdl.series_tovar, '-') as series, pdl.id as unq, "
               "coalesce(pdl.ean13, '') as ean13, "
               "coalesce(pdl.gdate, cast('1899-12-31' as date)) as gdate, "
               "pd.data_doc as data_prihod, coalesce(d.server_id, 0) as distrib_id, "
               "coalesce(pdl.nds_inner, pdl.nds) as nds_inner, coalesce(pdl.nds, 20) as nds, "
               "pd.num_doc, ")
           + QLatin1String(kCodeTovar)
           + QStringLiteral(
               " as code_tovar, coalesce(pdl.fasovka_pack, 1) as fasovka_pack, pdl.gtin, "
               "pd.invoice_type_id "
               "from tbl_prihod_doc_lines pdl "
               "join tbl_prihod_doc pd on pd.id = pdl.prihod_doc_id "
               "join tbl_torg_points tp on tp.id = pd.storage_id "
               "left join tbl_distribs d on d.id = pd.distrib_id "
               "where (pdl.qnt_balance + pdl.qnt_reserved) > 0 "
               "and tp.server_point_id = :POINT_ID "
               "order by pdl.id");
}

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

void appendTwoDigits(QByteArray &out, int n)
{
    out += char('0' + n / 10);
    out += char('0' + n % 10);
}

void appendDate(QByteArray &out, const QDate &date, bool isoOrder)
{
    if (!date.isValid())
        return;
    const QByteArray year = QByteArray::number(date.year()).rightJustified(4, '0');
    if (isoOrder) {
        out += year;
        out += '-';
        appendTwoDigits(out, date.month());
        out += '-';
        appendTwoDigits(out, date.day());
    } else {
        appendTwoDigits(out, date.day());
        out += '.';
        appendTwoDigits(out, date.month());
        out += '.';
        out += year;
    }
}

enum class DateStyle { DayFirst, IsoOrder };

// A column's text form in UTF-8; null is empty.
void appendValue(QByteArray &out, const fb::Value &v, DateStyle style, bool hoursMinutes)
{
    const bool iso = style == DateStyle::IsoOrder;
    if (auto *i = std::get_if<int64_t>(&v)) {
        out += QByteArray::number(qlonglong(*i));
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

// Every row of `st` as one line; `trailingTab`: each column followed by a TAB,
// else TABs only between columns.
qint64 appendRows(fb::Statement &st, QByteArray &out, DateStyle style, bool trailingTab)
{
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
            appendValue(out, row.value(i), style, i == timeCheck);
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
    fb::Statement st(att, tr,
                     QStringLiteral("SELECT ID, SERVER_POINT_ID FROM TBL_TORG_POINTS "
                                    "WHERE coalesce(SERVER_POINT_ID, 0) > 0 "
                                    "and coalesce(LOCALE_STORAGE, 0) = 1 ORDER BY ID"));
    QList<BalancePoint> points;
    while (st.next())
        points.append({st.row().toInt(0), st.row().toInt(1)});
    return points;
}

qint64 ObmenUploads::writeBalances(fb::Attachment &att, fb::Transaction &tr, int serverPointId,
                                   QByteArray &out)
{
    fb::Statement st(att, tr, balanceSql());
    st.bind("POINT_ID", serverPointId);
    return appendRows(st, out, DateStyle::DayFirst, false);
}

qint64 ObmenUploads::writeDocuments(fb::Attachment &att, fb::Transaction &tr, const QDate &day,
                                    QByteArray &out)
{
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
    return text.size() == 36 && guid.match(text).hasMatch();
}
