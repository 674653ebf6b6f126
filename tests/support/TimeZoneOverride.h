#pragma once

#include "support/EnvironmentOverride.h"

#include <QByteArray>
#include <optional>

// Makes the named zone (an IANA name) the process's local time zone for as
// long as it lives, then puts back the one before. The C library reads TZ
// only when told to, so each change is followed by tzset().
class TimeZoneOverride
{
public:
    explicit TimeZoneOverride(const QByteArray& zone);
    ~TimeZoneOverride();
    TimeZoneOverride(const TimeZoneOverride&) = delete;
    TimeZoneOverride& operator=(const TimeZoneOverride&) = delete;

private:
    std::optional<EnvironmentOverride> m_tz;
};
