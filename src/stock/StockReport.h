#pragma once

#include "printing/ReportSource.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace fb {
class Attachment;
}

// The data set "Текущие остатки" of the templates printed from the stock
// view: the login snapshot of the storage with the live reserve, packaging
// and barcodes of each batch, ordered by name.
namespace StockReport {

QString dataSetName();
QStringList fields();
// The rows as printed (money "123.50", quantities without trailing zeros,
// dates "dd.MM.yyyy"); throws fb::Error.
ReportSource::Rows rows(fb::Attachment &att, int storage);
// Offers the data set to `source`; the query runs only when a template asks
// for its rows. A database error then goes to `failed` and gives no rows.
void addTo(ReportSource &source, fb::Attachment &att, int storage,
           std::function<void(const QString &error)> failed);

} // namespace StockReport
