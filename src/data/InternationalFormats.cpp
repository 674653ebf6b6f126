/*
 * Fills the nine display-format globals and the three region numbers from a locale's Windows
 * sub-language, after refreshing the process format settings. The entries of kSlots and of each
 * region's format table are in the same order, so the i-th string lands in the i-th global. A
 * locale that matches no row of kRegions leaves every format empty and the numbers zero; the am/pm
 * strings are set for every locale.
 */
#include "data/InternationalFormats.h"

#include "format/FormatSettings.h"
#include "format/LocaleNumbers.h"

#include <QLocale>

QString LongDateDisplayFormat;
QString DateTimeEntryFormat;
QString ClockDateFormat;
QString ShortDateDisplayFormat;
QString CompactTimeFormat;
QString DayDateTimeFormat;
QString DayDateFormat;
QString DateTimeDayFormat;
QString LongDayDateTimeFormat;

int RegionIndex = 0;
int RegionValue2 = 0;
int RegionValue3 = 0;

namespace
{

// The order must match kMonthFirst and kDayFirst entry for entry, because the fill loop pairs them
// by index.
QString* const kSlots[] = {
    &LongDateDisplayFormat,
    &DateTimeEntryFormat,
    &ClockDateFormat,
    &ShortDateDisplayFormat,
    &CompactTimeFormat,
    &DayDateTimeFormat,
    &DayDateFormat,
    &DateTimeDayFormat,
    &LongDayDateTimeFormat,
};

constexpr const char16_t* kMonthFirst[] = {
    u"mmmm d, yyyy",
    u"m/d/yyyy h:nn am/pm",
    u"mmm d, yyyy  dddd",
    u"m/d/yy",
    u"h:nn a/p",
    u"dddd - m/d/yyyy  h:nn ampm",
    u"dddd - m/d/yyyy",
    u"m/d/yyyy  h:nn am/pm   dddd",
    u"dddd mmmm d, yyyy h:nnam/pm",
};

constexpr const char16_t* kDayFirst[] = {
    u"d mmmm yyyy",
    u"d/m/yyyy h:nn am/pm",
    u"d mmm yyyy, dddd",
    u"d/m/yy",
    u"h:nn a/p",
    u"dddd - d/m/yyyy  h:nn ampm",
    u"dddd - d/m/yyyy",
    u"d/m/yyyy  h:nn am/pm   dddd",
    u"dddd d mmmm yyyy h:nnam/pm",
};

// Only the sub-language of the Windows locale number decides, whatever the
// language: German in Germany is sub-language 1 like English in the US.
struct Region {
    int subLanguage;
    const char16_t* const* formats;
    bool minusBeforeCurrency;
    int index;
    int value2;
    int value3;
};

// At most one row applies, since the loop stops at the first match; rows 4 and 6 share the
// day-first formats but differ in the other columns.
constexpr Region kRegions[] = {
    { 1, kMonthFirst, true, 0, 7, 10 },
    { 2, kDayFirst, false, 1, 11, 11 },
    { 3, kDayFirst, true, 2, 8, 10 },
    { 4, kDayFirst, true, 0, 7, 10 },
    { 6, kDayFirst, false, 3, 7, 10 },
};

} // namespace

void SetInternationalFormats()
{
    SetInternationalFormats(QLocale::system());
}

void SetInternationalFormats(const QLocale& locale)
{
    initFormatSettings(locale);
    FormatSettings& fs = formatSettings();
    for (QString* slot : kSlots)
        slot->clear();
    // The reset comes first so that a second call with another locale keeps nothing from the
    // first.
    RegionIndex = RegionValue2 = RegionValue3 = 0;

    // A C locale chooses as en_US does (month first), like its format settings.
    const int subLanguage = int(windowsLocaleId(formatLocale(locale)) >> 10);
    for (const Region& r : kRegions) {
        if (r.subLanguage != subLanguage)
            continue;
        RegionIndex = r.index;
        RegionValue2 = r.value2;
        RegionValue3 = r.value3;
        // Otherwise negCurrFormat stays as initFormatSettings left it.
        if (r.minusBeforeCurrency)
            fs.negCurrFormat = 1;
        fs.shortTimeFormat = QStringLiteral("h:mm am/pm");
        for (int i = 0; i < 9; ++i)
            *kSlots[i] = QString::fromUtf16(r.formats[i]);
        break;
    }
    fs.timeAMString = QStringLiteral("am");
    fs.timePMString = QStringLiteral("pm");
}
