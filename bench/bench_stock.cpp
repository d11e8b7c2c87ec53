// The stock list over large stock: full reload, searches, refresh, login
// snapshot, and the same two-word search done by the query with the word
// conditions followed by the record filter.
//
// The data: CASH_BENCH_DATA names a folder holding stock_<N>.fdb files made
// by `cash-admin demo-data --lots N`, CASH_BENCH_SIZES the sizes N to run
// (scripts/bench.sh sets both). Each run works on a copy of the database.

#include "BenchData.h"
#include "data/fb/Fb.h"
#include "stock/StockList.h"
#include "stock/StockLoader.h"
#include "stock/StockOperations.h"
#include "stock/StockSearchText.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <functional>
#include <map>
#include <memory>

namespace {

// One generated database, copied, attached and loaded once for every
// benchmark of its size.
struct Stock
{
    int lots = 0;
    QTemporaryDir dir;
    fb::Attachment att;
    std::unique_ptr<StockList> list;
    QString ean;              // a barcode of the stock
    QString dataMatrix;       // a scanned code of a marked unit
    std::vector<int> batches; // batches of the storage, for changes

    bool open(const QString &source)
    {
        att = BenchData::attachCopy(dir, source);
        if (!att.isConnected())
            return false;
        list = std::make_unique<StockList>(att);
        list->setStorage(1);
        list->LoadAssortiment();
        fb::Transaction tr = att.startTransaction();
        {
            fb::Statement st(att, tr,
                             QStringLiteral("SELECT FIRST 1 L.EAN13 FROM TBL_PRIHOD_DOC_LINES L "
                                            "JOIN TBL_PRIHOD_DOC D ON D.ID = L.PRIHOD_DOC_ID WHERE "
                                            "D.STORAGE_ID = 1 AND D.STATUS_NAKLAD = 3 AND "
                                            "L.QNT_BALANCE > 0 AND L.EAN13 IS NOT NULL"));
            if (st.next())
                ean = st.row().toString(0);
        }
        {
            fb::Statement st(
                att, tr,
                QStringLiteral("SELECT FIRST 1 H.DATA_MATRIX_CODE FROM TBL_HONEST_SIGN H "
                               "JOIN TBL_PRIHOD_DOC_LINES L ON L.ID = H.PRIHOD_DOC_ID "
                               "JOIN TBL_PRIHOD_DOC D ON D.ID = L.PRIHOD_DOC_ID WHERE "
                               "D.STORAGE_ID = 1 AND D.STATUS_NAKLAD = 3 AND "
                               "H.ACCEPTED = 1 AND H.DISCARDED = 0 AND "
                               "L.QNT_BALANCE > 0"));
            if (st.next())
                dataMatrix = st.row().toString(0);
        }
        {
            fb::Statement st(att, tr,
                             QStringLiteral("SELECT FIRST 1000 L.ID FROM TBL_PRIHOD_DOC_LINES L "
                                            "JOIN TBL_PRIHOD_DOC D ON D.ID = L.PRIHOD_DOC_ID WHERE "
                                            "D.STORAGE_ID = 1 AND D.STATUS_NAKLAD = 3 AND "
                                            "L.QNT_BALANCE > 0"));
            while (st.next())
                batches.push_back(st.row().toInt(0));
        }
        tr.commit();
        return !ean.isEmpty() && !dataMatrix.isEmpty() && batches.size() >= 100;
    }

