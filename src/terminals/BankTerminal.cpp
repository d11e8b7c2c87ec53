/*
 * Joins the receipt lines into one text and splits text into lines, treating CR LF as a single
 * break.
 */
#include "BankTerminal.h"

QString BankTerminal::receiptText() const
{
    QString text;
    for (const QString &line : m_receiptLines)
        text += line + QLatin1Char('\n');
    return text;
}

QStringList BankTerminal::splitLines(const QString &text)
{
    QStringList lines;
    QString current;
    bool open = false; // a line has begun and is not ended yet
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            if (c == QLatin1Char('\r') && i + 1 < text.size() &&
                text.at(i + 1) == QLatin1Char('\n'))
                ++i;
            lines << current;
            current.clear();
            open = false;
        } else {
            current += c;
            open = true;
        }
    }
    // For example, "a\r\nb" gives a and b, "a\n" gives only a, and "a\n\n" gives a and one empty
    // line.
    if (open)
        lines << current;
    return lines;
}
