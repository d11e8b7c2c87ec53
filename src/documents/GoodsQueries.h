#pragma once

#include "common/Decimal.h"
#include "data/fb/Fb.h"

#include <QDate>
#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

// The read-only SQL of the goods window, the movement window and the
// movement history window. Filters shape the query from fixed fragments;
// every value is a bound parameter.
namespace GoodsQueries {

using Bindings = std::vector<std::pair<QString, fb::Value>>;

struct Query
{
    QString sql;
    Bindings values;
};

// Runs a select in a short read-committed transaction of its own, calling
// `onRow` for every row. Throws fb::Error.
void forEachRow(fb::Attachment &att, const Query &query,
                const std::function<void(const fb::Row &)> &onRow);

// The text of a failed load for the user: the database's own text.
QString errorText(const std::exception &e);

// --- catalog ("Картотека") ---------------------------------------------------

struct CatalogFilter
{
    QString name;          // trimmed; empty: every name
    bool onBalance = true; // "В наличии"
};

struct CatalogRow
{
    int tradeNameId = 0;
    int fabrNameId = 0;
    int pack = 1;      // parts of a package of part batches, else 1
    QString tradeName; // "(1/N) " before the name of part batches
    QString fabrName;
    Quantity qnt; // received
    Quantity balance;
    Quantity reserved;
    Money minPriceDistr, maxPriceDistr;
    Money minPriceRozn, maxPriceRozn;
    QDate firstDate, lastDate;
    int count = 0; // lines received
};

Query catalog(const CatalogFilter &filter);
std::vector<CatalogRow> loadCatalog(fb::Attachment &att, const CatalogFilter &filter);

// --- sales journal ("Продажи") ----------------------------------------------

struct SalesFilter
{
    QDate from; // invalid: no start
    QDate till; // invalid: no end; the whole day counts
    QString name;
    bool finishedOnly = false; // "Окончившиеся товары"
};

struct SaleRow
{
    QString tradeName;
    QString fabrName;
    Quantity qnt;
    Quantity balance;  // positive balances of every batch of the name and maker
    Quantity reserved; // reserves of those batches
    Money price;
    Money sum; // quantity x price with discount
    QDateTime dateCheck;
    int checkId = 0;
};

Query sales(const SalesFilter &filter);
std::vector<SaleRow> loadSales(fb::Attachment &att, const SalesFilter &filter);

// --- movement window (GET_GOODS_HISTORY) -------------------------------------

struct MovementRow
{
    QString type; // "П" arrival, otherwise an expense
    QDateTime dateDoc;
    QString numDoc;
    QString typeDoc;
    Decimal<3> qntPrihod, qntRashod, balance;
    Money priceDistr, priceRozn;
    QString series;
    QDate gdate;
    QString client;
};

// `series` null: every series.
Query movement(int tradeNameId, int storageId, const QString &series);
std::vector<MovementRow> loadMovement(fb::Attachment &att, int tradeNameId, int storageId,
                                      const QString &series);

// The trade name by its id (empty when unknown).
QString tradeName(fb::Attachment &att, int tradeNameId);
// The distinct series of the item's posted batches, sorted.
QStringList seriesOf(fb::Attachment &att, int tradeNameId);

// --- movement history window -------------------------------------------------

struct HistoryFilter
{
    int tradeNameId = 0;
    int storageId = 0; // 0: every storage
    QString series;    // null: every series
    int distribId = 0; // 0: every supplier
    QDate from, till;  // document and check dates; the whole last day counts
};

struct HistoryRow
{
    QChar kind; // '+' arrival, '-' closed check, '/' deferred check
    QDateTime date;
    QString number;
    Quantity qnt;
    QString typeName; // the document kind or the payment kind
    Money priceDistr;
    Money price; // retail price or price with discount
    QString series;
    QDate gdate;
    QString counterparty; // supplier, client or storage
    int fasovka = 0;
    Quantity balance; // running, from 0
};

Query history(const HistoryFilter &filter);
// The rows in order with the running balance.
std::vector<HistoryRow> loadHistory(fb::Attachment &att, const HistoryFilter &filter);

struct Choice
{
    int id = 0;
    QString name;
    bool isDefault = false;
};
// Every storage, the default one first, then by name.
std::vector<Choice> storages(fb::Attachment &att);
// The suppliers of the item's batches, by name.
std::vector<Choice> suppliersOf(fb::Attachment &att, int tradeNameId);
// The first document date of the database (nullopt when there is none).
std::optional<QDate> firstDocumentDate(fb::Attachment &att);

} // namespace GoodsQueries
