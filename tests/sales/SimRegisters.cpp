/*
 * Builds fiscal register drivers over simulators that keep their state in one folder. The
 * constructor first writes zero-delay settings files for three simulator kinds. It then registers
 * each simulator's factory in a ComponentFactory and wraps the factory in a TShellKKM with a fixed
 * workplace. connect asks that shell for a driver of a given kind. sales and journalPath read back
 * the journal of the simulator behind a kind. The Fptr10Sim factory is registered inline so that
 * the last instance it built can be handed out by atol().
 */
#include "SimRegisters.h"

#include "fiscal/KKMSettings.h"
#include "fiscal/components/IFptr10.h"
#include "fiscal/sim/DrvFRSim.h"
#include "fiscal/sim/DrvFRSimSettings.h"
#include "fiscal/sim/Fprn45Sim.h"
#include "fiscal/sim/Fprn45SimSettings.h"
#include "fiscal/sim/Fptr10Sim.h"
#include "fiscal/sim/Fptr10SimSettings.h"
#include "fiscal/sim/SimFiles.h"
#include "fiscal/sim/Fptr10SimJournal.h"
#include "fiscal/sim/SimJournal.h"

namespace {

// Settings files are written once: a register made again keeps what a test
// switched on since.
template <class S> void printAtOnce(const QString &folder, void (*set)(S &))
{
    if (SimFiles::read(folder, S::FileName))
        return;
    // Starts from the settings type's defaults and changes only what `set` touches, such as
    // printMs = 0 for Fptr10SimSettings.
    S s;
    set(s);
    SimFiles::saveSettings(folder, s);
}

} // namespace

SimRegisters::SimRegisters(Prompt &prompt, const Clock &clock, Delay &delay, const QString &folder)
    : m_folder(folder)
{
    printAtOnce<Fptr10SimSettings>(folder, [](Fptr10SimSettings &s) { s.printMs = 0; });
    printAtOnce<Fprn45SimSettings>(folder, [](Fprn45SimSettings &s) { s.busyMs = 0; });
    printAtOnce<DrvFRSimSettings>(folder, [](DrvFRSimSettings &s) { s.busyMs = 0; });
    // m_atol is overwritten on every creation, so it points at the latest Fptr10Sim. It owns
    // nothing: the returned unique_ptr hands the object to the factory's caller.
    m_components.registerComponent(IFptr10::progId(),
                                   [this, &clock, folder]() -> std::unique_ptr<Component> {
                                       auto sim = std::make_unique<Fptr10Sim>(clock, folder);
                                       m_atol = sim.get();
                                       return sim;
                                   });
    Fprn45Sim::registerIn(m_components, clock, folder);
    DrvFRSim::registerIn(m_components, clock, folder);
    // The components and workplace are passed into the environment. Because they are declared
    // before m_shell, they are destroyed after it.
    m_shell = std::make_unique<TShellKKM>(
        KKMEnvironment{m_components, prompt, clock, delay, m_workplace});
}

std::unique_ptr<TKPObject> SimRegisters::connect(int kind) const
{
    KKMSettings settings;
    settings.kind = kind;
    // Only `kind` is set; every other KKMSettings field keeps its default.
    return m_shell->connect(settings, QStringLiteral("Фармацевт: Иванова"));
}

namespace {

const char *journalFile(int kind)
{
    // Kinds 1 and 2 have journals of their own. Any other value, including 3, 4 and anything out
    // of range, maps to the Fptr10Sim journal.
    switch (kind) {
    case 1:
        return DrvFRSim::JournalFileName;
    case 2:
        return Fprn45Sim::JournalFileName;
    default:
        return Fptr10SimJournal::FileName;
    }
}

} // namespace

QString SimRegisters::journalPath(int kind) const
{
    return SimFiles::path(m_folder, journalFile(kind));
}

QList<QJsonObject> SimRegisters::sales(int kind) const
{
    QList<QJsonObject> out;
    const SimJournal journal(m_folder, QString::fromLatin1(journalFile(kind)));
    for (const QJsonObject &d : journal.readAll()) {
        // Keeps records whose "kind" is the string "sell", in journal order. A record without the
        // field reads as an empty string and is skipped.
        if (d.value(QStringLiteral("kind")).toString() == QLatin1String("sell"))
            out << d;
    }
    return out;
}
