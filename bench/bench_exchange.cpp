// The exchange's balance upload: every local storage's file read from the
// database and wrapped into the multipart body that is posted, for the demo
// pharmacy of N batches; and the stock search typed at the till while such
// an upload is being built on another thread (its own attachment, as the
// exchange thread has), to show the interface thread stays responsive: once
// through the stock list alone, once typed key by key into the stock view's
// search box (offscreen).
//
// The data: CASH_BENCH_DATA / CASH_BENCH_SIZES as for the other benchmarks
// (scripts/bench.sh). The databases are only read.

#include "BenchData.h"
#include "data/fb/Fb.h"
#include "exchange/HttpFunctions.h"
#include "exchange/ObmenUploads.h"
#include "common/Clock.h"
#include "common/Prompt.h"
#include "stock/StockList.h"
#include "stock/TfrmAssortiment.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <thread>
#include <vector>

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
    for (const auto &file : ObmenUploads::balanceFiles(att, tr)) {
        lines += file.lines;
        const QByteArray body = BuildMultipartBody(MakeBoundary(), QStringLiteral("UploadData"),
                                                   QStringLiteral("UploadData"), {}, file.payload);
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

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
}

// A word typed key by key into the stock view's search box while the balance
// upload is built, again and again until it is done. A keystroke: the key
// event delivered and the events it leaves handled; a search: what the view's
// timer runs half a second after the last key.
void TypingWhileUploading(benchmark::State &state, QString file)
{
    QTemporaryDir dir;
    fb::Attachment att = BenchData::attachCopy(dir, file); // the view writes its snapshot
    // the stock view shows no message while typing: one counted is a fault of the run
    BenchData::CountingPrompt prompt;
    SystemClock clock;
    AssortimentLinks links;
    links.stockPageActive = [] { return true; };
    links.canSell = [] { return false; };
    TfrmAssortiment view(att, prompt, clock, [] { return AssortimentSettings{1}; }, links);
    view.show();
    view.FormShow();
    view.edtFind->setFocus();
    const QString word = QStringLiteral("аспирин");
    std::vector<double> keys;
    std::vector<double> searches;
    double load = 0;
    for (auto _ : state) {
        std::atomic<bool> building{true};
        std::thread upload([&file, &building] {
            fb::Attachment own = attachFile(file);
            buildBalanceUploads(own);
            building = false;
        });
        while (building) {
            view.edtFind->clear();
            for (const QChar c : word) {
                QElapsedTimer key;
                key.start();
                QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
                QApplication::sendEvent(view.edtFind, &press);
                QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
                QApplication::sendEvent(view.edtFind, &release);
                QCoreApplication::processEvents();
                keys.push_back(double(key.nsecsElapsed()) / 1e6);
            }
            QElapsedTimer search;
            search.start();
            view.FindAssortiment();
            QCoreApplication::processEvents();
            searches.push_back(double(search.nsecsElapsed()) / 1e6);
        }
        upload.join();
        double now[1] = {0};
        if (getloadavg(now, 1) == 1)
            load = std::max(load, now[0]);
    }
    if (prompt.messages > 0)
        state.SkipWithError("the stock view showed a message");
    state.counters["keystrokes"] = double(keys.size());
    state.counters["worst_key_ms"] =
        keys.empty() ? 0 : *std::max_element(keys.begin(), keys.end());
    state.counters["median_key_ms"] = median(keys);
    state.counters["searches"] = double(searches.size());
    state.counters["worst_search_ms"] =
        searches.empty() ? 0 : *std::max_element(searches.begin(), searches.end());
    state.counters["median_search_ms"] = median(searches);
    state.counters["load_1min"] = load;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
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
        const std::string typing =
            QStringLiteral("TypingWhileUploading/%1").arg(size).toStdString();
        benchmark::RegisterBenchmark(typing.c_str(), TypingWhileUploading, file)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1);
        return true;
    });
}