    // 100 batches change their price, as sales and invoices change batches.
    void change100(int round)
    {
        fb::Transaction tr = att.startTransaction();
        fb::Statement st(att, tr,
                         QStringLiteral("UPDATE TBL_PRIHOD_DOC_LINES SET PRICE_ROZN = PRICE_ROZN + "
                                        ":D WHERE ID = :ID"));
        for (size_t i = 0; i < 100; ++i) {
            const int id = batches[(size_t(round) * 100 + i) % batches.size()];
            st.bind(QStringLiteral("D"), Money::fromRaw(round % 2 ? 10 : -10))
                .bind(QStringLiteral("ID"), id)
                .execute();
        }
        tr.commit();
    }
};

void counters(benchmark::State &state, const Stock &s)
{
    state.counters["batches"] = double(s.lots);
    state.counters["rows"] = double(s.list->table().count());
}

void search(benchmark::State &state, Stock &s, const QString &text)
{
    for (auto _ : state) {
        s.list->FindAssortiment(text);
        benchmark::DoNotOptimize(s.list->table().count());
    }
    counters(state, s);
    if (s.list->table().count() == 0)
        state.SkipWithError("the search found nothing");
}

// Registers one benchmark at this size: the median of five runs; a slow step
// at a million batches runs once, three times. A database error ends the
// benchmark with its message instead of the program.
void add(const char *name, int n, bool slow, std::function<void(benchmark::State &)> body)
{
    benchmark::internal::Benchmark *b =
        benchmark::RegisterBenchmark(name, [body](benchmark::State &state) {
            try {
                body(state);
            } catch (const fb::Error &e) {
                state.SkipWithError(e.text().toUtf8().constData());
            }
        });
    b->Arg(n)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
    if (slow && n >= 1000000)
        b->Iterations(1)->Repetitions(3);
}

void registerAll(Stock &s)
{
    const int n = s.lots;
    add("BM_FullReload", n, true, [&s](benchmark::State &state) {
        for (auto _ : state)
            s.list->loadFromScratch();
        counters(state, s);
    });
    // a full reload of a list already in memory: the changes since the last one
    add("BM_ReloadFromMemory", n, true, [&s](benchmark::State &state) {
        int round = 0;
        for (auto _ : state) {
            state.PauseTiming();
            s.change100(round++);
            state.ResumeTiming();
            s.list->LoadAssortiment();
        }
        counters(state, s);
    });
    add("BM_SearchOneWord", n, false,
        [&s](benchmark::State &state) { search(state, s, QStringLiteral("анальгин")); });
    add("BM_SearchTwoWords", n, false,
        [&s](benchmark::State &state) { search(state, s, QStringLiteral("анальгин таб")); });
    add("BM_SearchEan", n, false, [&s](benchmark::State &state) { search(state, s, s.ean); });
    add("BM_SearchDataMatrix", n, false,
        [&s](benchmark::State &state) { search(state, s, s.dataMatrix); });
    add("BM_Refresh100", n, false, [&s](benchmark::State &state) {
        s.list->FindAssortiment(QString());
        int round = 0;
        for (auto _ : state) {
            state.PauseTiming();
            s.list->LoadAssortiment(); // from memory: the refresh starts from here
            s.change100(round++);
            state.ResumeTiming();
            const TblAssortiment::RefreshResult r = s.list->UpdateChangedPositions();
            benchmark::DoNotOptimize(r.changed);
        }
        counters(state, s);
    });
    // the login snapshot after 100 changes since the last login
    add("BM_LoginSnapshot", n, true, [&s](benchmark::State &state) {
        StockOperations ops(s.att);
        ops.fillSnapshot(1);
        int round = 0;
        for (auto _ : state) {
            state.PauseTiming();
            s.change100(round++);
            state.ResumeTiming();
            ops.fillSnapshot(1);
        }
        counters(state, s);
    });
    add("BM_SearchTwoWordsSql", n, true, [&s](benchmark::State &state) {
        StockLoader loader(s.att);
        const QStringList words = StockSearchText::words(QStringLiteral("анальгин таб"));
        size_t rows = 0;
        for (auto _ : state)
            rows = loader.searchBySql(1, words).size();
        counters(state, s);
        state.counters["rows"] = double(rows);
    });
}

} // namespace

int main(int argc, char **argv)
{
    std::map<int, std::unique_ptr<Stock>> stocks;
    return BenchData::run(argc, argv, "bench_stock", [&](int size, const QString &file) {
        auto stock = std::make_unique<Stock>();
        stock->lots = size;
        if (!stock->open(file))
            return false;
        registerAll(*stock);
        stocks.emplace(size, std::move(stock));
        return true;
    });
}
