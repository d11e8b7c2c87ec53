#pragma once

#include <sys/types.h>

// While one of these lives, files and folders the process creates are open
// to their owner only (0600, 0700): parameters, logs and backups hold
// passwords, so they must not be readable by others even for a moment.
class OwnerOnlyFiles
{
public:
    OwnerOnlyFiles();
    ~OwnerOnlyFiles();
    OwnerOnlyFiles(const OwnerOnlyFiles &) = delete;
    OwnerOnlyFiles &operator=(const OwnerOnlyFiles &) = delete;

    // For the whole process (the program sets it once at start).
    static void setForProcess();

private:
    mode_t m_previous;
};
