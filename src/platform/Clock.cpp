/*
 * Holds a process-wide Clock pointer that starts at the system clock; setAppClock swaps it, and
 * null restores the system clock.
 */
#include "Clock.h"

#include "DbTypes.h"

QDateTime SystemClock::now() const
{
    return db::naive(QDateTime::currentDateTime());
}

namespace {
SystemClock g_systemClock;
Clock* g_clock = &g_systemClock;
}

Clock& appClock()
{
    return *g_clock;
}

void setAppClock(Clock* clock)
{
    g_clock = clock ? clock : &g_systemClock;
}
