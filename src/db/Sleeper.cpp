/*
 * Gives the process one Sleeper: a ThreadSleeper made when the factory first runs, held in a
 * ProcessService that setAppSleeper installs another into.
 */
#include "db/Sleeper.h"

#include "format/ProcessService.h"

#include <QThread>

void ThreadSleeper::sleep(std::chrono::milliseconds duration)
{
    QThread::msleep(static_cast<unsigned long>(duration.count()));
}

namespace
{
ProcessService<Sleeper> g_sleeper([]() -> Sleeper& {
    static ThreadSleeper sleeper;
    return sleeper;
});
} // namespace

Sleeper& appSleeper()
{
    return g_sleeper.get();
}

void setAppSleeper(Sleeper* sleeper)
{
    g_sleeper.install(sleeper);
}
