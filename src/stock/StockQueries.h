#pragma once

#include "data/fb/Fb.h"

#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

// The SQL of the stock list. Search words never enter SQL text: the query
// shape is put together from fixed fragments and every word is a bound
// parameter.
namespace StockQueries {

using Bindings = std::vector<std::pair<QString, fb::Value>>;

struct Query
{
    QString sql;
    Bindings values;
};

// The stock rows of a storage (parameter STORAGE_ID): one row per batch of a
// posted document with a balance or reserve, one row per accepted marked
// unit of a marked batch; ordered by the lower-cased trade name, then batch
// and unit. With `words`, the word conditions of the search are added (rows
// matching any word; the record filter keeps those matching all).
Query stockRows(int storage, const QStringList &words = {});
// The same rows restricted to the batches changed after the history id HID.
Query changedRows(int storage, qint64 historyId);
// The ids of every batch changed or deleted after the history id HID.
Query changedIds(qint64 historyId);
// The largest history id of the batches (0 when there is none).
QString lastHistoryId();

// The stock sums of the storage (0: every storage of the pharmacy) in
// purchase and retail prices: sum_balance_by_distr, sum_balance_by_rozn.
Query totals(int storage);

// Rebuilds the login snapshot TBL_ASSORTIMENT of a storage.
QString fillSnapshot();

// The data set "Текущие остатки" of the view's templates: the login snapshot
// with the live reserves, packaging and barcodes of its batches.
QString reportDataSet();

} // namespace StockQueries
