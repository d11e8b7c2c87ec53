/*
 * Provides the printed stock report data set. kFields gives the column names in printed order,
 * with the kind that decides each value's text. rows() runs the report query for one storage and
 * turns every value of every row into that text. addTo() registers a callback with a ReportSource
 * that calls rows() only when asked and sends database errors to a caller-given handler.
 */
#include "StockReport.h"

#include "StockQueries.h"

#include "data/fb/Fb.h"

namespace {

enum class Kind { Text, Money, Quantity, Date };

struct Field
{
    const char *name;
    Kind kind;
};

// The order here is both the order of fields() and the column order of every printed row. Each
// name must be a column name of the report query, because rows() looks the columns up by name.
const Field kFields[] = {
    {"ID", Kind::Text},
    {"TRADE_NAME_ID", Kind::Text},
    {"TRADE_NAME", Kind::Text},
    {"FABR_NAME_ID", Kind::Text},
    {"FABR_NAME", Kind::Text},
    {"PRICE_DISTR", Kind::Money},
    {"PRICE_ROZN", Kind::Money},
    {"QNT_BALANCE", Kind::Quantity},
    {"EAN13", Kind::Text},
    {"EAN13_RESERVED", Kind::Text},
    {"SERIES", Kind::Text},
    {"GDATE", Kind::Date},
    {"MNN_NAME", Kind::Text},
    {"IS_GNVLS", Kind::Text},
    {"SELECTEDQNT", Kind::Quantity},
    {"QNT_RESERVED", Kind::Quantity},
    {"DISTRIB_DATA_DOC", Kind::Date},
    {"FASOVKA", Kind::Text},
    {"SET_DISCOUNT", Kind::Money},
    {"SHELF_NAME", Kind::Text},
    {"EAN13_INTERNAL", Kind::Text},
    {"NAME_TYPE_DOC", Kind::Text},
    {"GTIN", Kind::Text},
};

// "5", "0.5", "1.25": a quantity as a person writes it.
QString quantityText(const Quantity &q)
{
    // Trailing zeros are cut only when there is a decimal point. For example "1.2500" gives "1.25"
    // and "5.0000" gives "5", while "100" stays as it is.
    QString s = q.toString();
    if (s.contains(QLatin1Char('.'))) {
        while (s.endsWith(QLatin1Char('0')))
            s.chop(1);
        if (s.endsWith(QLatin1Char('.')))
            s.chop(1);
    }
    return s;
}

QString printed(const fb::Row &row, int column, Kind kind)
{
    // A NULL prints as an empty string, whatever the kind of column.
    if (row.isNull(column))
        return {};
    switch (kind) {
    case Kind::Money:
        return row.toDecimal<2>(column).toString();
    case Kind::Quantity:
        return quantityText(row.toDecimal<4>(column));
    case Kind::Date:
        return row.toDate(column).toString(QStringLiteral("dd.MM.yyyy"));
    case Kind::Text:
        break;
    }
    return row.toString(column);
}

} // namespace

namespace StockReport {

QString dataSetName()
{
    return QStringLiteral("Текущие остатки");
}

QStringList fields()
{
    QStringList out;
    for (const Field &f : kFields)
        out << QString::fromLatin1(f.name);
    return out;
}

ReportSource::Rows rows(fb::Attachment &att, int storage)
{
    ReportSource::Rows out;
    fb::Transaction tr = att.startTransaction();
    fb::Statement st(att, tr, StockQueries::reportDataSet());
    st.bind(QStringLiteral("STORAGE_ID"), storage);
    std::vector<int> columns;
    while (st.next()) {
        const fb::Row row = st.row();
        // The column indexes are looked up once, from the first row. A query that returns no rows
        // gives no output.
        if (columns.empty())
            for (const Field &f : kFields)
                columns.push_back(row.indexOf(QString::fromLatin1(f.name)));
        ReportSource::Row printedRow;
        for (size_t i = 0; i < std::size(kFields); ++i)
            printedRow << printed(row, columns[i], kFields[i].kind);
        out.push_back(std::move(printedRow));
    }
    // The statement is closed before its read transaction is committed.
    st.close();
    tr.commit();
    return out;
}

void addTo(ReportSource &source, fb::Attachment &att, int storage,
           std::function<void(const QString &error)> failed)
{
    // The attachment is captured by reference, so it must outlive every later call of this
    // callback. The storage and the handler are captured by copy.
    source.addDataSet(dataSetName(), fields(), [&att, storage, failed] {
        try {
            return rows(att, storage);
        } catch (const fb::Error &e) {
            // With no handler set, the error is dropped and the template gets an empty data set.
            if (failed)
                failed(e.text());
            return ReportSource::Rows();
        }
    });
}

} // namespace StockReport
