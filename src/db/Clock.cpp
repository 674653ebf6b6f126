#include "db/Clock.h"

#include "db/WorkstationClock.h"

namespace
{
Clock* g_clock = nullptr;
}

Clock& appClock()
{
    return g_clock ? *g_clock : workstationClock();
}

void setAppClock(Clock* clock)
{
    g_clock = clock;
}
