/*
 * Runs card operations through an external command-line tool and reads the results it leaves as
 * files. Each operation builds a few "/o", "/a" and "/c" arguments and hands them to run(). run()
 * deletes the previous result files, starts the tool with its standard streams tied to the null
 * device, and polls the results folder. Polling stops once rc.out, cheq.out and output.dat all
 * exist, the tool exits, or the wait limit passes; run() then decodes the receipt and parses the
 * result code. Settings are kept in ParamsStore under item(), and setSettings() normalises them.
 * Every failure returns -1 with its message as the first receipt line. m_process outlives a call,
 * so a tool still running is killed before the next run and in the destructor.
 */
#include "ArcusTerminal.h"

#include "common/CodePage.h"
#include "data/ParamsStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStringDecoder>
#include <QThread>
#include <QTimer>

#include <exception>

namespace {

// Parameter names inside the item; each matches a field of ArcusSettings.
const QString ExeParam = QStringLiteral("CommandLineEXE");
const QString PathParam = QStringLiteral("PathResults");
const QString PaymentParam = QStringLiteral("CodePayment");
const QString VozvratParam = QStringLiteral("CodeVozvrat");
const QString SverkaParam = QStringLiteral("Sverka");
const QString ZOtchParam = QStringLiteral("ZOtch");
const QString WaitParam = QStringLiteral("WaitSeconds");

// The three files run() needs; the other names in resultFiles() are only deleted.
const QString RcFile = QStringLiteral("rc.out");
const QString ChequeFile = QStringLiteral("cheq.out");
const QString OutputFile = QStringLiteral("output.dat");

// The operation numbers of the tool's command line ("/o").
constexpr int PayOperation = 1;
constexpr int RefundOperation = 3;
constexpr int ReconcileOperation = 8;
constexpr int CloseShiftOperation = 65;
// Rubles, by the ISO number of the currency ("/c").
constexpr int Currency = 643;

// For example, a payment of 150,00 roubles, 15000 kopecks, gives "/o1", "/a15000", "/c643".
QStringList amountArguments(int operation, qint64 amountKopecks)
{
    return {QStringLiteral("/o%1").arg(operation), QStringLiteral("/a%1").arg(amountKopecks),
            QStringLiteral("/c%1").arg(Currency)};
}

// Reads one parameter; a store that cannot be read leaves the default.
QString readParam(const ParamsStore &params, const QString &item, const QString &param,
                  const QString &defaultValue)
{
    try {
        return params.read(item, param, defaultValue);
    } catch (const std::exception &) {
        return defaultValue;
    }
}

// A missing or unreadable file gives an empty array, with *exists set to false.
QByteArray readAll(const QString &fileName, bool *exists)
{
    QFile f(fileName);
    *exists = f.open(QIODevice::ReadOnly);
    return *exists ? f.readAll() : QByteArray();
}

} // namespace

QString ArcusSettings::withTrailingSeparator(const QString &folder)
{
    // For example, "/opt/x" becomes "/opt/x/", while "/opt/x/" and "" stay as they are.
    if (folder.isEmpty() || folder.endsWith(QLatin1Char('/')))
        return folder;
    return folder + QLatin1Char('/');
}

ArcusTerminal::ArcusTerminal(ParamsStore &params) : m_params(params) {}

ArcusTerminal::~ArcusTerminal()
{
    // A tool still running when the terminal object goes away is killed.
    stopTool();
}

QString ArcusTerminal::item() const
{
    return QStringLiteral("ARCUS2_") + m_params.computerName();
}

QStringList ArcusTerminal::resultFiles()
{
    return {ChequeFile, OutputFile, QStringLiteral("output_ex.dat"),
            QStringLiteral("output_ex.txt"), RcFile};
}

void ArcusTerminal::setSettings(const ArcusSettings &settings)
{
    m_settings = settings;
    m_settings.pathResults = ArcusSettings::withTrailingSeparator(settings.pathResults);
    // Zero or a negative wait becomes the 180-second default.
    if (m_settings.waitSeconds <= 0)
        m_settings.waitSeconds = ArcusSettings::DefaultWaitSeconds;
}

