/*
 * Runs reconciliation or day closing on one terminal and reports the result through the prompt. A
 * nonzero code shows the terminal's text as a warning. Code 0 prints the receipt lines as a
 * report.
 */
#include "TerminalService.h"

#include "BankTerminal.h"
#include "TerminalError.h"
#include "TerminalReceipt.h"
#include "common/Prompt.h"

#include <exception>

TerminalService::TerminalService(BankTerminal &terminal, TKPObject *kkm, Prompt &prompt)
    : m_terminal(terminal), m_kkm(kkm), m_prompt(prompt)
{
}

bool TerminalService::run(Operation operation)
{
    try {
        const int code = operation == Reconcile ? m_terminal.TerminalReconcile()
                                                : m_terminal.TerminalCloseShift();
        if (code != 0) {
            QString text = m_terminal.ReceiptLines().join(QLatin1Char('\n'));
            // Some terminals give no text with a refusal; the cashier still
            // has to learn that nothing was done.
            if (text.trimmed().isEmpty())
                text = QStringLiteral("Терминал вернул код ошибки %1.").arg(code);
            m_prompt.warning(text);
            return false;
        }
        // Errors the register raises while printing are caught by the same handlers below.
        TerminalReceipt(m_kkm, m_prompt).printReport(m_terminal.ReceiptLines());
        return true;
    } catch (const TerminalError &e) {
        m_prompt.error(e.message());
    } catch (const std::exception &e) {
        m_prompt.error(QString::fromUtf8(e.what()));
    }
    return false;
}
