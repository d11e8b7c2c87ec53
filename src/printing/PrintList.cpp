/*
 * Loads the queued batches of TBL_NAMES_TO_PRINT with their names, price, barcodes and delivery
 * data, keeps a copy count per batch in memory, and turns the rows into report data. open and
 * clear each run in their own transaction and touch m_rows only after the commit, so a thrown
 * fb::Error leaves the list as it was. Copy counts change only in memory; printRows repeats each
 * row by its count, and reportSource hands that snapshot to the templates together with the
 * organisation name.
 */
#include "PrintList.h"

#include "data/fb/Fb.h"

namespace {

// The internal barcode: 2000... + id for an ordinary batch line, 2100... + |id|
// for a line of negative id, with its check digit.
const char kOpen[] =
    "SELECT NP.PRIHOD_TOVAR_ID, TN.TRADE_NAME, FN.FABR_NAME, PDL.PRICE_ROZN, "
    "PDL.EAN13 AS EAN_EXTERNAL, "
    "(SELECT RESULT FROM CHECK_EAN13(IIF(PDL.ID > 0, 200000000000 + PDL.ID, "
    "210000000000 - PDL.ID))) AS EAN_INTERNAL, "
    "PD.DISTRIB_NAME, PD.DISTRIB_NUM_DOC AS DISTRIB_DOC, PD.DISTRIB_DATA_DOC AS DISTRIB_DATA, "
    "PDL.SERIES_TOVAR, PDL.GDATE "
    "FROM TBL_NAMES_TO_PRINT NP "
    "JOIN TBL_PRIHOD_DOC_LINES PDL ON PDL.ID = NP.PRIHOD_TOVAR_ID "
    "JOIN TBL_PRIHOD_DOC PD ON PD.ID = PDL.PRIHOD_DOC_ID "
    "LEFT JOIN TBL_TRADE_NAME TN ON TN.SERVER_ID = PDL.TRADE_NAME_ID "
    "LEFT JOIN TBL_FABR_NAME FN ON FN.SERVER_ID = PDL.FABR_NAME_ID "
    "ORDER BY NP.ID";

QString dateText(const QDate &d)
{
    // An invalid date prints as an empty text; a valid one has two-digit day and month and a
    // four-digit year.
    return d.isValid() ? d.toString(QStringLiteral("dd.MM.yyyy")) : QString();
}

} // namespace

QStringList PrintList::fields()
{
    // printed() fills its values in this same order, and the grid model finds a column's value by
    // its index in this list, so the two must change together.
    return {QStringLiteral("TRADE_NAME"),   QStringLiteral("FABR_NAME"),
            QStringLiteral("PRICE_ROZN"),   QStringLiteral("EAN_EXTERNAL"),
            QStringLiteral("EAN_INTERNAL"), QStringLiteral("QNT_TO_PRINT"),
            QStringLiteral("DISTRIB_NAME"), QStringLiteral("DISTRIB_DOC"),
            QStringLiteral("DISTRIB_DATA"), QStringLiteral("QNT"),
            QStringLiteral("SERIES_TOVAR"), QStringLiteral("GDATE")};
}

void PrintList::open()
{
    std::vector<PrintListRow> rows;
    fb::Transaction tr = m_att.startTransaction();
    fb::Statement st(m_att, tr, QString::fromLatin1(kOpen));
    // All rows are read into a local vector first; m_rows is replaced only once the whole read has
    // succeeded.
    while (st.next()) {
        const fb::Row r = st.row();
        PrintListRow row;
        row.PRIHOD_TOVAR_ID = r.toInt(QStringLiteral("PRIHOD_TOVAR_ID"));
        row.TRADE_NAME = r.toString(QStringLiteral("TRADE_NAME"));
        row.FABR_NAME = r.toString(QStringLiteral("FABR_NAME"));
        // A NULL price leaves PRICE_ROZN empty, and printed() then gives an empty text rather than
        // a zero.
        if (!r.isNull(QStringLiteral("PRICE_ROZN")))
            row.PRICE_ROZN = r.toMoney(QStringLiteral("PRICE_ROZN"));
        row.EAN_EXTERNAL = r.toString(QStringLiteral("EAN_EXTERNAL"));
        row.EAN_INTERNAL = r.toString(QStringLiteral("EAN_INTERNAL"));
        row.DISTRIB_NAME = r.toString(QStringLiteral("DISTRIB_NAME"));
        row.DISTRIB_DOC = r.toString(QStringLiteral("DISTRIB_DOC"));
        row.DISTRIB_DATA = r.toDate(QStringLiteral("DISTRIB_DATA"));
        row.SERIES_TOVAR = r.toString(QStringLiteral("SERIES_TOVAR"));
        row.GDATE = r.toDate(QStringLiteral("GDATE"));
        rows.push_back(std::move(row));
    }
    st.close();
    tr.commit();
    m_rows = std::move(rows);
}

void PrintList::clear()
{
    fb::Transaction tr = m_att.startTransaction();
    // The whole queue table is emptied, not only the rows shown.
    fb::Statement st(m_att, tr, QStringLiteral("DELETE FROM TBL_NAMES_TO_PRINT"));
    st.execute();
    st.close();
    tr.commit();
    m_rows.clear();
}

void PrintList::setCopies(int row, int copies)
{
    // A row outside the list is ignored; the count itself is not checked here, since the grid
    // model limits typed counts to 0..MaxCopies.
    if (row >= 0 && row < count())
        m_rows[size_t(row)].QNT = copies;
}

void PrintList::setAllCopies(int copies)
{
    for (PrintListRow &r : m_rows)
        r.QNT = copies;
}

void PrintList::addToAllCopies(int delta)
{
    // Counts may fall below zero; printRows gives such rows nothing to print.
    for (PrintListRow &r : m_rows)
        r.QNT += delta;
}

ReportSource::Row PrintList::printed(const PrintListRow &row)
{
    return {row.TRADE_NAME,
            row.FABR_NAME,
            row.PRICE_ROZN ? row.PRICE_ROZN->toString() : QString(),
            row.EAN_EXTERNAL,
            row.EAN_INTERNAL,
            QString::number(row.QNT_TO_PRINT),
            row.DISTRIB_NAME,
            row.DISTRIB_DOC,
            dateText(row.DISTRIB_DATA),
            QString::number(row.QNT),
            row.SERIES_TOVAR,
            dateText(row.GDATE)};
}

ReportSource::Rows PrintList::printRows() const
{
    ReportSource::Rows out;
    for (const PrintListRow &r : m_rows) {
        if (r.QNT <= 0)
            continue;
        // The row is converted once and then repeated, e.g. QNT 3 gives three equal rows, one tag
        // each.
        const ReportSource::Row row = printed(r);
        out.insert(out.end(), size_t(r.QNT), row);
    }
    return out;
}

ReportSource PrintList::reportSource(const QString &aptName) const
{
    ReportSource source;
    const ReportSource::Rows rows = printRows();
    // The rows are worked out now and captured by value, so later changes of copies do not reach a
    // source already built.
    source.addDataSet(dataSetName(), fields(), [rows] { return rows; });
    source.addVariable(QStringLiteral("AptName"), aptName);
    return source;
}
