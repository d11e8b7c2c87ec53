/*
 * Builds both terminals from the shared params store, loads the settings of each, and maps a
 * terminal-kind index to one of the two.
 */
#include "BankTerminals.h"

BankTerminals::BankTerminals(ParamsStore &params, ComponentFactory &components)
    : m_sberbank(params, components), m_arcus(params)
{
}

void BankTerminals::LoadSettings()
{
    m_sberbank.LoadSettings();
    m_arcus.LoadSettings();
}

BankTerminal *BankTerminals::current(int typeTerminal)
{
    switch (typeTerminal) {
    case Sberbank:
        return &m_sberbank;
    case Arcus:
        return &m_arcus;
    // Any index other than Sberbank or Arcus yields null, so every caller must check before use.
    default:
        return nullptr;
    }
}
