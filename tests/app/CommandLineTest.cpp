/*
 * Checks command-line handling in two ways: in process through CommandLine, and by running the
 * built program as a child process. The first test runs a table of arguments and checks the chosen
 * action and the reported unknown option. The second starts the executable for help, version and
 * an unknown option, with no display variables and with temporary home and runtime folders. It
 * checks the exit code, the text it prints, how fast it ends, and that nothing was created in
 * either folder.
 */
#include "app/CommandLine.h"
#include "Version.h"
#include "support/TempDir.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

namespace {

TEST(CommandLine, HelpVersionAndUnknownOptionsApartFromQtOptionsAndOverrides)
{
    using A = CommandLine::Action;
    struct Case
    {
        QStringList args;
        A action;
        const char *unknown;
    };
    // Overrides of the form key=value and Qt's own options with their values give Run.
    // "Пароль=--help" shows that an override's value is never read as an option. Misspelled
    // options are reported exactly as typed, including "=1".
    const Case cases[] = {
        {{}, A::Run, ""},
        {{"Налогообложение=1", "OnlySelf=1"}, A::Run, ""},
        {{"-platform", "offscreen", "Налогообложение=1"}, A::Run, ""},
        {{"--platform", "offscreen"}, A::Run, ""},
        {{"-style=fusion", "--reverse", "-qwindowtitle", "Касса"}, A::Run, ""},
        {{"Пароль=--help"}, A::Run, ""},
        {{"--help"}, A::Help, ""},
        {{"-h"}, A::Help, ""},
        {{"-platform", "offscreen", "--help"}, A::Help, ""},
        {{"--version"}, A::Version, ""},
        {{"Налогообложение=1", "--verison"}, A::Error, "--verison"},
        {{"--platfrom", "offscreen"}, A::Error, "--platfrom"},
        {{"--bogus=1"}, A::Error, "--bogus=1"},
    };
    for (const Case &c : cases) {
        const CommandLine line(c.args);
        EXPECT_EQ(line.action(), c.action) << c.args.join(' ').toStdString();
        EXPECT_EQ(line.unknownOption(), QString::fromUtf8(c.unknown))
            << c.args.join(' ').toStdString();
    }
}

// The built program, with no display at all: help must not need one.
TEST(CommandLine, TheProgramPrintsAndEndsWithItsExitCodeCreatingNothing)
{
    TempDir home;
    TempDir runtime;
    ASSERT_TRUE(home.isValid() && runtime.isValid());
    struct Case
    {
        QStringList args;
        int code;
        const char *out;
        const char *err;
    };
    const Case cases[] = {
        {{"--help"}, 0, "Использование: cash", ""},
        {{"-platform", "offscreen", "--help"}, 0, "Коды завершения: 0", ""},
        {{"--version"}, 0, "cash " CASH_VERSION_STRING "\n", ""},
        {{"Налогообложение=1", "--bogus"}, 2, "", "неизвестный параметр \"--bogus\""},
    };
    for (const Case &c : cases) {
        const std::string name = c.args.join(' ').toStdString();
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Both folders start empty and are checked at the end, so any file the program writes
        // there fails the test.
        env.insert(QStringLiteral("CASH_HOME"), home.path());
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        // With no platform or display variables set, any attempt to open a display would fail, so
        // these cases show that printing needs none.
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        p.setProcessEnvironment(env);
        QElapsedTimer t;
        t.start();
        p.start(QStringLiteral(CASH_EXECUTABLE), c.args);
        ASSERT_TRUE(p.waitForFinished(10000)) << name;
        // No start-up pause and no lock: it only prints.
        EXPECT_LT(t.elapsed(), 900) << name;
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << name;
        EXPECT_EQ(p.exitCode(), c.code) << name;
        const QString out = QString::fromUtf8(p.readAllStandardOutput());
        const QString err = QString::fromUtf8(p.readAllStandardError());
        EXPECT_TRUE(out.contains(QString::fromUtf8(c.out))) << name << ": " << out.toStdString();
        EXPECT_TRUE(err.contains(QString::fromUtf8(c.err))) << name << ": " << err.toStdString();
        // Standard error must be empty exactly when the exit code is 0.
        EXPECT_EQ(c.code == 0, err.isEmpty()) << name << ": " << err.toStdString();
    }
    // Hidden entries are included, so dot files left behind would also fail the test.
    const auto all = QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden;
    EXPECT_TRUE(QDir(home.path()).entryList(all).isEmpty());
    EXPECT_TRUE(QDir(runtime.path()).entryList(all).isEmpty());
}

} // namespace
