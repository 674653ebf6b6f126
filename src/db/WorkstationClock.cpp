#include "db/WorkstationClock.h"

#include "db/DbTypes.h"

QDateTime WorkstationClock::now() const
{
    return db::naive(QDateTime::currentDateTime()).addMSecs(m_offsetMs);
}

void WorkstationClock::setTo(const QDateTime& value)
{
    m_offsetMs = db::naive(QDateTime::currentDateTime()).msecsTo(db::naive(value));
}

WorkstationClock& workstationClock()
{
    static WorkstationClock clock;
    return clock;
}
