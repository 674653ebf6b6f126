// The time that passed between two stored wall-clock values, in the
// workstation's zone.

#include "db/DbTypes.h"
#include "support/TimeZoneOverride.h"

#include <gtest/gtest.h>

namespace
{

QDateTime at(int month, int day, int h, int m)
{
    return db::naive(QDate(2025, month, day), QTime(h, m));
}

// The same spans, in the workstation's zone and in a server's named zone
// while the workstation is in another.
TEST(ElapsedTimeTest, SkippedHoursReadAsBeforeTheChangeAndNoSpanIsNegative)
{
    struct Case {
        const char* what;
        QDateTime from;
        QDateTime to;
        qint64 msecs;
        qint64 minutes;
    };
    const Case cases[] = {
        { "an ordinary day", at(3, 3, 9, 0), at(3, 3, 17, 0), 480 * 60000, 480 },
        // 2:30 never showed on the clocks: it is read as 3:30 daylight time.
        { "from the skipped hour", at(3, 9, 2, 30), at(3, 9, 4, 0), 30 * 60000, 30 },
        { "into the skipped hour", at(3, 9, 1, 0), at(3, 9, 2, 30), 90 * 60000, 90 },
        { "backwards in every reading", at(11, 2, 3, 0), at(11, 2, 0, 30), -210 * 60000, 0 },
        { "backwards by a second", at(3, 3, 9, 0), at(3, 3, 9, 0).addSecs(-1), -1000, 0 },
    };
    struct Zone {
        const char* workstation;
        db::StampZone stamped;
    };
    const Zone zones[] = {
        { "America/New_York", db::StampZone::workstation() },
        { "UTC", db::StampZone::named(QTimeZone("America/New_York")) },
    };
    for (const Zone& zone : zones) {
        const TimeZoneOverride workstation(zone.workstation);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + ", workstation in " + zone.workstation);
            EXPECT_EQ(db::elapsedMsecs(c.from, c.to, zone.stamped), c.msecs);
            EXPECT_EQ(db::elapsedMinutes(c.from, c.to, zone.stamped), c.minutes);
        }
    }
}

TEST(DayCountTest, ConvertsBothWays)
{
    struct Case {
        double days;
        QDateTime value;
    };
    const Case cases[] = {
        { 0.0, db::naive(QDate(1899, 12, 30)) },
        { 45719.5, db::naive(QDate(2025, 3, 3), QTime(12, 0)) },
        { 45719.25, db::naive(QDate(2025, 3, 3), QTime(6, 0)) },
        { -1.25, db::naive(QDate(1899, 12, 29), QTime(6, 0)) },
        { 2.0, db::naive(QDate(1900, 1, 1)) },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(dayCountToDateTime(c.days), c.value) << c.days;
        EXPECT_DOUBLE_EQ(dateTimeToDayCount(c.value), c.days) << c.days;
    }
    // A fraction a hair below the next day is midnight of that day, not 23:59:59.999+.
    EXPECT_EQ(dayCountToDateTime(45719.9999999999), db::naive(QDate(2025, 3, 4)));
}

} // namespace
