#pragma once

#include <QString>
#include <QStringList>

// A bank card terminal as the sales windows see it: the bank's own software
// pays, refunds, reconciles or closes the day and answers with a result code
// (0 is success) and the text of its receipt, kept as the receipt lines.
// After a failure the receipt lines hold whatever message the terminal gave.
// Every operation blocks the calling (interface) thread until the bank's
// software is done; errors of that software may be thrown as TerminalError.
class BankTerminal
{
public:
    virtual ~BankTerminal() = default;

    // Writes the terminal's settings to the parameters store.
    virtual void SaveSettings() = 0;
    // Reads them back from the store.
    virtual void LoadSettings() = 0;
    virtual int TerminalPay(qint64 amountKopecks) = 0;
    virtual int TerminalRefund(qint64 amountKopecks) = 0;
    virtual int TerminalReconcile() = 0;
    virtual int TerminalCloseShift() = 0;
    // Whether "Выполнить сверку" is offered for this terminal.
    virtual bool canReconcile() const { return true; }

    const QStringList &ReceiptLines() const { return m_receiptLines; }
    // The receipt lines as one text, a line break after every line.
    QString receiptText() const;

    // Splits a text into lines as a text list does: CR LF, CR or LF end a
    // line, and a line break at the very end adds no empty line.
    static QStringList splitLines(const QString &text);

protected:
    void setReceiptText(const QString &text) { m_receiptLines = splitLines(text); }

    QStringList m_receiptLines;
};
