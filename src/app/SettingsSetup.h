#pragma once

#include "TfrmMain.h"

#include <memory>

class AppContext;
class BankTerminals;
class PasswordHasher;
class Settings;
class TUsers;
class TfrmArcusParams;
class TfrmConfig;
class TfrmSBRFParams;

// The settings of the run, the users and the settings window with the
// device windows it opens. The main window asks for the window in its
// creation step that loads the settings; everything lives to the end of the run.
class SettingsSetup
{
public:
    explicit SettingsSetup(AppContext &ctx);
    ~SettingsSetup();

    // Makes the settings window (its creation and first load included) for the settings page.
    TfrmMain::DockedWindow create(TfrmMain &main);

    Settings &settings() const { return *m_settings; }
    TUsers &users() const { return *m_users; }
    BankTerminals &terminals() const { return *m_terminals; }
    TfrmConfig *window() const { return m_window; }

private:
    // The shipped report templates into a forms folder that holds none.
    void installDefaultForms();
    void showTerminalSettings(int typeTerminal);

    AppContext &m_ctx;
    std::unique_ptr<PasswordHasher> m_hasher;
    std::unique_ptr<Settings> m_settings;
    std::unique_ptr<TUsers> m_users;
    std::unique_ptr<BankTerminals> m_terminals;
    TfrmConfig *m_window = nullptr; // owned by the main window once docked
    TfrmSBRFParams *m_sbrfParams = nullptr;
    TfrmArcusParams *m_arcusParams = nullptr;
};
