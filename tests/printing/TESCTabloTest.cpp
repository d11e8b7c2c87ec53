/*
 * Tests drive a TESCTablo customer display through a pseudo-terminal and read everything that
 * reached it with pty.take(). Each update is expected to open the configured port, write the
 * initialisation bytes and then the lines, and let the port go again, so tests also check that
 * connected() is false afterwards. DisplaySettings gates all of this through useBoard, and with it
 * off nothing reaches the port. The static helpers lineText and goodsLine are checked without any
 * port, and SerialPortName and baudRateValue cover how settings text becomes a device path and a
 * speed. PromptWithStep lets a test act while a cashier message is on screen.
 */
#include "support/PtyPort.h"
#include "common/Decimal.h"
#include "printing/DisplaySettings.h"
#include "printing/SerialPortName.h"
#include "printing/TESCTablo.h"
#include "support/ScriptedPrompt.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>

namespace {

// Each value is truncated to char, so bytes above 127 can be written as plain hex numbers.
QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values)
        out.append(char(v));
    return out;
}

// Spaces, the padding lineText puts around a line's text.
QByteArray blanks(int n)
{
    return QByteArray(n, ' ');
}

// ESC @, ESC = 2, ESC t 6, ESC R 0, then clear.
const QByteArray Init = bytes({27, 64, 27, 61, 2, 27, 116, 6, 27, 82, 0, 12});
const QByteArray Clear = bytes({12});
// Two-line writes in these tests put LF then CR between the lines.
const QByteArray NewLine = bytes({10, 13});
// DOS code page texts, spelt out byte by byte.
const QByteArray Welcome = bytes({0x84, 0xae, 0xa1, 0xe0, 0xae, ' ', 0xaf, 0xae, 0xa6, 0xa0, 0xab,
                                  0xae, 0xa2, 0xa0, 0xe2, 0xec, '!'}); // Добро пожаловать!
const QByteArray Thanks =
    bytes({0x91, 0xaf, 0xa0, 0xe1, 0xa8, 0xa1, 0xae, ' ', 0xa7, 0xa0, ' ', 0xaf, 0xae, 0xaa, 0xe3,
           0xaf, 0xaa, 0xe3, '!'}); // Спасибо за покупку!
const QByteArray Line1 = bytes({0x91, 0xe2, 0xe0, 0xae, 0xaa, 0xa0, ' ', '1'}); // Строка 1

// Shown at the end of the settings test whether or not the port opened, and compared verbatim,
// spelling included.
const QString TestDone =
    QStringLiteral("Проверка закончена. Если вы не увидели на табло информации, "
                   "проверте правильность настройки порта.");

// A prompt that runs a step of the test while its message is up.
class PromptWithStep : public ScriptedPrompt
{
public:
    // The step runs before the scripted answer is given, so it sees what the display holds while
    // the message is up.
    int message(const QString &caption, const QString &text, Icon icon, int buttons,
                int defaultButton) override
    {
        if (step)
            step();
        return ScriptedPrompt::message(caption, text, icon, buttons, defaultButton);
    }
    std::function<void()> step;
};

class TabloTest : public ::testing::Test
{
protected:
    // Every test starts with the display enabled on its own pty; tests switch useBoard off to
    // check the disabled path.
    TabloTest()
    {
        settings.useBoard = true;
        settings.port = pty.path();
    }

    PtyPort pty;
    DisplaySettings settings;
    TESCTablo tablo;
};

TEST_F(TabloTest, GreetingIsTheInitialisationAndTheCentredWelcomeOfTwentyOneCharacters)
{
    ASSERT_TRUE(pty.isValid());
    EXPECT_EQ(tablo.charsPerLine(), 20);
    EXPECT_EQ(tablo.lineCount(), 2);
    // Welcome is 17 characters, leaving 3 of 20 columns spare; each side gets 2, so 2 + 17 + 2 =
    // 21 bytes, one more than charsPerLine.
    const QByteArray expected = Init + blanks(2) + Welcome + blanks(2);
    tablo.greet(settings);
    EXPECT_EQ(pty.take(), expected);
    EXPECT_FALSE(tablo.connected());
    // The port was let go: the next update opens it again.
    tablo.greet(settings);
    EXPECT_EQ(pty.take(), expected);

    settings.useBoard = false;
    tablo.greet(settings);
    // With the display off nothing is written, not even Init.
    EXPECT_EQ(pty.take(), QByteArray());
}

