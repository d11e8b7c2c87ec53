// The work log over a day: 20,000 lines, one every 1.8 s of the clock,
// against a fresh embedded database. "Day" is the program's policy (the
// database copy at most once a minute); "EveryLine" rewrites the copy after
// every line, as a plain reading would, and is run on fewer lines because it
// grows with the square of the day.

#include "common/Clock.h"
#include "data/TmdData.h"
#include "data/WorkLog.h"
#include "common/Prompt.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

class SilentPrompt : public Prompt
{
public:
    int message(const QString &, const QString &, Icon, int, int defaultButton) override
    {
        return defaultButton;
    }
    std::optional<QString> inputText(const QString &, const QString &, const QString &,
                                     bool) override
    {
        return std::nullopt;
    }
    QString chooseFile(const QString &, const QString &, const QString &, bool) override
    {
        return QString();
    }
};

void runDay(benchmark::State &state, int flushIntervalMs)
{
    const int lines = int(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        SilentPrompt prompt;
        SettableClock clock(QDateTime(QDate(2026, 12, 14), QTime(8, 0)));
        TmdData data(prompt, clock, dir.path(), {}, QStringLiteral("BENCH"));
        data.DataModuleCreate();
        WorkLog log(data, clock, dir.filePath(QStringLiteral("Tmp")));
        log.setFlushInterval(flushIntervalMs);
        log.start(QStringLiteral("BENCH"));
        log.setEnabled(true);
        state.ResumeTiming();
        for (int i = 0; i < lines; ++i) {
            clock.advanceSecs(i % 5 == 0 ? 1 : 2);
            log.append(QStringLiteral("\tЧек %1: Анальгин 500мг таб. №20, 1 уп. по 45.50").arg(i));
        }
        log.flush();
    }
    state.counters["lines"] = lines;
}

void BM_WorkLogDay(benchmark::State &state)
{
    runDay(state, 60000);
}

void BM_WorkLogEveryLine(benchmark::State &state)
{
    runDay(state, 0);
}

} // namespace

BENCHMARK(BM_WorkLogDay)
    ->Arg(20000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_WorkLogEveryLine)
    ->Arg(2000)
    ->Arg(4000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
