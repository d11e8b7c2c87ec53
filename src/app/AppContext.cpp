#include "AppContext.h"

#include "data/TmdData.h"
#include "data/WorkLog.h"
#include "fiscal/TKPObject.h"

#include <QDir>

AppContext::AppContext(Prompt &prompt, const Clock &clock, QString programFolder,
                       QStringList commandLine, QString computerName)
    : m_prompt(prompt), m_clock(clock), m_programFolder(std::move(programFolder)),
      m_commandLine(std::move(commandLine)), m_computerName(computerName.left(50))
{}

AppContext::~AppContext()
{
    // The log writes its last copy through the data module: it goes first.
    m_kkm.reset();
    m_log.reset();
    m_data.reset();
}

int AppContext::workplaceKey() const
{
    return m_data ? m_data->workplaceKey() : -1;
}

void AppContext::createData()
{
    m_data = std::make_unique<TmdData>(m_prompt, m_clock, m_programFolder, m_commandLine,
                                       m_computerName);
}

void AppContext::createLog()
{
    m_log = std::make_unique<WorkLog>(*m_data, m_clock,
                                      QDir(m_programFolder).filePath(QStringLiteral("Tmp")));
    m_data->setLogger([this](const QString &line) { m_log->append(line); });
}

void AppContext::setKkm(std::unique_ptr<TKPObject> kkm)
{
    m_kkm = std::move(kkm);
}
