/*
 * Turns a register's unreported checks into queued retail-sale XML documents and flags each check
 * as reported, all in one transaction. run first collects the unreported check ids with their
 * counts of marked lines. For each check with marked lines it reads the header and the marked
 * lines into a Document, renders it with documentText and inserts it into the queue. Every
 * collected check is then flagged, marked or not. documentText builds its rows with element, which
 * escapes values through xmlText, and stamps the operation date with utcOffset in the
 * constructor's zone.
 */
#include "HonestSignReport.h"

#include "data/fb/Fb.h"

#include <QStringList>

#include <cstdlib>
#include <utility>

namespace {

// One row per unreported check of the register with the number of its lines carrying a marking id
// (hs_id above zero); a check without lines still appears through the outer join, and run reads a
// null count as zero.
const char *const kListChecksSql =
    "select tc.id, sum(iif(tcl.hs_id>0, 1, 0)) as COUNT_HS_LINES from tbl_check tc "
    "left outer join tbl_check_lines tcl on tcl.check_id=tc.id where tc.sended_to_hs=0 and "
    "tc.num_kkm=:num_kkm group by 1 order by tc.id";

// The join to the check's lines can repeat the header once per line; run reads only the first row.
const char *const kDocDataSql =
    "select tc.id, tc.doc_num, tc.dt_check, tp.code_in_hs from tbl_check tc left outer join "
    "tbl_torg_points tp on tp.id=tc.storage_id left outer join tbl_check_lines tcl on "
    "tcl.check_id=tc.id where tc.id=:id";

// Only lines with a marking id, in line order. price_line is the discounted unit price times the
// pack size; vat_value takes a rate of -1 as zero and rounds to two places, e.g. price 100.00,
// rate 10, pack 1 gives 10.00.
const char *const kCheckLinesSql =
    "select hs.gtin, hs.sn_dm, tcl.price_with_discount*pdl.fasovka_pack as price_line, "
    "round(tcl.price_with_discount*iif(pdl.nds=-1, 0, pdl.nds/100.00)*pdl.fasovka_pack, 2) as "
    "vat_value, tcl.qnt_sale, pdl.fasovka_pack from tbl_check_lines tcl left outer join "
    "tbl_honest_sign hs on hs.id=tcl.hs_id left outer join tbl_prihod_doc_lines pdl on "
    "pdl.id=tcl.prihod_doc_tovar where tcl.check_id=:check_id and coalesce(tcl.hs_id, 0)>0 "
    "order by tcl.id";

const char *const kAddDocSql =
    "INSERT INTO TBL_DOC_TO_SEND_TO_HS ( BODY_DOC, STATUS_DOC, DOCUMENT_ID, SHEMA_ID ) VALUES "
    "( :BODY_DOC, :STATUS_DOC, :DOCUMENT_ID, :SHEMA_ID )";

// Set for every listed check, even one with no marked lines, so that it is not listed again.
const char *const kSetFlagSql = "UPDATE TBL_CHECK SET SENDED_TO_HS=1 WHERE ID=:ID";

// Element text: the markup characters escaped, and characters XML 1.0 cannot
// carry at all (control characters such as a scanner's group separator)
// left out, so that the document always parses.
QString xmlText(const QString &value)
{
    // Tab is the only control character kept, so line breaks are dropped too; "A&B" becomes
    // "A&amp;B".
    QString out;
    out.reserve(value.size());
    for (const QChar c : value) {
        if (c == QLatin1Char('&'))
            out += QStringLiteral("&amp;");
        else if (c == QLatin1Char('<'))
            out += QStringLiteral("&lt;");
        else if (c == QLatin1Char('>'))
            out += QStringLiteral("&gt;");
        else if (c.unicode() >= 0x20 || c == QLatin1Char('\t'))
            out += c;
    }
    return out;
}

QString element(int indent, const char *name, const QString &value)
{
    // The tag name goes in unescaped. Example: element(6, "cost", "12.50") gives six spaces, then
    // <cost>12.50</cost>.
    const QString tag = QString::fromLatin1(name);
    return QString(indent, QLatin1Char(' ')) + QLatin1Char('<') + tag + QLatin1Char('>') +
           xmlText(value) + QStringLiteral("</") + tag + QLatin1Char('>');
}

} // namespace

HonestSignReport::HonestSignReport(fb::Attachment &att, QTimeZone zone)
    : m_att(att), m_zone(std::move(zone))
{
}

