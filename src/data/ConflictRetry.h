#pragma once

#include <QString>

#include <functional>

// On a shared database two terminals often change the same batch row at
// once: a check line, a deferral, a return all move its balance. Firebird
// then refuses the second transaction with an update conflict once the
// first one commits. Such a unit of work is run again on fresh data, a few
// times, before the error goes to the caller. `work` starts, fills and
// commits its own transaction; anything it wrote is rolled back when it
// throws.
namespace ConflictRetry {

constexpr int Attempts = 5;

// `log` (may be empty) gets a work-log line before each new attempt.
void run(const std::function<void()> &work, const std::function<void(const QString &)> &log = {},
         int attempts = Attempts);

} // namespace ConflictRetry
