#include "BenchData.h"

#include "data/SchemaUpgrader.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStringList>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace BenchData {

fb::Attachment attachCopy(const QTemporaryDir &dir, const QString &source)
{
    const QString copy = dir.filePath(QStringLiteral("stock.fdb"));
    if (!dir.isValid() || !QFile::copy(source, copy))
        return {};
    QFile::setPermissions(copy, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    fb::ConnectParams p;
    p.database = copy;
    fb::Attachment att = fb::Attachment::attach(p);
    SchemaUpgrader::upgrade(att); // data made by an older cash-admin
    return att;
}

int run(int argc, char **argv, const char *program,
        const std::function<bool(int size, const QString &file)> &setUp)
{
    // A program that shows windows makes its QApplication first.
    std::unique_ptr<QCoreApplication> app;
    if (!QCoreApplication::instance())
        app = std::make_unique<QCoreApplication>(argc, argv);
    const QString folder = qEnvironmentVariable("CASH_BENCH_DATA");
    const QStringList sizes = qEnvironmentVariable("CASH_BENCH_SIZES", QStringLiteral("10000"))
                                  .split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const QString &size : sizes) {
        const QString file = QDir(folder).filePath(QStringLiteral("stock_%1.fdb").arg(size));
        if (!QFile::exists(file)) {
            std::fprintf(stderr, "%s: no data %s (scripts/bench.sh makes it)\n", program,
                         qPrintable(file));
            return 1;
        }
        try {
            if (!setUp(size.toInt(), file)) {
                std::fprintf(stderr, "%s: %s is not a demo stock\n", program, qPrintable(file));
                return 1;
            }
        } catch (const fb::Error &e) {
            std::fprintf(stderr, "%s: %s\n", program, qPrintable(e.text()));
            return 1;
        }
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace BenchData
