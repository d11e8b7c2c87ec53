/*
 * Tracks printer busyness as one deadline: print sets it from the clock, and busy compares the
 * clock with it.
 */
#include "SimPrinter.h"

#include "common/Clock.h"

#include <QtGlobal>

void SimPrinter::print(int ms)
{
    // A negative time is treated as 0, so the printer is free at once.
    m_busyUntil = m_clock.now().addMSecs(qMax(0, ms));
}

bool SimPrinter::busy() const
{
    // Before any print the deadline is invalid, so the printer is not busy; it is free again
    // exactly at the deadline.
    return m_busyUntil.isValid() && m_clock.now() < m_busyUntil;
}