void ArcusTerminal::SaveSettings()
{
    const QString i = item();
    m_params.write(i, ExeParam, m_settings.commandLineExe);
    m_params.write(i, PathParam, ArcusSettings::withTrailingSeparator(m_settings.pathResults));
    m_params.write(i, PaymentParam, m_settings.codePayment);
    m_params.write(i, VozvratParam, m_settings.codeVozvrat);
    m_params.write(i, SverkaParam, m_settings.codeSverka);
    m_params.write(i, ZOtchParam, m_settings.codeZOtch);
    m_params.write(i, WaitParam, QString::number(m_settings.waitSeconds));
}

void ArcusTerminal::LoadSettings()
{
    const QString i = item();
    // A default-constructed ArcusSettings supplies the value for any parameter that is missing or
    // cannot be read.
    const ArcusSettings d;
    ArcusSettings s;
    s.commandLineExe = readParam(m_params, i, ExeParam, d.commandLineExe);
    s.pathResults = readParam(m_params, i, PathParam, d.pathResults);
    s.codePayment = readParam(m_params, i, PaymentParam, d.codePayment);
    s.codeVozvrat = readParam(m_params, i, VozvratParam, d.codeVozvrat);
    s.codeSverka = readParam(m_params, i, SverkaParam, d.codeSverka);
    s.codeZOtch = readParam(m_params, i, ZOtchParam, d.codeZOtch);
    // toInt() gives 0 for a stored value that is not a number, and setSettings() turns that into
    // the default.
    s.waitSeconds = readParam(m_params, i, WaitParam, QString::number(d.waitSeconds)).toInt();
    setSettings(s);
}

int ArcusTerminal::TerminalPay(qint64 amountKopecks)
{
    return run(amountArguments(PayOperation, amountKopecks));
}

int ArcusTerminal::TerminalRefund(qint64 amountKopecks)
{
    return run(amountArguments(RefundOperation, amountKopecks));
}

int ArcusTerminal::TerminalReconcile()
{
    // Reconciliation and closing the shift take only the operation number, with no amount or
    // currency.
    return run({QStringLiteral("/o%1").arg(ReconcileOperation)});
}

int ArcusTerminal::TerminalCloseShift()
{
    return run({QStringLiteral("/o%1").arg(CloseShiftOperation)});
}

QString ArcusTerminal::decodeReceipt(const QByteArray &bytes)
{
    // Stateless: a file cut inside a character is no UTF-8 either.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(bytes);
    // On any UTF-8 error the bytes are read again as code page 866.
    if (!utf8.hasError())
        return text;
    return CodePage::fromCp866(bytes);
}

std::optional<int> ArcusTerminal::resultCode(const QByteArray &rc)
{
    const qsizetype eol = rc.indexOf('\n');
    bool ok = false;
    // Only the first line counts. For example, "0\r\n..." gives "0\r", which is trimmed to "0",
    // giving 0. An empty file fails toInt() and gives nullopt.
    const int code = QString::fromLatin1(eol < 0 ? rc : rc.left(eol)).trimmed().toInt(&ok);
    if (!ok)
        return std::nullopt;
    return code;
}

int ArcusTerminal::fail(const QString &message, const QString &receipt)
{
    setReceiptText(receipt);
    // The receipt is split into lines first, then the message goes in front of them.
    m_receiptLines.prepend(message);
    return -1;
}

bool ArcusTerminal::resultsReady() const
{
    const QDir dir(m_settings.pathResults);
    // Ready only when all three files exist.
    return dir.exists(RcFile) && dir.exists(ChequeFile) && dir.exists(OutputFile);
}

bool ArcusTerminal::toolRunning() const
{
    return m_process && m_process->state() != QProcess::NotRunning;
}

void ArcusTerminal::stopTool()
{
    if (!toolRunning())
        return;
    // Killed outright, then given up to 2 s to exit.
    m_process->kill();
    m_process->waitForFinished(2000);
}

