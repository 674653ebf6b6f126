// The clock correction's decisions on both engines: the staff and record
// lists of the pay period, the totals, and the re-read and write of a
// corrected row with its audit row.

#include "timeclock/ClockCorrectionModel.h"
#include "timeclock/CorrectionDbTest.h"

#include <gtest/gtest.h>

namespace
{

class ClockCorrectionModelTest : public CorrectionDbTest
{
protected:
    PayPeriod period() { return *currentPayPeriod(dm(), QDate(2025, 3, 5)); }
    QStringList lines(const HoursList& list)
    {
        QStringList texts;
        for (const HoursLine& line : list.lines)
            texts << line.text;
        return texts;
    }
};

TEST_P(ClockCorrectionModelTest, StaffListNamesLastFirstOverTheWholePeriod)
{
    staff(QStringLiteral("100"), QStringLiteral("Maria"), QStringLiteral("Lopez"));
    staff(QStringLiteral("101"), QStringLiteral("James"), QStringLiteral("Carter   "));
    staff(QStringLiteral("102"), QVariant(), QStringLiteral("O'Brien"));
    staff(QStringLiteral("103"), QStringLiteral("Tom"), QStringLiteral("Becker"));
    staff(QStringLiteral("104"), QStringLiteral("Lee"), QStringLiteral("Wong"));
    staff(QStringLiteral("105"), QStringLiteral("Sam"), QStringLiteral("Adams"));
    const QDate day(2025, 3, 3);
    hours(QStringLiteral("100"), "T", at(3, 1, 0, 0), at(3, 1, 8, 0), 480, day);
    hours(QStringLiteral("100"), "T", at(3, 3, 9, 0), at(3, 3, 17, 0), 480, day);
    hours(QStringLiteral("101"), "B", at(3, 4, 12, 0), at(3, 4, 12, 20), 20, day);
    hours(QStringLiteral("102"), "T", at(3, 2, 9, 0), QDateTime(), 0, day);
    // The last instant of today belongs to the period; the ones around it do not.
    hours(QStringLiteral("104"), "T", at(3, 5, 23, 59, 59, 999), QDateTime(), 0, day);
    hours(QStringLiteral("103"), "T", at(2, 28, 23, 59, 59, 999), at(3, 1, 1, 0), 60, day);
    hours(QStringLiteral("105"), "T", at(3, 6, 0, 0), QDateTime(), 0, day);

    ClockCorrectionModel model(dm(), data());
    QStringList staffList;
    for (const StaffInPeriod& s : model.staffInPeriod(period()))
        staffList << s.code + u' ' + s.fullName;
    EXPECT_EQ(staffList,
        QStringList({ QStringLiteral("101 Carter, James"), QStringLiteral("100 Lopez, Maria"),
            QStringLiteral("102 O'Brien, "), QStringLiteral("104 Wong, Lee") }));
}

TEST_P(ClockCorrectionModelTest, RecordListGroupsByClockInDayWithTotalsAndBreakAllowance)
{
    const QString code = QStringLiteral("101");
    const QDate monday(2025, 3, 3);
    const QDate tuesday(2025, 3, 4);
    hours(code, "T", at(3, 3, 9, 0), at(3, 3, 17, 0), 480, monday, 2);
    const qint64 firstBreak = hours(code, "B", at(3, 3, 12, 0), at(3, 3, 12, 20), 20, monday);
    hours(code, "B", at(3, 3, 14, 0), at(3, 3, 14, 45), 45, monday);
    hours(code, "T", at(3, 4, 20, 0), at(3, 5, 0, 1), 241, tuesday, QVariant());
    // After midnight, on the business day before: a header of its own.
    hours(code, "T", at(3, 5, 0, 30), QDateTime(), 0, tuesday);
    hours(QStringLiteral("100"), "T", at(3, 3, 8, 0), at(3, 3, 9, 0), 60, monday);

    ClockCorrectionModel model(dm(), data());
    const QList<HoursRecord> records = model.staffRecords(code, period());
    const HoursList list = ClockCorrectionModel::buildList(records, 30, -1);
    EXPECT_EQ(lines(list),
        QStringList({
            QStringLiteral("//Monday - March 3, 2025"),
            QStringLiteral("Work\t3/3/2025\t9:00 am   Mar 3\t5:00 pm   Mar 3\t8.00\t2"),
            QStringLiteral("  *Break\t3/3/2025\t12:00 pm   Mar 3\t12:20 pm   Mar 3\t0.33\t1"),
            QStringLiteral("  *Break\t3/3/2025\t2:00 pm   Mar 3\t2:45 pm   Mar 3\t0.75\t1"),
            QStringLiteral("//Tuesday - March 4, 2025"),
            QStringLiteral("Work\t3/4/2025\t8:00 pm   Mar 4\t12:01 am   Mar 5\t4.02\t1"),
            QStringLiteral("//Wednesday - March 5, 2025"),
            QStringLiteral("Work\t3/4/2025\t12:30 am   Mar 5\t \t0.00\t1"),
        }));
    EXPECT_FALSE(list.lines[1].isHeader());
    EXPECT_TRUE(list.lines[4].isHeader());
    EXPECT_EQ(list.selected, 7) << "the latest line is selected after a change of staff";

    struct Case {
        int breakMinutes;
        const char* allowed;
        const char* total;
    };
    // Breaks of 20 and 45 against 30 allow 50 minutes; without the option none.
    for (const Case c : { Case { 30, "0.83", "12.85" }, Case { 0, "0.00", "12.02" } }) {
        const HoursList totals = ClockCorrectionModel::buildList(records, c.breakMinutes, -1);
        EXPECT_EQ(totals.totalBreakText(), QStringLiteral("Total Break Time Taken: 65"));
        EXPECT_EQ(totals.allowedBreakText(), QString::fromUtf8(c.allowed));
        EXPECT_EQ(totals.totalTimeText(), QString::fromUtf8(c.total));
    }

    EXPECT_EQ(ClockCorrectionModel::buildList(records, 30, firstBreak).selected, 2);
    EXPECT_EQ(ClockCorrectionModel::buildList(records, 30, 0).selected, -1);
    // One header and no record line: nothing to select.
    const HoursRecord other { 9, code, at(3, 3, 9, 0), QDateTime(), 0, QStringLiteral("X"), monday, 1 };
    const HoursList lone = ClockCorrectionModel::buildList({ other }, 30, -1);
    EXPECT_EQ(lone.lines.size(), 1);
    EXPECT_EQ(lone.selected, -1);
}

TEST(ClockCorrectionHours, KeepSixSignificantDigits)
{
    struct Case {
        double hours;
        const char* text;
    };
    for (const Case c :
        { Case { 0, "0.00" }, Case { 12345.678, "12345.70" }, Case { 123456.7, "123457.00" }, Case { 2.005, "2.01" } })
        EXPECT_EQ(formatHours(c.hours), QString::fromUtf8(c.text)) << c.hours;
}

TEST_P(ClockCorrectionModelTest, CorrectionsWriteOnlyTheirFieldsAndAuditTheChange)
{
    staff(QStringLiteral("101"), QStringLiteral("James"), QStringLiteral("Carter"));
    const QDate monday(2025, 3, 3);
    const qint64 shift = hours(QStringLiteral("101"), "T", at(3, 3, 9, 12, 30), at(3, 3, 17, 0), 467, monday);
    const qint64 open = hours(QStringLiteral("101"), "T", at(3, 4, 9, 0), QDateTime(), 5, monday);
    ClockCorrectionModel model(dm(), data());

    ASSERT_EQ(model.correctIn(*model.findRecord(shift), at(3, 3, 9, 0), QDate(2025, 3, 3), 2, QStringLiteral("100")),
        CorrectionResult::Written);
    EXPECT_EQ(row(shift), QStringLiteral("03-03 09:00:00.000|03-03 17:00:00.000|480|100 1| 0|03-03|2|5"));

    // An open shift keeps its minutes when its clock-in moves, and closes
    // with its clock-out.
    ASSERT_EQ(model.correctIn(*model.findRecord(open), at(3, 4, 8, 0), QDate(2025, 3, 4), 1, QStringLiteral("100")),
        CorrectionResult::Written);
    EXPECT_EQ(row(open), QStringLiteral("03-04 08:00:00.000|-|5|100 1| 0|03-04|1|5"));
    ASSERT_EQ(model.correctOut(*model.findRecord(open), at(3, 4, 16, 0, 59, 999), 3, QStringLiteral("100")),
        CorrectionResult::Written);
    EXPECT_EQ(row(open), QStringLiteral("03-04 08:00:00.000|03-04 16:00:59.999|480|100 1|100 1|03-04|3|5"));

    EXPECT_EQ(audit(),
        QStringList({
            QStringLiteral("Change|100|Manager 100 did a time clock IN correction for staff member 101. The hours "
                           "were changed from 3/3/2025 9:12 am to 3/3/2025 9:00 am."),
            QStringLiteral("Change|100|Manager 100 did a time clock IN correction for staff member 101. The hours "
                           "were changed from 3/4/2025 9:00 am to 3/4/2025 8:00 am."),
            QStringLiteral("Change|100|Manager 100 did a time clock OUT correction for staff member 101. The hours "
                           "were changed from (none) to 3/4/2025 4:00 pm."),
        }));
}

TEST_P(ClockCorrectionModelTest, ClockInMayEqualTheClockOutButNotPassIt)
{
    const QDate monday(2025, 3, 3);
    struct Case {
        const char* what;
        bool in;
        QDateTime time;
        CorrectionResult result;
        const char* stored;
    };
    const Case cases[] = {
        { "in at the out", true, at(3, 3, 17, 0), CorrectionResult::Written,
            "03-03 17:00:00.000|03-03 17:00:00.000|0|M 1| 0|03-03|1|5" },
        { "in a minute after", true, at(3, 3, 17, 1), CorrectionResult::InAfterOut,
            "03-03 09:00:00.000|03-03 17:00:00.000|480| 0| 0|03-03|1|5" },
        { "out at the in", false, at(3, 3, 9, 0), CorrectionResult::Written,
            "03-03 09:00:00.000|03-03 09:00:00.000|0| 0|M 1|03-03|1|5" },
        { "out a minute before", false, at(3, 3, 8, 59, 59, 999), CorrectionResult::OutBeforeIn,
            "03-03 09:00:00.000|03-03 17:00:00.000|480| 0| 0|03-03|1|5" },
    };
    ClockCorrectionModel model(dm(), data());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const qint64 number = hours(QStringLiteral("101"), "T", at(3, 3, 9, 0), at(3, 3, 17, 0), 480, monday);
        const HoursRecord seen = *model.findRecord(number);
        const CorrectionResult result = c.in ? model.correctIn(seen, c.time, monday, 1, QStringLiteral("M"))
                                             : model.correctOut(seen, c.time, 1, QStringLiteral("M"));
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(row(number), QString::fromUtf8(c.stored));
    }
    EXPECT_EQ(audit().size(), 2) << "only the written corrections are audited";
}

