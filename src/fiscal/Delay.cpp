/*
 * Sleeps only for positive durations; zero or negative waits return at once.
 */
#include "Delay.h"

#include <QThread>

void SystemDelay::wait(int milliseconds)
{
    if (milliseconds > 0)
        QThread::msleep(static_cast<unsigned long>(milliseconds));
}
