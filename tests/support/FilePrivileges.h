#pragma once

#include <functional>

// Runs f on a thread that cannot read past file permissions even as root
// (capabilities are per thread), as the program meets a file of another owner.
void withoutFilePrivileges(const std::function<void()> &f);