// A corrected shift across a change of the clocks gets the minutes that
// really passed in the zone the times were stamped in, whatever the
// workstation's, and its ends are compared as the time that passed.
TEST_P(ClockCorrectionModelTest, CorrectionsAcrossAChangeOfTheClocksCountTheTimeThatPassed)
{
    const auto t = [](int year, int month, int day, int h, int m, int s = 0, int ms = 0) {
        return db::naive(QDate(year, month, day), QTime(h, m, s, ms));
    };
    struct Case {
        const char* zone;
        QDateTime in;
        QDateTime out;
        bool correctIn;
        QDateTime corrected;
        int minutes;
    };
    const Case cases[] = {
        { "America/New_York", t(2025, 11, 2, 0, 30), QDateTime(), false, t(2025, 11, 2, 3, 30, 59, 999), 240 },
        // Daylight time's 1:30 to standard time's 1:20.
        { "America/New_York", t(2025, 11, 2, 1, 0), t(2025, 11, 2, 1, 20, 59, 999), true, t(2025, 11, 2, 1, 30), 50 },
        { "America/New_York", t(2025, 3, 9, 1, 30), QDateTime(), false, t(2025, 3, 9, 3, 30, 59, 999), 60 },
        { "Australia/Lord_Howe", t(2025, 4, 6, 1, 0), QDateTime(), false, t(2025, 4, 6, 3, 0, 59, 999), 150 },
        { "Australia/Lord_Howe", t(2025, 10, 5, 0, 0), t(2025, 10, 5, 3, 0, 59, 999), true, t(2025, 10, 5, 1, 0), 90 },
        // A server kept on UTC sees no change at all.
        { "UTC", t(2025, 3, 9, 1, 30), QDateTime(), false, t(2025, 3, 9, 3, 30, 59, 999), 120 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(
            QStringLiteral("%1 %2").arg(QString::fromUtf8(c.zone), db::dateTimeText(c.corrected)).toStdString());
        const StampedConnection stamped = openStampedIn(QStringLiteral("stamped"), c.zone);
        ClockCorrectionModel model(dm(), stamped.db);
        const qint64 number = hours(QStringLiteral("101"), "T", c.in, c.out, 0, c.in.date());
        const HoursRecord seen = *model.findRecord(number);
        ASSERT_EQ(c.correctIn ? model.correctIn(seen, c.corrected, c.in.date(), 1, QStringLiteral("M"))
                              : model.correctOut(seen, c.corrected, 1, QStringLiteral("M")),
            CorrectionResult::Written);
        EXPECT_EQ(model.findRecord(number)->minutes, c.minutes);
    }
}

// Another workstation writes the row while the dialog is open.
TEST_P(ClockCorrectionModelTest, WritesFromAnotherWorkstationAreKept)
{
    const QDate monday(2025, 3, 3);
    const Database other = openDatabase(QStringLiteral("other workstation"));
    const auto clockOut = [&](qint64 number) {
        other.execute(QStringLiteral("UPDATE \"Hours\" SET \"Time Out\" = ?, \"Minutes\" = ?, \"Cash Tips\" = ? "
                                     "WHERE \"Number\" = ? AND \"Time Out\" IS NULL"),
            { db::dateTimeText(at(3, 3, 17, 0)), 480, other.dialect().moneyValue(Money::fromCents(1200)), number });
    };
    ClockCorrectionModel model(dm(), data());

    // A clock-out written meanwhile is not written over by an OUT correction.
    const qint64 outCase = hours(QStringLiteral("101"), "T", at(3, 3, 9, 0), QDateTime(), 0, monday);
    HoursRecord seen = *model.findRecord(outCase);
    clockOut(outCase);
    EXPECT_EQ(
        model.correctOut(seen, at(3, 3, 16, 0, 59, 999), 1, QStringLiteral("M")), CorrectionResult::ChangedElsewhere);
    EXPECT_EQ(row(outCase), QStringLiteral("03-03 09:00:00.000|03-03 17:00:00.000|480| 0| 0|03-03|1|12"));

    // Nor reopened by an IN correction: its minutes follow the new clock-in.
    const qint64 inCase = hours(QStringLiteral("102"), "T", at(3, 3, 9, 0), QDateTime(), 0, monday);
    seen = *model.findRecord(inCase);
    clockOut(inCase);
    EXPECT_EQ(model.correctIn(seen, at(3, 3, 8, 30), monday, 1, QStringLiteral("M")), CorrectionResult::Written);
    EXPECT_EQ(row(inCase), QStringLiteral("03-03 08:30:00.000|03-03 17:00:00.000|510|M 1| 0|03-03|1|12"));

    // The row deleted meanwhile.
    seen = *model.findRecord(inCase);
    other.execute(QStringLiteral("DELETE FROM \"Hours\" WHERE \"Number\" = ?"), { inCase });
    EXPECT_EQ(model.correctIn(seen, at(3, 3, 8, 0), monday, 1, QStringLiteral("M")), CorrectionResult::RecordNotFound);
    EXPECT_EQ(audit().size(), 1);
}

CVN_DB_TEST_SUITE(ClockCorrectionModelTest);

} // namespace
