#pragma once

#include "LoginSequence.h"
#include "LoginThrottle.h"

#include <QString>
#include <QTimer>

#include <functional>

class AppContext;
class TfrmMain;

// The login panel's side of the wrong-password throttle. The login tells it
// of each wrong password (the service password's too); a right one starts
// the count again. While a wait lasts the panel is closed and counts the
// seconds down.
//
// The count and the time of the last wrong password are kept for this
// computer in the parameters store: the person at the till can close the
// program with "Выход" and start it again, which must not buy new attempts.
class LoginThrottlePanel
{
public:
    LoginThrottlePanel(AppContext &ctx, TfrmMain &main);
    LoginThrottlePanel(const LoginThrottlePanel &) = delete;
    LoginThrottlePanel &operator=(const LoginThrottlePanel &) = delete;

    // "Ввести": the login runs only when no wait is left.
    void attempt(const std::function<LoginSequence::Result()> &login);
    // The login's hook for a wrong password.
    void passwordRejected();
    // The countdown timer's tick: the text, or the end of the wait.
    void tick();

    const LoginThrottle &throttle() const { return m_throttle; }
    bool isCountingDown() const { return m_countdown.isActive(); }

    static QString waitText(int secondsLeft);
    QString paramsItem() const;

private:
    void load();
    void save();
    void logWait();

    AppContext &m_ctx;
    TfrmMain &m_main;
    LoginThrottle m_throttle;
    QTimer m_countdown;
};
