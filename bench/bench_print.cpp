// Price tags to PDF: 1,000 tags of the print list, 24 a page, each with its
// name, maker, price in large type, EAN-13 barcode and organisation, from
// the template through rendering and layout to the written file.

#include "printing/ReportDocument.h"
#include "printing/ReportPdf.h"
#include "support/PriceTagFixture.h"

#include <QGuiApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

void BM_PriceTagsToPdf(benchmark::State &state)
{
    const int tags = int(state.range(0));
    const ReportSource source = PriceTagFixture::source(tags);
    const QString text = PriceTagFixture::templateText();
    QTemporaryDir dir;
    for (auto _ : state) {
        QString error;
        auto document = ReportDocument::build(text, source, &error);
        if (!document || !ReportPdf::write(*document, dir.filePath("tags.pdf"), &error)) {
            state.SkipWithError(error.toStdString().c_str());
            return;
        }
    }
    state.counters["tags"] = tags;
}

} // namespace

BENCHMARK(BM_PriceTagsToPdf)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(1)
    ->Repetitions(5)->ReportAggregatesOnly(true);

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen"
                                                                    : qgetenv("QT_QPA_PLATFORM"));
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
