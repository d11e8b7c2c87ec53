#pragma once

#include <QString>
#include <QStringList>

#include <memory>

class Clock;
class ComponentFactory;
class Delay;
class Prompt;
class TKPObject;
class TShellKKM;
class TmdData;
class Workplace;
class WorkLog;

// What the whole program shares, made once in main() and passed by
// reference: the prompt, the clock, the program folder, the command line,
// the computer name, the data module, the work log and the register driver.
class AppContext
{
public:
    AppContext(Prompt &prompt, const Clock &clock, QString programFolder, QStringList commandLine,
               QString computerName);
    ~AppContext();

    Prompt &prompt() const { return m_prompt; }
    const Clock &clock() const { return m_clock; }
    const QString &programFolder() const { return m_programFolder; }
    const QStringList &commandLine() const { return m_commandLine; }
    const QString &computerName() const { return m_computerName; }
    int workplaceKey() const;

    // Made by the main window's creation.
    TmdData &data() const { return *m_data; }
    bool hasData() const { return m_data != nullptr; }
    void createData();
    WorkLog &log() const { return *m_log; }
    bool hasLog() const { return m_log != nullptr; }
    void createLog();

    // The register driver: made and connected at each login, none when logged out.
    TKPObject *kkm() const { return m_kkm.get(); }
    void setKkm(std::unique_ptr<TKPObject> kkm);
    // The vendor components by programmatic id, and the register driver
    // factory over them.
    ComponentFactory &components() const { return *m_components; }
    TShellKKM &kkmFactory() const { return *m_kkmFactory; }
    // Registers the register and bank terminal simulators under the vendors' ids.
    void registerSimulators();

private:
    Prompt &m_prompt;
    const Clock &m_clock;
    QString m_programFolder;
    QStringList m_commandLine;
    QString m_computerName;
    std::unique_ptr<TmdData> m_data;
    std::unique_ptr<WorkLog> m_log;
    std::unique_ptr<ComponentFactory> m_components;
    std::unique_ptr<Delay> m_delay;
    std::unique_ptr<Workplace> m_workplace;
    std::unique_ptr<TShellKKM> m_kkmFactory;
    std::unique_ptr<TKPObject> m_kkm;
};
