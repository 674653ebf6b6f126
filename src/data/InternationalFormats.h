#pragma once

#include <QString>

class QLocale;

// Display formats chosen once at start-up from the user's locale: a month-first
// or a day-first set, always on a 12-hour clock with "am"/"pm". Empty when the
// locale belongs to neither group; the screens then show the general form.
extern QString LongDateDisplayFormat;
extern QString DateTimeEntryFormat;
extern QString ClockDateFormat;
extern QString ShortDateDisplayFormat;
extern QString CompactTimeFormat;
extern QString DayDateTimeFormat;
extern QString DayDateFormat;
extern QString DateTimeDayFormat;
extern QString LongDayDateTimeFormat;

// Kept for the suite's other programs; nothing here reads them.
extern int RegionIndex;
extern int RegionValue2;
extern int RegionValue3;

// From the system locale; call once before the main screen exists.
void SetInternationalFormats();
// Refills the process format settings from the locale, then chooses as above.
void SetInternationalFormats(const QLocale& locale);
