#pragma once

#include <memory>

class AppContext;
class LoginSequence;
class ObmenScheduler;
class SettingsSetup;
class TfrmKKMOtch;
class TfrmMain;

// The register operations window in the program: made once from the
// context and the settings, with the bank terminal of the settings, the
// exchange pass of the main window and the login's backup. After the window
// closes a Z report with the backup switch on logs the user out.
class KKMReportsSetup
{
public:
    KKMReportsSetup(AppContext &ctx, SettingsSetup &setup, TfrmMain &main, ObmenScheduler &obmen,
                    LoginSequence &login);
    ~KKMReportsSetup();

    // "Кассовые отчеты": the window modally, then the logout when due.
    // True when the user was logged out (the check window then keeps no focus).
    bool showWindow();

    TfrmKKMOtch &window() const { return *m_window; }

    // Whether the window's last report asks for the logout.
    static bool logoutDue(int lastReportTag, bool backupWithZ);

private:
    AppContext &m_ctx;
    SettingsSetup &m_setup;
    TfrmMain &m_main;
    std::unique_ptr<TfrmKKMOtch> m_window;
};
