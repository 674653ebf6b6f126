// The pay period the correction and cash-tip screens share.

#include "timeclock/PayPeriod.h"
#include "format/FormatSettings.h"
#include "support/DataModuleTest.h"
#include "support/TimeZoneOverride.h"
#include "timeclock/CashTipEditModel.h"
#include "timeclock/ClockCorrectionModel.h"

#include <QLocale>
#include <gtest/gtest.h>

namespace
{

class PayPeriodTest : public DataModuleTest
{
};

TEST_P(PayPeriodTest, StartsAtTheOptionAndEndsAfterTheWholeOfToday)
{
    const QDate today(2025, 3, 14);
    struct Case {
        const char* stored;
        bool set;
        QDate start;
    };
    // 45717 is 2025-03-01 as a day count; a text that is no number reads as
    // day 0, as every date-time option does.
    const Case cases[] = {
        { "", false, {} },
        { "3/1/2025", false, {} },
        { "45717", true, QDate(2025, 3, 1) },
        { "45717.75", true, QDate(2025, 3, 1) },
        { "soon", true, QDate(1899, 12, 30) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        putOption(QStringLiteral("Pay Period Start"), QString::fromUtf8(c.stored));
        const std::optional<PayPeriod> period = currentPayPeriod(dm(), today);
        ASSERT_EQ(period.has_value(), c.set);
        if (!period)
            continue;
        EXPECT_EQ(period->firstInstant(), db::naive(c.start));
        EXPECT_EQ(period->endExclusive(), db::naive(QDate(2025, 3, 15)));
    }
}

TEST_P(PayPeriodTest, DatesLineNamesTheWeekdays)
{
    formatSettings().shortDateFormat = QStringLiteral("m/d/yyyy");
    putOption(QStringLiteral("Pay Period Start"), QStringLiteral("45717"));
    const std::optional<PayPeriod> period = currentPayPeriod(dm(), QDate(2025, 3, 14));
    ASSERT_TRUE(period);
    EXPECT_EQ(period->datesLine(QStringLiteral("Pay Period: ")),
        QStringLiteral("Pay Period: Saturday, 3/1/2025   To: Friday, 3/14/2025"));
}

// Zones whose clocks go forward at midnight: on the day of the change there
// is no midnight at all.
struct MidnightChange {
    const char* zone;
    QDate day;
};
const MidnightChange kMidnightChanges[] = {
    { "America/Santiago", QDate(2025, 9, 7) },
    { "America/Asuncion", QDate(2024, 10, 6) },
    { "America/Havana", QDate(2025, 3, 9) },
    { "Asia/Beirut", QDate(2025, 3, 30) },
    { "Africa/Cairo", QDate(2025, 4, 25) },
};

TEST_P(PayPeriodTest, PeriodsMeetingAMissingMidnightKeepTheirRecords)
{
    formatSettings().shortDateFormat = QStringLiteral("m/d/yyyy");
    // Ana clocked in the day before the change, Ben on the day, Cy the day after.
    const QStringList codes = { QStringLiteral("101"), QStringLiteral("102"), QStringLiteral("103") };
    insertStaff({ codes[0], {}, 1, QStringLiteral("Full Time"), QStringLiteral("Ana"), QStringLiteral("Diaz") });
    insertStaff({ codes[1], {}, 1, QStringLiteral("Full Time"), QStringLiteral("Ben"), QStringLiteral("Egan") });
    insertStaff({ codes[2], {}, 1, QStringLiteral("Full Time"), QStringLiteral("Cy"), QStringLiteral("Fox") });
    const Money tips[] = { Money::fromCents(100), Money::fromCents(200), Money::fromCents(400) };
    struct Case {
        const char* period;
        int firstDay;
        int today;
        QList<int> staff;
    };
    // Days counted from the change day.
    const Case cases[] = {
        { "starting on the change day", 0, 1, { 1, 2 } },
        { "spanning it", -2, 1, { 0, 1, 2 } },
        { "ending on it", -2, 0, { 0, 1 } },
        { "ending the day before it", -2, -1, { 0 } },
    };
    ClockCorrectionModel correction(dm(), data());
    for (const MidnightChange& change : kMidnightChanges) {
        const TimeZoneOverride zone(change.zone);
        exec(QStringLiteral("DELETE FROM \"Hours\""));
        for (int i = 0; i < 3; ++i) {
            const QDate day = change.day.addDays(i - 1);
            insertShift({ codes[i], QStringLiteral("T"), day, db::naive(day, QTime(9, 0)), db::naive(day, QTime(17, 0)),
                480, tips[i] });
        }
        for (const Case& c : cases) {
            SCOPED_TRACE(QStringLiteral("%1, %2")
                             .arg(QString::fromUtf8(change.zone), QString::fromUtf8(c.period))
                             .toStdString());
            putOption(QStringLiteral("Pay Period Start"),
                QString::number(dateTimeToDayCount(db::naive(change.day.addDays(c.firstDay)))));
            const QDate today = change.day.addDays(c.today);
            const std::optional<PayPeriod> period = currentPayPeriod(dm(), today);
            ASSERT_TRUE(period);

            QStringList listed;
            for (const StaffInPeriod& member : staffInPeriod(data(), *period, PeriodStaff::All))
                listed << member.code;
            QStringList expected;
            Money total;
            for (int i : c.staff) {
                expected << codes[i];
                total += tips[i];
                EXPECT_EQ(correction.staffRecords(codes[i], *period).size(), 1) << codes[i].toStdString();
                EXPECT_EQ(cashTipRecords(data(), codes[i], *period).size(), 1) << codes[i].toStdString();
            }
            EXPECT_EQ(listed, expected);
            EXPECT_EQ(totalCashTips(data(), *period).toPlainString(), total.toPlainString());
            EXPECT_TRUE(period->datesLine(QString()).endsWith(
                QStringLiteral("   To: %1, %2")
                    .arg(QLocale::c().dayName(today.dayOfWeek()), today.toString(QStringLiteral("M/d/yyyy")))))
                << period->datesLine(QString()).toStdString();
        }
    }
}

CVN_DB_TEST_SUITE(PayPeriodTest);

} // namespace
