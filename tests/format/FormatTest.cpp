/*
 * Checks formatDateTime's format codes and the locale patterns behind "c", "t" and "tt". It also
 * checks formatFloat's number pictures for doubles and for Money, formatCurrency under several
 * locales, and parsePort. Every test calls initFormatSettings first, because the output depends on
 * the locale set there.
 */
#include "format/DateTimeFormat.h"
#include "format/FormatSettings.h"
#include "format/NaiveDateTime.h"
#include "format/NumberFormat.h"
#include "format/NumberText.h"

#include <QLocale>
#include <gtest/gtest.h>
#include <limits>

namespace
{

// Builds a naive date-time; seconds and milliseconds default to zero so most cases name only the
// hour and minute.
QDateTime at(int year, int month, int day, int hour, int minute, int second = 0, int msec = 0)
{
    return naiveDateTime(QDate(year, month, day), QTime(hour, minute, second, msec));
}

// Every case chooses its locale.
class FormatTest : public ::testing::Test
{
};

TEST_F(FormatTest, DateTimeCodes)
{
    // The en_US settings hold for every case of this test.
    initFormatSettings(QLocale(QStringLiteral("en_US")));
    const QDateTime afternoon = at(2025, 3, 3, 13, 5, 4, 56);
    const QDateTime morning = at(2025, 11, 7, 9, 5, 4, 56);
    struct Case {
        const char* format;
        QDateTime value;
        const char* expected;
    };
    // "z" writes milliseconds bare (56) and "zzz" pads them to three digits (056). Upper-case
    // codes act like lower-case ones, quoted text is copied as it stands, and "ddddd" is the short
    // date. "c" and the empty format both give the short date plus the long time, and they drop
    // the time only at exact midnight: one millisecond past it keeps "12:00:00 AM".
    const Case cases[] = {
        { "d dd ddd dddd", afternoon, "3 03 Mon Monday" },
        { "m mm mmm mmmm", afternoon, "3 03 Mar March" },
        { "yy yyyy", at(2005, 1, 2, 0, 0), "05 2005" },
        { "D/M/YYYY H:NN", morning, "7/11/2025 9:05" },
        { "hh:nn:ss.zzz", morning, "09:05:04.056" },
        { "h:n:s z", morning, "9:5:4 56" },
        // m right after an hour means minutes, a later m the month again
        { "h:mm", afternoon, "13:05" },
        { "hh:m", morning, "09:5" },
        { "h:nn mm", morning, "9:05 11" },
        { "mm/dd", morning, "11/07" },
        // an am/pm code anywhere puts hours on a 12-hour clock
        { "h am/pm", afternoon, "1 pm" },
        { "hh AM/PM", at(2025, 3, 3, 0, 30), "12 AM" },
        { "h:nn a/p", at(2025, 3, 3, 12, 0), "12:00 p" },
        { "h A/P", morning, "9 A" },
        { "am/pm h", afternoon, "pm 1" },
        { "h:nn ampm", afternoon, "1:05 PM" },
        { "h 'am/pm'", afternoon, "13 am/pm" },
        { "'dd' \"mm\" d", afternoon, "dd mm 3" },
        { "ddddd", morning, "11/7/25" },
        { "t|tt", afternoon, "1:05 PM|1:05:04 PM" },
        { "c", afternoon, "3/3/25 1:05:04 PM" },
        { "", afternoon, "3/3/25 1:05:04 PM" },
        { "", at(2025, 3, 3, 0, 0), "3/3/25" },
        { "c", at(2025, 3, 3, 0, 0, 0, 1), "3/3/25 12:00:00 AM" },
    };
    // The format is streamed with a failure so the failing case can be told apart in the output.
    for (const Case& c : cases)
        EXPECT_EQ(formatDateTime(QString::fromUtf8(c.format), c.value).toStdString(), c.expected) << c.format;
    // An invalid date-time formats to an empty string, even under "c".
    EXPECT_TRUE(formatDateTime(QStringLiteral("c"), QDateTime()).isEmpty());
}

// The locale's own patterns, rewritten in the format language, and its
// separators standing behind "/" and ":".
TEST_F(FormatTest, LocaleFormatsAndSeparators)
{
    // One afternoon value with seconds, so each locale's hour, minute and second pieces all show.
    const QDateTime value = at(2025, 3, 3, 13, 5, 4);
    struct Case {
        const char* locale;
        const char* format;
        const char* expected;
    };
    // The expected texts keep each locale's own literals, such as the "h", "min" and "s" of fr_CA
    // or 時分秒 of ja_JP. In de_DE, "/" in a format becomes "." and "mmmm" gives the German month
    // name.
    const Case cases[] = {
        { "en_GB", "c", "03/03/2025 13:05:04" },
        { "de_DE", "c", "03.03.25 13:05:04" },
        { "de_DE", "d/m/yyyy h:nn", "3.3.2025 13:05" },
        { "de_DE", "dddd, d. mmmm", "Montag, 3. März" },
        { "es_ES", "c", "3/3/25 13:05:04" },
        { "fr_CA", "c", "2025-03-03 13 h 05 min 04 s" },
        { "fi_FI", "c", "3.3.2025 13.05.04" },
        { "hu_HU", "c", "2025. 03. 03. 13:05:04" },
        { "ja_JP", "c", "2025/03/03 13時05分04秒" },
        { "ko_KR", "tt", "오후 1시 5분 4초" },
        // without the direction marks that scramble a date in a left-to-right line
        { "ar_EG", "c", "3/3/2025 1:05:04 م" },
        { "ar_EG", "d/m/yyyy", "3/3/2025" },
    };
    for (const Case& c : cases) {
        // The locale changes per case, so the settings are rebuilt before each format.
        initFormatSettings(QLocale(QString::fromUtf8(c.locale)));
        EXPECT_EQ(formatDateTime(QString::fromUtf8(c.format), value).toStdString(), c.expected)
            << c.locale << " " << c.format;
    }
}

TEST_F(FormatTest, NumberPictures)
{
    initFormatSettings(QLocale(QStringLiteral("en_US")));
    struct Case {
        const char* format;
        double value;
        const char* expected;
    };
    // Halves round away from zero (2.5 gives 3 and -2.5 gives -3). 2.675, which a double holds
    // just under 2.675, still gives 2.68. A value that rounds to zero loses its minus sign. A "#"
    // left of the point drops the lone zero (".50"). A second section gives the negative picture
    // and a third the zero picture, and 1e20 is written out in full.
    const Case cases[] = {
        { "#,##0.00", 1234.565, "1,234.57" },
        { "#,##0.00", -1234.565, "-1,234.57" },
        { "#,##0.00", 0, "0.00" },
        { "#,##0.00", 1234567.891, "1,234,567.89" },
        { "#,##0.00", 999.995, "1,000.00" },
        { "#,##0.00", -0.004, "0.00" },
        { "#,##0", 1e20, "100,000,000,000,000,000,000" },
        { "$#,##0.00", 1234.5, "$1,234.50" },
        { "$#,##0.00", -5, "-$5.00" },
        { "#,###.00", 0, ".00" },
        { "#,###.00", 0.5, ".50" },
        { "#,###.00", 12345.678, "12,345.68" },
        { "0.00", 2.675, "2.68" },
        { "0.00", 0.0001, "0.00" },
        { "0", 2.5, "3" },
        { "0", -2.5, "-3" },
        { "0", 1234567, "1234567" },
        { "000", 7, "007" },
        { "0.##", 1.5, "1.5" },
        { "0.##", 2, "2" },
        { "0.0 'hrs'", 7.25, "7.3 hrs" },
        { "#,##0.00;(#,##0.00)", -1234.5, "(1,234.50)" },
        { "0.00;(0.00);'none'", 0, "none" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(formatFloat(QString::fromUtf8(c.format), c.value).toStdString(), c.expected)
            << c.format << " " << c.value;

    // The picture keeps en_US symbols while de_DE swaps them in the output: "," still means
    // grouping and "." the decimal point.
    initFormatSettings(QLocale(QStringLiteral("de_DE")));
    EXPECT_EQ(formatFloat(QStringLiteral("#,##0.00"), 1234.565).toStdString(), "1.234,57");
}

TEST_F(FormatTest, MoneyPicturesAreExact)
{
    initFormatSettings(QLocale(QStringLiteral("en_US")));
    struct Case {
        const char* format;
        Money value;
        const char* expected;
    };
    // A Money raw value counts ten-thousandths, so raw 12345650 is 1,234.5650 and rounds to
    // 1,234.57. -49 is -0.0049 and shows as "0.00" without a sign. Both int64 limits print every
    // digit, which a double could not carry.
    const Case cases[] = {
        { "#,##0.00", Money::fromRaw(12345650), "1,234.57" },
        { "#,##0.00", Money::fromRaw(-12345649), "-1,234.56" },
        { "0.00", Money::fromRaw(-49), "0.00" },
        { "$#,##0.00", Money::fromCents(-99999), "-$999.99" },
        { "#,##0.0000", Money::fromRaw(std::numeric_limits<std::int64_t>::max()), "922,337,203,685,477.5807" },
        { "#,##0.0000", Money::fromRaw(std::numeric_limits<std::int64_t>::min()), "-922,337,203,685,477.5808" },
        { "#,##0.00", Money::fromRaw(std::numeric_limits<std::int64_t>::max()), "922,337,203,685,477.58" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(formatFloat(QString::fromUtf8(c.format), c.value).toStdString(), c.expected)
            << c.format << " " << c.value.raw();
}

TEST_F(FormatTest, CurrencyFollowsTheLocale)
{
    struct Case {
        const char* locale;
        Money value;
        const char* expected;
    };
    // formatCurrency picks symbol place, negative form and separators from the locale: parentheses
    // for en_US and nl_BE, sign after the symbol for es_MX, a no-break space for grouping in
    // fi_FI. Raw 50 (0.005) rounds up to $0.01.
    const Case cases[] = {
        { "en_US", Money::fromRaw(12345000), "$1,234.50" },
        { "en_US", Money::fromRaw(-12345000), "($1,234.50)" },
        { "en_US", Money::fromRaw(50), "$0.01" },
        { "en_US", Money::fromRaw(-49), "$0.00" },
        { "de_DE", Money::fromRaw(12345000), "1.234,50 €" },
        { "de_DE", Money::fromRaw(-12345000), "-1.234,50 €" },
        { "nl_BE", Money::fromRaw(-12345000), "(€ 1.234,50)" },
        { "es_MX", Money::fromRaw(-12345000), "$-1,234.50" },
        { "fi_FI", Money::fromRaw(-12345000), "-1\u00a0234,50 €" },
    };
    for (const Case& c : cases) {
        initFormatSettings(QLocale(QString::fromUtf8(c.locale)));
        EXPECT_EQ(formatCurrency(c.value).toStdString(), c.expected) << c.locale << " " << c.value.raw();
    }
}

// parsePort takes only ASCII decimal digits up to 65535, with leading zeros allowed. Signs,
// blanks, hex, "$" and digits of other scripts are refused.
TEST(PortText, IsDecimalDigitsOnlyUpTo65535)
{
    const std::pair<const char*, int> cases[] = {
        { "22007", 22007 }, { "0", 0 }, { "65535", 65535 }, { "022007", 22007 },
        // No port: -1.
        { "65536", -1 }, { "99999999999999999999", -1 }, { "", -1 }, { "0x10", -1 }, { "$10", -1 }, { "+22007", -1 },
        { "-1", -1 }, { " 22007", -1 }, { "22007 ", -1 }, { "22 007", -1 },
        { "\xd9\xa1\xd9\xa2", -1 }, // Arabic-Indic digits
    };
    for (const auto& [text, expected] : cases) {
        // 7 matches no case, so the check below proves a refused text leaves the port as it was.
        quint16 port = 7;
        EXPECT_EQ(parsePort(QString::fromUtf8(text), port), expected >= 0) << text;
        EXPECT_EQ(port, expected >= 0 ? expected : 7) << text;
    }
}

} // namespace
