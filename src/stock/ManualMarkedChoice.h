#pragma once

#include <QString>

#include <functional>

class Prompt;

// Marked goods are sold only by scanning their code: a marked row chosen by
// hand is refused with the work log line and the warning.
namespace ManualMarkedChoice {

void refuse(Prompt &prompt, const std::function<void(const QString &)> &log);

} // namespace ManualMarkedChoice
