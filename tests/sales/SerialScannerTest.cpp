/*
 * Tests SerialScanner against pseudo-terminal ports. A code is built from digits only, ends at a
 * carriage return and is emitted through codeScanned in arrival order. A port that fails or
 * vanishes is reported once through the scripted prompt while the scanner keeps retrying. The
 * fixture collects every emitted code and log line into lists. Each test writes bytes to a
 * PtyPort, spins the event loop with waitForCodes or settle, then compares. setRetryInterval is
 * shortened before open so that several retries fit into a short wait.
 */
#include "sales/SerialScanner.h"
#include "support/PtyPort.h"
#include "support/ScriptedPrompt.h"
#include "support/TempDir.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// Lets the event loop run until `done` holds or the time is up; the test's
// own checks judge the outcome.
void waitUntil(const std::function<bool()> &done, int ms = 2000)
{
    QElapsedTimer t;
    t.start();
    // Polls every 10 ms instead of blocking, so queued serial reads and retry timers keep firing.
    // When `done` never holds, the loop just ends after `ms`; 2000 ms gives about 200 polls.
    while (!done() && t.elapsed() < ms)
        QTest::qWait(10);
}

// The expected failure text; .arg(port) fills in the port exactly as it was passed to open, such
// as "COM15" or a pty path.
const QString NoPort = QStringLiteral("Не удалось подключиться к порту %1");

class SerialScannerTest : public ::testing::Test
{
protected:
    // prompt is declared before scanner, so it is already built when the scanner's constructor
    // takes it; swapping the two members would hand over an unbuilt prompt.
    SerialScannerTest() : scanner(prompt)
    {
        // The connection and the log hook last for the whole fixture. Tests that open several
        // ports clear `codes` themselves.
        QObject::connect(&scanner, &SerialScanner::codeScanned,
                         [this](const QString &code) { codes << code; });
        scanner.setLog([this](const QString &line) { logLines << line; });
    }

    // Waits until `count` codes came or the time is up.
    void waitForCodes(int count, int ms = 2000)
    {
        // `count` is captured by reference, which holds because waitUntil finishes before this
        // method returns.
        waitUntil([&] { return codes.size() >= count; }, ms);
    }
    // Lets the scanner take whatever the port has for a moment.
    static void settle(int ms = 200) { QTest::qWait(ms); }

    ScriptedPrompt prompt;
    SerialScanner scanner;
    QStringList codes;
    QStringList logLines;
};

TEST(SerialScannerPort, SettingEntriesNameTheComPorts)
{
    // Setting 0 means no port and gives an empty string; n above zero gives "COM" followed by n,
    // so 15 gives "COM15".
    EXPECT_EQ(SerialScanner::portOfSetting(0), QString());
    EXPECT_EQ(SerialScanner::portOfSetting(1), QStringLiteral("COM1"));
    EXPECT_EQ(SerialScanner::portOfSetting(15), QStringLiteral("COM15"));
}

TEST_F(SerialScannerTest, CodesComeOutWholeAndInTheOrderTheyArrived)
{
    PtyPort pty;
    ASSERT_TRUE(pty.isValid());
    ASSERT_TRUE(scanner.open(pty.path()));
    // A successful open is expected to show no message.
    EXPECT_TRUE(prompt.messages().empty());
    // The second code starts in the same write as the end of the first.
    ASSERT_TRUE(pty.send("460"));
    // The pause makes "460" arrive as a read of its own, so the scanner has to carry partial
    // digits over to the next read.
    settle(50);
    // "12\r3" ends the first code as 46012 and starts the second with 3; the next write "4\r"
    // completes it as 34.
    ASSERT_TRUE(pty.send("12\r3"));
    ASSERT_TRUE(pty.send("4\r"));
    waitForCodes(2);
    EXPECT_EQ(codes, QStringList({QStringLiteral("46012"), QStringLiteral("34")}));
}

