// The check at the till: a scanned barcode through the code dispatch (client
// card lookup, then found in the stock list and put into the check: line
// written, discount re-applied, totals stored, lines read back) as the 1st
// and as the 30th line, and a quantity edit.
//
// The data: CASH_BENCH_DATA names a folder holding stock_<N>.fdb files made
// by `cash-admin demo-data --lots N`, CASH_BENCH_SIZES the sizes N to run
// (scripts/bench.sh sets both). Each run works on a copy of the database.

#include "BenchData.h"
#include "data/fb/Fb.h"
#include "sales/CheckModel.h"
#include "sales/CodeDispatcher.h"
#include "stock/StockList.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <functional>
#include <map>
#include <memory>

namespace {

class NoHost : public CheckHost
{
public:
    void log(const QString &) override {}
    std::optional<Money> askAmount() override { return std::nullopt; }
};

struct Till
{
    int lots = 0;
    QTemporaryDir dir;
    fb::Attachment att;
    std::unique_ptr<StockList> list;
    NoHost host;
    std::unique_ptr<CheckModel> check;
    std::unique_ptr<CodeDispatcher> codes;
    QString ean;              // the barcode scanned
    std::vector<int> batches; // other batches that fill the check first

    bool open(const QString &source)
    {
        att = BenchData::attachCopy(dir, source);
        if (!att.isConnected())
            return false;
        list = std::make_unique<StockList>(att);
        list->setStorage(1);
        list->LoadAssortiment();
        check = std::make_unique<CheckModel>(att, host);
        check->settings().userId = 1;
        check->settings().storageId = 1;
        // The window's way of a scanned code: client card lookup, the stock
        // list's search and its single match into the check, the lines reread.
        CodeDispatcher::Targets t;
        t.findAndSend = [this](const QString &code) {
            list->FindAssortiment(code);
            if (list->table().count() == 0)
                throw fb::Error(QStringLiteral("the barcode was not found"));
            const QString error = check->AddPosition(list->table().row(0).ID, 1);
            if (!error.isEmpty())
                throw fb::Error(error);
        };
        t.reopenLines = [this] { check->reload(); };
        codes = std::make_unique<CodeDispatcher>(att, std::move(t));
        fb::Transaction tr = att.startTransaction();
        fb::Statement st(att, tr,
                         QStringLiteral("SELECT FIRST 40 L.ID, L.EAN13 FROM TBL_PRIHOD_DOC_LINES L "
                                        "JOIN TBL_PRIHOD_DOC D ON D.ID = L.PRIHOD_DOC_ID WHERE "
                                        "D.STORAGE_ID = 1 AND D.STATUS_NAKLAD = 3 AND "
                                        "L.QNT_BALANCE >= 5 AND L.HS_COUNT = 0 AND "
                                        "L.FASOVKA_PACK = 1 AND L.EAN13 IS NOT NULL"));
        while (st.next()) {
            if (ean.isEmpty())
                ean = st.row().toString(1);
            else
                batches.push_back(st.row().toInt(0));
        }
        st.close();
        tr.commit();
        return !ean.isEmpty() && batches.size() >= 29;
    }

    // The scan, as the search line hands it on.
    void scan()
    {
        if (codes->ProcessEnteredCode(ean) != CodeDispatcher::Route::Goods)
            throw fb::Error(QStringLiteral("the barcode did not go to the goods"));
    }
    void fill(int lines)
    {
        check->deleteAllLines();
        for (int i = 0; i < lines; ++i)
            check->AddPosition(batches[size_t(i)], 1);
    }
};

void add(const char *name, int n, int line, std::function<void(benchmark::State &)> body)
{
    benchmark::internal::Benchmark *b =
        benchmark::RegisterBenchmark(name, [body](benchmark::State &state) {
            try {
                body(state);
            } catch (const fb::Error &e) {
                state.SkipWithError(e.text().toUtf8().constData());
            }
        });
    b->Args({n, line})
        ->ArgNames({"", "line"})
        ->Unit(benchmark::kMillisecond)
        ->Repetitions(5)
        ->ReportAggregatesOnly(true);
}

void registerAll(Till &t)
{
    for (int line : {1, 30}) {
        add("BM_ScanToLine", t.lots, line, [&t, line](benchmark::State &state) {
            t.fill(line - 1);
            for (auto _ : state) {
                t.scan();
                state.PauseTiming();
                if (int(t.check->lines().size()) != line)
                    state.SkipWithError("the line was not added");
                if (line == 1)
                    t.check->deleteAllLines();
                else
                    t.check->deleteLine(t.check->lines().back().id);
                state.ResumeTiming();
            }
            state.counters["batches"] = double(t.lots);
        });
    }
    add("BM_QuantityEdit", t.lots, 30, [&t](benchmark::State &state) {
        t.fill(30);
        const int id = t.check->lines().back().id;
        int round = 0;
        for (auto _ : state) {
            const auto r =
                t.check->editQuantity(id, round++ % 2 ? QStringLiteral("1") : QStringLiteral("2"));
            if (r != CheckModel::EditResult::Changed)
                state.SkipWithError("the quantity did not change");
        }
        state.counters["batches"] = double(t.lots);
    });
}

} // namespace

int main(int argc, char **argv)
{
    std::map<int, std::unique_ptr<Till>> tills;
    return BenchData::run(argc, argv, "bench_check", [&](int size, const QString &file) {
        auto till = std::make_unique<Till>();
        till->lots = size;
        if (!till->open(file))
            return false;
        registerAll(*till);
        tills.emplace(size, std::move(till));
        return true;
    });
}
