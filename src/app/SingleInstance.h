#pragma once

#include <QLockFile>
#include <QString>

#include <memory>

// One running program per workstation, under the name "CashMutexFlag". A
// lock left behind by a crashed process is taken over.
class SingleInstance
{
public:
    // The lock lives in $XDG_RUNTIME_DIR (else the temporary folder) unless a folder is given.
    explicit SingleInstance(const QString &folder = QString());
    bool tryAcquire();
    static QString defaultFolder();

private:
    std::unique_ptr<QLockFile> m_lock;
};
