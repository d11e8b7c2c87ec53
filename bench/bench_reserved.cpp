// The lists of the sale: the deferred checks with the lines of the first one,
// and the sold-checks list of the busiest day with the lines of its newest
// check, as the windows open them: on the demo data as made, and again with
// a month of 60,000 checks added (about 2,000 a day, 1,200 of them deferred).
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
#include <string>

namespace {

struct Lists
{
    int lots = 0;
    const char *suffix = "";
    QTemporaryDir dir;
    fb::Attachment att;
    QDate busiestDay;
    int checksThatDay = 0;

    bool open(const QString &source, int addedChecks)
    {
        att = BenchData::attachCopy(dir, source);
        if (!att.isConnected())
            return false;
        if (addedChecks > 0)
            BenchData::checks(att, addedChecks, 30, QDate(2026, 11, 30));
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

void add(const std::string &name, int n, std::function<void(benchmark::State &)> body)
{
    benchmark::RegisterBenchmark(name.c_str(),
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
    add(std::string("BM_ReservedListOpen") + l.suffix, l.lots, [&l](benchmark::State &state) {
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
    add(std::string("BM_ChekListDayOpen") + l.suffix, l.lots, [&l](benchmark::State &state) {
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
        for (const int added : {0, 60000}) {
            auto lists = std::make_unique<Lists>();
            lists->lots = size;
            lists->suffix = added > 0 ? "_Month60k" : "";
            if (!lists->open(file, added))
                return false;
            registerAll(*lists);
            all.emplace(size * 10 + (added > 0 ? 1 : 0), std::move(lists));
        }
        return true;
    });
}
