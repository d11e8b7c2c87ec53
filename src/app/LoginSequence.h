#pragma once

#include <QString>

#include <functional>
#include <optional>

class AppContext;
class SettingsSetup;
class TfrmMain;

// What happens when "Ввести" is pressed on the login panel: the database
// (reconnected once when it dropped), the service password's backup, the
// settings, the user, the pages by the user's rights, the stock snapshot,
// the working windows, the service lists, the register driver, the hot keys
// in the page captions and the first page.
class LoginSequence
{
public:
    // Steps carried by windows that arrive with their own features.
    struct Hooks
    {
        // The stock snapshot for the chosen storage (none: no storage chosen).
        std::function<void(std::optional<int> storage)> fillStock;
        // Sets the check window's current check to none before its show handler.
        std::function<void()> resetCheck;
        // After the register connects: payments a crash cut off are settled with it.
        std::function<void()> reconcileRegister;
        // The bonus goods tables of the goods windows.
        std::function<void()> loadBonuses;
        // A wrong password, told before its message: a program closed while
        // the message is up has counted it already.
        std::function<void()> passwordRejected;
    };

    enum class Result {
        NoDatabase, // the database could not be opened; stopped silently
        Backup,     // the service password: a backup, nobody logged in
        WrongPassword,
        LoggedIn,
        Failed // a database error (shown) ended the attempt; logged out
    };

    // The setting holding the service password, in item "Params".
    static QString servicePasswordParam() { return QStringLiteral("ServicePassword"); }
    static QString defaultServicePassword() { return QStringLiteral("KeepCopyOfFile"); }

    LoginSequence(AppContext &ctx, TfrmMain &main, SettingsSetup &setup, Hooks hooks = {});

    Result login(const QString &typed);
    // The database backup "lorvantaaccounts" (also after a Z report); its
    // outcome goes to the status bar and the log, a failure is shown.
    void makeBackup();

private:
    bool openDatabase();
    bool tryOpenDatabase();
    void log(const QString &line);
    void caption(const QString &text);
    QString servicePassword();
    void showPages();
    void prepareWindows();
    void connectRegister();
    void putHotKeysInCaptions();
    void openFirstPage();

    AppContext &m_ctx;
    TfrmMain &m_main;
    SettingsSetup &m_setup;
    Hooks m_hooks;
};
