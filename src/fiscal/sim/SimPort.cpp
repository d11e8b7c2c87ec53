/*
 * Makes serial ports exclusive within the process. A function-static registry holds the normalised
 * names of the ports open in SimPort objects: open adds a name only when it is absent, close and
 * the destructor remove it, and inUse asks the registry. The failure names round-trip with the
 * settings files, and any unknown name reads as None.
 */
#include "SimPort.h"

#include <QMutex>
#include <QSet>

namespace {

// The ports held in this process; the registers live on the interface
// thread, the lock only keeps the registry sound if that ever changes.
struct Registry
{
    QMutex mutex;
    QSet<QString> held;
};

Registry &registry()
{
    // Built on first use and shared by every SimPort.
    static Registry r;
    return r;
}

QString key(const QString &name)
{
    // Normalises names, so " com3 " and "COM3" are the same port.
    return name.trimmed().toUpper();
}

} // namespace

SimPort::~SimPort()
{
    close();
}

bool SimPort::open(const QString &name)
{
    const QString k = key(name);
    if (k.isEmpty())
        return false;
    // Reopening the port already held succeeds without touching the registry.
    if (k == key(m_name))
        return true;
    // The old port is released before the lock is taken, because close locks the same
    // non-recursive mutex. If the new port is held elsewhere, this object is then left with no
    // port.
    close();
    Registry &r = registry();
    QMutexLocker lock(&r.mutex);
    if (r.held.contains(k))
        return false;
    r.held.insert(k);
    // Keeps the caller's spelling, trimmed; the registry keeps the upper-case key.
    m_name = name.trimmed();
    return true;
}

void SimPort::close()
{
    if (m_name.isEmpty())
        return;
    Registry &r = registry();
    QMutexLocker lock(&r.mutex);
    r.held.remove(key(m_name));
    m_name.clear();
}

bool SimPort::inUse(const QString &name)
{
    Registry &r = registry();
    QMutexLocker lock(&r.mutex);
    return r.held.contains(key(name));
}

QString simPortFailureName(SimPortFailure f)
{
    switch (f) {
    case SimPortFailure::Refuse:
        return QStringLiteral("refuse");
    case SimPortFailure::Raise:
        return QStringLiteral("raise");
    case SimPortFailure::None:
        break;
    }
    // None falls through to "none".
    return QStringLiteral("none");
}

SimPortFailure simPortFailureFromName(const QString &name)
{
    if (name == QLatin1String("refuse"))
        return SimPortFailure::Refuse;
    if (name == QLatin1String("raise"))
        return SimPortFailure::Raise;
    return SimPortFailure::None;
}
