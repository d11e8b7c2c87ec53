#pragma once

#include "exchange/TThreadUpdateExe.h"

#include <QObject>
#include <QPointer>

#include <functional>

class AppContext;
class Settings;
class TfrmMain;

// The main window's self-update: the update timer's tick starts a run when
// updates are on and none is running; the run's end goes back to the window.
class SelfUpdate : public QObject
{
    Q_OBJECT

public:
    using Factory = std::function<TThreadUpdateExe *()>;

    // `make` creates the run (nullptr when it cannot be made now).
    SelfUpdate(TfrmMain &main, std::function<bool()> enabled, Factory make,
               std::function<void(const QString &)> log);
    // Waits for a running update: the program file may be half replaced.
    ~SelfUpdate() override;

    bool isRunning() const { return m_thread != nullptr; }

    // What a run is made from in the program: the settings, the database
    // version, this program file and the signing key (the setting, else the
    // built-in one).
    static TThreadUpdateExe::Params params(AppContext &ctx, const Settings &settings);

private:
    void tick();
    void finished();

    TfrmMain &m_main;
    std::function<bool()> m_enabled;
    Factory m_make;
    std::function<void(const QString &)> m_log;
    QPointer<TThreadUpdateExe> m_thread;
};
