#pragma once

#include "BankTerminal.h"

#include <QString>

#include <memory>

class ComponentFactory;
class ParamsStore;
class SberbankServer;

// What the Sberbank settings dialog keeps, in the "Devices_" + computer name
// item. Both values are only stored and shown.
struct SberbankSettings
{
    QString sverkaFileName; // "Файл сверки терминал"
    bool sverkaDOS = true;  // "Файл сверки терминал DOS", "1"/"0"
};

// The Sberbank terminal: its software's automation server is created anew
// from the component factory for every operation.
class SberbankTerminal : public BankTerminal
{
public:
    // Both must outlive the terminal.
    SberbankTerminal(ParamsStore &params, ComponentFactory &components);

    void SaveSettings() override;
    void LoadSettings() override;
    int TerminalPay(qint64 amountKopecks) override;
    int TerminalRefund(qint64 amountKopecks) override;
    // Not offered by this terminal: answers with a text to print and 0.
    int TerminalReconcile() override;
    int TerminalCloseShift() override;
    bool canReconcile() const override { return false; }

    const SberbankSettings &settings() const { return m_settings; }
    void setSettings(const SberbankSettings &settings) { m_settings = settings; }

    QString item() const;

private:
    std::unique_ptr<SberbankServer> createServer() const;

    ParamsStore &m_params;
    ComponentFactory &m_components;
    SberbankSettings m_settings;
};
