/*
 * Tests ArcusTerminal against a fake command-line tool whose behaviour is set through environment
 * variables. FAKE_ARCUS_MODE picks what the tool does, FAKE_ARCUS_DIR names the results folder,
 * and FAKE_ARCUS_RC gives the code it writes in "code" mode. The fixture points the terminal's
 * settings at the tool and a fresh results folder. The tool logs its start to fake_call.txt, whose
 * lines the tests read as the arguments, the working folder, a result file found at start and the
 * process id. The second group checks the static result-file decoders directly.
 */
#include "TerminalFakes.h"
#include "common/Decimal.h"
#include "data/ParamsStore.h"
#include "support/ScriptedPrompt.h"
#include "support/TempDir.h"
#include "terminals/ArcusTerminal.h"
#include "terminals/TerminalService.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>

namespace {

const QString Tool = QStringLiteral(FAKE_ARCUS_TOOL);

// Returns an empty list when the file is missing. Splitting on '\n' leaves a final empty element
// after a trailing newline.
QStringList readLines(const QString &fileName)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
}

// ASSERT_TRUE in a void helper returns only from the helper, not from the calling test.
void writeFile(const QString &fileName, const QByteArray &bytes)
{
    QFile f(fileName);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

class ArcusTest : public ::testing::Test
{
protected:
    // dir is declared before params and params before terminal, so the folder exists before the
    // store uses it and the store before the terminal gets it.
    ArcusTest()
        : params(dir.file(QStringLiteral("regparams.xml")), {}, QStringLiteral("APTEKA-1")),
          terminal(params)
    {
        params.openXml();
        results = dir.file(QStringLiteral("results"));
        QDir().mkpath(results);
        ArcusSettings s;
        s.commandLineExe = Tool;
        s.pathResults = results;
        s.waitSeconds = 30;
        terminal.setSettings(s);
        // Set in this process's environment, from which the started tool reads it.
        qputenv("FAKE_ARCUS_DIR", results.toUtf8());
        mode("ok");
    }

    void mode(const char *m) { qputenv("FAKE_ARCUS_MODE", m); }
    // What the fake tool logged about its start.
    QStringList call() const { return readLines(results + QStringLiteral("/fake_call.txt")); }

    TempDir dir;
    ParamsStore params;
    ArcusTerminal terminal;
    QString results;
    ScriptedPrompt prompt;
};

TEST_F(ArcusTest, EachOperationStartsTheToolInItsFolderWithItsCommandLine)
{
    // setSettings adds a trailing slash to the results folder.
    EXPECT_EQ(terminal.settings().pathResults, results + QLatin1Char('/'));
    struct Case
    {
        const char *name;
        std::function<int()> run;
        QString arguments;
    };
    const Case cases[] = {
        {"payment of 123.45",
         [&] {
             // 123.45 becomes 12345 kopecks and so the argument "/a12345".
             return terminal.TerminalPay(Money::fromString(QStringLiteral("123.45")).kopecks());
         },
         QStringLiteral("/o1 /a12345 /c643")},
        {"refund", [&] { return terminal.TerminalRefund(500); }, QStringLiteral("/o3 /a500 /c643")},
        {"reconciliation", [&] { return terminal.TerminalReconcile(); }, QStringLiteral("/o8")},
        {"day closing", [&] { return terminal.TerminalCloseShift(); }, QStringLiteral("/o65")},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(c.run(), 0) << c.name;
        const QStringList logged = call();
        ASSERT_GE(logged.size(), 2) << c.name;
        EXPECT_EQ(logged[0], c.arguments) << c.name;
        EXPECT_EQ(logged[1], QFileInfo(Tool).absolutePath()) << c.name;
        // The receipt comes from the DOS code page.
        EXPECT_EQ(terminal.ReceiptLines(), (QStringList{"ОПЛАТА 123.45", "~S", "КОПИЯ"})) << c.name;
    }
}

TEST_F(ArcusTest, LeftoverResultFilesAreDeletedBeforeTheToolStarts)
{
    // Each result file is pre-filled with "0", so a stale success would show if it were not
    // deleted.
    for (const QString &name : ArcusTerminal::resultFiles())
        writeFile(results + QLatin1Char('/') + name, "0\r\n");
    // The tool ends without a result: an old "0" must not be taken for it.
    mode("norc");
    EXPECT_EQ(terminal.TerminalPay(100), -1);
    const QStringList logged = call();
    ASSERT_GE(logged.size(), 3);
    // An empty third line means the tool found none of these files at its start.
    EXPECT_EQ(logged[2], QString()) << "left over at start: " << logged[2].toStdString();
}

TEST_F(ArcusTest, AToolCodeOtherThanZeroIsReturnedWithItsReceipt)
{
    mode("code");
    // The spaces around the code test that it is trimmed before it is read as a number.
    qputenv("FAKE_ARCUS_RC", "  4  ");
    EXPECT_EQ(terminal.TerminalPay(100), 4);
    EXPECT_EQ(terminal.ReceiptLines(), (QStringList{"ОПЛАТА 123.45", "~S", "КОПИЯ"}));
}

TEST_F(ArcusTest, BadResultsFailAtOnceWithAMessageAndTheToolText)
{
    struct Case
    {
        const char *mode;
        QString message;
    };
    const Case cases[] = {
        {"norc", QStringLiteral("Программа терминала завершилась, не записав результат (rc.out).")},
        {"junk", QStringLiteral("Не удалось прочитать результат операции терминала (rc.out).")},
        {"empty", QStringLiteral("Не удалось прочитать результат операции терминала (rc.out).")},
    };
    for (const Case &c : cases) {
        mode(c.mode);
        QElapsedTimer t;
        t.start();
        EXPECT_EQ(terminal.TerminalPay(100), -1) << c.mode;
        // Checks that a bad result ends the wait at once instead of waiting for the 30 s limit.
        EXPECT_LT(t.elapsed(), 5000) << c.mode; // the limit is 30 s
        EXPECT_EQ(terminal.ReceiptLines(), (QStringList{c.message, "ОПЛАТА 123.45", "~S", "КОПИЯ"}))
            << c.mode;
    }
}

TEST_F(ArcusTest, AMissingToolFails)
{
    ArcusSettings s = terminal.settings();
    s.commandLineExe = dir.file(QStringLiteral("no/such/CommandLineTool"));
    terminal.setSettings(s);
    EXPECT_EQ(terminal.TerminalPay(100), -1);
    EXPECT_EQ(
        terminal.ReceiptLines(),
        QStringList{
            QStringLiteral("Не удалось запустить программу терминала %1.").arg(s.commandLineExe)});
}

TEST_F(ArcusTest, AToolThatNeverFinishesIsStoppedAfterTheLimit)
{
    ArcusSettings s = terminal.settings();
    s.waitSeconds = 1;
    terminal.setSettings(s);
    mode("hang");
    QElapsedTimer t;
    t.start();
    EXPECT_EQ(terminal.TerminalPay(100), -1);
    // The limit is 1 s, so the call must last at least that but end well before 4 s.
    EXPECT_GE(t.elapsed(), 1000);
    EXPECT_LT(t.elapsed(), 4000);
    ASSERT_FALSE(terminal.ReceiptLines().isEmpty());
    EXPECT_EQ(terminal.ReceiptLines().first(),
              QStringLiteral("Терминал не ответил за 1 с. Проверьте по терминалу, прошла ли "
                             "операция."));
    const QStringList logged = call();
    ASSERT_GE(logged.size(), 4);
    const pid_t pid = logged[3].toInt();
    ASSERT_GT(pid, 0);
    // Signal 0 only checks that the process exists; -1 with ESRCH means it is gone.
    EXPECT_EQ(::kill(pid, 0), -1) << "the tool still runs";
    EXPECT_EQ(errno, ESRCH);
}

TEST_F(ArcusTest, AToolThatStaysAfterItsResultsGetsAMomentAndIsStoppedByTheNextOperation)
{
    mode("linger");
    QElapsedTimer t;
    t.start();
    EXPECT_EQ(terminal.TerminalPay(100), 0);
    // The call waits at least SettleMilliseconds after the results appear, and returns 0 while the
    // tool keeps running.
    EXPECT_GE(t.elapsed(), ArcusTerminal::SettleMilliseconds);
    EXPECT_LT(t.elapsed(), 3000);
    const pid_t lingering = call().value(3).toInt();
    ASSERT_GT(lingering, 0);
    EXPECT_EQ(::kill(lingering, 0), 0) << "the tool was cut short";

    mode("ok");
    EXPECT_EQ(terminal.TerminalReconcile(), 0);
    // Starting the next operation ended the tool left from the previous one.
    EXPECT_EQ(::kill(lingering, 0), -1) << "the earlier tool still runs";
}

TEST_F(ArcusTest, TheProgramKeepsProcessingEventsWhileWaiting)
{
    mode("delay");
    bool fired = false;
    // The timer can fire only if the terminal runs the event loop while it waits for the delayed
    // tool.
    QTimer::singleShot(100, [&] { fired = true; });
    EXPECT_EQ(terminal.TerminalPay(100), 0);
    EXPECT_TRUE(fired);
}

TEST_F(ArcusTest, ReconciliationReportPrintsWithThreeEmptyLinesPerMarker)
{
    RecordingKKM kkm;
    // Each "~S" marker in the receipt prints as three empty lines between the other receipt lines.
    ASSERT_TRUE(TerminalService(terminal, &kkm, prompt).run(TerminalService::Reconcile));
    EXPECT_EQ(kkm.actions,
              (QStringList{"C2", "S:ОПЛАТА 123.45", "S:", "S:", "S:", "S:КОПИЯ", "C2"}));
    EXPECT_EQ(call().value(0), QStringLiteral("/o8"));

    mode("code");
    qputenv("FAKE_ARCUS_RC", "12");
    kkm.actions.clear();
    // A nonzero code makes run fail and print nothing; the receipt is shown in the prompt as one
    // text joined with newlines instead.
    EXPECT_FALSE(TerminalService(terminal, &kkm, prompt).run(TerminalService::CloseShift));
    EXPECT_TRUE(kkm.actions.isEmpty());
    EXPECT_EQ(prompt.texts(), QStringList{"ОПЛАТА 123.45\n~S\nКОПИЯ"});
}

TEST_F(ArcusTest, SettingsDefaultsAndTheStoredResultsFolder)
{
    // A terminal with nothing stored gets these defaults from LoadSettings.
    ArcusTerminal fresh(params);
    fresh.LoadSettings();
    const ArcusSettings &d = fresh.settings();
    EXPECT_EQ(d.commandLineExe, QStringLiteral("/opt/arcus2/CommandLineTool/bin/CommandLineTool"));
    EXPECT_EQ(d.pathResults, QStringLiteral("/opt/arcus2/"));
    EXPECT_EQ(d.codePayment, QStringLiteral("01"));
    EXPECT_EQ(d.codeVozvrat, QStringLiteral("03"));
    EXPECT_EQ(d.codeSverka, QStringLiteral("08"));
    EXPECT_EQ(d.codeZOtch, QStringLiteral("65"));
    EXPECT_EQ(d.waitSeconds, 180);

    // The settings section name joins "ARCUS2_" with the id given to ParamsStore.
    const QString item = QStringLiteral("ARCUS2_APTEKA-1");
    params.write(item, QStringLiteral("PathResults"), QStringLiteral("/srv/arcus"));
    params.write(item, QStringLiteral("Sverka"), QStringLiteral("18"));
    // A value that is not a number leaves the default of 180 in place.
    params.write(item, QStringLiteral("WaitSeconds"), QStringLiteral("много"));
    fresh.LoadSettings();
    EXPECT_EQ(fresh.settings().pathResults, QStringLiteral("/srv/arcus/"));
    EXPECT_EQ(fresh.settings().codeSverka, QStringLiteral("18"));
    EXPECT_EQ(fresh.settings().waitSeconds, 180);

    ArcusSettings s = fresh.settings();
    s.pathResults = QStringLiteral("/srv/results");
    s.waitSeconds = 45;
    fresh.setSettings(s);
    fresh.SaveSettings();
    // Saving adds the trailing slash too, and writes fields the test did not change, such as
    // ZOtch.
    EXPECT_EQ(params.read(item, QStringLiteral("PathResults")), QStringLiteral("/srv/results/"));
    EXPECT_EQ(params.read(item, QStringLiteral("WaitSeconds")), QStringLiteral("45"));
    EXPECT_EQ(params.read(item, QStringLiteral("ZOtch")), QStringLiteral("65"));
}

} // namespace

