#pragma once

#include <QString>
#include <QStringList>

class Prompt;
class TKPObject;

// Prints a bank terminal's receipt on the fiscal register, or shows its text
// to the cashier when there is no register driver.
//
// Two layouts are in use:
// - after a card payment the receipt may hold several copies separated by
//   "#CUT#": each copy ends with the register's header and a partial cut,
//   blank lines are left out;
// - after a refund, a reconciliation or the day closing the text is framed by
//   partial cuts, every line is printed (blank ones too) and each "~S"
//   marker stands for three empty lines.
class TerminalReceipt
{
public:
    static constexpr int PartialCut = 2;

    // kkm may be null.
    TerminalReceipt(TKPObject *kkm, Prompt &prompt);

    void printPayment(const QStringList &lines);
    void printReport(const QStringList &lines);

    // The lines of a report text as they go to the register: line breaks
    // dropped, each "~S" replaced by three empty lines.
    static QStringList reportLines(const QStringList &lines);

private:
    void showText(const QStringList &lines);

    TKPObject *m_kkm;
    Prompt &m_prompt;
};
