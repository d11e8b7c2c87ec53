#pragma once

#include "ArcusTerminal.h"
#include "SberbankTerminal.h"

class BankTerminal;
class ComponentFactory;
class ParamsStore;

// The terminal settings the sales windows read, filled by the settings
// object from the "Devices_" + computer name item.
struct TerminalSettings
{
    bool useTerminal = false; // CBTermAmount: card payments go through the terminal
    int typeTerminal = 0;     // cmbTypeTerminal: 0 Sberbank, 1 Ingenico (Arcus), else none
};

// Both terminals of the program. They live for the whole run and read their
// settings at start; the settings choose which one is current.
class BankTerminals
{
public:
    enum Kind { Sberbank = 0, Arcus = 1 };

    BankTerminals(ParamsStore &params, ComponentFactory &components);

    // Reads the settings of both terminals.
    void LoadSettings();

    SberbankTerminal &sberbank() { return m_sberbank; }
    ArcusTerminal &arcus() { return m_arcus; }

    // The terminal for a cmbTypeTerminal index; null for any other index.
    BankTerminal *current(int typeTerminal);

private:
    SberbankTerminal m_sberbank;
    ArcusTerminal m_arcus;
};
