/*
 * Runs the program's self-update on a worker thread that the main window's update timer starts.
 * The constructor hands the window a starter and a running test. tick makes one run through the
 * factory and forwards its status and log lines. finished reads the result, schedules the thread's
 * deletion and reports to the window. The destructor takes both callbacks back and waits for a run
 * still going.
 */
#include "SelfUpdate.h"

#include "AppContext.h"
#include "SettingsValues.h"
#include "TfrmMain.h"
#include "data/TmdData.h"
#include "exchange/UpdateSignature.h"
#include "settings/Settings.h"

#include <QCoreApplication>

SelfUpdate::SelfUpdate(TfrmMain &main, std::function<bool()> enabled, Factory make,
                       std::function<void(const QString &)> log)
    : m_main(main), m_enabled(std::move(enabled)), m_make(std::move(make)), m_log(std::move(log))
{
    m_main.setUpdateStarter([this] { tick(); });
    m_main.setUpdateRunning([this] { return isRunning(); });
}

SelfUpdate::~SelfUpdate()
{
    m_main.setUpdateStarter({});
    m_main.setUpdateRunning({});
    if (m_thread) {
        m_thread->wait();
        delete m_thread;
    }
}

void SelfUpdate::tick()
{
    // Nothing starts while updates are off or a run is still held, so runs never overlap.
    if (!m_enabled() || m_thread)
        return;
    m_thread = m_make();
    if (!m_thread) {
        // A run that cannot be made still ends the cycle for the window, as not updated.
        m_main.updateFinished(false);
        return;
    }
    connect(m_thread, &TThreadUpdateExe::statusText, &m_main,
            [this](const QString &text) { m_main.setStatusText(3, text); });
    connect(m_thread, &TThreadUpdateExe::logLine, this, [this](const QString &line) {
        if (m_log)
            m_log(line);
    });
    connect(m_thread, &QThread::finished, this, &SelfUpdate::finished);
    m_thread->start();
}

void SelfUpdate::finished()
{
    if (!m_thread)
        return;
    const bool updated = m_thread->updated();
    m_thread->deleteLater();
    // The pointer is cleared before the window hears the result, so isRunning already reports
    // false then.
    m_thread = nullptr;
    m_main.updateFinished(updated);
}

TThreadUpdateExe::Params SelfUpdate::params(AppContext &ctx, const Settings &settings)
{
    TThreadUpdateExe::Params p;
    p.http = SettingsValues::http(settings);
    p.enabled = true;
    p.runningBuild = TThreadUpdateExe::buildOfVersion(TfrmMain::programVersion());
    p.workplaceKey = ctx.workplaceKey();
    p.userCode = settings.lblUserCode.trimmed();
    p.databaseVersion = ctx.data().readDatabaseVersion();
    p.programPath = QCoreApplication::applicationFilePath();
    // A blank or whitespace-only key setting falls back to the built-in key; a key that is not
    // blank is used untrimmed.
    const QString key = settings.edtUpdateKey.trimmed().isEmpty()
                            ? UpdateSignature::builtInPublicKey()
                            : settings.edtUpdateKey;
    p.publicKey = UpdateSignature::parsePublicKey(key);
    return p;
}
