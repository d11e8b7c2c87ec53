/*
 * Holds the application's shared services. The constructor stores the prompt, clock, program
 * folder, command line and computer name, and builds the component factory, delay, workplace and
 * the register factory from them. The data module, work log and register come later, in this
 * order: createData, then createLog, which builds the log on the data module and makes it the
 * module's logger, then setKkm. registerSimulators adds register and terminal simulators to the
 * same component factory the register factory reads.
 */
#include "AppContext.h"

#include "data/TmdData.h"
#include "data/WorkLog.h"
#include "fiscal/Delay.h"
#include "fiscal/KKMEnvironment.h"
#include "fiscal/TKPObject.h"
#include "fiscal/TShellKKM.h"
#include "fiscal/Workplace.h"
#include "fiscal/components/ComponentFactory.h"
#include "fiscal/sim/DrvFRSim.h"
#include "fiscal/sim/DrvFRSimDialog.h"
#include "fiscal/sim/Fprn45Sim.h"
#include "fiscal/sim/Fprn45SimDialog.h"
#include "fiscal/sim/Fptr10Sim.h"
#include "fiscal/sim/Fptr10SimDialog.h"
#include "terminals/sim/SberbankSimulator.h"

#include <QDir>

namespace {

class ComputerWorkplace : public Workplace
{
public:
    // The name is kept as given, while the key comes from TmdData's own computation and not from
    // the name.
    explicit ComputerWorkplace(QString name) : m_name(std::move(name)) {}
    QString computerName() const override { return m_name; }
    int workplaceKey() const override { return TmdData::computeWorkplaceKey(); }

private:
    QString m_name;
};

} // namespace

// The workplace is built from m_computerName, the name already cut to 50 characters.
AppContext::AppContext(Prompt &prompt, const Clock &clock, QString programFolder,
                       QStringList commandLine, QString computerName)
    : m_prompt(prompt), m_clock(clock), m_programFolder(std::move(programFolder)),
      m_commandLine(std::move(commandLine)), m_computerName(computerName.left(50)),
      m_components(std::make_unique<ComponentFactory>()),
      m_delay(std::make_unique<SystemDelay>()),
      m_workplace(std::make_unique<ComputerWorkplace>(m_computerName))
{
    // KKMEnvironment holds the factory, prompt, clock, delay and workplace, so these must stay
    // alive as long as m_kkmFactory.
    m_kkmFactory = std::make_unique<TShellKKM>(
        KKMEnvironment{*m_components, m_prompt, m_clock, *m_delay, *m_workplace});
}

AppContext::~AppContext()
{
    // The log writes its last copy through the data module: it goes first.
    m_kkm.reset();
    m_log.reset();
    m_data.reset();
}

int AppContext::workplaceKey() const
{
    // The result is -1 until createData has run.
    return m_data ? m_data->workplaceKey() : -1;
}

void AppContext::createData()
{
    m_data = std::make_unique<TmdData>(m_prompt, m_clock, m_programFolder, m_commandLine,
                                       m_computerName);
}

void AppContext::createLog()
{
    // m_data is dereferenced here, so createData must run first.
    m_log = std::make_unique<WorkLog>(*m_data, m_clock,
                                      QDir(m_programFolder).filePath(QStringLiteral("Tmp")));
    // Each line the data module logs goes through m_log, so the log must outlive any logging by
    // the data module.
    m_data->setLogger([this](const QString &line) { m_log->append(line); });
}

void AppContext::setKkm(std::unique_ptr<TKPObject> kkm)
{
    // Any previous register is destroyed here.
    m_kkm = std::move(kkm);
}

void AppContext::registerSimulators()
{
    // Each simulator is registered with the clock, the program folder and its dialog editor.
    Fptr10Sim::registerIn(*m_components, m_clock, m_programFolder, Fptr10SimDialog::editor());
    Fprn45Sim::registerIn(*m_components, m_clock, m_programFolder, Fprn45SimDialog::editor());
    DrvFRSim::registerIn(*m_components, m_clock, m_programFolder, DrvFRSimDialog::editor());
    // The terminal simulator gets a fresh shared State instead of a clock and folder.
    SberbankSimulator::registerIn(*m_components, std::make_shared<SberbankSimulator::State>());
}
