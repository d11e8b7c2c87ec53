#pragma once

#include <QDateTime>

class Clock;

// The printer of a simulated register: a printed document keeps it busy for
// a while, as a real printer is (about a second and a half for a receipt),
// so that the drivers' waiting and time-outs meet a printer that takes time.
// Time is read from the clock: tests move a settable clock instead of
// sleeping, and a print time of 0 makes every print finish at once.
class SimPrinter
{
public:
    static constexpr int DefaultPrintMs = 1500;

    explicit SimPrinter(const Clock &clock) : m_clock(clock) {}

    // Busy for ms milliseconds from now.
    void print(int ms);
    bool busy() const;

private:
    const Clock &m_clock;
    QDateTime m_busyUntil;
};
