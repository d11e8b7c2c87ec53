/*
 * Checks the text handling bank terminals share: BankTerminal::splitLines, and TerminalReceipt,
 * which turns receipt lines into RecordingKKM actions or, with no register, into one prompt
 * message. Payments are split into copies at "#CUT#" markers, with blank lines dropped. Reports
 * are framed by type-2 cuts, keep blank lines and expand "~S" markers.
 */
#include "TerminalFakes.h"
#include "support/ScriptedPrompt.h"
#include "terminals/BankTerminal.h"
#include "terminals/TerminalReceipt.h"

#include <gtest/gtest.h>

namespace {

// "\r\n", "\n" and "\r" each end a line. A final terminator adds no empty line, an empty text
// gives no lines, a lone "\n" gives one empty line, and inner blank lines are kept.
TEST(BankTerminalLines, SplitsLikeATextList)
{
    struct Case
    {
        QString text;
        QStringList lines;
    };
    const Case cases[] = {
        {QString(), {}},
        {QStringLiteral("a"), {QStringLiteral("a")}},
        {QStringLiteral("a\r\n"), {QStringLiteral("a")}},
        {QStringLiteral("a\r\nb\nc\rd"),
         {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")}},
        {QStringLiteral("a\r\n\r\nb\r\n"), {QStringLiteral("a"), QString(), QStringLiteral("b")}},
        {QStringLiteral("\n"), {QString()}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(BankTerminal::splitLines(c.text), c.lines) << c.text.toStdString();
}

TEST(TerminalReceipt, PaymentCopiesEndWithHeaderAndCutAndSkipBlankLines)
{
    struct Case
    {
        const char *name;
        QStringList lines;
        QStringList actions;
    };
    const QString cut = QStringLiteral("#CUT#");
    // Blank and spaces-only lines are skipped and a trailing "\r\n" is cut off. A marker at the
    // end gives no empty extra copy, a marker inside a line splits it, and nothing printable
    // yields no actions at all, not even a cut.
    const Case cases[] = {
        {"two copies",
         {QStringLiteral("КЛИЕНТ"), QString(), QStringLiteral("  "), cut, QString(),
          QStringLiteral("КАССИР\r\n")},
         {QStringLiteral("S:КЛИЕНТ"), QStringLiteral("H"), QStringLiteral("C2"),
          QStringLiteral("S:КАССИР"), QStringLiteral("H"), QStringLiteral("C2")}},
        {"ends with its own cut",
         {QStringLiteral("ОДНА"), cut, QString()},
         {QStringLiteral("S:ОДНА"), QStringLiteral("H"), QStringLiteral("C2")}},
        {"text beside a marker",
         {QStringLiteral("А#CUT#Б")},
         {QStringLiteral("S:А"), QStringLiteral("H"), QStringLiteral("C2"), QStringLiteral("S:Б"),
          QStringLiteral("H"), QStringLiteral("C2")}},
        {"nothing to print", {QString(), QStringLiteral(" ")}, {}},
    };
    for (const Case &c : cases) {
        RecordingKKM kkm;
        ScriptedPrompt prompt;
        TerminalReceipt(&kkm, prompt).printPayment(c.lines);
        EXPECT_EQ(kkm.actions, c.actions) << c.name;
        EXPECT_TRUE(prompt.messages().empty()) << c.name;
        // Every payment line is printed with alignment 0.
        for (int a : kkm.alignments)
            EXPECT_EQ(a, 0) << c.name;
    }
}

TEST(TerminalReceipt, ReportIsFramedByCutsKeepsBlankLinesAndGivesThreeLinesPerMarker)
{
    RecordingKKM kkm;
    ScriptedPrompt prompt;
    // "\r" is trimmed and the empty line kept. "~S" alone becomes three empty lines, and
    // "ИТОГ~SКОНЕЦ" becomes ИТОГ, three empty lines, then КОНЕЦ, for ten lines between the cuts.
    TerminalReceipt(&kkm, prompt)
        .printReport({QStringLiteral("СВЕРКА\r"), QString(), QStringLiteral("~S"),
                      QStringLiteral("ИТОГ~SКОНЕЦ")});
    const QStringList expected = QStringList{QStringLiteral("C2")} +
                                 printed({QStringLiteral("СВЕРКА"), QString(), QString(), QString(),
                                          QString(), QStringLiteral("ИТОГ"), QString(), QString(),
                                          QString(), QStringLiteral("КОНЕЦ")}) +
                                 QStringList{QStringLiteral("C2")};
    EXPECT_EQ(kkm.actions, expected);
    EXPECT_TRUE(prompt.messages().empty());
}

TEST(TerminalReceipt, WithoutARegisterTheTextIsShown)
{
    const QStringList lines{QStringLiteral("ОПЛАТА"), QStringLiteral("#CUT#"),
                            QStringLiteral("КОПИЯ")};
    // Without a register, payments and reports alike show the lines joined by '\n' as they are,
    // with the marker left unprocessed.
    for (bool payment : {true, false}) {
        ScriptedPrompt prompt;
        TerminalReceipt receipt(nullptr, prompt);
        if (payment)
            receipt.printPayment(lines);
        else
            receipt.printReport(lines);
        ASSERT_EQ(prompt.messages().size(), 1u);
        EXPECT_EQ(prompt.messages()[0].text, lines.join(QLatin1Char('\n')));
    }
}

} // namespace
