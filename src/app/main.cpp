#include "AppContext.h"
#include "LoginSequence.h"
#include "MessageBoxPrompt.h"
#include "QuitOnSignal.h"
#include "SettingsSetup.h"
#include "SingleInstance.h"
#include "TfrmMain.h"
#include "common/Clock.h"
#include "common/ProgramFolder.h"
#include "common/Prompt.h"
#include "data/TmdData.h"
#include "data/WorkLog.h"
#include "stock/StockOperations.h"

#include <QApplication>
#include <QLineEdit>
#include <QScreen>

#include <chrono>
#include <thread>

int main(int argc, char **argv)
{
    // Give a program that is just closing the moment to let go of its lock.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    SingleInstance instance;
    if (!instance.tryAcquire())
        return 0;

    // Before any thread starts: every thread inherits the blocked signals.
    QuitOnSignal quitOnSignal;
    QApplication app(argc, argv);
    QApplication::setApplicationName(Prompt::applicationTitle());
    QApplication::setApplicationDisplayName(Prompt::applicationTitle());

    MessageBoxPrompt prompt;
    SystemClock clock;
    // Every argument is a "name=value" line for the parameters store.
    const QStringList commandLine = QApplication::arguments().mid(1);
    AppContext ctx(prompt, clock, ProgramFolder::path(), commandLine,
                   TmdData::localComputerName());
    ctx.registerSimulators();
    // Made before the main window, which owns the settings window that uses it.
    SettingsSetup settingsSetup(ctx);
    TfrmMain frmMain(ctx);
    frmMain.setSettingsFactory([&] { return settingsSetup.create(frmMain); });
    prompt.setParent(&frmMain);
    frmMain.FormCreate();
    LoginSequence::Hooks loginHooks;
    loginHooks.fillStock = [&ctx](std::optional<int> storage) {
        if (storage)
            StockOperations(ctx.data().DB()).fillSnapshot(*storage);
    };
    // The bonus goods and the working windows' handlers join in with their windows.
    LoginSequence login(ctx, frmMain, settingsSetup, loginHooks);
    frmMain.setLoginHandler([&] { login.login(frmMain.edtPassword->text()); });
    // Without a window manager "maximised" means nothing: take the screen.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        frmMain.setGeometry(screen->availableGeometry());
    frmMain.showMaximized();
    const int rc = app.exec();
    ctx.log().flush();
    return rc;
}
