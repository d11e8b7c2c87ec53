/*
 * create makes the password hasher, the settings, the users, the bank terminals and the settings
 * window in that order, since each later one takes earlier ones. The settings window gets its
 * services as lambdas into the main window and the context, and the two terminal parameter windows
 * get the settings window as parent. settings(), users() and terminals() dereference pointers that
 * stay empty until create has run.
 */
#include "SettingsSetup.h"

#include "AppContext.h"
#include "SettingsValues.h"
#include "common/Prompt.h"
#include "data/TmdData.h"
#include "data/WorkLog.h"
#include "documents/TfrmOsnov.h"
#include "printing/DefaultForms.h"
#include "printing/TESCTablo.h"
#include "settings/PasswordHasher.h"
#include "settings/Settings.h"
#include "settings/TUsers.h"
#include "settings/TfrmConfig.h"
#include "terminals/BankTerminals.h"
#include "terminals/TfrmArcusParams.h"
#include "terminals/TfrmSBRFParams.h"

#include <QProgressBar>

SettingsSetup::SettingsSetup(AppContext &ctx) : m_ctx(ctx) {}

SettingsSetup::~SettingsSetup() = default;

TfrmMain::DockedWindow SettingsSetup::create(TfrmMain &main)
{
    TmdData &data = m_ctx.data();
    m_hasher = std::make_unique<PasswordHasher>();
    m_settings = std::make_unique<Settings>(data, m_ctx.prompt(), m_ctx.commandLine());
    m_settings->setLog(&m_ctx.log());
    m_users = std::make_unique<TUsers>(data, *m_hasher);
    m_terminals = std::make_unique<BankTerminals>(data.params(), m_ctx.components());

    Settings &settings = *m_settings;
    Prompt &prompt = m_ctx.prompt();
    // The first hook reloads the terminals' settings; the second greets on the display built from
    // the current display settings.
    settings.setHooks({[this] { m_terminals->LoadSettings(); },
                       [&settings] {
                           TESCTablo tablo(20, 2);
                           tablo.greet(SettingsValues::display(settings));
                       }});

    TfrmConfig::Services services;
    services.status = [&main](int panel, const QString &text) { main.setStatusText(panel, text); };
    services.progress = [&main](int position, int maximum) {
        // The range is set before the value, so a position above the old maximum is not ignored by
        // the progress bar.
        main.progressBar()->setRange(0, maximum);
        main.progressBar()->setValue(position);
    };
    services.displayTest = [&settings, &prompt] {
        TESCTablo tablo(20, 2);
        tablo.testDisplay(SettingsValues::display(settings), prompt);
    };
    services.terminalSettings = [this](int kind) { showTerminalSettings(kind); };
    services.log = [this](const QString &line) { m_ctx.log().append(line); };
    services.updateNow = [&main] { main.runUpdateTick(); };
    services.osnovList = [this, &main] {
        TfrmOsnov osnov(m_ctx.data().DB(), m_ctx.prompt(), &main);
        osnov.exec();
    };

    m_window = new TfrmConfig(data, settings, *m_hasher, prompt, m_ctx.clock(), services);
    AppContext *ctx = &m_ctx;
    // Captures the context, not the register, so each terminal window gets whatever register the
    // context holds when it asks.
    auto kkm = [ctx] { return ctx->kkm(); };
    m_sbrfParams = new TfrmSBRFParams(m_terminals->sberbank(), prompt, kkm, m_window);
    m_arcusParams = new TfrmArcusParams(m_terminals->arcus(), prompt, kkm, m_window);
    // The default forms are installed only after LoadSettings, because the forms folder comes from
    // the loaded settings.
    m_window->FormCreate();
    m_window->LoadSettings();
    installDefaultForms();

    TfrmMain::DockedWindow docked;
    docked.window = m_window;
    return docked;
}

void SettingsSetup::installDefaultForms()
{
    // A folder that cannot take the templates costs the printing, not the start.
    const DefaultForms::Installed forms = DefaultForms::install(m_settings->edtDirForms);
    // An error is logged and shown, but create goes on. Copied templates are logged by name. When
    // nothing was copied and there is no error, nothing is written.
    if (!forms.error.isEmpty()) {
        m_ctx.log().append(forms.error);
        m_ctx.prompt().warning(forms.error);
    } else if (!forms.copied.isEmpty()) {
        m_ctx.log().append(
            QStringLiteral("Печатные формы по умолчанию скопированы в %1: %2")
                .arg(m_settings->edtDirForms, forms.copied.join(QStringLiteral(", "))));
    }
}

void SettingsSetup::showTerminalSettings(int typeTerminal)
{
    // Terminal kinds other than Sberbank and Arcus have no settings window, so nothing opens.
    switch (typeTerminal) {
    case BankTerminals::Sberbank:
        m_sbrfParams->exec();
        break;
    case BankTerminals::Arcus:
        m_arcusParams->exec();
        break;
    default:
        break;
    }
}
