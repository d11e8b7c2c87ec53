// The goods window's catalog over 100,000 trade names (goal: under 1 s) and
// the movement history of one goods item with 10,000 movements (goal: under
// 200 ms), on the embedded database.
//
// The windows are timed too, offscreen at 1366x768: the catalog tab of the
// goods window reloaded over every name ("В наличии" off) and the history
// window prepared for the item, each until its grid is painted.
//
// The data: a copy of each demo pharmacy of CASH_BENCH_DATA (see
// scripts/bench.sh), to which the catalog names and the item's history are
// added once. Each benchmark repeats and reports its median.

#include "BenchData.h"
#include "data/fb/Fb.h"
#include "common/Clock.h"
#include "documents/GoodsQueries.h"
#include "documents/GoodsRowsModel.h"
#include "documents/TFormGoodsHistoryCash.h"
#include "documents/TfrmTovars.h"

#include <QApplication>
#include <QCheckBox>
#include <QTabWidget>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <list>

namespace {

constexpr int kCatalogNames = 100000;
constexpr int kMovements = 10000;
// above the ids of the demo's own names
constexpr int kFirstCatalogId = 5000000;
constexpr int kHistoryItem = 4999999;

struct Data
{
    QTemporaryDir dir;
    fb::Attachment att;
    int catalogLines = 0;
    int historyRows = 0;
};

void catalog(benchmark::State &state, Data *data, bool onBalance)
{
    size_t rows = 0;
    for (auto _ : state)
        rows = GoodsQueries::loadCatalog(data->att, {QString(), onBalance}).size();
    state.counters["rows"] = double(rows);
    state.counters["names_added"] = kCatalogNames;
}

void catalogSearch(benchmark::State &state, Data *data)
{
    size_t rows = 0;
    for (auto _ : state)
        rows =
            GoodsQueries::loadCatalog(data->att, {QStringLiteral("каталога 0123"), false}).size();
    state.counters["rows"] = double(rows);
}

void history(benchmark::State &state, Data *data)
{
    GoodsQueries::HistoryFilter f;
    f.tradeNameId = kHistoryItem;
    f.from = QDate(2000, 1, 1);
    f.till = QDate::currentDate();
    size_t rows = 0;
    for (auto _ : state)
        rows = GoodsQueries::loadHistory(data->att, f).size();
    state.counters["rows"] = double(rows);
}

void movement(benchmark::State &state, Data *data)
{
    size_t rows = 0;
    for (auto _ : state)
        rows = GoodsQueries::loadMovement(data->att, kHistoryItem, 1, QString()).size();
    state.counters["rows"] = double(rows);
}

void catalogWindow(benchmark::State &state, Data *data)
{
    BenchData::CountingPrompt prompt;
    SystemClock clock;
    TfrmTovars window(data->att, prompt, clock, {});
    window.resize(1366, 768);
    window.show();
    window.PageControl->setCurrentWidget(window.tsKartoteka);
    {
        const QSignalBlocker quiet(window.cbOnBalance);
        window.cbOnBalance->setChecked(false);
    }
    for (auto _ : state) {
        window.LoadKartoteka();
        window.repaint(); // the grid painted as the user sees it
    }
    if (prompt.messages > 0)
        state.SkipWithError("the goods window showed a message");
    state.counters["rows"] = double(window.kartotekaModel()->rowCount());
}

void historyWindow(benchmark::State &state, Data *data)
{
    BenchData::CountingPrompt prompt;
    SystemClock clock;
    TFormGoodsHistoryCash window(data->att, prompt, clock, {});
    window.resize(1100, 560);
    window.show();
    for (auto _ : state) {
        window.prepare(kHistoryItem);
        window.repaint();
    }
    if (prompt.messages > 0)
        state.SkipWithError("the history window showed a message");
    state.counters["rows"] = double(window.model()->rowCount());
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    static std::list<Data> data; // one per size, alive while the benchmarks run
    return BenchData::run(argc, argv, "bench_documents_goods", [](int size, const QString &file) {
        Data &d = data.emplace_back();
        d.att = BenchData::attachCopy(d.dir, file);
        if (!d.att.isConnected())
            return false;
        d.catalogLines = BenchData::addCatalog(d.att, kCatalogNames, kFirstCatalogId);
        d.historyRows = BenchData::addGoodsHistory(d.att, kHistoryItem, kMovements);
        const std::string n = "/lots:" + std::to_string(size);
        auto reg = [](benchmark::internal::Benchmark *b) {
            b->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
        };
        reg(benchmark::RegisterBenchmark(("CatalogOnBalance" + n).c_str(), catalog, &d, true));
        reg(benchmark::RegisterBenchmark(("CatalogAll" + n).c_str(), catalog, &d, false));
        reg(benchmark::RegisterBenchmark(("CatalogSearch" + n).c_str(), catalogSearch, &d));
        reg(benchmark::RegisterBenchmark(("GoodsHistory" + n).c_str(), history, &d));
        reg(benchmark::RegisterBenchmark(("GoodsMovement" + n).c_str(), movement, &d));
        reg(benchmark::RegisterBenchmark(("CatalogWindow" + n).c_str(), catalogWindow, &d));
        reg(benchmark::RegisterBenchmark(("HistoryWindow" + n).c_str(), historyWindow, &d));
        return true;
    });
}
