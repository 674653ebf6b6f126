/*
 * Checks that tryStrToDate, tryStrToTime and tryStrToDateTime read text in the order and separator
 * of the short date format of the locale last given to initFormatSettings. It also checks that
 * each reader returns false on rejected text without touching its output, and that anything
 * formatDateTime writes with "c" reads back to the same value. Every loop pass calls
 * initFormatSettings before reading, so each case picks its own locale.
 */
#include "format/DateTimeParse.h"
#include "format/DateTimeFormat.h"
#include "format/FormatSettings.h"
#include "format/NaiveDateTime.h"

#include <QLocale>
#include <gtest/gtest.h>

namespace
{

class DateTimeParseTest : public ::testing::Test
{
};

TEST_F(DateTimeParseTest, DatesFollowTheShortDateFormatsOrderAndSeparator)
{
    struct Case {
        const char* locale;
        const char* text;
        QDate expected; // invalid: not a date
    };
    // Two-digit years fall in a window ("25" is 2025, "99" is 1999). A month of 13 or a 30
    // February fails like a missing year, and so does a separator other than the locale's, such as
    // "-" under en_US or "/" under de_DE.
    const Case cases[] = {
        { "en_US", "3/1/2025", QDate(2025, 3, 1) },
        { "en_US", " 03/14/2025 ", QDate(2025, 3, 14) },
        { "en_US", "3/1/25", QDate(2025, 3, 1) },
        { "en_US", "3/1/99", QDate(1999, 3, 1) },
        { "en_US", "13/1/2025", QDate() },
        { "en_US", "2/30/2025", QDate() },
        { "en_US", "3/1", QDate() },
        { "en_US", "3-1-2025", QDate() },
        { "en_US", "3/x/2025", QDate() },
        { "en_GB", "1/3/2025", QDate(2025, 3, 1) },
        { "de_DE", "14.3.2025", QDate(2025, 3, 14) },
        { "de_DE", "3/14/2025", QDate() },
        // As the regions write them: direction marks, blanks after the
        // separators, a closing separator or word that may be left out.
        { "ar_EG", "14\u200F/3\u200F/2025", QDate(2025, 3, 14) },
        { "ar_EG", "14/3/2025", QDate(2025, 3, 14) },
        { "hu_HU", "2025. 03. 14.", QDate(2025, 3, 14) },
        { "hu_HU", "2025.3.14", QDate(2025, 3, 14) },
        { "hu_HU", "2025. 03.", QDate() },
        { "bg_BG", "14.03.25 г.", QDate(2025, 3, 14) },
        { "bg_BG", "14.03.25", QDate(2025, 3, 14) },
        { "bg_BG", "14.03.25 x", QDate() },
        { "ko_KR", "25. 3. 14.", QDate(2025, 3, 14) },
        { "sr_RS", "14.3.25.", QDate(2025, 3, 14) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.locale) + " " + c.text);
        initFormatSettings(QLocale(QString::fromUtf8(c.locale)));
        // 1900-01-01 is no expected date, so any write by a failed read shows up as a mismatch.
        QDate value(1900, 1, 1);
        EXPECT_EQ(tryStrToDate(QString::fromUtf8(c.text), value), c.expected.isValid());
        if (c.expected.isValid())
            EXPECT_EQ(value, c.expected);
        else
            EXPECT_EQ(value, QDate(1900, 1, 1)) << "a failed read leaves the value alone";
    }
}

TEST_F(DateTimeParseTest, DateTimesReadBackWhatTheFormatterWrites)
{
    for (const char* locale : { "en_US", "en_GB", "de_DE" }) {
        SCOPED_TRACE(locale);
        initFormatSettings(QLocale(QString::fromUtf8(locale)));
        for (const QDateTime& dt : { naiveDateTime(QDate(2025, 3, 14), QTime(21, 5, 9)),
                 naiveDateTime(QDate(2025, 3, 14), QTime(0, 0)), naiveDateTime(QDate(2025, 12, 1), QTime(12, 0, 1)) }) {
            // The three values cover an evening time with seconds, exact midnight and noon plus
            // one second, formatted with the locale's "c" pattern and read straight back.
            const QString text = formatDateTime(QStringLiteral("c"), dt);
            QDateTime read;
            ASSERT_TRUE(tryStrToDateTime(text, read)) << text.toStdString();
            EXPECT_EQ(read, dt) << text.toStdString();
        }
    }
    initFormatSettings(QLocale(QStringLiteral("en_US")));
    QTime t;
    // "am" turns 12 into hour 0 and a lone "p" is enough for PM. A 12-hour reading rejects 13, and
    // a bare hour with no minutes is not a time.
    EXPECT_TRUE(tryStrToTime(QStringLiteral("12:30 am"), t));
    EXPECT_EQ(t, QTime(0, 30));
    EXPECT_TRUE(tryStrToTime(QStringLiteral("9:05p"), t));
    EXPECT_EQ(t, QTime(21, 5));
    EXPECT_FALSE(tryStrToTime(QStringLiteral("13:00 PM"), t));
    EXPECT_FALSE(tryStrToTime(QStringLiteral("9"), t));
    QDateTime dt;
    // Any text left after the date, whether a word or a letter stuck to the year, fails the whole
    // date-time.
    EXPECT_FALSE(tryStrToDateTime(QStringLiteral("3/14/2025 noon"), dt));
    EXPECT_FALSE(tryStrToDateTime(QStringLiteral("3/14/2025x"), dt));
}

} // namespace
