#pragma once

#include "ReportSource.h"

#include "common/Decimal.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace fb {
class Attachment;
}

// One batch queued for price tags, labels or shelf cards.
struct PrintListRow
{
    int PRIHOD_TOVAR_ID = 0; // the batch line
    QString TRADE_NAME;
    QString FABR_NAME;
    std::optional<Money> PRICE_ROZN;
    QString EAN_EXTERNAL; // the maker's barcode of the batch
    QString EAN_INTERNAL; // the pharmacy's own barcode
    int QNT_TO_PRINT = 1;
    QString DISTRIB_NAME;
    QString DISTRIB_DOC;
    QDate DISTRIB_DATA;
    int QNT = 1; // copies
    QString SERIES_TOVAR;
    QDate GDATE;
};

// The print list: the batches of TBL_NAMES_TO_PRINT with what a price tag
// shows, and the number of copies of each. Database calls throw fb::Error.
class PrintList
{
public:
    // The name templates know the print data by.
    static QString dataSetName() { return QStringLiteral("Товары для печати"); }
    // The fields of a print row, in the order printRows() gives them.
    static QStringList fields();

    explicit PrintList(fb::Attachment &att) : m_att(att) {}

    // Reads the queue anew; every batch starts with one copy.
    void open();
    // Empties the queue in the database (committed) and the list.
    void clear();

    const std::vector<PrintListRow> &rows() const { return m_rows; }
    int count() const { return int(m_rows.size()); }

    void setCopies(int row, int copies);
    // "= 0", "= 1"
    void setAllCopies(int copies);
    // "- 1", "+ 1"
    void addToAllCopies(int delta);

    // The print data: one row per copy (rows of no copies or fewer give
    // none), each field as printed.
    ReportSource::Rows printRows() const;
    // What the templates of the print list get: the print data as it stands
    // now and the organisation name as "AptName".
    ReportSource reportSource(const QString &aptName) const;

    // The fields of a row as printed: money "123.50", dates "dd.MM.yyyy".
    static ReportSource::Row printed(const PrintListRow &row);

private:
    fb::Attachment &m_att;
    std::vector<PrintListRow> m_rows;
};
