#pragma once

class BankTerminal;
class Prompt;
class TKPObject;

// The terminal dialogs' "Выполнить сверку" and "Закрыть смену": run the
// operation; on failure show the terminal's text, on success print its
// report on the register (or show it when there is no driver). Errors of the
// terminal's or the register's software are shown, never thrown, so a
// button handler can call this directly. True when the operation succeeded.
class TerminalService
{
public:
    enum Operation { Reconcile, CloseShift };

    // kkm may be null.
    TerminalService(BankTerminal &terminal, TKPObject *kkm, Prompt &prompt);

    bool run(Operation operation);

private:
    BankTerminal &m_terminal;
    TKPObject *m_kkm;
    Prompt &m_prompt;
};
