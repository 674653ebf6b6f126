/*
 * Sets TZ and applies it; destruction drops the override before tzset runs again.
 */
#include "support/TimeZoneOverride.h"

#include <time.h>

TimeZoneOverride::TimeZoneOverride(const QByteArray& zone)
{
    m_tz.emplace("TZ", zone);
    tzset();
}

TimeZoneOverride::~TimeZoneOverride()
{
    m_tz.reset();
    tzset();
}