TEST_F(SerialScannerTest, OnlyDigitsAreKeptAndOnlyCarriageReturnEndsACode)
{
    struct Case
    {
        const char *name;
        QByteArray sent;
        QStringList expected;
    };
    // Each case runs on a fresh pty. The expected list is exactly what codeScanned must yield, so
    // an empty list also checks that nothing stray comes out. The explicit length 5 keeps the NUL,
    // which a plain char pointer would end at. The UTF-8 bytes of a letter are dropped like any
    // other non-digit.
    const Case cases[] = {
        {"letters dropped", "46A0b12\r", {"46012"}},
        {"control bytes and LF dropped",
         QByteArray("\x02"
                    "46\t0\x1d"
                    "12\n\r",
                    11),
         {"46012"}},
        {"Cyrillic bytes dropped",
         "4\xd0\x96"
         "6\r",
         {"46"}},
        {"a NUL inside",
         QByteArray("12\0"
                    "3\r",
                    5),
         {"123"}},
        {"CR LF suffix gives no empty code", "123\r\n\r", {"123"}},
        {"letters only give no code", "ABC\r", {}},
        {"no CR, no code", "4601234", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PtyPort pty;
        ASSERT_TRUE(pty.isValid());
        ASSERT_TRUE(scanner.open(pty.path()));
        codes.clear();
        ASSERT_TRUE(pty.send(c.sent));
        // With an empty expected list, waitForCodes(0) returns at once, so the settle after it is
        // what gives a stray code time to appear.
        waitForCodes(int(c.expected.size()));
        settle(100);
        EXPECT_EQ(codes, c.expected);
        scanner.close();
    }
}

TEST_F(SerialScannerTest, DigitsWithoutCarriageReturnDoNotLeakIntoTheNextPort)
{
    PtyPort first;
    ASSERT_TRUE(scanner.open(first.path()));
    ASSERT_TRUE(first.send("999"));
    settle();
    EXPECT_TRUE(codes.isEmpty());
    // The first port is left holding an unfinished "999". The single expected "12" shows those
    // digits were dropped rather than prefixed as 99912.
    PtyPort second;
    ASSERT_TRUE(scanner.open(second.path()));
    ASSERT_TRUE(second.send("12\r"));
    waitForCodes(1);
    EXPECT_EQ(codes, QStringList({QStringLiteral("12")}));
}

TEST_F(SerialScannerTest, APortThatDoesNotOpenIsReportedOnceByItsSettingName)
{
    // These are a COM setting name, an absent device path and a name of another kind; each must
    // come back verbatim in the message.
    for (const QString &port : {QStringLiteral("COM15"), QStringLiteral("/nonexistent/ttyUSB0"),
                                QStringLiteral("LPT1")}) {
        SCOPED_TRACE(port.toStdString());
        prompt.clear();
        // A 20 ms interval means the 150 ms settle covers about seven retries, yet only one
        // message is allowed.
        scanner.setRetryInterval(20);
        EXPECT_FALSE(scanner.open(port));
        EXPECT_FALSE(scanner.isOpen());
        settle(150); // several retries, no more messages
        ASSERT_EQ(prompt.messages().size(), 1u);
        EXPECT_EQ(prompt.messages()[0].text, NoPort.arg(port));
        EXPECT_EQ(prompt.messages()[0].caption, QStringLiteral("Кассовый терминал"));
        EXPECT_EQ(prompt.messages()[0].icon, Prompt::Icon::Error);
        scanner.close();
    }
}

TEST_F(SerialScannerTest, APortThatIsBusyDoesNotOpen)
{
    PtyPort pty;
    // A second scanner on the same prompt takes the port first. Its open adds no message, so the
    // single message comes from the fixture's failed open and names the path.
    SerialScanner other(prompt);
    ASSERT_TRUE(other.open(pty.path()));
    EXPECT_FALSE(scanner.open(pty.path()));
    ASSERT_EQ(prompt.messages().size(), 1u);
    EXPECT_EQ(prompt.messages()[0].text, NoPort.arg(pty.path()));
}

TEST_F(SerialScannerTest, AVanishedPortIsReportedOnceAndTakenBackWhenItReturns)
{
    // The setting names a fixed path; the device behind it comes and goes,
    // as a USB adapter's does.
    TempDir dir;
    const QString link = dir.path() + QStringLiteral("/ttyScanner");
    // Any old link is removed first, because QFile::link does not overwrite an existing entry.
    auto plug = [&link](const PtyPort &pty) {
        QFile::remove(link);
        return QFile::link(pty.path(), link);
    };
    auto pty = std::make_unique<PtyPort>();
    ASSERT_TRUE(plug(*pty));
    scanner.setRetryInterval(30);
    ASSERT_TRUE(scanner.open(link));
    // "22" has no carriage return, so it stays pending in the scanner when the port goes.
    ASSERT_TRUE(pty->send("11\r22"));
    waitForCodes(1);

    // Both the device and the path disappear, so retries cannot reopen anything until a new pty is
    // plugged in.
    pty->unplug();
    QFile::remove(link);
    // Returns once the scanner notices the loss; the check after it fails if that took more than 2
    // s.
    waitUntil([&] { return !scanner.isOpen(); });
    EXPECT_FALSE(scanner.isOpen());
    settle(200); // retries while the port is away
    // One message for the loss, despite retries every 30 ms for 200 ms.
    ASSERT_EQ(prompt.messages().size(), 1u);
    EXPECT_TRUE(prompt.messages()[0].text.contains(link))
        << prompt.messages()[0].text.toStdString();
    EXPECT_TRUE(prompt.messages()[0].text.startsWith(QStringLiteral("Сканер на порту")));

    // A new pty stands behind the same link; the scanner is expected to reopen it on a retry with
    // no further message.
    pty = std::make_unique<PtyPort>();
    ASSERT_TRUE(plug(*pty));
    waitUntil([&] { return scanner.isOpen(); });
    ASSERT_TRUE(scanner.isOpen());
    ASSERT_TRUE(pty->send("33\r"));
    waitForCodes(2);
    // "22" was cut off by the loss and is not glued to "33".
    EXPECT_EQ(codes, QStringList({QStringLiteral("11"), QStringLiteral("33")}));
    EXPECT_EQ(prompt.messages().size(), 1u);
    // logLines.value(1) gives an empty string rather than failing when fewer than two lines came.
    EXPECT_EQ(logLines.size(), 2);
    EXPECT_TRUE(logLines.value(1).endsWith(QStringLiteral("подключен")));
}

} // namespace