TEST_F(TabloTest, CheckLineShowsTheNameCutToLeaveRoomForTheSumAndTheTotal)
{
    ASSERT_TRUE(pty.isValid());
    const QString name = QStringLiteral("Нурофен экспресс форте 400мг N");
    ASSERT_EQ(name.size(), 30);
    // The name is 30 characters; goodsLine keeps 11 of them so that 11 + 1 + 7 ("1234.50") = 19,
    // and lineText pads that to 20 with one blank.
    tablo.showCheckLine(settings, name, Money::fromString(QStringLiteral("1234.50")),
                        QStringLiteral("1234.50"));
    const QByteArray nurofen =
        bytes({0x8d, 0xe3, 0xe0, 0xae, 0xe4, 0xa5, 0xad, ' ', 0xed, 0xaa, 0xe1}); // Нурофен экс
    // The second line is 13 characters ("Итог: " plus the sum), padded with 7 blanks to 20.
    const QByteArray total = bytes({0x88, 0xe2, 0xae, 0xa3}) + ": 1234.50"; // Итог: 1234.50
    EXPECT_EQ(pty.take(), Init + nurofen + " 1234.50" + blanks(1) + NewLine + total + blanks(7));
    EXPECT_FALSE(tablo.connected());
}

TEST_F(TabloTest, CheckLineLeavesTheDisplayAloneForAZeroTotalOrADisplayNotInUse)
{
    ASSERT_TRUE(pty.isValid());
    const Money sum = Money::fromString(QStringLiteral("10.00"));
    // "0", "0,00" and an empty total all count as a zero total, and nothing at all is written for
    // any of them.
    for (const QString &total : {QStringLiteral("0"), QStringLiteral("0,00"), QString()}) {
        tablo.showCheckLine(settings, QStringLiteral("Бинт"), sum, total);
        EXPECT_EQ(pty.take(), QByteArray()) << total.toStdString();
    }
    settings.useBoard = false;
    tablo.showCheckLine(settings, QStringLiteral("Бинт"), sum, QStringLiteral("10.00"));
    EXPECT_EQ(pty.take(), QByteArray());
}

TEST(TabloLines, WritingRules)
{
    struct Case
    {
        QString text;
        int alignment;
        QString line;
    };
    const QString abc = QStringLiteral("abc");
    const QString long25 = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXY");
    const QString first19 = long25.left(19);
    const QString s18 = QStringLiteral("ПРИВЕТСТВИЕ ЗДЕСЬ!");
    ASSERT_EQ(s18.size(), 18);
    // Text is first cut to width − 1 = 19 characters, and centring gives each side half the spare
    // columns, rounded up: "abc" leaves 17, so 9 + 3 + 9 = 21; 18 characters leave 2, giving 1 +
    // 18 + 1; empty text gives 10 + 10.
    const Case cases[] = {
        {abc, TTabloObject::AlignLeft, abc + QString(17, QLatin1Char(' '))},
        {abc, TTabloObject::AlignRight, QString(17, QLatin1Char(' ')) + abc},
        {abc, TTabloObject::AlignCenter,
         QString(9, QLatin1Char(' ')) + abc + QString(9, QLatin1Char(' '))},
        {long25, TTabloObject::AlignLeft, first19 + QLatin1Char(' ')},
        {long25, TTabloObject::AlignRight, QLatin1Char(' ') + first19},
        {long25, TTabloObject::AlignCenter, QLatin1Char(' ') + first19 + QLatin1Char(' ')},
        {QStringLiteral("Добро пожаловать!"), TTabloObject::AlignCenter,
         QStringLiteral("  Добро пожаловать!  ")},
        {s18, TTabloObject::AlignCenter, QLatin1Char(' ') + s18 + QLatin1Char(' ')},
        {QString(), TTabloObject::AlignCenter, QString(20, QLatin1Char(' '))},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TTabloObject::lineText(c.text, c.alignment, 20), c.line)
            << c.text.toStdString() << " " << c.alignment;

    // goodsLine does not pad: 4 name characters, a space and the 5-character sum.
    EXPECT_EQ(TTabloObject::goodsLine(QStringLiteral("Бинт"), Money::fromString("12.00"), 20),
              QStringLiteral("Бинт 12.00"));
    // The 18-character sum leaves 19 − 18 − 1 = 0 characters for the name, so only the separating
    // space remains.
    EXPECT_EQ(TTabloObject::goodsLine(QStringLiteral("Аспирин"),
                                      Money::fromString("123456789012345.00"), 20),
              QStringLiteral(" 123456789012345.00"));
}

TEST_F(TabloTest, SettingsTestWritesLineOneAndReportsTheEnd)
{
    ASSERT_TRUE(pty.isValid());
    ScriptedPrompt prompt;
    tablo.testDisplay(settings, prompt);
    // The test clears the display and centres the 8-character line: 6 + 8 + 6 = 20.
    EXPECT_EQ(pty.take(), Init + Clear + blanks(6) + Line1 + blanks(6));
    EXPECT_EQ(prompt.texts(), QStringList{TestDone});
    EXPECT_FALSE(tablo.connected());
}

