#pragma once

#include <QString>

#include <functional>

namespace fb {
class Attachment;
}

// The stock-maintenance operations of the stock view, each in a transaction
// of its own that is committed when it succeeds and rolled back when it
// fails (they throw fb::Error).
class StockOperations
{
public:
    explicit StockOperations(fb::Attachment &att) : m_att(att) {}

    // RECALC_BALANCE, reading every progress row; `progress` hears every
    // 30th position (CUR_POSITION, COUNT_POSITION).
    void recalcAll(const std::function<void(int position, int count)> &progress);
    // RECALC_POSITION_BALANCE of one batch.
    void recalcPosition(int lineId);
    // Gives a stale reservation back to the balance, unless a deferred check
    // holds the batch (then nothing changes and the answer is false).
    bool releaseReservation(int lineId);
    void setFasovka(int lineId, int fasovka);
    // The barcode of the batch and of its login snapshot row.
    void setBarcode(int lineId, const QString &ean13);
    // Queues the batch for price tags (once).
    void addToPrintList(int lineId);
    // Brings the login snapshot TBL_ASSORTIMENT up to date for the storage.
    void fillSnapshot(int storage);

private:
    fb::Attachment &m_att;
};
