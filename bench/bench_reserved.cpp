// The lists of the sale: the deferred checks with the lines of the first one,
// and the sold-checks list of the busiest day with the lines of its newest
// check, as the windows open them.
//
// The data: CASH_BENCH_DATA names a folder holding stock_<N>.fdb files made
// by `cash-admin demo-data --lots N` (its checks: N/10, at most 60,000, over
// 30 days), CASH_BENCH_SIZES the sizes N to run (scripts/bench.sh sets both).

#include "BenchData.h"
#include "data/fb/Fb.h"
#include "sales/ChekList.h"
#include "sales/ReservedList.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <functional>
#include <map>
#include <memory>

namespace {

struct Lists
{
    int lots = 0;
    QTemporaryDir dir;
    fb::Attachment att;
    QDate busiestDay;
    int checksThatDay = 0;

    bool open(const QString &source)
    {
        att = BenchData::attachCopy(dir, source);
        if (!att.isConnected())
            return false;
        fb::Transaction tr = att.startTransaction();
        fb::Statement st(att, tr,
                         QStringLiteral("SELECT FIRST 1 CAST(DT_CLOSED AS DATE), COUNT(*) FROM "
                                        "TBL_CHECK WHERE STATE_CHECK = 3 AND STORAGE_ID = 1 "
                                        "GROUP BY 1 ORDER BY 2 DESC"));
        if (st.next()) {
            busiestDay = st.row().toDate(0);
            checksThatDay = st.row().toInt(1);
        }
        st.close();
        tr.commit();
        return busiestDay.isValid();
    }
};

void add(const char *name, int n, std::function<void(benchmark::State &)> body)
{
    benchmark::RegisterBenchmark(name,
                                 [body](benchmark::State &state) {
                                     try {
                                         body(state);
                                     } catch (const fb::Error &e) {
                                         state.SkipWithError(e.text().toUtf8().constData());
                                     }
                                 })
        ->Arg(n)
        ->Unit(benchmark::kMillisecond)
        ->Repetitions(5)
        ->ReportAggregatesOnly(true);
}

void registerAll(Lists &l)
{
    add("BM_ReservedListOpen", l.lots, [&l](benchmark::State &state) {
        ReservedList list(l.att);
        size_t rows = 0;
        for (auto _ : state) {
            const std::vector<ReservedCheck> checks = list.checks(0);
            rows = checks.size();
            if (!checks.empty())
                benchmark::DoNotOptimize(list.lines(checks.front().id));
        }
        state.counters["checks"] = double(rows);
    });
    add("BM_ChekListDayOpen", l.lots, [&l](benchmark::State &state) {
        ChekList list(l.att);
        ChekListConditions c;
        c.storageId = 1;
        c.fromData = l.busiestDay;
        c.toData = l.busiestDay;
        size_t rows = 0;
        for (auto _ : state) {
            benchmark::DoNotOptimize(list.users());
            const std::vector<SoldCheck> checks = list.checks(c);
            rows = checks.size();
            if (!checks.empty())
                benchmark::DoNotOptimize(list.lines(checks.front().id));
        }
        state.counters["checks"] = double(rows);
    });
}

} // namespace

int main(int argc, char **argv)
{
    std::map<int, std::unique_ptr<Lists>> all;
    return BenchData::run(argc, argv, "bench_reserved", [&](int size, const QString &file) {
        auto lists = std::make_unique<Lists>();
        lists->lots = size;
        if (!lists->open(file))
            return false;
        registerAll(*lists);
        all.emplace(size, std::move(lists));
        return true;
    });
}
