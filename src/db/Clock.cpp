/*
 * Keeps the process's clock in one service, with the workstation clock as its default.
 */
#include "db/Clock.h"

#include "db/WorkstationClock.h"
#include "format/ProcessService.h"

namespace
{
ProcessService<Clock> g_clock([]() -> Clock& { return workstationClock(); });
}

Clock& appClock()
{
    return g_clock.get();
}

void setAppClock(Clock* clock)
{
    g_clock.install(clock);
}