TEST_F(TabloTest, SettingsTestOfAPortThatDoesNotOpenSaysSo)
{
    TempDir dir;
    // A path that does not exist and a name devicePath maps to nothing both fail to open, and each
    // gives the connection warning before the closing message.
    for (const QString &port : {dir.file(QStringLiteral("no-such-tty")), QStringLiteral("LPT1")}) {
        ScriptedPrompt prompt;
        settings.port = port;
        tablo.testDisplay(settings, prompt);
        EXPECT_EQ(prompt.texts(),
                  (QStringList{QStringLiteral("Не удалось подключиться."), TestDone}))
            << port.toStdString();
        EXPECT_FALSE(tablo.connected());
    }
}

TEST_F(TabloTest, AfterPaymentTheDisplayThanksWhileTheCashierIsRemindedThenGreets)
{
    ASSERT_TRUE(pty.isValid());
    PromptWithStep prompt;
    QByteArray duringMessage;
    // The step captures what was written before the reminder came up and checks that the port is
    // still held open at that point.
    prompt.step = [&] {
        duringMessage = pty.take();
        EXPECT_TRUE(tablo.connected());
    };
    tablo.thankCustomer(settings, prompt);
    // Thanks is 19 characters: 1 + 19 + 1 = 21.
    EXPECT_EQ(duringMessage, Init + Clear + blanks(1) + Thanks + blanks(1));
    // After the reminder closes the display is cleared and greeted without a second Init, since
    // the port stayed open.
    EXPECT_EQ(pty.take(), Clear + blanks(2) + Welcome + blanks(2));
    EXPECT_EQ(prompt.texts(),
              QStringList{QStringLiteral("Не забудьте рассчитаться с покупателем.")});
    EXPECT_FALSE(tablo.connected());

    settings.useBoard = false;
    prompt.clear();
    tablo.thankCustomer(settings, prompt);
    // With the display off, the cashier is not reminded at all.
    EXPECT_TRUE(prompt.messages().empty());
    EXPECT_EQ(pty.take(), QByteArray());
}

TEST_F(TabloTest, ADisplayUnpluggedMidUpdateIsLetGoQuietly)
{
    ASSERT_TRUE(pty.isValid());
    PromptWithStep prompt;
    // Unplugging while the reminder is up makes the next write fail; thankCustomer still shows the
    // reminder and drops the port.
    prompt.step = [&] { pty.unplug(); };
    tablo.thankCustomer(settings, prompt);
    EXPECT_EQ(prompt.texts(),
              QStringList{QStringLiteral("Не забудьте рассчитаться с покупателем.")});
    EXPECT_FALSE(tablo.connected());

    // Later updates find no port and go on without a word.
    prompt.step = nullptr;
    prompt.clear();
    // Neither greet nor showCheckLine shows any message when the port cannot be opened.
    tablo.greet(settings);
    tablo.showCheckLine(settings, QStringLiteral("Бинт"), Money::fromString("1.00"),
                        QStringLiteral("1.00"));
    EXPECT_FALSE(tablo.connected());
    EXPECT_TRUE(prompt.messages().empty());
}

TEST(TabloSettings, PortNamesAndBaudRates)
{
    // COMn becomes /dev/ttyS(n−1) regardless of case, and a device path passes through unchanged;
    // COM0, a non-numeric suffix, LPT names and empty text give an empty path.
    const std::pair<QString, QString> ports[] = {
        {QStringLiteral("COM1"), QStringLiteral("/dev/ttyS0")},
        {QStringLiteral("COM15"), QStringLiteral("/dev/ttyS14")},
        {QStringLiteral("com3"), QStringLiteral("/dev/ttyS2")},
        {QStringLiteral("/dev/ttyUSB0"), QStringLiteral("/dev/ttyUSB0")},
        {QStringLiteral("COM0"), QString()},
        {QStringLiteral("COMX"), QString()},
        {QStringLiteral("LPT1"), QString()},
        {QString(), QString()},
    };
    for (const auto &[name, path] : ports)
        EXPECT_EQ(SerialPortName::devicePath(name), path) << name.toStdString();

    // Text that is not a number, is empty or is negative falls back to 9600.
    const std::pair<QString, int> rates[] = {
        {QStringLiteral("2400"), 2400},
        {QStringLiteral("4800"), 4800},
        {QStringLiteral("9600"), 9600},
        {QStringLiteral("быстро"), 9600},
        {QString(), 9600},
        {QStringLiteral("-1"), 9600},
    };
    for (const auto &[text, rate] : rates) {
        DisplaySettings s;
        s.baudRate = text;
        EXPECT_EQ(s.baudRateValue(), rate) << text.toStdString();
    }
}

} // namespace
