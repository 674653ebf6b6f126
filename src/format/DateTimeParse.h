#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

// Reads dates and times typed or written in the process's formats (see
// FormatSettings.h), the inverse of formatDateTime's "ddddd", "t", "tt" and "c".
//
// A date is three numbers split by the date separator, in the order of the
// short date format's day, month and year; a year of one or two digits lies
// in 1950-2049. A time is hours and minutes, optionally seconds and
// milliseconds, split by the time separator, optionally followed by the
// process's morning or afternoon string (or am, pm, a, p in any case).
// Blanks around the text are ignored. False for anything else.
bool tryStrToDate(const QString& text, QDate& value);
bool tryStrToTime(const QString& text, QTime& value);
// A date, or a date, blanks and a time; the date alone means midnight. The
// value is naive (see DbTypes.h).
bool tryStrToDateTime(const QString& text, QDateTime& value);
