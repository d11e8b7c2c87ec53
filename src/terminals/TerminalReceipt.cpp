/*
 * Turns a terminal's receipt lines into print calls on the register. With a null register it shows
 * the lines joined by newlines through the prompt. The payment layout splits the lines at "#CUT#"
 * and ends each copy with the header and a partial cut. The report layout frames all lines between
 * two partial cuts and expands "~S".
 */
#include "TerminalReceipt.h"

#include "common/Prompt.h"
#include "fiscal/TKPObject.h"

namespace {

const QString CutMarker = QStringLiteral("#CUT#");
const QString CopyMarker = QStringLiteral("~S");

// Removes every CR and LF anywhere in the line, not only at its end.
QString withoutLineBreaks(QString line)
{
    line.remove(QLatin1Char('\r'));
    line.remove(QLatin1Char('\n'));
    return line;
}

} // namespace

TerminalReceipt::TerminalReceipt(TKPObject *kkm, Prompt &prompt) : m_kkm(kkm), m_prompt(prompt) {}

void TerminalReceipt::printPayment(const QStringList &lines)
{
    if (!m_kkm) {
        showText(lines);
        return;
    }
    bool printed = false; // anything since the last cut
    for (const QString &raw : lines) {
        // A marker normally stands alone on its line; text beside one is
        // printed on its own side of the cut rather than with the marker.
        const QStringList parts = withoutLineBreaks(raw).split(CutMarker);
        for (qsizetype i = 0; i < parts.size(); ++i) {
            if (i > 0) {
                m_kkm->PrintHeader();
                m_kkm->CutCheck(PartialCut);
                // Every marker cuts, even after an empty copy. The reset lets the final cut be
                // skipped when nothing was printed since. For example, "A", "#CUT#", "B" prints A,
                // cuts, prints B, then cuts at the end. With "A", "#CUT#" only one cut is made.
                printed = false;
            }
            if (!parts.at(i).trimmed().isEmpty()) {
                m_kkm->PrintString(parts.at(i), 0, false);
                printed = true;
            }
        }
    }
    if (printed) {
        m_kkm->PrintHeader();
        m_kkm->CutCheck(PartialCut);
    }
}

void TerminalReceipt::printReport(const QStringList &lines)
{
    if (!m_kkm) {
        showText(lines);
        return;
    }
    m_kkm->CutCheck(PartialCut);
    for (const QString &line : reportLines(lines))
        m_kkm->PrintString(line, 0, false);
    m_kkm->CutCheck(PartialCut);
}

QStringList TerminalReceipt::reportLines(const QStringList &lines)
{
    QStringList out;
    for (const QString &raw : lines) {
        const QStringList parts = withoutLineBreaks(raw).split(CopyMarker);
        // Lines without the marker pass through even when empty. "x~Sy" gives "x", "", "", "",
        // "y", and a lone "~S" gives exactly three empty lines because both of its parts are
        // empty.
        if (parts.size() == 1) {
            out << parts.first();
            continue;
        }
        for (qsizetype i = 0; i < parts.size(); ++i) {
            if (i > 0)
                out << QString() << QString() << QString();
            if (!parts.at(i).isEmpty())
                out << parts.at(i);
        }
    }
    return out;
}

void TerminalReceipt::showText(const QStringList &lines)
{
    m_prompt.info(lines.join(QLatin1Char('\n')));
}
