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

// This count feeds both BenchData::checks and the "checks" counter. It is not read back from the
// database.
constexpr int kChecks = 60000;
constexpr int kDays = 30;
const QDate kLastDay(2026, 11, 30);

struct Month
{
    QTemporaryDir dir;
    fb::Attachment att;
};

// Open runs users, payment types, registers and rows. Rows runs only the rows query, and Registers
// runs only the registers list.
enum class Part { Open, Rows, Registers };

void open(benchmark::State &state, Month &m, bool split, Part part)
{
    PaysSumQuery::Params p;
    // From is the last day plus 1 - 30, so 30 days back counted inclusively, e.g. 1 to 30
    // November.
    p.from = kLastDay.addDays(1 - kDays);
    p.to = kLastDay;
    // Split sets the user and payment type to kSplit, the registers to byRegisters() and turns on
    // discounts. Otherwise the Params defaults stand.
    if (split) {
        p.userId = PaysSumQuery::kSplit;
        p.typePay = PaysSumQuery::kSplit;
        p.numKkm = PaysSumQuery::byRegisters();
        p.byDiscounts = true;
    }
    // This holds the row count of the last iteration only. For Part::Registers it stays 0.
    size_t rows = 0;
    for (auto _ : state) {
        // Every iteration opens and commits its own transaction, so the transaction start is part
        // of the timing.
        fb::Transaction tr = m.att.startTransaction();
        if (part == Part::Open) {
            benchmark::DoNotOptimize(PaysSumQuery::users(m.att, tr));
            benchmark::DoNotOptimize(PaysSumQuery::typesPay(m.att, tr));
        }
        if (part != Part::Rows)
            benchmark::DoNotOptimize(PaysSumQuery::registers(m.att, tr, p.from, p.to));
        if (part != Part::Registers)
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
        // Each size gets its own copy in its own temporary folder. A failed attach returns false
        // to BenchData::run.
        m->att = BenchData::attachCopy(m->dir, file);
        if (!m->att.isConnected())
            return false;
        BenchData::checks(m->att, kChecks, kDays, kLastDay);
        // The lambdas keep this raw pointer. Moving the unique_ptr into months later leaves the
        // Month where it is.
        Month *month = m.get();
        struct Case
        {
            const char *name;
            bool split;
            Part part;
        };
        // The window's opening, then its two queries on their own.
        const Case cases[] = {{"payments_report_open", false, Part::Open},
                              {"payments_report_open_split", true, Part::Open},
                              {"payments_report_rows", false, Part::Rows},
                              {"payments_report_registers", false, Part::Registers}};
        for (const Case &c : cases) {
            benchmark::RegisterBenchmark(c.name,
                                         [month, c](benchmark::State &s) {
                                             try {
                                                 // A database error skips this benchmark with its
                                                 // message instead of ending the program.
                                                 open(s, *month, c.split, c.part);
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
