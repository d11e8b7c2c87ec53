#pragma once

#include "common/Prompt.h"
#include "data/fb/Fb.h"

#include <QDate>
#include <QString>
#include <QTemporaryDir>

#include <functional>

namespace BenchData {

// A prompt for windows under a benchmark: it answers nothing and counts the
// messages, since a message shown during a run is a fault of the run.
class CountingPrompt : public Prompt
{
public:
    int message(const QString &, const QString &, Icon, int, int defaultButton) override
    {
        ++messages;
        return defaultButton;
    }
    std::optional<QString> inputText(const QString &, const QString &, const QString &,
                                     bool) override
    {
        return std::nullopt;
    }
    QString chooseFile(const QString &, const QString &, const QString &, bool) override
    {
        return {};
    }
    int messages = 0;
};

// Attaches a copy of a generated database in `dir` (the original stays as
// made); an empty attachment when it cannot be copied.
fb::Attachment attachCopy(const QTemporaryDir &dir, const QString &source);

// Adds `count` checks spread evenly over `days` days up to `lastDay`, as a
// pharmacy's till makes them: users 2..4, cash or card (some through no
// register), about one in eight with a client discount, one in 33 returned,
// the newest 2% deferred, the rest sold on one register. The checks carry
// their sums but no lines. Returns the id of the first check.
int checks(fb::Attachment &att, int count, int days, const QDate &lastDay);

// Adds `names` trade names with server ids from `firstId`, each received
// once in a posted invoice of storage 1 (half of them sold out) from one of
// 2,000 makers (server ids from `firstId` too), for the goods catalog.
// Returns the number of catalog lines written.
int addCatalog(fb::Attachment &att, int names, int firstId);

// Adds one goods item (trade name `tradeNameId`) with `movements` rows of
// history: arrivals of storage 1, each followed by closed sales of its batch,
// one sale a day. Returns the number of rows its history shows.
int addGoodsHistory(fb::Attachment &att, int tradeNameId, int movements);

// The main of a benchmark program: for each size of CASH_BENCH_SIZES, the
// file stock_<N>.fdb of CASH_BENCH_DATA goes to `setUp`, which registers the
// benchmarks of that size (false: not a demo stock); then they run.
int run(int argc, char **argv, const char *program,
        const std::function<bool(int size, const QString &file)> &setUp);

} // namespace BenchData
