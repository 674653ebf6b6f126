#pragma once

#include "Clock.h"

// The workstation's clock: the system clock plus the offset that start-up
// sets from the server's time. Every reader of the workstation's time in the
// program goes through it, so the operating system's clock is left alone.
class WorkstationClock final : public Clock {
public:
    QDateTime now() const override;
    // Makes now() read the given wall-clock time from here on.
    void setTo(const QDateTime& value);
    qint64 offsetMs() const { return m_offsetMs; }

private:
    qint64 m_offsetMs = 0;
};

WorkstationClock& workstationClock();
