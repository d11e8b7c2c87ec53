#include "SingleInstance.h"

#include <QDir>

SingleInstance::SingleInstance(const QString &folder)
{
    const QString dir = folder.isEmpty() ? defaultFolder() : folder;
    m_lock = std::make_unique<QLockFile>(QDir(dir).filePath(QStringLiteral("CashMutexFlag.lock")));
    // Only a lock whose process is gone is stale, however old it is.
    m_lock->setStaleLockTime(0);
}

QString SingleInstance::defaultFolder()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return runtime.isEmpty() ? QDir::tempPath() : runtime;
}

bool SingleInstance::tryAcquire()
{
    return m_lock->tryLock(0);
}
