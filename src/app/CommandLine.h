#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The terminal's own command line, read before Qt starts (help needs no
// display): "--help" and "--version" print and end the run, an unknown
// "--option" is a usage error. Everything else goes on as before: Qt takes
// its options (-platform offscreen, also in the "--platform" form), the rest
// are "name=value" lines for the parameters store.
class CommandLine
{
public:
    enum class Action { Run, Help, Version, Error };

    // Exit codes of the program.
    static constexpr int ExitOk = 0;
    static constexpr int ExitFailed = 1;
    static constexpr int ExitUsage = 2;

    // `args` without the program name.
    explicit CommandLine(const QStringList &args);

    Action action() const { return m_action; }
    // The option that was not understood (for Action::Error).
    const QString &unknownOption() const { return m_unknown; }

    static QString helpText();
    static QString versionText();

    // Prints what the command line asks for and gives the exit code, or
    // nothing when the program is to run.
    static std::optional<int> handle(int argc, char **argv);

private:
    Action m_action = Action::Run;
    QString m_unknown;
};
