#pragma once

#include <QDateTime>
#include <QString>

// Formats a naive date-time with the program's date-time format language:
//   d dd ddd dddd ddddd dddddd  day, short/long day name, short/long date format
//   m mm mmm mmmm               month, short/long month name; minutes right after an hour
//   yy yyyy  h hh  n nn  s ss  z zzz
//   am/pm a/p                   as written, and the hour on a 12-hour clock
//   ampm                        the process's morning/afternoon strings, 12-hour clock
//   c                           short date and long time, the time left out at midnight
//   t tt                        short and long time format
//   / :                         the date and time separators
//   '...' "..."                 literal text
// Letters are case-insensitive; an empty format means "c". Other characters
// are copied. Names and formats come from formatSettings(). An invalid value
// gives an empty string.
QString formatDateTime(const QString& format, const QDateTime& value);
