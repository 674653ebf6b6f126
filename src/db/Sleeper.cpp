#include "db/Sleeper.h"

#include <QThread>

void ThreadSleeper::sleep(std::chrono::milliseconds duration)
{
    QThread::msleep(static_cast<unsigned long>(duration.count()));
}

namespace
{
ThreadSleeper g_threadSleeper;
Sleeper* g_sleeper = &g_threadSleeper;
} // namespace

Sleeper& appSleeper()
{
    return *g_sleeper;
}

void setAppSleeper(Sleeper* sleeper)
{
    g_sleeper = sleeper ? sleeper : &g_threadSleeper;
}
