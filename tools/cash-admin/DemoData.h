#pragma once

#include <QDate>
#include <QString>

#include <functional>
#include <random>
#include <vector>

namespace fb {
class Attachment;
class Transaction;
} // namespace fb

// Fills an empty database with a believable pharmacy: storages, users,
// payment types, hot keys, discounts, clients, suppliers, goods and makers,
// posted invoices with batches (some expiring soon, some split into parts,
// some marked with DataMatrix codes) and a month of checks. The same seed
// gives the same data.
class DemoData
{
public:
    struct Summary
    {
        int lots = 0;      // batches of the invoices
        int partLots = 0;  // part batches made by opening packages
        int codes = 0;     // marking codes
        int documents = 0; // incoming invoices
        int checks = 0;
    };

    DemoData(fb::Attachment &att, const QDate &today, unsigned seed = 20240611);

    // Writes everything in large transactions. Throws fb::Error.
    Summary generate(int lots, const std::function<void(const QString &)> &progress = {});

    // The EAN-13 check digit of the first 12 digits of `digits`.
    static int ean13CheckDigit(const QString &digits);

private:
    struct Goods
    {
        int serverId = 0;
        int drug = 0;
        int pack = 1;
        int makers[2] = {0, 0};
        int makerCount = 1;
        int priceKop = 0;
    };
    struct Lot
    {
        int id = 0;
        int goods = 0;
        int maker = 0;
        int qty = 0;
        int balance = 0;
        int fasovka = 1;
        int priceKop = 0;
        int firstCode = 0; // marking code ids firstCode .. firstCode + qty - 1
        int usedCodes = 0;
        bool marked = false;
        bool sellable = false; // posted, at the sales storage
        bool part = false;
    };

    int random(int from, int to);
    bool chance(int percent);
    int reserveIds(const char *generator, int count);
    void commitStep();
    void setLookupIndexesActive(bool active);

    void writeReference();
    void writeGoods();
    void planLots(int lots);
    void writeDocuments(const std::function<void(const QString &)> &progress);
    void writePacking();
    void writeChecks(int count, const std::function<void(const QString &)> &progress);
    void writeRegisterDocuments();

    fb::Attachment &m_att;
    fb::Transaction *m_tr = nullptr;
    QDate m_today;
    std::mt19937 m_rng;
    std::vector<Goods> m_goods;
    std::vector<Lot> m_lots;
    std::vector<int> m_docOfLot; // index into m_docs
    struct Doc
    {
        int id = 0;
        QDate date;
        int storage = 1;
        int supplier = 0; // index of the supplier, -1 for a transfer
        bool posted = true;
        int firstLot = 0;
        int lotCount = 0;
    };
    std::vector<Doc> m_docs;
    std::vector<int> m_clientIds;
    struct Day
    {
        QDate date;
        int firstCheck = 0;
        int lastCheck = 0;
        int firstDocNum = 0;
        int lastDocNum = 0;
        qint64 sumKop = 0;
    };
    std::vector<Day> m_days;
    Summary m_summary;
    int m_pending = 0; // rows written since the last commit
};
