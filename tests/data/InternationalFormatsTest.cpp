/*
 * Checks how SetInternationalFormats turns a locale into global state: the display and entry
 * format strings, formatSettings() and the RegionIndex, RegionValue2 and RegionValue3 values. The
 * locale's Windows sub-language decides the group. Sub-language 1 gives month-first formats, and
 * 2, 3, 4 and 6 give day-first ones. 5 and 7 leave every display format empty and the screens on
 * the general form. The tests also check that each call starts from the locale again, that the C
 * locale acts as en_US, and that every Qt locale reads back what the formatter writes.
 */
#include "data/InternationalFormats.h"
#include "db/DbTypes.h"
#include "format/DateTimeFormat.h"
#include "format/DateTimeParse.h"
#include "format/FormatSettings.h"
#include "format/LocaleNumbers.h"

#include <QLocale>
#include <functional>
#include <gtest/gtest.h>

namespace
{

// Every global format string that SetInternationalFormats fills, DateTimeEntryFormat among them,
// so a test can check that all of them are empty for a locale outside the groups.
QString* const DisplayFormats[] = {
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

// Builds a naive QDateTime with zero seconds; a test that needs seconds adds them with addSecs.
QDateTime at(int year, int month, int day, int hour, int minute)
{
    return db::naive(QDate(year, month, day), QTime(hour, minute));
}

class InternationalFormatsTest : public ::testing::Test
{
};

// Each row sets its locale before formatting, so the rows do not depend on each other's order.
// Midnight and noon rows check the 12-hour edges: 0:00 shows "12:00 am" and 12:00 shows "12:00
// pm".
TEST_F(InternationalFormatsTest, MonthFirstAndDayFirstDisplays)
{
    const QDateTime afternoon = at(2025, 3, 3, 13, 5);
    const QDateTime morning = at(2025, 11, 27, 9, 7);
    struct Case {
        const char* locale;
        const QString* format;
        QDateTime value;
        const char* expected;
    };
    const Case cases[] = {
        { "en_US", &ClockDateFormat, afternoon, "Mar 3, 2025  Monday" },
        { "en_US", &DateTimeEntryFormat, afternoon, "3/3/2025 1:05 pm" },
        { "en_US", &DateTimeEntryFormat, at(2025, 3, 3, 0, 0), "3/3/2025 12:00 am" },
        { "en_US", &DateTimeEntryFormat, at(2025, 3, 3, 12, 0), "3/3/2025 12:00 pm" },
        { "en_US", &LongDayDateTimeFormat, afternoon, "Monday March 3, 2025 1:05pm" },
        { "en_US", &LongDateDisplayFormat, morning, "November 27, 2025" },
        { "en_US", &DateTimeEntryFormat, morning, "11/27/2025 9:07 am" },
        { "en_US", &ShortDateDisplayFormat, morning, "11/27/25" },
        { "en_US", &CompactTimeFormat, morning, "9:07 a" },
        { "en_US", &DayDateTimeFormat, morning, "Thursday - 11/27/2025  9:07 am" },
        { "en_US", &DayDateFormat, morning, "Thursday - 11/27/2025" },
        { "en_US", &DateTimeDayFormat, morning, "11/27/2025  9:07 am   Thursday" },
        { "en_GB", &ClockDateFormat, afternoon, "3 Mar 2025, Monday" },
        { "en_GB", &DateTimeEntryFormat, at(2025, 3, 3, 0, 0), "3/3/2025 12:00 am" },
        { "en_GB", &LongDayDateTimeFormat, afternoon, "Monday 3 March 2025 1:05pm" },
        { "en_GB", &LongDateDisplayFormat, morning, "27 November 2025" },
        { "en_GB", &DateTimeEntryFormat, morning, "27/11/2025 9:07 am" },
        { "en_GB", &ShortDateDisplayFormat, morning, "27/11/25" },
        { "en_GB", &CompactTimeFormat, afternoon, "1:05 p" },
        { "en_GB", &DayDateTimeFormat, morning, "Thursday - 27/11/2025  9:07 am" },
        { "en_GB", &DayDateFormat, morning, "Thursday - 27/11/2025" },
        { "en_GB", &DateTimeDayFormat, morning, "27/11/2025  9:07 am   Thursday" },
        // another language with sub-language 1: month first, its own names and separators
        { "de_DE", &ClockDateFormat, afternoon, "März 3, 2025  Montag" },
        { "de_DE", &DateTimeEntryFormat, morning, "11.27.2025 9:07 am" },
    };
    for (const Case& c : cases) {
        SetInternationalFormats(QLocale(QString::fromUtf8(c.locale)));
        EXPECT_EQ(formatDateTime(*c.format, c.value).toStdString(), c.expected) << c.locale;
    }
}

TEST_F(InternationalFormatsTest, SubLanguageDecides)
{
    // Which formats the case expects. None means every display format stays empty and the short
    // time format stays the locale's own.
    enum Set { MonthFirst, DayFirst, None };
    struct Case {
        const char* locale;
        int subLanguage;
        Set set;
        // Sub-languages 1, 3 and 4 expect 1 whatever the locale gives, so en_US 0, de_DE 8 and
        // fr_CA 15 all become 1. Sub-languages 2, 6 and the None group keep the locale's value,
        // for example de_CH 8.
        int negCurrFormat;
        std::array<int, 3> region;
    };
    // The negative currency formats the locales give here: en_US, en_GB, en_AU, en_CA,
    // en_IE, en_NZ, bn_BD 0 "($1)"; de_DE 8 "-1 $"; de_CH 8; fr_CA 15 "(1 $)".
    const Case cases[] = {
        { "en_US", 1, MonthFirst, 1, { 0, 7, 10 } },
        { "de_DE", 1, MonthFirst, 1, { 0, 7, 10 } },
        { "en_GB", 2, DayFirst, 0, { 1, 11, 11 } },
        { "de_CH", 2, DayFirst, 8, { 1, 11, 11 } },
        { "en_AU", 3, DayFirst, 1, { 2, 8, 10 } },
        { "fr_CA", 3, DayFirst, 1, { 2, 8, 10 } },
        { "en_CA", 4, DayFirst, 1, { 0, 7, 10 } },
        { "en_IE", 6, DayFirst, 0, { 3, 7, 10 } },
        { "en_NZ", 5, None, 0, { 0, 0, 0 } },
        { "en_ZA", 7, None, 0, { 0, 0, 0 } },
        // Numbers of their own, sub-language 1 like en_US or 2 like en_GB
        { "fa_IR", 1, MonthFirst, 1, { 0, 7, 10 } },
        { "ne_NP", 1, MonthFirst, 1, { 0, 7, 10 } },
        { "ur_PK", 1, MonthFirst, 1, { 0, 7, 10 } },
        { "bn_BD", 2, DayFirst, 0, { 1, 11, 11 } },
        // No number of its own: what Windows reports for one (0x1000)
        { "en_FJ", 4, DayFirst, 1, { 0, 7, 10 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        const QLocale locale(QString::fromUtf8(c.locale));
        // The sub-language is the locale id shifted right by 10. en_FJ reports 0x1000, and 4096 >>
        // 10 = 4, so it lands with en_CA among the day-first locales. The ASSERT ends the case
        // when the mapping differs, since nothing after it would mean anything.
        ASSERT_EQ(int(windowsLocaleId(locale) >> 10), c.subLanguage);
        // Read before SetInternationalFormats runs, so the None group can be compared against the
        // locale's untouched short time format.
        const QString localeShortTime = FormatSettings::fromLocale(locale).shortTimeFormat;
        SetInternationalFormats(locale);

        const FormatSettings& fs = formatSettings();
        EXPECT_EQ(fs.negCurrFormat, c.negCurrFormat);
        EXPECT_EQ(fs.shortTimeFormat.toStdString(),
            (c.set == None ? localeShortTime : QStringLiteral("h:mm am/pm")).toStdString());
        // Every group, None included, expects lower-case "am" and "pm".
        EXPECT_EQ(fs.timeAMString, QStringLiteral("am"));
        EXPECT_EQ(fs.timePMString, QStringLiteral("pm"));
        EXPECT_EQ((std::array<int, 3> { RegionIndex, RegionValue2, RegionValue3 }), c.region);
        const QString entry = c.set == MonthFirst ? QStringLiteral("m/d/yyyy h:nn am/pm")
            : c.set == DayFirst                   ? QStringLiteral("d/m/yyyy h:nn am/pm")
                                                  : QString();
        EXPECT_EQ(DateTimeEntryFormat.toStdString(), entry.toStdString());
        // Only the None group checks the display formats, because the other groups fill them.
        if (c.set == None) {
            for (const QString* format : DisplayFormats)
                EXPECT_TRUE(format->isEmpty());
        }
    }
}

// With no display formats the screens fall back on the general form, which
// leaves the time out at midnight and now says "am"/"pm".
TEST_F(InternationalFormatsTest, OutsideTheGroupsTheGeneralFormShows)
{
    // en_NZ is sub-language 5, so ClockDateFormat is empty and formatDateTime uses the general
    // form. At 13:05 it shows seconds and "pm", while at exactly midnight it drops the time
    // altogether.
    SetInternationalFormats(QLocale(QStringLiteral("en_NZ")));
    EXPECT_EQ(formatDateTime(ClockDateFormat, at(2025, 3, 3, 13, 5)).toStdString(), "3/03/25 1:05:00 pm");
    EXPECT_EQ(formatDateTime(ClockDateFormat, at(2025, 3, 3, 0, 0)).toStdString(), "3/03/25");
}

// A later call starts from the locale again instead of keeping the earlier choice.
TEST_F(InternationalFormatsTest, ChoosingAgainStartsOver)
{
    SetInternationalFormats(QLocale(QStringLiteral("en_US")));
    // en_US fills every format, RegionValue2 with 7 and negCurrFormat with 1. The en_NZ call after
    // it must clear all of these back to empty or 0.
    SetInternationalFormats(QLocale(QStringLiteral("en_NZ")));
    for (const QString* format : DisplayFormats)
        EXPECT_TRUE(format->isEmpty());
    EXPECT_EQ(RegionValue2, 0);
    EXPECT_EQ(formatSettings().negCurrFormat, 0);
}

// A machine left in the C locale (Debian's default C.UTF-8) gets what en_US
// gives, not a clock of "15:27:11" whose seconds never move.
TEST_F(InternationalFormatsTest, CLocaleShowsAsEnUs)
{
    // Eleven seconds are added so that a short time showing them, "3:27:11 pm", would fail against
    // "3:27 pm".
    const QDateTime afternoon = at(2026, 12, 12, 15, 27).addSecs(11);
    // Three ways of naming the C locale, each of which must end up as en_US.
    for (const QLocale& locale : { QLocale::c(), QLocale(QStringLiteral("C")), QLocale(QStringLiteral("POSIX")) }) {
        SCOPED_TRACE(locale.name().toStdString());
        SetInternationalFormats(locale);
        EXPECT_EQ(formatDateTime(QStringLiteral("t"), afternoon).toStdString(), "3:27 pm");
        EXPECT_EQ(formatDateTime(ClockDateFormat, afternoon).toStdString(), "Dec 12, 2026  Saturday");
        EXPECT_EQ(formatDateTime(DateTimeEntryFormat, afternoon).toStdString(), "12/12/2026 3:27 pm");
        EXPECT_EQ(RegionValue2, 7);
        EXPECT_EQ(formatSettings().negCurrFormat, 1);
    }
    // A locale other than C passes through formatLocale unchanged.
    EXPECT_EQ(formatLocale(QLocale(QStringLiteral("en_GB"))), QLocale(QStringLiteral("en_GB")));
}

// Whatever region the workstation is set to, a date or time the formatter
// writes in its formats reads back as the same value.
TEST_F(InternationalFormatsTest, EveryLocaleReadsBackWhatTheFormatterWrites)
{
    // Evening, half past midnight, one second past noon and exact midnight. These cover both am/pm
    // edges and the general form leaving out a midnight time.
    const QDateTime values[] = {
        db::naive(QDate(2025, 3, 14), QTime(21, 5, 9)),
        db::naive(QDate(2026, 12, 7), QTime(0, 30, 0)),
        db::naive(QDate(2049, 1, 31), QTime(12, 0, 1)),
        db::naive(QDate(1999, 10, 2), QTime(0, 0)),
    };
    // Failures are gathered rather than asserted one by one, so a broken parser over hundreds of
    // locales gives one bounded message.
    QStringList failures;
    const QList<QLocale> locales
        = QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyTerritory);
    // The locale's own formats, and those the program chooses from it.
    const std::function<void(const QLocale&)> setUps[]
        = { initFormatSettings, [](const QLocale& locale) { SetInternationalFormats(locale); } };
    for (const auto& setUp : setUps) {
        for (const QLocale& locale : locales) {
            setUp(locale);
            for (const QDateTime& value : values) {
                // "ddddd", "c" and "tt" are written and then read back by the matching tryStrTo
                // function. A failed parse and a different value both count as a failure.
                const QString date = formatDateTime(QStringLiteral("ddddd"), value);
                const QString dateTime = formatDateTime(QStringLiteral("c"), value);
                const QString time = formatDateTime(QStringLiteral("tt"), value);
                QDate readDate;
                QDateTime readDateTime;
                QTime readTime;
                if (!tryStrToDate(date, readDate) || readDate != value.date())
                    failures << locale.name() + QStringLiteral(": ") + date;
                if (!tryStrToDateTime(dateTime, readDateTime) || readDateTime != value)
                    failures << locale.name() + QStringLiteral(": ") + dateTime;
                if (!tryStrToTime(time, readTime) || readTime != value.time())
                    failures << locale.name() + QStringLiteral(": ") + time;
            }
        }
    }
    // Guards against an environment with so few locales that the loop would prove nothing.
    EXPECT_GT(locales.size(), 300);
    // Shows the total number of failures but at most 12 examples, joined with " | ".
    EXPECT_TRUE(failures.isEmpty()) << failures.size() << " not read back, among them "
                                    << failures.mid(0, 12).join(QStringLiteral(" | ")).toStdString();
}

} // namespace
