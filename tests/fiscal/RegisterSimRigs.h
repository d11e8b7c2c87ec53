#pragma once

#include "FiscalFakes.h"

#include "fiscal/ReturnCheckData.h"
#include "fiscal/TAtolFR.h"
#include "fiscal/TShtrihFR.h"
#include "fiscal/components/IDrvFR.h"
#include "fiscal/components/IFprnM45.h"
#include "fiscal/sim/DrvFRSim.h"
#include "fiscal/sim/Fprn45Sim.h"
#include "support/TempDir.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

// Pauses that move the test clock on instead of sleeping, so that the
// simulators' busy printers finish while a driver waits.
class ClockDelay : public Delay
{
public:
    explicit ClockDelay(SettableClock &clock) : m_clock(clock) {}
    void wait(int milliseconds) override
    {
        waits << milliseconds;
        m_clock.set(m_clock.now().addMSecs(milliseconds));
    }
    int total() const
    {
        int sum = 0;
        for (int w : waits)
            sum += w;
        return sum;
    }
    QList<int> waits;

private:
    SettableClock &m_clock;
};

struct SimTestEnv
{
    ComponentFactory components;
    ScriptedPrompt prompt;
    SettableClock clock;
    ClockDelay delay{clock};
    FakeWorkplace workplace;

    KKMEnvironment env() { return KKMEnvironment{components, prompt, clock, delay, workplace}; }
};

// A simulator registered under its id in a folder of its own; sim is the
// component the last driver made, setup runs on every new one.
template <class Sim, class Driver> struct SimRig
{
    SimTestEnv t;
    TempDir dir;
    Sim *sim = nullptr;
    std::function<void(Sim &)> setup;

    SimRig()
    {
        t.components.registerComponent(Sim::progId(), [this]() -> std::unique_ptr<Component> {
            auto s = std::make_unique<Sim>(t.clock, dir.path());
            if (setup)
                setup(*s);
            sim = s.get();
            return s;
        });
    }

    std::unique_ptr<Driver> make(int password = 30)
    {
        return std::make_unique<Driver>(password, t.env());
    }

    // A driver connected on COM1 at 115200 with the settings' default timeout.
    std::unique_ptr<Driver>
    connected(const QString &operatorText = QStringLiteral("Фармацевт: Иванова Анна"),
              int password = 30)
    {
        auto d = make(password);
        if (!d->DriverConnect(QStringLiteral("COM1"), 115200, operatorText, 50))
            return nullptr;
        return d;
    }

    // Settings the next simulator starts with, as the settings window saves them.
    template <class Settings> void saveSettings(const Settings &settings)
    {
        QFile file(dir.file(QString::fromLatin1(Settings::FileName)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(settings.toText().toUtf8());
    }

    // Read from the folder: the simulator that wrote it may be gone already.
    QList<QJsonObject> journal() const
    {
        return SimJournal(dir.path(), QString::fromLatin1(Sim::JournalFileName)).readAll();
    }

    QList<QJsonObject> documents(const QString &kind) const
    {
        QList<QJsonObject> out;
        for (const QJsonObject &d : journal()) {
            if (d.value(QStringLiteral("kind")).toString() == kind)
                out << d;
        }
        return out;
    }

    // The n-th document of a kind, counted from the end when negative; an
    // empty object (and a failed test) when there is none.
    QJsonObject document(const QString &kind, int n = 0) const
    {
        const QList<QJsonObject> all = documents(kind);
        const qsizetype i = n < 0 ? all.size() + n : n;
        if (i < 0 || i >= all.size()) {
            ADD_FAILURE() << "no document " << kind.toStdString() << " #" << n;
            return QJsonObject();
        }
        return all.at(i);
    }

    QStringList kinds() const
    {
        QStringList out;
        for (const QJsonObject &d : journal())
            out << d.value(QStringLiteral("kind")).toString();
        return out;
    }
};

using Atol8Rig = SimRig<Fprn45Sim, TAtolFR>;
using ShtrihRig = SimRig<DrvFRSim, TShtrihFR>;

inline QJsonObject lineAt(const QJsonObject &doc, int i)
{
    return doc.value(QStringLiteral("lines")).toArray().at(i).toObject();
}

inline QString text(const QJsonObject &o, const char *key)
{
    return o.value(QLatin1String(key)).toString();
}

inline QJsonArray payments(std::initializer_list<std::pair<const char *, const char *>> list)
{
    QJsonArray out;
    for (const auto &[type, sum] : list)
        out.append(QJsonObject{{QStringLiteral("type"), QLatin1String(type)},
                               {QStringLiteral("sum"), QLatin1String(sum)}});
    return out;
}

inline ReturnCheckData makeReturn(const QStringList &names, const QList<double> &prices,
                                  const QList<double> &quantities, double sum, int payType = 1)
{
    ReturnCheckData r;
    r.KKMPassword = QStringLiteral("30");
    r.Names = names;
    r.Prices = prices;
    r.Quantities = quantities;
    for (int i = 0; i < names.size(); ++i) {
        r.Departments << 1;
        r.Taxes << -1;
    }
    r.Sum = sum;
    r.PayType = payType;
    return r;
}

// A sale with the totals a check window would give: everything paid, nothing
// tendered above the total unless asked.
inline SaleCheckData withTotals(SaleCheckData sale, double tendered = -1)
{
    qint64 kopecks = 0;
    for (int i = 0; i < sale.lineCount(); ++i)
        kopecks += qint64(sale.Prices.at(i)) * sale.Quantities.at(i);
    sale.TotalSum = kopecks / 100.0;
    sale.Tendered = tendered < 0 ? sale.TotalSum : tendered;
    return sale;
}
