#pragma once

#include <QDateTime>

// Date-times are naive wall-clock values: the program carries them as
// QDateTime in UTC so that no time-zone or daylight-saving rule ever shifts them.
inline QDateTime naiveDateTime(const QDate& date, const QTime& time = QTime(0, 0))
{
    return QDateTime(date, time, Qt::UTC);
}
