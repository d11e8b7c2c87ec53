#pragma once

#include "stock/StockTestDb.h"

#include <QDateTime>

// Documents, batches and sales of goods items in a test database, with the
// dates, storages, suppliers and check states the goods views filter by.
class GoodsTestDb : public StockTestDb
{
public:
    explicit GoodsTestDb(fb::Attachment &att) : StockTestDb(att) {}

    // A document of `date` (posted unless told), with a supplier (0: none).
    int document(const QDate &date, int storage = 1, int distrib = 0, int status = 3);
    int lot(int document, int trade, Quantity qnt, const QString &series = {}, int fabr = 201,
            int fasovkaPack = 1);
    // A check line of `qnt` of the batch, the check then left in `state`
    // (2 deferred, 3 closed) and dated `when`.
    int sell(int lot, Quantity qnt, int state, const QDateTime &when, qint64 clientId = 0);
    void addDistrib(int id, const QString &name);
};
