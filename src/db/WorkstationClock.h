#pragma once

#include "db/Clock.h"

// The workstation's clock: the system clock plus the offset that start-up
// sets from the server's time. Every reader of the workstation's time in the
// program goes through it, so the operating system's clock is left alone.
class WorkstationClock final : public Clock
{
public:
    QDateTime now() const override;
    void setTo(const QDateTime& value) override;
    qint64 offsetMs() const { return m_offsetMs; }

private:
    qint64 m_offsetMs = 0;
};

WorkstationClock& workstationClock();