QString HonestSignReport::utcOffset(const QDateTime &local, const QTimeZone &zone)
{
    // The stored date and time are read again as wall-clock time in zone, whatever zone the
    // QDateTime carried. Examples: 14400 seconds gives 240 minutes and "+04:00", -12600 gives
    // "-03:30", and zero gives "+00:00".
    const QDateTime there(local.date(), local.time(), zone);
    const int seconds = there.offsetFromUtc();
    const int minutes = std::abs(seconds) / 60;
    return QStringLiteral("%1%2:%3")
        .arg(seconds < 0 ? QLatin1Char('-') : QLatin1Char('+'))
        .arg(minutes / 60, 2, 10, QLatin1Char('0'))
        .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

QString HonestSignReport::documentText(const Document &doc, const QTimeZone &zone)
{
    QStringList rows;
    rows << QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>")
         << QStringLiteral("<documents session_ui=\"1\" version=\"1.35\" "
                           "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">")
         << QStringLiteral(" <retail_sale action_id=\"511\">")
         << element(2, "subject_id", doc.subjectId);
    // The offset of the time written, in the pharmacy's zone.
    rows << QStringLiteral("  <operation_date>") +
                doc.dtCheck.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss")) +
                utcOffset(doc.dtCheck, zone) + QStringLiteral("</operation_date>");
    rows << QStringLiteral("   <sales>") << QStringLiteral("    <union>");
    for (const Line &l : doc.lines) {
        rows << QStringLiteral("     <detail>") << element(6, "sgtin", l.gtin + l.serial)
             << element(6, "cost", l.price.toShortString())
             << element(6, "vat_value", l.vat.toShortString());
        // Pack 10 with quantity 10 writes no sold_part, while quantity 3 writes the quantity, a
        // slash and 10. A null pack reads as 1, so such a line never gets one.
        if (l.pack > 1 && l.qntSale != Decimal<4>(l.pack))
            rows << element(6, "sold_part",
                            l.qntSale.toShortString() + QLatin1Char('/') + QString::number(l.pack));
        rows << QStringLiteral("     </detail>");
    }
    rows << QStringLiteral("     <sale_docs>") << QStringLiteral("      <doc_type>1</doc_type>")
         << QStringLiteral("      <doc_name>cheque</doc_name>")
         << element(6, "doc_number", QString::number(doc.docNum))
         << element(6, "doc_date", doc.dtCheck.toString(QStringLiteral("dd.MM.yyyy")))
         << QStringLiteral("     </sale_docs>") << QStringLiteral("    </union>")
         << QStringLiteral("   </sales>") << QStringLiteral(" </retail_sale>")
         << QStringLiteral("</documents>");
    // The line breaks the queue's readers have always had.
    return rows.join(QStringLiteral("\r\n"));
}

HonestSignReport::Result HonestSignReport::run(const QString &kkmNumber)
{
    Result result;
    fb::Transaction tr = m_att.startTransaction();
    std::vector<std::pair<int, int>> checks; // id, marked lines
    {
        // The list is read to the end and its statement closed before any other statement runs on
        // the transaction.
        fb::Statement list(m_att, tr, QString::fromLatin1(kListChecksSql));
        list.bind("num_kkm", kkmNumber);
        while (list.next())
            checks.emplace_back(list.row().toInt(0),
                                list.row().isNull(1) ? 0 : list.row().toInt(1));
    }
    for (const auto &[checkId, marked] : checks) {
        if (marked > 0) {
            Document doc;
            {
                fb::Statement data(m_att, tr, QString::fromLatin1(kDocDataSql));
                data.bind("id", checkId);
                // A check with no header row is still queued, with number 0, an invalid date and
                // an empty subject.
                if (data.next()) {
                    const fb::Row r = data.row();
                    doc.docNum = r.isNull(1) ? 0 : r.toInt(1);
                    doc.dtCheck = r.isNull(2) ? QDateTime() : r.toDateTime(2);
                    doc.subjectId = r.isNull(3) ? QString() : r.toString(3);
                }
            }
            fb::Statement lines(m_att, tr, QString::fromLatin1(kCheckLinesSql));
            lines.bind("check_id", checkId);
            while (lines.next()) {
                const fb::Row r = lines.row();
                Line l;
                l.gtin = r.isNull(0) ? QString() : r.toString(0);
                l.serial = r.isNull(1) ? QString() : r.toString(1);
                l.price = r.isNull(2) ? Decimal<2>() : r.toDecimal<2>(2);
                l.vat = r.isNull(3) ? Decimal<4>() : r.toDecimal<4>(3);
                l.qntSale = r.isNull(4) ? Decimal<4>() : r.toDecimal<4>(4);
                l.pack = r.isNull(5) ? 1 : r.toInt(5);
                doc.lines.push_back(l);
            }
            fb::Statement add(m_att, tr, QString::fromLatin1(kAddDocSql));
            add.bind("BODY_DOC", documentText(doc, m_zone));
            // Each new queue entry starts with status 1 and carries the check id as DOCUMENT_ID.
            add.bind("STATUS_DOC", 1);
            add.bind("DOCUMENT_ID", checkId);
            add.bind("SHEMA_ID", SchemeId);
            add.execute();
            ++result.documents;
        }
        fb::Statement flag(m_att, tr, QString::fromLatin1(kSetFlagSql));
        flag.bind("ID", checkId);
        flag.execute();
        ++result.flagged;
    }
    tr.commit();
    return result;
}
