// The exchange's balance upload: every local storage's file read from the
// database and wrapped into the multipart body that is posted, for the demo
// pharmacy of N batches; and the stock search typed at the till while such
// an upload is being built on another thread (its own attachment, as the
// exchange thread has), to show the interface thread stays responsive.
//
// The data: CASH_BENCH_DATA / CASH_BENCH_SIZES as for the other benchmarks
// (scripts/bench.sh). The databases are only read.

#include "BenchData.h"
#include "data/fb/Fb.h"
#include "exchange/HttpFunctions.h"
#include "exchange/ObmenUploads.h"
#include "stock/StockList.h"

#include <QElapsedTimer>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <thread>

namespace {

double peakMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0; // kilobytes on Linux
}

fb::Attachment attachFile(const QString &file)
{
    fb::ConnectParams params;
    params.database = file;
    return fb::Attachment::attach(params);
}

// Every balance file with its multipart body; the bytes and lines made.
std::pair<qint64, qint64> buildBalanceUploads(fb::Attachment &att)
{
    fb::Transaction tr = att.startTransaction();
    qint64 bytes = 0;
    qint64 lines = 0;
    for (const auto &point : ObmenUploads::balancePoints(att, tr)) {
        QByteArray payload;
        lines += ObmenUploads::writeBalances(att, tr, point.serverPointId, payload);
        const QByteArray body = BuildMultipartBody(MakeBoundary(), QStringLiteral("UploadData"),
                                                   QStringLiteral("UploadData"), {}, payload);
        bytes += body.size();
    }
    tr.commit();
    return {bytes, lines};
}

void BalanceUpload(benchmark::State &state, QString file)
{
    fb::Attachment att = attachFile(file);
    std::pair<qint64, qint64> made;
    for (auto _ : state)
        made = buildBalanceUploads(att);
    state.counters["bytes"] = double(made.first);
    state.counters["lines"] = double(made.second);
    state.counters["peak_MB"] = peakMegabytes();
}

// Keystrokes of a search typed one letter at a time while the upload is built.
void SearchWhileUploading(benchmark::State &state, QString file)
{
    fb::Attachment att = attachFile(file);
    StockList list(att);
    list.setStorage(1);
    list.LoadAssortiment();
    const QString word = QStringLiteral("аспирин");
    double worstMs = 0;
    for (auto _ : state) {
        std::atomic<bool> building{true};
        std::thread upload([&file, &building] {
            fb::Attachment own = attachFile(file);
            buildBalanceUploads(own);
            building = false;
        });
        int typed = 0;
        while (building) {
            QElapsedTimer key;
            key.start();
            list.FindAssortiment(word.left(1 + typed % word.size()));
            worstMs = std::max(worstMs, double(key.nsecsElapsed()) / 1e6);
            ++typed;
        }
        upload.join();
        state.counters["keystrokes"] = typed;
    }
    state.counters["worst_keystroke_ms"] = worstMs;
}

} // namespace

int main(int argc, char **argv)
{
    return BenchData::run(argc, argv, "bench_exchange", [](int size, const QString &file) {
        const std::string upload = QStringLiteral("BalanceUpload/%1").arg(size).toStdString();
        const std::string search =
            QStringLiteral("SearchWhileUploading/%1").arg(size).toStdString();
        benchmark::RegisterBenchmark(upload.c_str(), BalanceUpload, file)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(3)
            ->Repetitions(3)
            ->ReportAggregatesOnly(true);
        benchmark::RegisterBenchmark(search.c_str(), SearchWhileUploading, file)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1);
        return true;
    });
}
