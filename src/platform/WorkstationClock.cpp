/*
 * Offsets the naive current time by a stored number of milliseconds and can also set the operating
 * system's real clock.
 */
#include "WorkstationClock.h"

#include "DbTypes.h"

#include <ctime>

QDateTime WorkstationClock::now() const
{
    return db::naive(QDateTime::currentDateTime()).addMSecs(m_offsetMs);
}

void WorkstationClock::setTo(const QDateTime& value)
{
    // If the clock reads 10:00:00 and value is 10:00:05, the offset is 5000, so now() runs five
    // seconds ahead.
    m_offsetMs = db::naive(QDateTime::currentDateTime()).msecsTo(db::naive(value));
}

WorkstationClock& workstationClock()
{
    static WorkstationClock clock;
    return clock;
}

bool setSystemClock(const QDateTime& value)
{
    // The wall-clock value is local time; the system keeps UTC.
    const QDateTime local(value.date(), value.time(), Qt::LocalTime);
    const qint64 ms = local.toMSecsSinceEpoch();
    timespec ts{};
    ts.tv_sec = time_t(ms / 1000);
    ts.tv_nsec = long(ms % 1000) * 1000000L;
    // False when clock_settime fails, as it does without the privilege to set the clock.
    return clock_settime(CLOCK_REALTIME, &ts) == 0;
}
