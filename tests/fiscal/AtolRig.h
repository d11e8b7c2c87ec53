#pragma once

#include "FiscalFakes.h"

#include "fiscal/components/IFptr10.h"
#include "fiscal/sim/Fptr10Sim.h"
#include "support/TempDir.h"

#include <QJsonArray>
#include <QJsonObject>

#include <memory>

// A clock that moves on by a step every time it is read, for loops that
// wait on the clock.
class TickingClock : public Clock
{
public:
    explicit TickingClock(qint64 stepSecs) : m_step(stepSecs) {}
    QDateTime now() const override
    {
        m_now = m_now.addSecs(m_step);
        ++reads;
        return m_now;
    }
    mutable int reads = 0;

private:
    qint64 m_step;
    mutable QDateTime m_now = QDateTime(QDate(2026, 1, 15), QTime(10, 0));
};

// The program with the register simulator registered as "AddIn.Fptr10" in a
// folder of its own; sim is the component the last driver made.
struct AtolRig
{
    FiscalTestEnv t;
    TempDir dir;
    Fptr10Sim *sim = nullptr;

    AtolRig()
    {
        t.components.registerComponent(IFptr10::progId(), [this]() -> std::unique_ptr<Component> {
            auto s = std::make_unique<Fptr10Sim>(t.clock, dir.path());
            sim = s.get();
            return s;
        });
    }

    template <class Driver>
    std::unique_ptr<Driver>
    connected(const QString &operatorText = QStringLiteral("Фармацевт: Иванова Анна"))
    {
        auto d = std::make_unique<Driver>(30, t.env(), dir.path());
        if (!d->DriverConnect(QStringLiteral("COM3"), 115200, operatorText, 50))
            return nullptr;
        return d;
    }

    QList<QJsonObject> journal() const { return Fptr10SimJournal(dir.path()).readAll(); }

    QList<QJsonObject> documents(const QString &kind) const
    {
        QList<QJsonObject> out;
        for (const QJsonObject &d : journal()) {
            if (d.value(QStringLiteral("kind")).toString() == kind)
                out << d;
        }
        return out;
    }

    QStringList kinds() const
    {
        QStringList out;
        for (const QJsonObject &d : journal())
            out << d.value(QStringLiteral("kind")).toString();
        return out;
    }
};

inline QJsonObject lineOf(const QJsonObject &doc, int i)
{
    return doc.value(QStringLiteral("lines")).toArray().at(i).toObject();
}

inline QString str(const QJsonObject &o, const char *key)
{
    return o.value(QLatin1String(key)).toString();
}