void ArcusTerminal::waitEvents(int milliseconds)
{
    if (!QCoreApplication::instance()) {
        // No event loop to watch the tool with: block on it instead.
        if (toolRunning())
            m_process->waitForFinished(milliseconds);
        else
            QThread::msleep(static_cast<unsigned long>(milliseconds));
        return;
    }
    // Windows repaint and timers run; clicks and keys wait until the
    // operation is over.
    QEventLoop loop;
    // The loop ends at the timeout or when the tool finishes, whichever comes first.
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    if (m_process)
        QObject::connect(m_process.get(), &QProcess::finished, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

int ArcusTerminal::run(const QStringList &arguments)
{
    // Cleared up front so an early failure leaves only its own message.
    m_receiptLines.clear();
    const QString folder = m_settings.pathResults;
    if (folder.isEmpty())
        return fail(QStringLiteral("Не указан каталог с результатами терминала."));

    // A tool left over from an earlier operation would write into the files
    // of this one.
    stopTool();

    const QDir dir(folder);
    // Deleting the old files means any file found later was written by this run. If one cannot be
    // deleted, the operation stops before the tool starts.
    for (const QString &name : resultFiles()) {
        if (dir.exists(name) && !QFile::remove(dir.filePath(name)))
            return fail(QStringLiteral("Не удалось удалить файл %1 прошлой операции терминала.")
                            .arg(dir.filePath(name)));
    }

    const QFileInfo exe(m_settings.commandLineExe);
    m_process = std::make_unique<QProcess>();
    m_process->setProgram(exe.absoluteFilePath());
    m_process->setArguments(arguments);
    // The tool runs from its own folder, addressed by absolute path.
    m_process->setWorkingDirectory(exe.absolutePath());
    m_process->setStandardInputFile(QProcess::nullDevice());
    m_process->setStandardOutputFile(QProcess::nullDevice());
    m_process->setStandardErrorFile(QProcess::nullDevice());
    m_process->start();
    // The tool gets 10 s to start; if it does not, the process object is dropped.
    if (!m_process->waitForStarted(10000)) {
        m_process.reset();
        return fail(QStringLiteral("Не удалось запустить программу терминала %1.")
                        .arg(m_settings.commandLineExe));
    }

    // For example, 180 s gives a limit of 180000 ms, and each pass waits at most 250 ms or
    // whatever time is left.
    const qint64 limit = qint64(m_settings.waitSeconds) * 1000;
    QElapsedTimer elapsed;
    elapsed.start();
    bool ready = resultsReady();
    while (!ready && toolRunning()) {
        const qint64 left = limit - elapsed.elapsed();
        if (left <= 0)
            break;
        waitEvents(int(std::min<qint64>(PollMilliseconds, left)));
        ready = resultsReady();
    }

    // The limit passed while the tool was still running: it is killed, and whatever receipt exists
    // is shown with the message.
    if (!ready && toolRunning()) {
        stopTool();
        bool exists = false;
        const QString receipt = decodeReceipt(readAll(dir.filePath(ChequeFile), &exists));
        return fail(QStringLiteral("Терминал не ответил за %1 с. Проверьте по терминалу, "
                                   "прошла ли операция.")
                        .arg(m_settings.waitSeconds),
                    receipt);
    }
    // All files exist but the tool has not exited yet, so it gets half a second more to finish
    // writing them.
    if (ready && toolRunning())
        waitEvents(SettleMilliseconds);

    // From here the tool has exited or the files are ready; rc.out alone decides the result.
    bool chequeExists = false;
    const QString receipt = decodeReceipt(readAll(dir.filePath(ChequeFile), &chequeExists));
    bool rcExists = false;
    const QByteArray rc = readAll(dir.filePath(RcFile), &rcExists);
    if (!rcExists)
        return fail(QStringLiteral("Программа терминала завершилась, не записав результат "
                                   "(rc.out)."),
                    receipt);
    const std::optional<int> code = resultCode(rc);
    if (!code)
        return fail(QStringLiteral("Не удалось прочитать результат операции терминала (rc.out)."),
                    receipt);
    // The code is returned as the tool wrote it, zero or not.
    setReceiptText(receipt);
    return *code;
}
