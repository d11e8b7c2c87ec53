// The takings window opened over a month of 60,000 checks: its three filter
// lists and the report rows, merged (as it opens) and split every way.
//
// The data: the demo stock of scripts/bench.sh (users, payment types), copied,
// with a month of checks added by BenchData::checks.

#include "BenchData.h"
#include "data/fb/Fb.h"
#include "sales/PaysSumQuery.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <map>
#include <memory>

namespace {

constexpr int kChecks = 60000;
constexpr int kDays = 30;
const QDate kLastDay(2026, 11, 30);

struct Month
{
    QTemporaryDir dir;
    fb::Attachment att;
};

void open(benchmark::State &state, Month &m, bool split)
{
    PaysSumQuery::Params p;
    p.from = kLastDay.addDays(1 - kDays);
    p.to = kLastDay;
    if (split) {
        p.userId = PaysSumQuery::kSplit;
        p.typePay = PaysSumQuery::kSplit;
        p.numKkm = PaysSumQuery::byRegisters();
        p.byDiscounts = true;
    }
    size_t rows = 0;
    for (auto _ : state) {
        fb::Transaction tr = m.att.startTransaction();
        benchmark::DoNotOptimize(PaysSumQuery::users(m.att, tr));
        benchmark::DoNotOptimize(PaysSumQuery::typesPay(m.att, tr));
        benchmark::DoNotOptimize(PaysSumQuery::registers(m.att, tr, p.from, p.to));
        rows = PaysSumQuery::rows(m.att, tr, p).size();
        tr.commit();
    }
    state.counters["checks"] = kChecks;
    state.counters["rows"] = double(rows);
}

} // namespace

int main(int argc, char **argv)
{
    std::map<int, std::unique_ptr<Month>> months;
    return BenchData::run(argc, argv, "bench_payssum", [&](int size, const QString &file) {
        auto m = std::make_unique<Month>();
        m->att = BenchData::attachCopy(m->dir, file);
        if (!m->att.isConnected())
            return false;
        BenchData::checks(m->att, kChecks, kDays, kLastDay);
        Month *month = m.get();
        for (const bool split : {false, true}) {
            benchmark::RegisterBenchmark(split ? "payments_report_split" : "payments_report_open",
                                         [month, split](benchmark::State &s) {
                                             try {
                                                 open(s, *month, split);
                                             } catch (const fb::Error &e) {
                                                 s.SkipWithError(e.text().toUtf8().constData());
                                             }
                                         })
                ->Arg(size)
                ->ArgName("")
                ->Unit(benchmark::kMillisecond)
                ->Repetitions(5)
                ->ReportAggregatesOnly(true);
        }
        months.emplace(size, std::move(m));
        return true;
    });
}
