#pragma once

#include <QString>

// How a simulator's port fails to open, as its settings say: it opens, it
// refuses with a result code, or the component raises.
enum class SimPortFailure { None, Refuse, Raise };
// As the settings files spell it: "none", "refuse", "raise".
QString simPortFailureName(SimPortFailure f);
SimPortFailure simPortFailureFromName(const QString &name);

// A serial port held by a simulated register. A port is exclusive, as a real
// one is: while one component holds it, every other open of the same port in
// this process fails until the holder closes it or is released.
class SimPort
{
public:
    SimPort() = default;
    ~SimPort();
    SimPort(const SimPort &) = delete;
    SimPort &operator=(const SimPort &) = delete;

    // Takes the port (closing the one held before); false when another
    // component holds it. Names are compared without regard to case.
    bool open(const QString &name);
    void close();
    bool isOpen() const { return !m_name.isEmpty(); }
    const QString &name() const { return m_name; }

    // Whether some component of this process holds the port.
    static bool inUse(const QString &name);

private:
    QString m_name;
};
