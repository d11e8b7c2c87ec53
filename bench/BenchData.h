#pragma once

#include "data/fb/Fb.h"

#include <QString>
#include <QTemporaryDir>

#include <functional>

namespace BenchData {

// Attaches a copy of a generated database in `dir` (the original stays as
// made); an empty attachment when it cannot be copied.
fb::Attachment attachCopy(const QTemporaryDir &dir, const QString &source);

// The main of a benchmark program: for each size of CASH_BENCH_SIZES, the
// file stock_<N>.fdb of CASH_BENCH_DATA goes to `setUp`, which registers the
// benchmarks of that size (false: not a demo stock); then they run.
int run(int argc, char **argv, const char *program,
        const std::function<bool(int size, const QString &file)> &setUp);

} // namespace BenchData
