// The payment at the till: a 10-line check paid in cash ("Провести чек")
// through the real payment path: the cash checks, the balance rule, the
// printing mark, the receipt built and printed on the register, the record
// in TBL_CHECK. The registers: the no-register driver ("Тестовая ККМ") and
// the Atol v10 simulator printing at once (both Atol v10 drivers), so that
// only our own work is measured. Messages are answered by a scripted prompt.
//
// The data: CASH_BENCH_DATA / CASH_BENCH_SIZES as for the other benchmarks
// (scripts/bench.sh). Each run works on a copy of the database; the register
// keeps its state in a temporary folder.

#include "BenchData.h"
#include "sales/SimRegisters.h"
#include "sales/TillHost.h"

#include "common/Clock.h"
#include "data/fb/Fb.h"
#include "fiscal/Delay.h"
#include "sales/CheckModel.h"
#include "sales/Payment.h"
#include "support/ScriptedPrompt.h"

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <map>
#include <memory>

namespace {

constexpr int kLines = 10;

struct Till
{
    int lots = 0;
    QTemporaryDir dir;
    QTemporaryDir registerDir;
    fb::Attachment att;
    TillHost host;
    ScriptedPrompt prompt;
    SystemClock clock;
    SystemDelay delay;
    std::unique_ptr<SimRegisters> registers;
    std::unique_ptr<CheckModel> check;
    // Batches the checks take their lines from in turn, so that no batch
    // runs out over the runs.
    std::vector<int> batches;
    size_t next = 0;

    bool open(const QString &source)
    {
        att = BenchData::attachCopy(dir, source);
        if (!att.isConnected())
            return false;
        registers = std::make_unique<SimRegisters>(prompt, clock, delay, registerDir.path());
        check = std::make_unique<CheckModel>(att, host);
        check->settings().userId = 1;
        check->settings().storageId = 1;
        fb::Transaction tr = att.startTransaction();
        fb::Statement st(att, tr,
                         QStringLiteral("SELECT FIRST 1500 L.ID FROM TBL_PRIHOD_DOC_LINES L "
                                        "JOIN TBL_PRIHOD_DOC D ON D.ID = L.PRIHOD_DOC_ID WHERE "
                                        "D.STORAGE_ID = 1 AND D.STATUS_NAKLAD = 3 AND "
                                        "L.QNT_BALANCE >= 5 AND L.HS_COUNT = 0 AND "
                                        "L.FASOVKA_PACK = 1"));
        while (st.next())
            batches.push_back(st.row().toInt(0));
        st.close();
        tr.commit();
        return batches.size() >= 1000;
    }

    void fill()
    {
        for (int i = 0; i < kLines; ++i) {
            const QString error = check->AddPosition(batches[next++ % batches.size()], 1);
            if (!error.isEmpty())
                throw fb::Error(error);
        }
    }
};

void registerAll(Till &t)
{
    const struct
    {
        const char *name;
        int kind;
    } registers[] = {{"BM_CashPayment/NoRegister", 0},
                     {"BM_CashPayment/AtolV10Sim", 3},
                     {"BM_CashPayment/AtolV10JsonSim", 4}};
    for (const auto &r : registers) {
        const int kind = r.kind;
        benchmark::RegisterBenchmark(
            r.name,
            [&t, kind](benchmark::State &state) {
                try {
                    std::unique_ptr<TKPObject> kkm = t.registers->connect(kind);
                    if (!kkm) {
                        state.SkipWithError("the register did not connect");
                        return;
                    }
                    Payment payment(
                        t.att, *t.check, t.host, t.prompt, t.clock, [&kkm] { return kkm.get(); },
                        [] { return nullptr; });
                    PaymentSettings settings;
                    settings.userId = 1;
                    settings.storageId = 1;
                    settings.receipt.kkmPassword = QStringLiteral("30");
                    settings.receipt.kkmKind = kind;
                    PaymentInput input;
                    input.cashText = QStringLiteral("100000");
                    // Where the time goes: up to the printing mark, the print,
                    // the record, the rest (the register's closing calls).
                    double phases[4] = {};
                    QElapsedTimer timer;
                    int phase = 0;
                    payment.onStep([&](Payment::Step) {
                        phases[phase++] += double(timer.nsecsElapsed()) / 1e6;
                        timer.restart();
                    });
                    for (auto _ : state) {
                        state.PauseTiming();
                        t.fill();
                        t.prompt.clear();
                        phase = 0;
                        state.ResumeTiming();
                        timer.start();
                        if (!payment.btnPayClick(settings, input))
                            state.SkipWithError("the check was not paid");
                        phases[3] += double(timer.nsecsElapsed()) / 1e6;
                    }
                    const double n = double(state.iterations());
                    state.counters["to_mark_ms"] = phases[0] / n;
                    state.counters["print_ms"] = phases[1] / n;
                    state.counters["record_ms"] = phases[2] / n;
                    state.counters["close_ms"] = phases[3] / n;
                } catch (const fb::Error &e) {
                    state.SkipWithError(e.text().toUtf8().constData());
                }
                state.counters["batches"] = double(t.lots);
            })
            ->Arg(t.lots)
            ->ArgName("")
            ->Unit(benchmark::kMillisecond)
            ->Iterations(10)
            ->Repetitions(5)
            ->ReportAggregatesOnly(true);
    }
}

} // namespace

int main(int argc, char **argv)
{
    std::map<int, std::unique_ptr<Till>> tills;
    return BenchData::run(argc, argv, "bench_payment", [&](int size, const QString &file) {
        auto till = std::make_unique<Till>();
        till->lots = size;
        if (!till->open(file))
            return false;
        registerAll(*till);
        tills.emplace(size, std::move(till));
        return true;
    });
}
