#pragma once

#include "StockData.h"
#include "StockRow.h"
#include "StockTotals.h"

#include <QStringList>

#include <vector>

namespace fb {
class Attachment;
class Transaction;
} // namespace fb

// Reads the stock of a storage from the database, each call in a short
// transaction of its own.
class StockLoader
{
public:
    struct FullLoad
    {
        StockData data;
        StockTotals totals;
        qint64 lastHistoryId = 0;
        qint64 catalog = 0;
    };
    struct Changes
    {
        std::vector<int> ids;                                  // batches changed or deleted
        std::vector<StockInputCopy> rows;                      // their stock rows now
        std::vector<std::pair<int, StockTotals::Line>> totals; // their sums, when asked
        qint64 lastHistoryId = 0;
    };

    explicit StockLoader(fb::Attachment &att) : m_att(att) {}

    // Every stock row (the rows of the stock rows query) and the sums, read
    // in one snapshot: the names, documents, batches and marked units each
    // once, joined here, which is many times quicker than the joined query.
    FullLoad loadAll(int storage);
    // The batches changed after `historyId` and their rows now.
    Changes changesSince(int storage, qint64 historyId, bool withTotals);
    qint64 lastHistoryId();
    // A checksum of the trade names, makers, register names and document
    // kinds: a change means the names in memory are stale.
    qint64 catalogHash();

    // The search the plain way, for comparison: the stock rows query with
    // the word conditions, then the record filter.
    std::vector<StockRow> searchBySql(int storage, const QStringList &words);
    // The sums by their one query.
    std::pair<Money, Money> totalsBySql(int storage);

private:
    qint64 catalogHash(fb::Transaction &tr);

    fb::Attachment &m_att;
};
