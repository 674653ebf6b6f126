#pragma once

#include "Clock.h"

// The workstation's clock: the system clock plus the offset that start-up
// sets from the server's time. The system clock itself is set only when the
// program runs with the right to do so and the settings ask for it.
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

// Sets the operating system's clock; false when the system refuses.
bool setSystemClock(const QDateTime& value);
