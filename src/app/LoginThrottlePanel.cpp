/*
 * Keeps the wrong-password throttle's count and the time of the last wrong password in the
 * parameters store for this computer, and shows what is left of the wait on the main window. The
 * constructor loads the saved state, logs a wait still running from an earlier run, and shows it
 * at once. passwordRejected counts a failure, saves it and refreshes the display. attempt runs the
 * login only when the throttle allows it and clears the saved count after a right password. tick
 * either shows the wait text and keeps the 250 ms timer going, or stops the timer and clears the
 * text.
 */
#include "LoginThrottlePanel.h"

#include "AppContext.h"
#include "TfrmMain.h"
#include "data/ParamsStore.h"
#include "data/TmdData.h"
#include "data/WorkLog.h"

#include <exception>

namespace {

const char kFailuresParam[] = "WrongPasswords";
const char kLastFailureParam[] = "LastWrongPassword";

} // namespace

LoginThrottlePanel::LoginThrottlePanel(AppContext &ctx, TfrmMain &main)
    : m_ctx(ctx), m_main(main), m_throttle(ctx.clock())
{
    // Often enough that the seconds shown never lag behind.
    m_countdown.setInterval(250);
    // The timer is the connection's context, so the lambda holding this is dropped together with
    // the timer the panel owns.
    QObject::connect(&m_countdown, &QTimer::timeout, &m_countdown, [this] { tick(); });
    // Loading comes before the first tick, so a wait saved before the program was closed closes
    // the panel again at start.
    load();
    if (!m_throttle.mayTry())
        logWait();
    tick();
}

QString LoginThrottlePanel::paramsItem() const
{
    return QStringLiteral("Login_") + m_ctx.computerName();
}

QString LoginThrottlePanel::waitText(int secondsLeft)
{
    return QStringLiteral("Слишком много неверных паролей.\nПовторите ввод через %1 с")
        .arg(secondsLeft);
}

void LoginThrottlePanel::load()
{
    ParamsStore &params = m_ctx.data().params();
    const QString item = paramsItem();
    // A missing count reads as "0". An empty or unreadable time gives an invalid QDateTime, which
    // restore turns into now when the count is above zero.
    auto read = [&](bool xmlOnly) {
        const int failures =
            params.read(item, QString::fromLatin1(kFailuresParam), QStringLiteral("0"), xmlOnly)
                .toInt();
        const QDateTime last = QDateTime::fromString(
            params.read(item, QString::fromLatin1(kLastFailureParam), QString(), xmlOnly),
            Qt::ISODateWithMs);
        m_throttle.restore(failures, last);
    };
    try {
        read(false);
    } catch (const std::exception &) {
        // The database did not answer: the file's copy is written with it.
        read(true);
    }
}

void LoginThrottlePanel::save()
{
    ParamsStore &params = m_ctx.data().params();
    ParamsStore::Batch batch(params);
    params.write(paramsItem(), QString::fromLatin1(kFailuresParam),
                 QString::number(m_throttle.failures()));
    const QDateTime last = m_throttle.lastFailure();
    // In UTC: a change to or from summer time neither ends nor stretches a wait.
    params.write(paramsItem(), QString::fromLatin1(kLastFailureParam),
                 last.isValid() ? last.toUTC().toString(Qt::ISODateWithMs) : QString());
}

void LoginThrottlePanel::logWait()
{
    m_ctx.log().append(QStringLiteral("Вход задержан на %1 с: неверных паролей подряд - %2")
                           .arg(m_throttle.secondsLeft())
                           .arg(m_throttle.failures()));
}

void LoginThrottlePanel::passwordRejected()
{
    m_throttle.failed();
    save();
    if (!m_throttle.mayTry())
        logWait();
    tick();
}

void LoginThrottlePanel::attempt(const std::function<LoginSequence::Result()> &login)
{
    // The panel is closed while waiting; this holds for any other way in.
    if (m_throttle.mayTry()) {
        const LoginSequence::Result result = login();
        const bool right =
            result == LoginSequence::Result::LoggedIn || result == LoginSequence::Result::Backup;
        // The Backup result counts as a right password too. The check on the count saves a write
        // on every login that follows no failures.
        if (right && m_throttle.failures() > 0) {
            m_throttle.succeeded();
            save();
        }
    }
    tick();
}

void LoginThrottlePanel::tick()
{
    // Example: 6 failures give delayAfter(6) = 2 s; with 1.2 s left the text shows 2, since
    // secondsLeft rounds up.
    const int left = m_throttle.secondsLeft();
    if (left > 0) {
        m_main.setLoginWait(waitText(left));
        if (!m_countdown.isActive())
            m_countdown.start();
        return;
    }
    m_countdown.stop();
    m_main.setLoginWait(QString());
}