namespace {

// The whole input is decoded as UTF-8 only when all of it is valid UTF-8; otherwise every byte
// goes through the DOS code page, including NULs and a trailing byte that starts an incomplete
// sequence.
TEST(ArcusResultFiles, ReceiptIsUtf8OnlyWhenAllOfItIs)
{
    struct Case
    {
        QByteArray bytes;
        QString text;
    };
    const Case cases[] = {
        {"\xD0\x9E\xD0\x94\xD0\x9E\xD0\x91\xD0\xA0\xD0\x95\xD0\x9D\xD0\x9E\n",
         QStringLiteral("ОДОБРЕНО\n")},
        {"\x8E\x84\x8E\x81\x90\x85\x8D\x8E\n", QStringLiteral("ОДОБРЕНО\n")},
        // A DOS text whose only letter ends the file: once read as UTF-8 cut
        // short and the letter lost.
        {"150.00 \xE0", QStringLiteral("150.00 р")},
        // Found by fuzzing: NULs and a last byte that starts a UTF-8 pair.
        {QByteArray(21, '\0') + "\xD0", QString(21, QChar(0)) + QStringLiteral("╨")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.bytes.toHex().toStdString());
        EXPECT_EQ(ArcusTerminal::decodeReceipt(c.bytes), c.text);
    }
}

TEST(ArcusResultFiles, ResultCodeIsTheFirstLineAsANumber)
{
    struct Case
    {
        QByteArray rc;
        std::optional<int> code;
    };
    // Only the first line counts, trimmed of spaces, tabs and '\r'. It must be one whole int with
    // an optional sign. An empty first line, two numbers, letters or a value too large for int
    // give nullopt.
    const Case cases[] = {
        {"0", 0},
        {"0\r\n", 0},
        {" -12 \nextra\n", -12},
        {"\t+7\r", 7},
        {"", std::nullopt},
        {"\n5", std::nullopt},
        {"5 5", std::nullopt},
        {"abc", std::nullopt},
        {"99999999999", std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.rc.toStdString());
        EXPECT_EQ(ArcusTerminal::resultCode(c.rc), c.code);
    }
}

} // namespace
