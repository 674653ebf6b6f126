#pragma once

#include <QDateTime>

// The program's source of "now". Stored times come from the server; this is
// what stands for the workstation's clock and the embedded server's clock, so
// tests replace it and never read or set the real one.
class Clock
{
public:
    virtual ~Clock() = default;
    // Naive wall-clock value (see DbTypes.h).
    virtual QDateTime now() const = 0;
    // Makes now() read the given wall-clock time from here on.
    virtual void setTo(const QDateTime& value) = 0;
};

// The process's clock: the workstation clock unless a test installed its fake
// (nullptr restores the workstation clock).
Clock& appClock();
void setAppClock(Clock* clock);
