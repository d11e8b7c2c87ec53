/*
 * Reads the program's own arguments before Qt starts. The constructor scans them left to right and
 * stops at the first help, version or unknown double-dash option, so the earliest of these wins.
 * Qt's known options are skipped, together with their value when it sits in the next argument.
 * handle() builds the list from argv, prints the help, the version or the error, and returns the
 * exit code, or nothing when the program should run.
 */
#include "CommandLine.h"

#include "Version.h"
#include "common/ProgramFolder.h"

#include <QTextStream>

#include <cstdio>

namespace {

// Qt's own options that take a value in the next argument, and those without one.
const QStringList kQtWithValue = {
    QStringLiteral("platform"),        QStringLiteral("platformpluginpath"),
    QStringLiteral("platformtheme"),   QStringLiteral("plugin"),
    QStringLiteral("qwindowgeometry"), QStringLiteral("qwindowicon"),
    QStringLiteral("qwindowtitle"),    QStringLiteral("style"),
    QStringLiteral("stylesheet"),      QStringLiteral("session"),
    QStringLiteral("display"),         QStringLiteral("geometry"),
    QStringLiteral("title"),           QStringLiteral("name"),
    QStringLiteral("visual"),
};
const QStringList kQtFlags = {
    QStringLiteral("reverse"),       QStringLiteral("widgetcount"), QStringLiteral("nograb"),
    QStringLiteral("dograb"),        QStringLiteral("sync"),        QStringLiteral("testability"),
    QStringLiteral("qmljsdebugger"),
};

} // namespace

CommandLine::CommandLine(const QStringList &args)
{
    for (int i = 0; i < args.size(); ++i) {
        const QString &arg = args[i];
        if (arg == QLatin1String("--help") || arg == QLatin1String("-h")) {
            m_action = Action::Help;
            return;
        }
        if (arg == QLatin1String("--version")) {
            m_action = Action::Version;
            return;
        }
        // A lone "-" and every word without a leading dash, "name=value" parameters included, are
        // passed over and left to later readers.
        if (!arg.startsWith(QLatin1Char('-')) || arg.size() < 2)
            continue;
        // Qt reads "--platform" as "-platform"; "-style=fusion" carries its value.
        const QString option = arg.mid(arg.startsWith(QLatin1String("--")) ? 2 : 1);
        // The name is the part before any '=': "--style=fusion" gives option "style=fusion" and
        // name "style".
        const QString name = option.section(QLatin1Char('='), 0, 0);
        if (kQtWithValue.contains(name)) {
            // In "-style fusion" the value is the next argument, which is skipped so it is not
            // read as an option. "-style=fusion" carries its value and skips nothing.
            if (!option.contains(QLatin1Char('=')))
                ++i;
            continue;
        }
        // Unknown single-dash options are let through; only an unrecognized "--" form is an error.
        // For example, "--foo" gives Error with "--foo" as the unknown option, while "-foo" runs.
        if (kQtFlags.contains(name) || !arg.startsWith(QLatin1String("--")))
            continue;
        m_action = Action::Error;
        m_unknown = arg;
        return;
    }
}

QString CommandLine::helpText()
{
    return QStringLiteral(
               "Использование: cash [ИМЯ=ЗНАЧЕНИЕ ...] [параметры Qt]\n"
               "Кассовый терминал аптеки.\n"
               "\n"
               "  ИМЯ=ЗНАЧЕНИЕ     параметр программы только на этот запуск\n"
               "                   (например, Налогообложение=1); не сохраняется\n"
               "  -platform ИМЯ    параметры Qt (-platform, -style, ...) передаются Qt\n"
               "  -h, --help       показать эту справку и выйти\n"
               "  --version        показать версию программы и выйти\n"
               "\n"
               "Папка программы (regparams.xml, Tmp, Forms, база данных по умолчанию):\n"
               "$CASH_HOME, если задана; иначе папка исполняемого файла, если в неё можно\n"
               "писать; иначе $XDG_DATA_HOME/%1 или ~/.local/share/%1.\n"
               "\n"
               "Программа запускается на рабочем месте один раз: повторный запуск\n"
               "показывает окно уже запущенной программы и завершается.\n"
               "\n"
               "Коды завершения: 0 - успешно, 1 - ошибка, 2 - неверная командная строка.\n")
        .arg(ProgramFolder::name());
}

QString CommandLine::versionText()
{
    return QStringLiteral("cash %1\n").arg(QStringLiteral(CASH_VERSION_STRING));
}

std::optional<int> CommandLine::handle(int argc, char **argv)
{
    QStringList args;
    // argv[0], the program name, is left out, as the constructor expects.
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    const CommandLine line(args);
    switch (line.action()) {
    case Action::Run:
        return std::nullopt;
    case Action::Help:
        QTextStream(stdout) << helpText();
        return ExitOk;
    case Action::Version:
        QTextStream(stdout) << versionText();
        return ExitOk;
    case Action::Error:
        QTextStream(stderr) << QStringLiteral("cash: неизвестный параметр \"%1\"\n"
                                              "Справка: cash --help\n")
                                   .arg(line.unknownOption());
        return ExitUsage;
    }
    // Reached only for a value outside the four enumerators; the program then runs.
    return std::nullopt;
}
