// The clock entries' road on a small restaurant, on both engines, with the
// screen and its dialogs replaced by a recording stand-in.

#include "timeclock/ClockEntries.h"
#include "dbsetup/Schema.h"
#include "format/FormatSettings.h"
#include "format/NumberText.h"
#include "reportengine/ReportEngine.h"
#include "support/DataModuleTest.h"
#include "support/Fakes.h"
#include "support/FileModes.h"
#include "support/LinkCuttingProxy.h"
#include "support/MessageLanguage.h"
#include "support/RecordingScreen.h"
#include "timeclock/ClockCorrectionModel.h"
#include "timeclock/KeptEntryFiles.h"
#include "timeclock/UnconfirmedEntry.h"
#include "timeclock/WorkstationProcess.h"

#include <QLocale>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace
{

const QDate kDay(2025, 3, 3);

QDateTime at(int h, int m, int s = 0)
{
    return db::naive(kDay, QTime(h, m, s));
}

class ClockEntriesTest : public DataModuleTest
{
protected:
    void SetUp() override
    {
        DataModuleTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        setServerTime(clock, at(9, 0));
        session.FCurrentBusinessDay = kDay;
        session.FBreakMinutes = 15;
        formatSettings().shortDateFormat = QStringLiteral("m/d/yyyy");
        staff("100", "1234", "Maria", "Lopez", 1, "Full Time", "Manager", "");
        staff("101", "1111", "James", "Carter", 3, "Full Time", "Cook", "");
        staff("102", "2222", "Aisha", "Khan", 3, "Part Time", "Server", "Bartender");
        staff("105", "4444", "Lee", "Wong", 3, "Former Employee", "Dishwasher", "");
        for (int group : { 1, 3 })
            exec(QStringLiteral("INSERT INTO \"Groups\" (\"Number\", \"Description\") VALUES (?, ?)"),
                { group, QStringLiteral("g") });
        exec(QStringLiteral("INSERT INTO \"Permissions\" (\"Group Number\", \"Operation\") VALUES (3, 73)"));
        option("Early Clock In Allowance", "10");
        option("Late Clock Out Allowance", "15");
        option("Ask for Clock Out Tips", "T");
        option("Time Receipt Template", "7");
        option("Pay Period Start", "45717"); // 1 March 2025
        option("Pay Period End", "45730"); // 14 March 2025
    }

    void staff(const char* code, const char* pin, const char* first, const char* last, int group, const char* status,
        const char* title, const char* title2)
    {
        insertStaff({ code, pin, group, status, first, last, title, title2, QString() });
    }
    void option(const char* key, const char* value) { putOption(QString::fromUtf8(key), QString::fromUtf8(value)); }
    void schedule(const char* code, const QDateTime& start, const QDateTime& end)
    {
        DbQuery q(data(),
            QStringLiteral("INSERT INTO \"WorkScheduleItem\" (\"Staff Code\", \"Position\", "
                           "\"Schedule Day\", \"Start Time\", \"End Time\") VALUES (?, 1, ?, ?, ?)"));
        q.bind(code).bind(kDay).bind(start).bind(end).exec();
    }
    void order(const char* server, const QVariant& driver, bool delivery)
    {
        DbQuery q(data(),
            QStringLiteral("INSERT INTO \"Order\" (\"Server\", \"Driver\", \"Delivery\", \"Status\", "
                           "\"Business Day\") VALUES (?, ?, ?, ?, ?)"));
        q.bind(server).bind(driver).bind(delivery).bind("Open").bind(kDay).exec();
    }
    // Types the PIN and runs the entry at the given moment.
    bool run(
        ClockEntries& entries, const char* pin, const QDateTime& when, bool in, bool tips = false, bool receipt = false)
    {
        setServerTime(clock, when);
        session.FPassword = QString::fromUtf8(pin);
        return entries.ClockInOut(in, tips, false, false, receipt);
    }
    QStringList audit()
    {
        QStringList rows;
        DbQuery q(data(),
            QStringLiteral("SELECT \"Type\", \"User Code\", \"Description\" FROM \"Audit\" "
                           "ORDER BY \"Number\""));
        q.exec();
        while (q.next())
            rows << q.text(0) + u'|' + q.text(1) + u'|' + q.text(2).section(QStringLiteral("\r\n"), 1);
        return rows;
    }

    // The staff member's open rows, as "Type hh:mm" of their Time In.
    QStringList openRowsOf(const char* code)
    {
        QStringList rows;
        DbQuery q(data(),
            QStringLiteral("SELECT \"Type\", \"Time In\" FROM \"Hours\" WHERE \"Staff Code\" = ? AND "
                           "\"Time Out\" IS NULL ORDER BY \"Number\""));
        q.bind(code).exec();
        while (q.next())
            rows << q.text(0) + u' ' + q.dateTime(1).toString(QStringLiteral("hh:mm"));
        return rows;
    }

    int rowsOf(const char* code)
    {
        return scalar(QStringLiteral("SELECT COUNT(*) FROM \"Hours\" WHERE \"Staff Code\" = ?"), { code }).toInt();
    }

    FakeClock clock;
    FakeBeeper beeper;
    RecordingScreen screen;
    ClockSession session;
};

TEST_P(ClockEntriesTest, EarlyClockInPassesAtTheAllowanceAndNeedsApprovalBeyondIt)
{
    ClockEntries entries(screen, session, dm(), data(), sessionDay(session));
    schedule("101", at(9, 0), at(17, 0));

    ASSERT_TRUE(run(entries, "1111", at(8, 49, 30), true));
    EXPECT_EQ(screen.display, QStringLiteral("Hello James"));
    EXPECT_TRUE(session.FPassword.isEmpty());
    EXPECT_TRUE(screen.asked.isEmpty());
    exec(QStringLiteral("DELETE FROM \"Hours\""));

    EXPECT_FALSE(run(entries, "1111", at(8, 48, 30), true));
    EXPECT_EQ(screen.asked, QList<int>({ 73 }));
    EXPECT_EQ(screen.errors,
        QStringList({ QStringLiteral("You attempted to clock in more than 10 minutes before schedule time, without "
                                     "manager approval.") }));
    EXPECT_EQ(audit(),
        QStringList({ QStringLiteral("Access|101|Access denied. Manager approval required for clock in "
                                     "before scheduled time.  Staff Member: 101") }));
    EXPECT_TRUE(session.FPassword.isEmpty());
    EXPECT_EQ(openRows("101"), 0);
    EXPECT_EQ(beeper.count, 0);

    screen.approve = true;
    EXPECT_TRUE(run(entries, "1111", at(8, 48, 30), true));
    EXPECT_EQ(openRows("101"), 1);

    // Two schedule rows for the day: no test at all.
    exec(QStringLiteral("DELETE FROM \"Hours\""));
    schedule("101", at(9, 0), at(12, 0));
    screen.approve = false;
    screen.asked.clear();
    EXPECT_TRUE(run(entries, "1111", at(7, 0), true));
    EXPECT_TRUE(screen.asked.isEmpty());

    // The position chosen decides whose schedule counts: position 1's holds
    // Aisha back, position 2 has none.
    schedule("102", at(9, 0), at(17, 0));
    screen.position = 2;
    EXPECT_TRUE(run(entries, "2222", at(7, 0), true));
    EXPECT_TRUE(screen.asked.isEmpty());
    exec(QStringLiteral("DELETE FROM \"Hours\""));
    screen.position = 1;
    EXPECT_FALSE(run(entries, "2222", at(7, 0), true));
    EXPECT_EQ(screen.asked, QList<int>({ 73 }));
}

TEST_P(ClockEntriesTest, RefusalsBeepClearAndAuditAsTheyShould)
{
    ClockEntries entries(screen, session, dm(), data(), sessionDay(session));

    EXPECT_FALSE(run(entries, "4444", at(9, 0), true));
    EXPECT_EQ(screen.errors.last(), QStringLiteral("Staff member is a Former Employee"));
    EXPECT_EQ(beeper.count, 1);
    EXPECT_TRUE(session.FPassword.isEmpty());
    EXPECT_EQ(audit().last(),
        QStringLiteral("Access|105|Access denied trying to do a time clock entry.  Staff Member "
                       "105 is a former employee."));

    EXPECT_FALSE(run(entries, "9999", at(9, 0), true));
    EXPECT_EQ(screen.errors.last(), QStringLiteral("Invalid PIN"));
    EXPECT_EQ(beeper.count, 2);

    // Without permission 74 and without a manager: audit, "Access Denied!", the PIN stays.
    exec(QStringLiteral("INSERT INTO \"Permissions\" (\"Group Number\", \"Operation\") VALUES (3, 74)"));
    EXPECT_FALSE(run(entries, "1111", at(9, 0), false));
    EXPECT_EQ(screen.errors.last(), QStringLiteral("Access Denied!"));
    EXPECT_EQ(session.FPassword, QStringLiteral("1111"));
    EXPECT_EQ(beeper.count, 2);
    EXPECT_EQ(audit().last(),
        QStringLiteral("Access|101|Access denied. Manager approval required for clock out.  "
                       "Staff Member: 101"));
    screen.approve = true;
    EXPECT_TRUE(run(entries, "1111", at(9, 0), true));

    // Twice in: refused; out when not in: refused without an audit row.
    EXPECT_FALSE(run(entries, "1111", at(9, 5), true));
    EXPECT_EQ(screen.errors.last(),
        QStringLiteral("James Carter is already clocked in! See supervisor to make a time clock correction."));
    EXPECT_EQ(audit().last(), QStringLiteral("Access|101|Staff Member 101 has already clocked in!"));
    const int auditRows = audit().size();
    EXPECT_FALSE(run(entries, "1234", at(9, 5), false));
    EXPECT_EQ(screen.errors.last(), QStringLiteral("Maria Lopez has not clocked in!"));
    EXPECT_EQ(audit().size(), auditRows);
}

// The receipt hands over the pay period in the workstation's short date
// format; a day its two-digit year cannot carry (read back 1950-2049) goes
// as the database writes it.
TEST_P(ClockEntriesTest, TheReceiptsPeriodIsInTheShortDateFormat)
{
    const struct {
        const char* locale;
        const char* shortDate; // null: the region's own
        QDate start;
        QDate end;
        const char* period;
    } cases[] = {
        { "en_US", "m/d/yyyy", QDate(2025, 3, 1), QDate(2025, 3, 15), "3/1/2025,3/15/2025" },
        { "en_US", nullptr, QDate(2025, 3, 1), QDate(2025, 3, 15), "3/1/25,3/15/25" },
        { "de_DE", "dd/mm/yyyy", QDate(2025, 3, 1), QDate(2025, 3, 15), "01.03.2025,15.03.2025" },
        { "de_DE", nullptr, QDate(2025, 3, 1), QDate(2025, 3, 15), "01.03.25,15.03.25" },
        { "de_DE", nullptr, QDate(2049, 12, 18), QDate(2050, 1, 1), "2049-12-18,2050-01-01" },
    };
    ClockEntries entries(screen, session, dm(), data(), sessionDay(session));
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.locale) + " " + (c.shortDate ? c.shortDate : "") + " " + c.period);
        initFormatSettings(QLocale(QString::fromLatin1(c.locale)));
        if (c.shortDate)
            formatSettings().shortDateFormat = QString::fromLatin1(c.shortDate);
        option("Pay Period Start", QByteArray::number(dateTimeToDayCount(db::naive(c.start))).constData());
        option("Pay Period End", QByteArray::number(dateTimeToDayCount(db::naive(c.end))).constData());
        screen.receipts.clear();
        ASSERT_TRUE(run(entries, "1234", at(9, 0), true));
        ASSERT_TRUE(run(entries, "1234", at(10, 0), false, false, true));
        EXPECT_EQ(screen.receipts,
            QStringList({ QStringLiteral("7|Staff;Code;Staff Code;0;100;F;|Hours;Business Day;Business Day;8;")
                + QString::fromLatin1(c.period) + QStringLiteral(";F;") }));
    }
}

TEST_P(ClockEntriesTest, ShiftMinutesTipsAndTheReceipt)
{
    ClockEntries entries(screen, session, dm(), data(), sessionDay(session));
    ASSERT_TRUE(run(entries, "1234", at(9, 0, 0), true));
    screen.tips = Money::fromRaw(125000);
    ASSERT_TRUE(run(entries, "1234", at(12, 0, 0), false, true, true));
    EXPECT_EQ(screen.display, QStringLiteral("Goodbye Maria"));
    DbQuery row(data(),
        QStringLiteral("SELECT \"Minutes\", \"Cash Tips\", \"Time Out\", \"Date Modified\", \"Type\", "
                       "\"Status\", \"Posted\", \"Business Day\", \"Position\" FROM \"Hours\""));
    row.exec();
    ASSERT_TRUE(row.next());
    EXPECT_EQ(row.integer(0), 180);
    EXPECT_EQ(row.money(1), Money::fromRaw(125000));
    EXPECT_EQ(row.dateTime(2), at(12, 0));
    EXPECT_EQ(row.dateTime(3), at(12, 0));
    EXPECT_EQ(row.text(4), QStringLiteral("T"));
    EXPECT_EQ(row.text(5), QStringLiteral("Pending"));
    EXPECT_FALSE(row.boolean(6));
    EXPECT_EQ(row.date(7), kDay);
    EXPECT_EQ(row.integer(8), 1);
    EXPECT_EQ(screen.receipts,
        QStringList({ QStringLiteral("7|Staff;Code;Staff Code;0;100;F;|"
                                     "Hours;Business Day;Business Day;8;3/1/2025,3/14/2025;F;") }));

    // 59.999 seconds short of a minute count as no minute.
    ASSERT_TRUE(run(entries, "1234", at(13, 0, 0), true));
    EXPECT_TRUE(run(entries, "1234", db::naive(kDay, QTime(13, 0, 59, 999)), false, false, false));
    EXPECT_EQ(scalar(QStringLiteral("SELECT \"Minutes\" FROM \"Hours\" ORDER BY \"Number\" DESC")).toInt(), 0);

    // Without a pay-period end nothing prints and the clock-out still succeeds.
    option("Pay Period End", "");
    ASSERT_TRUE(run(entries, "1234", at(14, 0), true));
    EXPECT_TRUE(run(entries, "1234", at(15, 0), false, false, true));
    EXPECT_EQ(screen.receipts.size(), 1);
}

// The business day turns over while the clock is up (the day closed, the
// next one begun): each clock-in reads it afresh from its source and writes
// it, and nothing else reads it.
TEST_P(ClockEntriesTest, EachClockInReadsTheBusinessDayItWrites)
{
    const QDate nextDay = kDay.addDays(1);
    QDate current = kDay;
    int reads = 0;
    ClockEntries entries(screen, session, dm(), data(), [&] {
        ++reads;
        return current;
    });
    ASSERT_TRUE(run(entries, "1234", at(9, 0), true));
    current = nextDay;
    ASSERT_TRUE(run(entries, "1234", at(10, 0), false));
    EXPECT_FALSE(run(entries, "9999", at(10, 30), true));
    EXPECT_EQ(reads, 1);
    ASSERT_TRUE(run(entries, "1234", at(11, 0), true));
    EXPECT_EQ(reads, 2);
    EXPECT_EQ(session.FCurrentBusinessDay, nextDay);

    DbQuery days(data(), QStringLiteral("SELECT \"Business Day\" FROM \"Hours\" ORDER BY \"Number\""));
    days.exec();
    QList<QDate> written;
    while (days.next())
        written << days.date(0);
    EXPECT_EQ(written, QList<QDate>({ kDay, nextDay }));
}

// Shifts and breaks across the nights the clocks change: the minutes are the
// time that passed in the zone the times were stamped in, whatever the wall
// clock read at each end and whatever the workstation's zone.
TEST_P(ClockEntriesTest, MinutesAreTheTimeWorkedAcrossAChangeOfTheClocks)
{
    struct Case {
        const char* zone;
        QDateTime in;
        QDateTime out;
        qint64 minutes;
    };
    const auto t
        = [](int year, int month, int day, int h, int m) { return db::naive(QDate(year, month, day), QTime(h, m)); };
    const Case cases[] = {
        // Back an hour at 2:00 daylight time.
        { "America/New_York", t(2025, 11, 2, 0, 30), t(2025, 11, 2, 3, 30), 240 },
        { "America/New_York", t(2025, 11, 2, 1, 30), t(2025, 11, 2, 1, 20), 50 },
        { "America/New_York", t(2025, 11, 1, 22, 0), t(2025, 11, 2, 6, 0), 540 },
        // Forward an hour at 2:00.
        { "America/New_York", t(2025, 3, 9, 1, 30), t(2025, 3, 9, 3, 30), 60 },
        { "America/New_York", t(2025, 3, 8, 22, 0), t(2025, 3, 9, 6, 0), 420 },
        // Back half an hour at 2:00, forward half an hour at 2:00.
        { "Australia/Lord_Howe", t(2025, 4, 6, 1, 0), t(2025, 4, 6, 3, 0), 150 },
        { "Australia/Lord_Howe", t(2025, 4, 6, 1, 45), t(2025, 4, 6, 1, 35), 20 },
        { "Australia/Lord_Howe", t(2025, 10, 5, 1, 0), t(2025, 10, 5, 3, 0), 90 },
        // A server kept on UTC sees no change at all.
        { "UTC", t(2025, 3, 9, 1, 30), t(2025, 3, 9, 3, 30), 120 },
    };
    const auto lastMinutes
        = [this] { return scalar(QStringLiteral("SELECT \"Minutes\" FROM \"Hours\" ORDER BY \"Number\" DESC")); };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2 to %3")
                         .arg(QString::fromUtf8(c.zone), db::dateTimeText(c.in), db::dateTimeText(c.out))
                         .toStdString());
        const StampedConnection stamped = openStampedIn(QStringLiteral("stamped"), c.zone);
        ClockEntries entries(screen, session, dm(), stamped.db, sessionDay(session));
        ASSERT_TRUE(run(entries, "1234", c.in, true));
        ASSERT_TRUE(run(entries, "1234", c.out, false));
        EXPECT_EQ(lastMinutes().toLongLong(), c.minutes);
    }

    // A break of 17 minutes, 15 allowed, begun before the change and ended after it.
    struct Break {
        const char* zone;
        QDateTime start;
        QDateTime end;
    };
    const Break breaks[] = {
        { "America/New_York", t(2025, 11, 2, 1, 55), t(2025, 11, 2, 1, 12) },
        { "Australia/Lord_Howe", t(2025, 10, 5, 1, 55), t(2025, 10, 5, 2, 42) },
    };
    for (const Break& b : breaks) {
        SCOPED_TRACE(b.zone);
        const StampedConnection stamped = openStampedIn(QStringLiteral("stamped"), b.zone);
        ClockEntries entries(screen, session, dm(), stamped.db, sessionDay(session));
        ASSERT_TRUE(run(entries, "1234", b.start.addSecs(-3600), true));
        setServerTime(clock, b.start);
        session.FPassword = QStringLiteral("1234");
        entries.startBreak();
        setServerTime(clock, b.end);
        session.FPassword = QStringLiteral("1234");
        entries.endBreak();
        EXPECT_EQ(screen.display, QStringLiteral("2 minutes over limit for Maria"));
        EXPECT_EQ(
            scalar(QStringLiteral("SELECT \"Minutes\" FROM \"Hours\" WHERE \"Type\" = 'B' ORDER BY \"Number\" DESC"))
                .toInt(),
            17);
        ASSERT_TRUE(run(entries, "1234", b.end.addSecs(3600), false));
    }
}

// Cash tips recorded on the open shift stay: a clock-out adds the tips its
// dialog reports to them (Done at 0.00 adds nothing), also when another
// workstation records them while the dialog is open.
TEST_P(ClockEntriesTest, AClockOutAddsItsTipsToThoseRecordedDuringTheShift)
{
    enum class Recorded { Before, WhileTheDialogIsOpen };
    struct Case {
        const char* name;
        std::optional<qint64> recorded;
        Recorded when;
        std::optional<qint64> reported; // none: the clock-out asks no tips
        qint64 stored;
    };
    const Case cases[] = {
        { "asked none", 725, Recorded::Before, std::nullopt, 725 },
        { "nothing anywhere", std::nullopt, Recorded::Before, std::nullopt, 0 },
        { "more reported", 1250, Recorded::Before, 500, 1750 },
        { "Done at 0.00", 1250, Recorded::Before, 0, 1250 },
        { "recorded elsewhere meanwhile", 1250, Recorded::WhileTheDialogIsOpen, 500, 1750 },
    };
    const Database other = openDatabase(QStringLiteral("other workstation"));
    const auto record = [&other](qint64 cents) {
        DbQuery edit(other, QStringLiteral("UPDATE \"Hours\" SET \"Cash Tips\" = ? WHERE \"Time Out\" IS NULL"));
        edit.bind(Money::fromCents(cents)).exec();
    };
    ClockEntries entries(screen, session, dm(), data(), sessionDay(session));
    int hour = 9;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(run(entries, "1234", at(hour, 0), true));
        screen.duringDialog = nullptr;
        if (c.recorded && c.when == Recorded::Before)
            record(*c.recorded);
        else if (c.recorded)
            screen.duringDialog = [&] { record(*c.recorded); };
        screen.tips = Money::fromCents(c.reported.value_or(0));
        ASSERT_TRUE(run(entries, "1234", at(hour, 30), false, c.reported.has_value()));
        const QVariant stored = scalar(QStringLiteral("SELECT \"Cash Tips\" FROM \"Hours\" ORDER BY \"Number\" DESC"));
        EXPECT_FALSE(stored.isNull());
        EXPECT_EQ(readMoney(stored).toPlainString(), Money::fromCents(c.stored).toPlainString());
        ++hour;
    }
}

TEST_P(ClockEntriesTest, AReceiptForAStaffCodeHoldingTheSeparatorIsRefusedNotPrinted)
{
    // Read back, the code "A;B" would select staff member A's hours.
    staff("A", "5555", "Ann", "Other", 1, "Full Time", "Cook", "");
    staff("A;B", "4321", "Abe", "Semi", 1, "Full Time", "Cook", "");
    ClockEntries entries(screen, session, dm(), data(), sessionDay(session));
    ASSERT_TRUE(run(entries, "4321", at(9, 0), true));
    EXPECT_THROW(run(entries, "4321", at(12, 0), false, false, true), ReportError);
    EXPECT_TRUE(screen.receipts.isEmpty());
    EXPECT_TRUE(openRowsOf("A;B").isEmpty()) << "the clock-out itself is written";
}

TEST_P(ClockEntriesTest, BreaksReportTheirLengthAgainstTheLimit)
{
    ClockEntries entries(screen, session, dm(), data(), sessionDay(session));
    ASSERT_TRUE(run(entries, "1234", at(9, 0), true));
    struct Case {
        int minutes;
        const char* text;
        int beeps;
    };
    const Case cases[] = {
        { 17, "2 minutes over limit for Maria", 1 },
        { 16, "1 minute over limit for Maria", 1 },
        { 15, "Return from break for Maria", 0 },
    };
    QDateTime t = at(10, 0);
    for (const Case& c : cases) {
        setServerTime(clock, t);
        session.FPassword = QStringLiteral("1234");
        entries.startBreak();
        EXPECT_EQ(screen.display, QStringLiteral("15 minute break for Maria"));
        EXPECT_EQ(openRows("100"), 1);
        EXPECT_EQ(scalar(QStringLiteral("SELECT \"Type\" FROM \"Hours\" WHERE \"Time Out\" IS NULL")).toString(),
            QStringLiteral("B"));
        const int beeps = beeper.count;
        t = t.addSecs(c.minutes * 60);
        setServerTime(clock, t);
        session.FPassword = QStringLiteral("1234");
        entries.endBreak();
        EXPECT_EQ(screen.display, QString::fromUtf8(c.text));
        EXPECT_EQ(beeper.count - beeps, c.beeps) << c.minutes;
        EXPECT_EQ(scalar(QStringLiteral("SELECT \"Type\" FROM \"Hours\" WHERE \"Time Out\" IS NULL")).toString(),
            QStringLiteral("T"));
        t = t.addSecs(3600);
    }
    // Breaks ask no tips and print nothing; their Cash Tips are 0.
    EXPECT_TRUE(screen.receipts.isEmpty());
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM \"Hours\" WHERE \"Cash Tips\" <> 0")).toInt(), 0);
}

TEST_P(ClockEntriesTest, OpenOrdersAndLateClockOutsAreRefused)
{
    ClockEntries entries(screen, session, dm(), data(), sessionDay(session));
    schedule("101", at(9, 0), at(17, 0));
    ASSERT_TRUE(run(entries, "1111", at(9, 0), true));
    order("101", QVariant(), false); // a dine-in order with no driver at all still blocks
    order("999", QStringLiteral("101"), true);

    EXPECT_FALSE(run(entries, "1111", at(17, 0), false));
    EXPECT_EQ(screen.errors,
        QStringList({ QStringLiteral("Staff 101 has open orders. \n\rAll open orders must be resolved before "
                                     "clocking out."),
            QStringLiteral("Staff 101 has open delivery orders. \n\rAll open orders must be resolved "
                           "before clocking out.") }));
    EXPECT_EQ(audit(),
        QStringList({ QStringLiteral("Access|101|Staff Member 101 tried to clock out, but has open orders!"),
            QStringLiteral("Access|101|Staff Member 101 tried to clock out, but has open "
                           "delivery orders!") }));
    EXPECT_EQ(beeper.count, 2);
    EXPECT_EQ(openRows("101"), 1);

    option("Clock Out with Open Orders", "T");
    option("Clock Out with Open Delivery Orders", "T");
    screen.errors.clear();
    EXPECT_FALSE(run(entries, "1111", at(17, 16, 30), false));
    EXPECT_EQ(screen.asked, QList<int>({ 73 }));
    EXPECT_EQ(screen.errors,
        QStringList({ QStringLiteral("You attempted to clock out more than 15 minutes past "
                                     "schedule time, without manager approval.") }));
    EXPECT_EQ(audit().last(),
        QStringLiteral("Access|101|Access denied. Manager approval required for clock out past "
                       "scheduled time.  Staff Member: 101"));
    EXPECT_TRUE(run(entries, "1111", at(17, 15, 30), false));
}

// The rows carry the server's time, read with the open row, not the
// workstation's; a server that gives no time stops the entry unwritten.
TEST_P(ClockEntriesTest, StampsCarryTheServersTime)
{
    ClockEntries entries(screen, session, dm(), data(), sessionDay(session));
    const bool serverKeepsTime = !data().dialect().isEmbedded();
    clock.set(at(9, 0));
    stubServerClock(data(), at(9, 7));
    session.FPassword = QStringLiteral("1111");
    ASSERT_TRUE(entries.ClockInOut(true, false, false, false, false));
    EXPECT_EQ(db::readDateTime(scalar(QStringLiteral("SELECT \"Time In\" FROM \"Hours\""))),
        serverKeepsTime ? at(9, 7) : at(9, 0));

    clock.set(at(12, 0));
    stubServerClock(data(), at(12, 30));
    session.FPassword = QStringLiteral("1111");
    ASSERT_TRUE(entries.ClockInOut(false, false, false, false, false));
    EXPECT_EQ(db::readDateTime(scalar(QStringLiteral("SELECT \"Time Out\" FROM \"Hours\""))),
        serverKeepsTime ? at(12, 30) : at(12, 0));
    EXPECT_EQ(scalar(QStringLiteral("SELECT \"Minutes\" FROM \"Hours\"")).toInt(), serverKeepsTime ? 203 : 180);

    if (!serverKeepsTime)
        return;
    stubServerClock(data(), QDateTime());
    session.FPassword = QStringLiteral("1111");
    EXPECT_THROW(entries.ClockInOut(true, false, false, false, false), DbError);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM \"Hours\"")).toInt(), 1);
    EXPECT_EQ(openRows("101"), 0);
}

// Each option lets through its own kind of open order only.
TEST_P(ClockEntriesTest, EachOpenOrderOptionAllowsItsOwnKind)
{
    struct Case {
        const char* allowed;
        const char* refusal;
        const char* audit;
    };
    const Case cases[] = {
        { "Clock Out with Open Orders",
            "Staff 101 has open delivery orders. \n\rAll open orders must be resolved before clocking out.",
            "Access|101|Staff Member 101 tried to clock out, but has open delivery orders!" },
        { "Clock Out with Open Delivery Orders",
            "Staff 101 has open orders. \n\rAll open orders must be resolved before clocking out.",
            "Access|101|Staff Member 101 tried to clock out, but has open orders!" },
    };
    ClockEntries entries(screen, session, dm(), data(), sessionDay(session));
    ASSERT_TRUE(run(entries, "1111", at(9, 0), true));
    order("101", QVariant(), false);
    order("999", QStringLiteral("101"), true);
    for (const Case& c : cases) {
        option("Clock Out with Open Orders", "F");
        option("Clock Out with Open Delivery Orders", "F");
        option(c.allowed, "T");
        screen.errors.clear();
        const int audited = int(audit().size());
        EXPECT_FALSE(run(entries, "1111", at(17, 0), false)) << c.allowed;
        EXPECT_EQ(screen.errors, QStringList({ QString::fromUtf8(c.refusal) })) << c.allowed;
        EXPECT_EQ(audit().mid(audited), QStringList({ QString::fromUtf8(c.audit) })) << c.allowed;
    }
    EXPECT_EQ(openRows("101"), 1);
}

// Another workstation writes while a refusal's message is up: the refusal's
// audit row still goes in (on SQLite a read left open would make that write
// fail at once, as if the audit file were damaged).
TEST_P(ClockEntriesTest, ARefusalIsAuditedWhileAnotherWorkstationWrites)
{
    FakeMessages messages;
    Database other = openDatabase(QStringLiteral("other"));
    RecordingScreen otherScreen;
    ClockSession otherSession = session;
    ClockEntries here(screen, session, dm(), data(), sessionDay(session));
    ClockEntries there(otherScreen, otherSession, dm(), other, sessionDay(otherSession));
    ASSERT_TRUE(run(here, "1111", at(9, 0), true));
    ASSERT_TRUE(run(here, "1234", at(9, 0), true));
    order("101", QVariant(), false);
    screen.duringError = [&] {
        otherSession.FPassword = QStringLiteral("1234");
        EXPECT_TRUE(there.ClockInOut(false, false, false, false, false));
    };

    EXPECT_FALSE(run(here, "1111", at(17, 0), false));
    EXPECT_EQ(audit(),
        QStringList({ QStringLiteral("Access|101|Staff Member 101 tried to clock out, but has open orders!") }));
    EXPECT_TRUE(messages.shown.isEmpty());
    EXPECT_EQ(openRows("100"), 0);
}

// Another workstation clocks the same staff member while this one's
// dialog is open: the second write is refused and one row stays open.
TEST_P(ClockEntriesTest, ASecondWorkstationNeverOpensASecondRow)
{
    Database other = openDatabase(QStringLiteral("other"));
    RecordingScreen otherScreen;
    ClockSession otherSession = session;
    ClockEntries here(screen, session, dm(), data(), sessionDay(session));
    ClockEntries there(otherScreen, otherSession, dm(), other, sessionDay(otherSession));
    screen.duringDialog = [&] {
        otherSession.FPassword = QStringLiteral("2222");
        EXPECT_TRUE(there.ClockInOut(true, false, false, false, false));
    };
    EXPECT_FALSE(run(here, "2222", at(9, 0), true));
    EXPECT_EQ(screen.chooserFor, QStringList({ QStringLiteral("102") }));
    EXPECT_EQ(screen.errors.last(),
        QStringLiteral("Aisha Khan is already clocked in! See supervisor to make a time clock correction."));
    EXPECT_EQ(openRows("102"), 1);

    // Two clock-outs of the one open row: the first one's Time Out stays.
    screen.duringDialog = [&] {
        setServerTime(clock, at(11, 0));
        otherSession.FPassword = QStringLiteral("2222");
        EXPECT_TRUE(there.ClockInOut(false, true, false, false, false));
    };
    EXPECT_FALSE(run(here, "2222", at(12, 0), false, true));
    EXPECT_EQ(screen.errors.last(), QStringLiteral("Clock in record cannot be found"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM \"Hours\"")).toInt(), 1);
    EXPECT_EQ(db::readDateTime(scalar(QStringLiteral("SELECT \"Time Out\" FROM \"Hours\""))), at(11, 0));
}

TEST_P(ClockEntriesTest, NothingIsWrittenOnceTheScreenIsClosing)
{
    ClockEntries entries(screen, session, dm(), data(), sessionDay(session));
    screen.duringDialog = [&] { screen.closing = true; };
    EXPECT_FALSE(run(entries, "2222", at(9, 0), true));
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM \"Hours\"")).toInt(), 0);
    EXPECT_TRUE(screen.errors.isEmpty());
}

// A break ends one row and starts the next in one transaction: when the
// second write fails, the first is undone with it, and the PIN is cleared.
TEST_P(ClockEntriesTest, ABreakWritesBothOfItsRowsOrNeither)
{
    ClockEntries entries(screen, session, dm(), data(), sessionDay(session));
    ASSERT_TRUE(run(entries, "1234", at(9, 0), true));
    // A row already starting at 10:00 and at 10:30 makes a break row's insert fail then.
    exec(QStringLiteral("CREATE UNIQUE INDEX \"Hours By Staff And Start\" ON \"Hours\" (\"Staff Code\", \"Time In\")"));
    for (const QTime& t : { QTime(10, 0), QTime(10, 30) })
        insertShift(
            { QStringLiteral("100"), QStringLiteral("X"), kDay, db::naive(kDay, t), db::naive(kDay, t), 0, Money() });

    setServerTime(clock, at(10, 0));
    session.FPassword = QStringLiteral("1234");
    EXPECT_THROW(entries.startBreak(), DbError);
    EXPECT_EQ(openRowsOf("100"), QStringList({ QStringLiteral("T 09:00") }));
    EXPECT_TRUE(session.FPassword.isEmpty());

    setServerTime(clock, at(10, 5));
    session.FPassword = QStringLiteral("1234");
    entries.startBreak();
    EXPECT_EQ(openRowsOf("100"), QStringList({ QStringLiteral("B 10:05") }));

    setServerTime(clock, at(10, 30));
    session.FPassword = QStringLiteral("1234");
    EXPECT_THROW(entries.endBreak(), DbError);
    EXPECT_EQ(openRowsOf("100"), QStringList({ QStringLiteral("B 10:05") }));
    EXPECT_TRUE(session.FPassword.isEmpty());
    EXPECT_EQ(
        scalar(QStringLiteral("SELECT COUNT(*) FROM \"Hours\" WHERE \"Type\" = 'T' AND \"Time Out\" IS NULL")).toInt(),
        0);
}

// Another workstation enters the same staff member while a break's dialog is
// open: nothing of the break is written yet, so it cannot come between its rows.
TEST_P(ClockEntriesTest, ASecondWorkstationCannotComeBetweenTheRowsOfABreak)
{
    Database other = openDatabase(QStringLiteral("other"));
    RecordingScreen otherScreen;
    ClockSession otherSession = session;
    ClockEntries here(screen, session, dm(), data(), sessionDay(session));
    ClockEntries there(otherScreen, otherSession, dm(), other, sessionDay(otherSession));
    ASSERT_TRUE(run(here, "2222", at(9, 0), true));

    screen.duringDialog = [&] {
        otherSession.FPassword = QStringLiteral("2222");
        EXPECT_FALSE(there.ClockInOut(true, false, false, false, false));
    };
    setServerTime(clock, at(10, 0));
    session.FPassword = QStringLiteral("2222");
    here.startBreak();
    EXPECT_EQ(otherScreen.errors,
        QStringList(
            { QStringLiteral("Aisha Khan is already clocked in! See supervisor to make a time clock correction.") }));
    EXPECT_EQ(screen.display, QStringLiteral("15 minute break for Aisha"));
    EXPECT_EQ(openRowsOf("102"), QStringList({ QStringLiteral("B 10:00") }));

    // Clocked out there meanwhile: the break's end finds its row gone and opens none.
    screen.duringDialog = [&] {
        otherSession.FPassword = QStringLiteral("2222");
        EXPECT_TRUE(there.ClockInOut(false, true, false, false, false));
    };
    setServerTime(clock, at(10, 15));
    session.FPassword = QStringLiteral("2222");
    here.endBreak();
    EXPECT_EQ(screen.errors.last(), QStringLiteral("Clock in record cannot be found"));
    EXPECT_TRUE(openRowsOf("102").isEmpty());
    EXPECT_TRUE(session.FPassword.isEmpty());
}

// The server ends every connection of the program between two entries (a
// restart, an idle cut): the next entry is made at once, and once.
TEST_P(ClockEntriesTest, TheFirstEntryAfterTheConnectionsEndedIsMade)
{
    ClockEntries entries(screen, session, dm(), data(), sessionDay(session));
    ASSERT_TRUE(run(entries, "1111", at(9, 0), true));

    setServerTime(clock, at(9, 1));
    endProgramConnections();
    session.FPassword = QStringLiteral("1234");
    EXPECT_TRUE(entries.ClockInOut(true, false, false, false, false));
    EXPECT_EQ(screen.display, QStringLiteral("Hello Maria"));
    EXPECT_EQ(rowsOf("100"), 1);

    setServerTime(clock, at(17, 0));
    endProgramConnections();
    session.FPassword = QStringLiteral("1111");
    EXPECT_TRUE(entries.ClockInOut(false, false, false, false, false));
    EXPECT_EQ(screen.display, QStringLiteral("Goodbye James"));
    EXPECT_EQ(rowsOf("101"), 1);
    EXPECT_EQ(openRows("101"), 0);
    EXPECT_TRUE(screen.errors.isEmpty());
}

// Another workstation corrects the start of Aisha's break while the end of
// the break asks her position: the break's length is that of the row as it
// is written, and so is what the display says of it.
TEST_P(ClockEntriesTest, ABreakCorrectedDuringItsEndCountsTheCorrectedStart)
{
    Database other = openDatabase(QStringLiteral("other"));
    ClockCorrectionModel there(dm(), other);
    ClockEntries entries(screen, session, dm(), data(), sessionDay(session));
    ASSERT_TRUE(run(entries, "2222", at(9, 0), true));
    setServerTime(clock, at(10, 0));
    session.FPassword = QStringLiteral("2222");
    entries.startBreak();
    ASSERT_EQ(screen.display, QStringLiteral("15 minute break for Aisha"));
    const qint64 breakRow
        = scalar(QStringLiteral("SELECT \"Number\" FROM \"Hours\" WHERE \"Type\" = 'B'")).toLongLong();

    screen.duringDialog = [&] {
        EXPECT_EQ(there.correctIn(*there.findRecord(breakRow), at(9, 58), kDay, 1, QStringLiteral("100")),
            CorrectionResult::Written);
    };
    setServerTime(clock, at(10, 15));
    session.FPassword = QStringLiteral("2222");
    entries.endBreak();
    EXPECT_EQ(screen.display, QStringLiteral("2 minutes over limit for Aisha"));
    EXPECT_EQ(session.FTotalBreakMinutes, 17);
    EXPECT_EQ(
        scalar(QStringLiteral("SELECT \"Minutes\" FROM \"Hours\" WHERE \"Number\" = ?"), { breakRow }).toInt(), 17);
    EXPECT_EQ(openRowsOf("102"), QStringList({ QStringLiteral("T 10:15") }));
}

// A row another program opened, its clock-in written without seconds, closes
// like any other: the clock-out names the clock-in as the row holds it.
TEST_P(ClockEntriesTest, ARowOpenedElsewhereClosesWhateverFormItsClockInHas)
{
    exec(QStringLiteral("INSERT INTO \"Hours\" (\"Staff Code\", \"Time In\", \"Type\", \"Minutes\", \"Position\") "
                        "VALUES ('101', '2025-03-03 09:00', 'T', 0, 1)"));
    ClockEntries entries(screen, session, dm(), data(), sessionDay(session));
    ASSERT_TRUE(run(entries, "1111", at(12, 0), false));
    EXPECT_EQ(screen.display, QStringLiteral("Goodbye James"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT \"Minutes\" FROM \"Hours\"")).toInt(), 180);
}

// A row another program opened with no clock-in at all closes as it did
// before the close named the clock-in it counts from: with no minutes. So
// does the row a break ends.
TEST_P(ClockEntriesTest, ARowOpenedElsewhereWithoutAClockInCloses)
{
    const QString openedElsewhere = QStringLiteral(
        "INSERT INTO \"Hours\" (\"Staff Code\", \"Type\", \"Minutes\", \"Position\") VALUES (?, 'T', 7, 1)");
    exec(openedElsewhere, { QStringLiteral("101") });
    ClockEntries entries(screen, session, dm(), data(), sessionDay(session));
    ASSERT_TRUE(run(entries, "1111", at(12, 0), false));
    EXPECT_EQ(screen.display, QStringLiteral("Goodbye James"));
    EXPECT_EQ(openRows("101"), 0);
    EXPECT_EQ(scalar(QStringLiteral("SELECT \"Minutes\" FROM \"Hours\"")).toInt(), 0);
    EXPECT_EQ(db::readDateTime(scalar(QStringLiteral("SELECT \"Time Out\" FROM \"Hours\""))), at(12, 0));

    exec(QStringLiteral("DELETE FROM \"Hours\""));
    exec(openedElsewhere, { QStringLiteral("101") });
    setServerTime(clock, at(13, 0));
    session.FPassword = QStringLiteral("1111");
    entries.startBreak();
    EXPECT_EQ(screen.display, QStringLiteral("15 minute break for James"));
    EXPECT_EQ(openRowsOf("101"), QStringList({ QStringLiteral("B 13:00") }));
    EXPECT_EQ(scalar(QStringLiteral("SELECT \"Minutes\" FROM \"Hours\" WHERE \"Type\" = 'T'")).toInt(), 0);
    EXPECT_TRUE(screen.errors.isEmpty());
}

// Whatever error leaves an entry, the next staff member starts without the PIN.
TEST_P(ClockEntriesTest, AnErrorInsideAnEntryStillClearsThePin)
{
    ClockEntries entries(screen, session, dm(), data(), sessionDay(session));
    option("Early Clock In Allowance", "ten");
    EXPECT_THROW(run(entries, "1111", at(9, 0), true), ConvertError);
    EXPECT_TRUE(session.FPassword.isEmpty());
    EXPECT_EQ(openRows("101"), 0);
    EXPECT_TRUE(screen.errors.isEmpty());
}

// The kept entry's file is the workstation's, but may be cut short by a
// crash or edited by hand: what is not an entry reads as none.
TEST(UnconfirmedEntryFileTest, WhatIsNotAnEntryReadsAsNone)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("UnconfirmedEntry.json"));
    EXPECT_FALSE(readUnconfirmedEntry(path).has_value());
    const QByteArray contents[] = {
        "",
        "{\"database\": \"d\", \"staffCode\": \"101\", \"open\": {\"number\": ",
        "[1, 2]",
        "{\"database\": \"d\", \"open\": {\"number\": \"7\"}}",
        "{\"database\": \"d\", \"staffCode\": \"101\"}",
        "{\"database\": \"d\", \"staffCode\": \"101\", \"close\": {\"number\": \"seven\", \"timeOut\": "
        "\"2025-03-03 17:00:00.000\"}}",
        "{\"database\": \"d\", \"staffCode\": \"101\", \"close\": {\"number\": \"7\"}}",
        "{\"database\": \"d\", \"staffCode\": \"101\", \"open\": {\"number\": \"7\"}, \"pad\": \""
            + QByteArray(70000, 'x') + "\"}",
        // The last version's file, which names no database: checked
        // against whichever it met, it is checked against none.
        "{\"staffCode\": \"101\", \"open\": {\"number\": \"7\"}}",
    };
    for (const QByteArray& text : contents) {
        SCOPED_TRACE(text.left(80).toStdString());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
        file.close();
        EXPECT_FALSE(readUnconfirmedEntry(path).has_value());
    }
    ClockWrite entry;
    entry.staffCode = QStringLiteral("101");
    entry.open.emplace().number = 7;
    ASSERT_TRUE(writeUnconfirmedEntry(path, { entry, QStringLiteral("d") }));
    ASSERT_TRUE(readUnconfirmedEntry(path).has_value());
    EXPECT_EQ(readUnconfirmedEntry(path)->entry.open->number, 7);
    EXPECT_EQ(readUnconfirmedEntry(path)->database, QStringLiteral("d"));

    UnconfirmedEntries kept(folder.path());
    ASSERT_TRUE(kept.keep(entry, QStringLiteral("d")));
    ASSERT_EQ(keptEntryFiles(folder.path()).size(), 1);
    EXPECT_EQ(modeOf(keptEntryFiles(folder.path()).first()), 0600);
    ASSERT_TRUE(kept.keep(std::nullopt, QStringLiteral("d")));
    EXPECT_TRUE(keptEntryFiles(folder.path()).isEmpty());
}

CVN_DB_TEST_SUITE(ClockEntriesTest);

const QString kUnreachable = QStringLiteral("The database server cannot be reached. Try again in a moment.");
// What the screen says of an entry whose commit went out and whose answer,
// and the check made at once, were lost with the server.
QString mayBeRecorded(const char* what, const char* firstName)
{
    return QStringLiteral("The database server did not confirm the %1 for %2. It may have been recorded, and will be "
                          "checked at the next entry.")
        .arg(QLatin1String(what), QLatin1String(firstName));
}
const QString kLink = QStringLiteral("link");
const QString kProbe = QStringLiteral("probe");

// The entries write through a relay that cuts the link to the server at a
// commit, as a server restart or a network drop does.
class ClockEntriesLinkTest : public ClockEntriesTest
{
protected:
    void SetUp() override
    {
        ClockEntriesTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        proxy = std::make_unique<LinkCuttingProxy>(server().host, quint16(server().port));
        ASSERT_NE(proxy->port(), 0);
        relink();
    }
    void TearDown() override
    {
        Database::close(kLink);
        Database::close(kProbe);
        ClockEntriesTest::TearDown();
    }
    // The connection opened again, as the data layer does once the server is back.
    void relink() { proxy->open(server(), remoteName(QStringLiteral("data")), kLink); }
    // The server back after a cut, with the program's connection left for it
    // to open again by itself.
    void bringServerBack() { proxy->open(server(), remoteName(QStringLiteral("data")), kProbe); }

    enum class Step { In, Out, StartBreak, EndBreak };
    // Maria (or the PIN's staff member) presses the step at a workstation.
    void press(ClockEntries& at, ClockSession& its, Step step, const QDateTime& when, const char* pin = "1234")
    {
        setServerTime(clock, when);
        its.FPassword = QString::fromUtf8(pin);
        switch (step) {
        case Step::In:
            at.clockIn();
            break;
        case Step::Out:
            at.clockOut();
            break;
        case Step::StartBreak:
            at.startBreak();
            break;
        case Step::EndBreak:
            at.endBreak();
            break;
        }
    }
    // The server commits the step and its answer is lost, and the check
    // made at once with it.
    void pressLosingTheAnswer(ClockEntries& at, Step step, const QDateTime& when)
    {
        if (step == Step::Out)
            proxy->cutAtNextStatementHolding(db::dateTimeText(when).toUtf8(), LinkCut::AfterCommit);
        else
            proxy->cutAtNextCommit(LinkCut::AfterCommit);
        press(at, session, step, when);
    }

    std::unique_ptr<LinkCuttingProxy> proxy;
};

TEST_P(ClockEntriesLinkTest, ALostCommitAnswerIsCheckedBeforeTheUserIsTold)
{
    ClockEntries entries(screen, session, dm(), Database(kLink), sessionDay(session));

    // The server commits the clock-in, the answer is lost and the server
    // stays away: the user hears that it may be recorded.
    proxy->cutAtNextCommit(LinkCut::AfterCommit);
    EXPECT_FALSE(run(entries, "1111", at(9, 0), true));
    EXPECT_EQ(proxy->cuts(), 1);
    EXPECT_EQ(screen.errors, QStringList({ mayBeRecorded("clock in", "James") }));
    EXPECT_EQ(screen.display, QString());
    EXPECT_TRUE(session.FPassword.isEmpty());
    EXPECT_EQ(openRows("101"), 1);

    // Back on line, the next press, whoever's, first tells in a line what
    // became of it, then is carried out itself.
    relink();
    EXPECT_TRUE(run(entries, "1234", at(9, 1), true));
    EXPECT_EQ(screen.information, QStringList({ QStringLiteral("The clock in for James was recorded.") }));
    EXPECT_EQ(screen.display, QStringLiteral("Hello Maria"));
    EXPECT_EQ(screen.errors.size(), 1);
    EXPECT_TRUE(session.FPassword.isEmpty());
    EXPECT_EQ(openRows("101"), 1);
    EXPECT_EQ(openRows("100"), 1);

    // A break committed without an answer is told as the break it is.
    proxy->cutAtNextCommit(LinkCut::AfterCommit);
    setServerTime(clock, at(10, 0));
    session.FPassword = QStringLiteral("1234");
    entries.startBreak();
    EXPECT_EQ(screen.errors.last(), mayBeRecorded("start of break", "Maria"));
    relink();
    EXPECT_TRUE(run(entries, "1111", at(10, 1), false));
    EXPECT_EQ(screen.information.last(), QStringLiteral("The start of break for Maria was recorded."));
    EXPECT_EQ(screen.display, QStringLiteral("Goodbye James"));
    EXPECT_EQ(openRowsOf("100"), QStringList({ QStringLiteral("B 10:00") }));
    EXPECT_TRUE(openRowsOf("101").isEmpty());

    // A clock-out whose commit never reached the server is said not to be
    // recorded. It commits by itself: its statement is the one cut.
    ASSERT_TRUE(run(entries, "1111", at(10, 30), true));
    proxy->cutAtNextStatementHolding("17:00:00", LinkCut::BeforeCommit);
    EXPECT_FALSE(run(entries, "1111", at(17, 0), false, true, true));
    EXPECT_EQ(proxy->cuts(), 3);
    EXPECT_EQ(screen.errors.last(), mayBeRecorded("clock out", "James"));
    EXPECT_EQ(openRows("101"), 1);
    EXPECT_TRUE(screen.receipts.isEmpty());
    // James's retry makes it, and the screen tells that alone.
    relink();
    EXPECT_TRUE(run(entries, "1111", at(17, 1), false, true, true));
    EXPECT_EQ(screen.errors.size(), 3);
    EXPECT_EQ(screen.display, QStringLiteral("Goodbye James"));
    EXPECT_EQ(screen.receipts.size(), 1);
    EXPECT_EQ(db::readDateTime(scalar(QStringLiteral("SELECT \"Time Out\" FROM \"Hours\" WHERE \"Staff Code\" = "
                                                     "'101' ORDER BY \"Number\" DESC"))),
        at(17, 1));

    // One the server wrote without answering is found written and told.
    EXPECT_TRUE(run(entries, "1111", at(17, 30), true));
    proxy->cutAtNextStatementHolding("18:00:00", LinkCut::AfterCommit);
    EXPECT_FALSE(run(entries, "1111", at(18, 0), false));
    EXPECT_EQ(screen.errors.last(), mayBeRecorded("clock out", "James"));
    EXPECT_EQ(openRows("101"), 0);
    relink();
    EXPECT_TRUE(run(entries, "1234", at(18, 1), false));
    EXPECT_EQ(screen.information.last(), QStringLiteral("The clock out for James was recorded."));
    EXPECT_EQ(screen.display, QStringLiteral("Goodbye Maria"));
    EXPECT_EQ(screen.errors.size(), 4);
    EXPECT_EQ(openRows("100"), 0);
}

// The server goes again while the next press checks where Maria stands
// after her recorded clock-in: the entry stays to be checked, and the press
// after that tells it and answers her retry with it.
TEST_P(ClockEntriesLinkTest, AnEntryStaysToBeCheckedWhenTheServerGoesDuringItsCheck)
{
    ClockEntries entries(screen, session, dm(), Database(kLink), sessionDay(session));
    pressLosingTheAnswer(entries, Step::In, at(10, 0));
    relink();
    proxy->cutAtNextStatementHolding("ORDER BY \"Number\" DESC LIMIT 1", LinkCut::BeforeCommit);
    press(entries, session, Step::In, at(10, 1));
    EXPECT_EQ(screen.errors, QStringList({ mayBeRecorded("clock in", "Maria"), kUnreachable }));
    EXPECT_TRUE(screen.information.isEmpty());
    EXPECT_TRUE(session.unconfirmed.has_value());

    relink();
    press(entries, session, Step::In, at(10, 2));
    EXPECT_EQ(screen.information, QStringList({ QStringLiteral("The clock in for Maria was recorded.") }));
    EXPECT_EQ(screen.display, QStringLiteral("Hello Maria"));
    EXPECT_EQ(screen.errors.size(), 2);
    EXPECT_EQ(rowsOf("100"), 1);
}

// Maria's clock-in never reached the server, and the check made at once
// could not tell. The next press tells it was not recorded, before its own
// outcome, unless it is Maria's clock-in again, which makes it and says only
// that: one press, one outcome.
TEST_P(ClockEntriesLinkTest, AnEntryNotRecordedIsToldUnlessThePressMakesItAgain)
{
    struct Case {
        const char* what;
        Step step;
        const char* pin;
        QStringList told;
        QString display;
    };
    const QString notRecorded = QStringLiteral("The clock in for Maria was not recorded. Please try again.");
    const Case cases[] = {
        { "Maria's clock-in again", Step::In, "1234", {}, QStringLiteral("Hello Maria") },
        { "James's clock-in", Step::In, "1111", { notRecorded }, QStringLiteral("Hello James") },
        { "Maria's clock-out", Step::Out, "1234", { notRecorded, QStringLiteral("Maria Lopez has not clocked in!") },
            QString() },
        { "an unknown PIN", Step::In, "9999", { notRecorded, QStringLiteral("Invalid PIN") }, QString() },
    };
    ClockEntries entries(screen, session, dm(), Database(kLink), sessionDay(session));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        exec(QStringLiteral("DELETE FROM \"Hours\""));
        screen.errors.clear();
        screen.display.clear();
        proxy->cutAtNextCommit(LinkCut::BeforeCommit);
        press(entries, session, Step::In, at(10, 0));
        ASSERT_EQ(screen.errors, QStringList({ mayBeRecorded("clock in", "Maria") }));
        ASSERT_EQ(rowsOf("100"), 0);
        relink();

        press(entries, session, c.step, at(10, 1), c.pin);
        EXPECT_EQ(screen.errors.mid(1), c.told);
        EXPECT_EQ(screen.display, c.display);
        EXPECT_TRUE(screen.information.isEmpty());
        EXPECT_FALSE(session.unconfirmed.has_value());
    }
}

// The server stops as the commit reaches it: the statement's limit and the
// cut that ends it use up what a press may wait, so the check made at once
// does not reconnect to the stopped server, which would hold the screen for
// a connection's time-out more. The next press, with the server back,
// settles the entry.
TEST_P(ClockEntriesLinkTest, ACommitLostToAFrozenServerIsNotCheckedPastThePresssTime)
{
    const DbServer impatient = withShortLimits(server());
    proxy->open(impatient, remoteName(QStringLiteral("data")), kLink);
    ClockEntries entries(screen, session, dm(), Database(kLink), sessionDay(session));

    proxy->cutAtNextCommit(LinkCut::Freeze);
    EXPECT_FALSE(run(entries, "1111", at(9, 0), true));
    EXPECT_EQ(screen.errors, QStringList({ mayBeRecorded("clock in", "James") }));
    EXPECT_EQ(proxy->loginsWhileFrozen(), 0);
    EXPECT_TRUE(session.unconfirmed.has_value());

    proxy->thaw();
    proxy->open(impatient, remoteName(QStringLiteral("data")), kLink);
    EXPECT_TRUE(run(entries, "1234", at(9, 1), true));
    EXPECT_EQ(screen.information, QStringList({ QStringLiteral("The clock in for James was recorded.") }));
    EXPECT_EQ(openRows("101"), 1);
}

// Another workstation corrects the row while its entry is unconfirmed: the
// entry is still known to be written, by its row and that row's state.
TEST_P(ClockEntriesLinkTest, AnUnconfirmedEntryIsSettledByItsRowNotItsTimes)
{
    Database other = openDatabase(QStringLiteral("other"));
    const auto correct = [&other](const char* field, const QDateTime& value) {
        DbQuery update(other,
            QStringLiteral("UPDATE \"Hours\" SET \"%1\" = ? WHERE \"Staff Code\" = '101'").arg(QLatin1String(field)));
        update.bind(value).exec();
    };
    ClockEntries entries(screen, session, dm(), Database(kLink), sessionDay(session));

    proxy->cutAtNextCommit(LinkCut::AfterCommit);
    EXPECT_FALSE(run(entries, "1111", at(9, 0), true));
    correct("Time In", at(8, 55));
    relink();
    EXPECT_TRUE(run(entries, "1234", at(9, 5), true));
    EXPECT_EQ(screen.information, QStringList({ QStringLiteral("The clock in for James was recorded.") }));

    proxy->cutAtNextStatementHolding("17:00:00", LinkCut::AfterCommit);
    EXPECT_FALSE(run(entries, "1111", at(17, 0), false));
    correct("Time In", at(8, 50));
    relink();
    EXPECT_TRUE(run(entries, "1234", at(17, 5), false));
    EXPECT_EQ(screen.information.last(), QStringLiteral("The clock out for James was recorded."));
    EXPECT_EQ(screen.errors, QStringList({ mayBeRecorded("clock in", "James"), mayBeRecorded("clock out", "James") }));
}

// The server is away when the next press checks an earlier press's
// unconfirmed clock-out, and back before that press ends: the press makes
// its own entry or says the server is away, never answers with the earlier
// entry's outcome; that entry is told on a later press.
TEST_P(ClockEntriesLinkTest, APressIsNeverAnsweredWithAnEarlierPresssEntry)
{
    ClockEntries entries(screen, session, dm(), Database(kLink), sessionDay(session));
    ASSERT_TRUE(run(entries, "1111", at(9, 0), true));
    proxy->cutAtNextStatementHolding("17:00:00", LinkCut::AfterCommit);
    EXPECT_FALSE(run(entries, "1111", at(17, 0), false, true, true));
    ASSERT_TRUE(session.unconfirmed.has_value());

    screen.whenPinShown = [this] { bringServerBack(); };
    EXPECT_FALSE(run(entries, "1234", at(17, 1), true));
    EXPECT_EQ(screen.errors, QStringList({ mayBeRecorded("clock out", "James"), kUnreachable }));
    EXPECT_TRUE(screen.information.isEmpty());
    EXPECT_NE(screen.display, QStringLiteral("Goodbye James"));
    EXPECT_TRUE(screen.receipts.isEmpty());
    EXPECT_TRUE(session.FPassword.isEmpty());
    EXPECT_TRUE(session.unconfirmed.has_value());
    EXPECT_EQ(openRows("100"), 0);

    EXPECT_TRUE(run(entries, "1234", at(17, 2), true));
    EXPECT_EQ(screen.information, QStringList({ QStringLiteral("The clock out for James was recorded.") }));
    EXPECT_EQ(screen.display, QStringLiteral("Hello Maria"));
    EXPECT_FALSE(session.unconfirmed.has_value());
    EXPECT_EQ(openRows("100"), 1);
    EXPECT_EQ(openRows("101"), 0);
}

// A clock-out whose statement never reached the server, its row closed by
// another workstation before the clock-out is checked: it is told not
// recorded, with what became of the row and of its tips, whether checked
// in its own press (the server back as its PIN clears) or in the next one.
// Workstation B may close the row at the very server time of the lost
// clock-out, by James's clock-out or a start of break: only the clock-out's
// own mark tells it was written, never a time another close shares.
TEST_P(ClockEntriesLinkTest, AClockOutIsNotRecordedWhenAnotherWorkstationClosedItsRow)
{
    enum class Closer { ClockOutElsewhere, ManagersCorrection, ClockOutAtOnce, BreakAtOnce };
    enum class Checked { InItsOwnPress, InTheNextPress };
    struct Case {
        const char* what;
        Closer closer;
        Checked checked;
        qint64 tipsCents;
        QString told;
        QStringList openAfter = {};
    };
    const QString closedElsewhere = QStringLiteral(
        "The clock out for James was not recorded.\nThe clock in record was closed at another workstation meanwhile.");
    const QString tipsAgain = closedElsewhere + QStringLiteral(" The tips entered must be recorded again.");
    const QStringList onBreak = { QStringLiteral("B 07:00") };
    const Case cases[] = {
        { "at another workstation, in its own press", Closer::ClockOutElsewhere, Checked::InItsOwnPress, 1250,
            tipsAgain },
        { "at another workstation, in the next press", Closer::ClockOutElsewhere, Checked::InTheNextPress, 0,
            closedElsewhere },
        { "by a correction, in its own press", Closer::ManagersCorrection, Checked::InItsOwnPress, 0, closedElsewhere },
        { "by a correction, in the next press", Closer::ManagersCorrection, Checked::InTheNextPress, 1250, tipsAgain },
        { "clock-out at B at once, in its own press", Closer::ClockOutAtOnce, Checked::InItsOwnPress, 1250, tipsAgain },
        { "clock-out at B at once, in the next press", Closer::ClockOutAtOnce, Checked::InTheNextPress, 1250,
            tipsAgain },
        { "break at B at once, in its own press", Closer::BreakAtOnce, Checked::InItsOwnPress, 1250, tipsAgain,
            onBreak },
        { "break at B at once, in the next press", Closer::BreakAtOnce, Checked::InTheNextPress, 1250, tipsAgain,
            onBreak },
    };
    Database other = openDatabase(QStringLiteral("other"));
    RecordingScreen otherScreen;
    ClockSession otherSession;
    otherSession.FCurrentBusinessDay = kDay;
    otherSession.FBreakMinutes = 15;
    ClockEntries there(otherScreen, otherSession, dm(), other, sessionDay(otherSession));
    ClockCorrectionModel correction(dm(), other);
    ClockEntries entries(screen, session, dm(), Database(kLink), sessionDay(session));
    const QDateTime in = at(6, 0);
    const QDateTime out = in.addSecs(3600);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        exec(QStringLiteral("DELETE FROM \"Hours\""));
        ASSERT_TRUE(run(entries, "1111", in, true));
        const qint64 row = scalar(QStringLiteral("SELECT \"Number\" FROM \"Hours\" WHERE \"Staff Code\" = '101' "
                                                 "AND \"Time Out\" IS NULL"))
                               .toLongLong();
        const bool atOnce = c.closer == Closer::ClockOutAtOnce || c.closer == Closer::BreakAtOnce;
        // At once: the fake server clock stands still at the lost clock-out.
        const QDateTime closedAt = atOnce ? out : out.addSecs(20);
        const auto closeElsewhere = [&] {
            switch (c.closer) {
            case Closer::ClockOutElsewhere:
                setServerTime(clock, closedAt);
                otherSession.FPassword = QStringLiteral("1111");
                EXPECT_TRUE(there.ClockInOut(false, false, false, false, false));
                break;
            case Closer::ManagersCorrection:
                EXPECT_EQ(correction.correctOut(*correction.findRecord(row), closedAt, 1, QStringLiteral("100")),
                    CorrectionResult::Written);
                break;
            case Closer::ClockOutAtOnce:
            case Closer::BreakAtOnce:
                press(there, otherSession, c.closer == Closer::ClockOutAtOnce ? Step::Out : Step::StartBreak, closedAt,
                    "1111");
                EXPECT_TRUE(otherScreen.errors.isEmpty()) << otherScreen.errors.join(u' ').toStdString();
                break;
            }
        };
        screen.tips = Money::fromCents(c.tipsCents);
        screen.errors.clear();
        screen.display.clear();
        screen.receipts.clear();
        screen.information.clear();
        proxy->cutAtNextStatementHolding(db::dateTimeText(out).toUtf8(), LinkCut::BeforeCommit);
        if (c.checked == Checked::InItsOwnPress) {
            screen.whenPinShown = [&] {
                closeElsewhere();
                bringServerBack();
            };
            EXPECT_FALSE(run(entries, "1111", out, false, true, true));
        } else {
            EXPECT_FALSE(run(entries, "1111", out, false, true, true));
            EXPECT_EQ(screen.errors, QStringList({ mayBeRecorded("clock out", "James") }));
            closeElsewhere();
            relink();
            EXPECT_TRUE(run(entries, "1234", out.addSecs(60), true));
            EXPECT_EQ(screen.display, QStringLiteral("Hello Maria"));
            ASSERT_TRUE(run(entries, "1234", out.addSecs(120), false));
        }
        EXPECT_EQ(screen.errors.value(screen.errors.size() - 1), c.told);
        EXPECT_FALSE(screen.display.startsWith(QStringLiteral("Goodbye James")));
        EXPECT_TRUE(screen.receipts.isEmpty());
        EXPECT_TRUE(screen.information.isEmpty()) << screen.information.join(u' ').toStdString();
        EXPECT_FALSE(session.unconfirmed.has_value());
        EXPECT_EQ(db::readDateTime(
                      scalar(QStringLiteral("SELECT \"Time Out\" FROM \"Hours\" WHERE \"Number\" = ?"), { row })),
            closedAt);
        EXPECT_EQ(readMoney(scalar(QStringLiteral("SELECT COALESCE(\"Cash Tips\", 0) FROM \"Hours\" WHERE "
                                                  "\"Number\" = ?"),
                      { row })),
            Money());
        EXPECT_EQ(openRowsOf("101"), c.openAfter);
        relink();
    }
}

// Each clock-out's mark goes with the next clock-out once it is settled;
// one a workstation left when it ended goes once older than any entry
// waits to be checked.
TEST_P(ClockEntriesLinkTest, MarksAreDeletedOnceSettledOrLeftLongAgo)
{
    const auto marks = [this] {
        QStringList tokens;
        DbQuery q(data(), QStringLiteral("SELECT \"Token\" FROM \"ClockEntryMark\" ORDER BY \"Token\""));
        q.exec();
        while (q.next())
            tokens << q.text(0);
        return tokens;
    };
    const auto leave = [this](const char* token, const QDateTime& when) {
        exec(QStringLiteral("INSERT INTO \"ClockEntryMark\" (\"Token\", \"Date Created\") VALUES (?, ?)"),
            { QString::fromLatin1(token), db::dateTimeText(when) });
    };
    leave("left long ago", at(9, 0).addDays(-93));
    leave("left lately", at(9, 0).addDays(-91));
    ClockEntries entries(screen, session, dm(), Database(kLink), sessionDay(session));
    ASSERT_TRUE(run(entries, "1111", at(9, 0), true));
    ASSERT_TRUE(run(entries, "1111", at(10, 0), false));
    const QString first = session.spentMark;
    ASSERT_FALSE(first.isEmpty());
    EXPECT_EQ(marks(), QStringList({ first, QStringLiteral("left lately") }));

    ASSERT_TRUE(run(entries, "1111", at(11, 0), true));
    ASSERT_TRUE(run(entries, "1111", at(12, 0), false));
    EXPECT_NE(session.spentMark, first);
    EXPECT_EQ(marks(), QStringList({ session.spentMark, QStringLiteral("left lately") }));
}

// A clock-out left to be checked over a stop longer than marks are kept:
// its mark went with another workstation's clock-out meanwhile, and it is
// checked by its row, not told not recorded.
TEST_P(ClockEntriesLinkTest, AClockOutCheckedAfterALongStopIsToldByItsRow)
{
    Database other = openDatabase(QStringLiteral("other"));
    RecordingScreen screenB;
    ClockSession sessionB;
    ClockEntries atB(screenB, sessionB, dm(), other, sessionDay(sessionB));
    ClockEntries entries(screen, session, dm(), Database(kLink), sessionDay(session));
    press(entries, session, Step::In, at(9, 0));
    pressLosingTheAnswer(entries, Step::Out, at(17, 0));
    ASSERT_EQ(screen.errors, QStringList({ mayBeRecorded("clock out", "Maria") }));
    const QDateTime later = at(9, 0).addDays(100);
    press(atB, sessionB, Step::In, later, "1111");
    press(atB, sessionB, Step::Out, later.addSecs(3600), "1111");
    ASSERT_TRUE(screenB.errors.isEmpty()) << screenB.errors.join(u' ').toStdString();
    ASSERT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM \"ClockEntryMark\" WHERE \"Token\" = ?"),
                  { session.unconfirmed->close->mark })
                  .toInt(),
        0);

    relink();
    press(entries, session, Step::In, later.addSecs(7200), "1111");
    EXPECT_EQ(screen.information, QStringList({ QStringLiteral("The clock out for Maria was recorded.") }));
    EXPECT_EQ(screen.errors.size(), 1) << screen.errors.join(u' ').toStdString();
    EXPECT_EQ(screen.display, QStringLiteral("Hello James"));
}

// A database set up before the marks were kept (no table for them, which
// the workstation's login may not create): staff still clock in and out,
// and a clock-out whose answer was lost is settled by its row as before,
// also one that wrote a mark into a table gone since.
TEST_P(ClockEntriesLinkTest, ADatabaseWithoutMarksStillClocksAndSettles)
{
    ClockEntries entries(screen, session, dm(), Database(kLink), sessionDay(session));
    ASSERT_TRUE(run(entries, "1111", at(7, 0), true));
    proxy->cutAtNextStatementHolding(db::dateTimeText(at(8, 0)).toUtf8(), LinkCut::AfterCommit);
    EXPECT_FALSE(run(entries, "1111", at(8, 0), false));
    ASSERT_TRUE(session.unconfirmed.has_value());
    EXPECT_FALSE(session.unconfirmed->close->mark.isEmpty());
    exec(QStringLiteral("DROP TABLE \"ClockEntryMark\""));
    relink();
    ASSERT_TRUE(run(entries, "1111", at(9, 0), true));
    EXPECT_EQ(screen.information, QStringList({ QStringLiteral("The clock out for James was recorded.") }));
    screen.errors.clear();
    screen.information.clear();
    ASSERT_TRUE(run(entries, "1111", at(12, 0), false));
    ASSERT_TRUE(run(entries, "1111", at(13, 0), true));
    proxy->cutAtNextStatementHolding(db::dateTimeText(at(17, 0)).toUtf8(), LinkCut::AfterCommit);
    EXPECT_FALSE(run(entries, "1111", at(17, 0), false));
    EXPECT_EQ(screen.errors, QStringList({ mayBeRecorded("clock out", "James") }));
    relink();
    EXPECT_TRUE(run(entries, "1234", at(17, 5), true));
    EXPECT_EQ(screen.information, QStringList({ QStringLiteral("The clock out for James was recorded.") }));
    EXPECT_EQ(openRows("101"), 0);
    EXPECT_EQ(rowsOf("101"), 3);
}

// The program ends while an entry waits to be checked: the entry is kept in
// the workstation's private file, and the restarted program checks it at
// its first press and tells what it is, as the screen promised.
TEST_P(ClockEntriesLinkTest, AnEntryLeftToBeCheckedIsCheckedAfterARestart)
{
    struct Case {
        const char* what;
        Step step;
        LinkCut cut;
        // B closes James's row at the same moment meanwhile.
        bool closedAtB;
        const char* pinAfter;
        QStringList information;
        QStringList errors;
        QString display;
    };
    const QString closedElsewhere = QStringLiteral(
        "The clock out for James was not recorded.\nThe clock in record was closed at another workstation meanwhile. "
        "The tips entered must be recorded again.");
    const Case cases[] = {
        { "a clock-in written", Step::In, LinkCut::AfterCommit, false, "1234",
            { QStringLiteral("The clock in for James was recorded.") }, {}, QStringLiteral("Hello Maria") },
        { "a clock-out written", Step::Out, LinkCut::AfterCommit, false, "1234",
            { QStringLiteral("The clock out for James was recorded.") }, {}, QStringLiteral("Hello Maria") },
        { "a clock-out whose row B closed", Step::Out, LinkCut::BeforeCommit, true, "1234", {}, { closedElsewhere },
            QStringLiteral("Hello Maria") },
        { "a clock-in not written, made again", Step::In, LinkCut::BeforeCommit, false, "1111", {}, {},
            QStringLiteral("Hello James") },
    };
    Database other = openDatabase(QStringLiteral("other"));
    RecordingScreen screenB;
    ClockSession sessionB;
    ClockEntries atB(screenB, sessionB, dm(), other, sessionDay(sessionB));
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QDateTime when = at(17, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        exec(QStringLiteral("DELETE FROM \"Hours\""));
        exec(QStringLiteral("DELETE FROM \"ClockEntryMark\""));
        {
            ClockSession before;
            before.FCurrentBusinessDay = kDay;
            before.keptEntries = std::make_shared<UnconfirmedEntries>(folder.path());
            RecordingScreen screenBefore;
            screenBefore.tips = Money::fromCents(1250);
            ClockEntries entries(screenBefore, before, dm(), Database(kLink), sessionDay(before));
            if (c.step == Step::Out) {
                press(entries, before, Step::In, at(9, 0), "1111");
                proxy->cutAtNextStatementHolding(db::dateTimeText(when).toUtf8(), c.cut);
            } else {
                proxy->cutAtNextCommit(c.cut);
            }
            press(entries, before, c.step, when, "1111");
            ASSERT_EQ(screenBefore.errors.size(), 1);
            EXPECT_TRUE(screenBefore.errors[0].startsWith(QStringLiteral("The database server did not confirm")));
        }
        const QStringList kept = keptEntryFiles(folder.path());
        ASSERT_EQ(kept.size(), 1);
        EXPECT_EQ(modeOf(kept.first()), 0600);
        if (c.closedAtB)
            press(atB, sessionB, Step::Out, when, "1111");
        relink();

        ClockSession restarted;
        restarted.FCurrentBusinessDay = kDay;
        restarted.keptEntries = std::make_shared<UnconfirmedEntries>(folder.path());
        RecordingScreen screenAfter;
        ClockEntries entries(screenAfter, restarted, dm(), Database(kLink), sessionDay(restarted));
        press(entries, restarted, Step::In, when.addSecs(60), c.pinAfter);
        EXPECT_EQ(screenAfter.information, c.information);
        EXPECT_EQ(screenAfter.errors, c.errors);
        EXPECT_EQ(screenAfter.display, c.display);
        EXPECT_FALSE(restarted.unconfirmed.has_value());
        EXPECT_TRUE(keptEntryFiles(folder.path()).isEmpty());
    }
}

// Programs on one settings folder, each a process of its own, on the same
// database: A's clock-out of Maria with 12.50 in tips is recorded but its
// answer lost. B, started before, and C, started after, neither check A's
// entry nor remove it, whatever they press; A's next press tells it
// recorded, and the tips are recorded once. A started again while the old
// A still closes leaves the old one's entry alone until it has ended, then
// checks it.
TEST_P(ClockEntriesLinkTest, ProgramsOnOneSettingsFolderCheckOnlyTheirOwnEntries)
{
    QTemporaryDir settings;
    ASSERT_TRUE(settings.isValid());
    const QJsonObject connection { { QStringLiteral("host"), QStringLiteral("127.0.0.1") },
        { QStringLiteral("port"), proxy->port() }, { QStringLiteral("user"), server().user },
        { QStringLiteral("password"), server().password },
        { QStringLiteral("data"), remoteName(QStringLiteral("data")) },
        { QStringLiteral("system"), remoteName(QStringLiteral("system")) },
        { QStringLiteral("settings"), settings.path() } };
    const auto start = [&connection] { return std::make_unique<WorkstationProcess>(connection); };
    const auto contents = [](const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    using Told = WorkstationProcess::Told;
    const auto expectTold = [](const Told& told, const QString& display, const QStringList& information = {}) {
        EXPECT_EQ(told.display, display);
        EXPECT_EQ(told.information, information);
        EXPECT_TRUE(told.errors.isEmpty()) << told.errors.join(u' ').toStdString();
    };
    const auto pressAt = [this](WorkstationProcess& program, const char* step, const char* pin, const QDateTime& when,
                             Money tips = Money()) {
        setServerTime(clock, when);
        return program.press(step, pin, when, tips);
    };

    auto b = start();
    auto a = start();
    expectTold(pressAt(*a, "in", "1234", at(9, 0)), QStringLiteral("Hello Maria"));
    proxy->cutAtNextStatementHolding(db::dateTimeText(at(17, 0)).toUtf8(), LinkCut::AfterCommit);
    ASSERT_EQ(pressAt(*a, "out", "1234", at(17, 0), Money::fromCents(1250)).errors,
        QStringList({ mayBeRecorded("clock out", "Maria") }));
    proxy->bringBack();
    const QStringList kept = keptEntryFiles(settings.path());
    ASSERT_EQ(kept.size(), 1);
    const QByteArray keptContents = contents(kept.first());

    auto c = start();
    expectTold(pressAt(*c, "in", "1111", at(17, 1)), QStringLiteral("Hello James"));
    expectTold(pressAt(*c, "out", "1111", at(17, 2)), QStringLiteral("Goodbye James"));
    expectTold(pressAt(*b, "in", "1111", at(17, 3)), QStringLiteral("Hello James"));
    EXPECT_EQ(keptEntryFiles(settings.path()), kept);
    EXPECT_EQ(contents(kept.first()), keptContents);

    expectTold(pressAt(*a, "out", "1111", at(17, 4)), QStringLiteral("Goodbye James"),
        { QStringLiteral("The clock out for Maria was recorded.") });
    EXPECT_TRUE(keptEntryFiles(settings.path()).isEmpty());
    EXPECT_EQ(openRows("100"), 0);
    EXPECT_EQ(
        readMoney(scalar(QStringLiteral("SELECT SUM(\"Cash Tips\") FROM \"Hours\" WHERE \"Staff Code\" = '100'"))),
        Money::fromCents(1250));

    proxy->cutAtNextCommit(LinkCut::AfterCommit);
    ASSERT_EQ(pressAt(*a, "in", "1234", at(17, 10)).errors, QStringList({ mayBeRecorded("clock in", "Maria") }));
    proxy->bringBack();
    auto again = start();
    expectTold(pressAt(*again, "in", "1111", at(17, 11)), QStringLiteral("Hello James"));
    EXPECT_EQ(keptEntryFiles(settings.path()).size(), 1);
    a->kill();
    expectTold(pressAt(*again, "out", "1111", at(17, 12)), QStringLiteral("Goodbye James"),
        { QStringLiteral("The clock in for Maria was recorded.") });
    EXPECT_TRUE(keptEntryFiles(settings.path()).isEmpty());
    EXPECT_EQ(openRows("100"), 1);
}

// One settings folder serves programs on other databases too: the demo on
// its SQLite files, a workstation pointed at another database of the server.
// James's clock-in made here, whose answer was lost, is neither checked,
// told nor removed there; the next program here checks it.
TEST_P(ClockEntriesLinkTest, AnEntryIsCheckedOnlyOnTheDatabaseItWasMadeAgainst)
{
    QTemporaryDir settings;
    QTemporaryDir demoFolder;
    ASSERT_TRUE(settings.isValid() && demoFolder.isValid());
    DbServer demo;
    demo.engine = DbEngine::Sqlite;
    demo.dataFolder = demoFolder.path();
    const QString demoConnection = QStringLiteral("demo");
    const auto closeDemo = qScopeGuard([&demoConnection] { Database::close(demoConnection); });
    const Database others[] = { Database::open(demo, QStringLiteral("CVN Data"), demoConnection),
        openDatabase(QStringLiteral("elsewhere"), QStringLiteral("elsewhere")) };
    for (const Database& other : others) {
        createSchema(other, DbRole::Data);
        other.execute(QStringLiteral("INSERT INTO \"Staff\" (\"Code\", \"Password\", \"Security Group\", \"Status\", "
                                     "\"First Name\", \"Last Name\", \"Title\") VALUES (?, ?, ?, ?, ?, ?, ?)"),
            { QStringLiteral("100"), QStringLiteral("1234"), 1, QStringLiteral("Full Time"), QStringLiteral("Maria"),
                QStringLiteral("Lopez"), QStringLiteral("Manager") });
        stubServerClock(other, at(17, 1));
    }
    const auto program = [&settings] {
        ClockSession session;
        session.FCurrentBusinessDay = kDay;
        session.keptEntries = std::make_shared<UnconfirmedEntries>(settings.path());
        return session;
    };
    {
        ClockSession here = program();
        RecordingScreen screenHere;
        ClockEntries entries(screenHere, here, dm(), Database(kLink), sessionDay(here));
        proxy->cutAtNextCommit(LinkCut::AfterCommit);
        press(entries, here, Step::In, at(17, 0), "1111");
        ASSERT_EQ(screenHere.errors, QStringList({ mayBeRecorded("clock in", "James") }));
    }
    const QStringList kept = keptEntryFiles(settings.path());
    ASSERT_EQ(kept.size(), 1);

    for (const Database& other : others) {
        SCOPED_TRACE(other.identity().toStdString());
        ClockSession there = program();
        RecordingScreen screenThere;
        ClockEntries entries(screenThere, there, dm(), other, sessionDay(there));
        press(entries, there, Step::In, at(17, 1), "1234");
        EXPECT_EQ(screenThere.display, QStringLiteral("Hello Maria"));
        EXPECT_TRUE(screenThere.errors.isEmpty()) << screenThere.errors.join(u' ').toStdString();
        EXPECT_TRUE(screenThere.information.isEmpty());
        EXPECT_EQ(keptEntryFiles(settings.path()), kept);
    }

    relink();
    ClockSession again = program();
    ClockEntries entries(screen, again, dm(), Database(kLink), sessionDay(again));
    press(entries, again, Step::In, at(17, 2), "1234");
    EXPECT_EQ(screen.information, QStringList({ QStringLiteral("The clock in for James was recorded.") }));
    EXPECT_EQ(screen.display, QStringLiteral("Hello Maria"));
    EXPECT_TRUE(keptEntryFiles(settings.path()).isEmpty());
}

// After a freeze the server may still carry out what a press gave up on:
// the relay holds James's entry back, and lets it reach the server only as
// the next press begins a transaction (its check's, or its own write's). The check waits for the
// entry's own transaction to end, under the lock its write took, so that a
// clock-in written is told so; a clock-out still on its way fails on the
// mark its check laid, so that what was told stands. Both ways the rows
// say what the screen said.
TEST_P(ClockEntriesLinkTest, TheCheckWaitsForTheEntrysOwnEnd)
{
    struct Case {
        const char* what;
        Step lost;
        const char* pinAfter;
        QStringList information;
        QStringList errors;
        QString display;
        QStringList jamesOpen;
    };
    const QString recorded = QStringLiteral("The clock in for James was recorded.");
    const Case cases[] = {
        { "a clock-in, then Maria's", Step::In, "1234", { recorded }, {}, QStringLiteral("Hello Maria"),
            { QStringLiteral("T 17:00") } },
        { "a clock-in, then James's again", Step::In, "1111", { recorded }, {}, QStringLiteral("Hello James"),
            { QStringLiteral("T 17:00") } },
        { "a clock-out with tips, then Maria's", Step::Out, "1234", {},
            { QStringLiteral("The clock out for James was not recorded. Please try again.") },
            QStringLiteral("Hello Maria"), { QStringLiteral("T 09:00") } },
    };
    // Short limits, so that a press gives up on the held statement soon.
    const DbServer impatient = withShortLimits(server());
    ClockEntries entries(screen, session, dm(), Database(kLink), sessionDay(session));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        exec(QStringLiteral("DELETE FROM \"Hours\""));
        screen = RecordingScreen();
        screen.tips = Money::fromCents(1250);
        proxy->open(impatient, remoteName(QStringLiteral("data")), kLink);
        if (c.lost == Step::Out) {
            press(entries, session, Step::In, at(9, 0), "1111");
            proxy->cutAtNextStatementHolding(db::dateTimeText(at(17, 0)).toUtf8(), LinkCut::HeldBack);
        } else {
            proxy->cutAtNextCommit(LinkCut::HeldBack);
        }
        press(entries, session, c.lost, at(17, 0), "1111");
        ASSERT_EQ(
            screen.errors, QStringList({ mayBeRecorded(c.lost == Step::In ? "clock in" : "clock out", "James") }));
        screen.errors.clear();

        relink();
        proxy->letHeldGoOnceSent("BEGIN");
        press(entries, session, Step::In, at(17, 1), c.pinAfter);
        ASSERT_TRUE(proxy->waitForHeldAnswer(10000));
        EXPECT_EQ(screen.information, c.information);
        EXPECT_EQ(screen.errors, c.errors);
        EXPECT_EQ(screen.display, c.display);
        EXPECT_EQ(openRowsOf("101"), c.jamesOpen);
        EXPECT_EQ(readMoney(scalar(QStringLiteral("SELECT COALESCE(SUM(\"Cash Tips\"), 0) FROM \"Hours\" WHERE "
                                                  "\"Staff Code\" = '101'"))),
            Money());
        EXPECT_FALSE(session.unconfirmed.has_value());
    }
}

// The server has not ended the transaction a press gave up on when the
// next press checks it: the check waits no longer than a write waits for a
// lock, leaves the entry to a later press, and the press goes on. The entry
// is told once its transaction has ended.
TEST_P(ClockEntriesLinkTest, AnEntryWhoseTransactionIsStillOpenIsCheckedLater)
{
    const DbServer impatient = withShortLimits(server());
    proxy->open(impatient, remoteName(QStringLiteral("data")), kLink);
    ClockEntries entries(screen, session, dm(), Database(kLink), sessionDay(session));
    proxy->cutAtNextCommit(LinkCut::HeldBack);
    press(entries, session, Step::In, at(17, 0), "1111");
    ASSERT_EQ(screen.errors, QStringList({ mayBeRecorded("clock in", "James") }));

    DbServer waiting = server();
    waiting.lockWaitMs = 200;
    proxy->open(waiting, remoteName(QStringLiteral("data")), kLink);
    press(entries, session, Step::In, at(17, 1), "1234");
    EXPECT_EQ(screen.display, QStringLiteral("Hello Maria"));
    EXPECT_EQ(screen.errors.size(), 1) << screen.errors.join(u' ').toStdString();
    EXPECT_TRUE(screen.information.isEmpty());
    EXPECT_TRUE(session.unconfirmed.has_value());

    relink();
    proxy->letHeldGoOnceSent("BEGIN");
    press(entries, session, Step::Out, at(17, 2), "1234");
    ASSERT_TRUE(proxy->waitForHeldAnswer(10000));
    EXPECT_EQ(screen.information, QStringList({ QStringLiteral("The clock in for James was recorded.") }));
    EXPECT_EQ(screen.display, QStringLiteral("Goodbye Maria"));
    EXPECT_EQ(openRowsOf("101"), QStringList({ QStringLiteral("T 17:00") }));
}

// libpq words a broken link in the workstation's language: a clock-out
// written without an answer is still checked, never shown as a driver error
// nor later refused as "not clocked in".
TEST_P(ClockEntriesLinkTest, AnUnconfirmedCommitIsCheckedInAnyLanguage)
{
    ClockEntries entries(screen, session, dm(), Database(kLink), sessionDay(session));
    QDateTime t = at(9, 0);
    for (const char* locale : { "de_DE.UTF-8", "fr_FR.UTF-8" }) {
        SCOPED_TRACE(locale);
        MessageLanguage language(locale);
        ASSERT_TRUE(language.installed()) << "scripts/install-deps.sh generates the locale";
        ASSERT_TRUE(run(entries, "1111", t, true));
        t = t.addSecs(3600);
        proxy->cutAtNextStatementHolding(db::dateTimeText(t).toUtf8(), LinkCut::AfterCommit);
        EXPECT_FALSE(run(entries, "1111", t, false));
        EXPECT_EQ(screen.errors.last(), mayBeRecorded("clock out", "James"));
        relink();
        t = t.addSecs(60);
        EXPECT_TRUE(run(entries, "1234", t, true));
        EXPECT_EQ(screen.information.last(), QStringLiteral("The clock out for James was recorded."));
        EXPECT_EQ(openRows("101"), 0);
        t = t.addSecs(60);
        ASSERT_TRUE(run(entries, "1234", t, false));
    }
    EXPECT_EQ(screen.errors, QStringList(2, mayBeRecorded("clock out", "James")));
}

// A standby not yet promoted answers reads and refuses every write: the
// server is away for the user, and nothing is left to check afterwards.
TEST_P(ClockEntriesLinkTest, AServerThatTakesNoWritesIsAway)
{
    FakeMessages messages;
    ClockEntries entries(screen, session, dm(), Database(kLink), sessionDay(session));
    ASSERT_TRUE(run(entries, "1111", at(9, 0), true));
    Database(kLink).execute(QStringLiteral("SET default_transaction_read_only = on"));

    EXPECT_FALSE(run(entries, "1234", at(9, 5), true));
    EXPECT_FALSE(run(entries, "1111", at(17, 0), false));
    EXPECT_EQ(screen.errors, QStringList({ kUnreachable, kUnreachable }));
    EXPECT_FALSE(session.unconfirmed.has_value());
    EXPECT_TRUE(messages.shown.isEmpty());
    EXPECT_EQ(openRows("100"), 0);
    EXPECT_EQ(openRows("101"), 1);
}

// The server restarts between two presses, ending every link: the first
// entry after it reconnects and is made, and the statements the lost
// connection kept go with it, the new one asked to free none of them.
TEST_P(ClockEntriesLinkTest, TheFirstEntryAfterARestartFreesNoStatementOfTheLostConnection)
{
    ClockEntries entries(screen, session, dm(), Database(kLink), sessionDay(session));
    ASSERT_TRUE(run(entries, "1111", at(9, 0), true));
    ASSERT_TRUE(run(entries, "1111", at(12, 0), false));

    proxy->thaw();
    proxy->forgetSent();
    EXPECT_TRUE(run(entries, "1111", at(13, 0), true));
    EXPECT_EQ(screen.display, QStringLiteral("Hello James"));
    EXPECT_EQ(openRows("101"), 1);
    EXPECT_GT(proxy->sentHolding("Hours"), 0) << "the entry went another way than through the relay";
    EXPECT_EQ(proxy->sentHolding("DEALLOCATE"), 0);
    EXPECT_TRUE(screen.errors.isEmpty());
}

// The server commits an entry and is still away for the check made at once:
// the screen says the entry may be recorded and leaves it to be checked. The
// same staff member pressing the same step once the server is back is
// answered with that entry, not given a second one; another step of theirs
// is made as usual.
TEST_P(ClockEntriesLinkTest, AnEntryOfUnknownOutcomeIsAnsweredNotMadeAgainByItsRetry)
{
    struct Case {
        const char* what;
        std::vector<Step> before;
        Step step;
        Step retry;
        QString display;
        QStringList openAfter;
        int rows;
    };
    const Case cases[] = {
        { "clock in", {}, Step::In, Step::In, QStringLiteral("Hello Maria"), { QStringLiteral("T 10:00") }, 1 },
        { "clock out", { Step::In }, Step::Out, Step::Out, QStringLiteral("Goodbye Maria"), {}, 1 },
        { "start of break", { Step::In }, Step::StartBreak, Step::StartBreak,
            QStringLiteral("15 minute break for Maria"), { QStringLiteral("B 10:00") }, 2 },
        { "end of break", { Step::In, Step::StartBreak }, Step::EndBreak, Step::EndBreak,
            QStringLiteral("Return from break for Maria"), { QStringLiteral("T 10:00") }, 3 },
        { "clock in", {}, Step::In, Step::Out, QStringLiteral("Goodbye Maria"), {}, 1 },
    };
    ClockEntries entries(screen, session, dm(), Database(kLink), sessionDay(session));
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.what) + (c.retry == c.step ? "" : ", then another step"));
        exec(QStringLiteral("DELETE FROM \"Hours\""));
        QDateTime t = at(9, 0);
        for (Step step : c.before) {
            press(entries, session, step, t);
            t = t.addSecs(50 * 60);
        }
        ASSERT_TRUE(screen.errors.isEmpty()) << screen.errors.join(u' ').toStdString();
        screen.information.clear();
        pressLosingTheAnswer(entries, c.step, at(10, 0));
        EXPECT_EQ(screen.errors, QStringList({ mayBeRecorded(c.what, "Maria") }));
        EXPECT_TRUE(session.unconfirmed.has_value());
        EXPECT_TRUE(session.FPassword.isEmpty());

        relink();
        press(entries, session, c.retry, at(10, 1));
        EXPECT_EQ(screen.information,
            QStringList({ QStringLiteral("The %1 for Maria was recorded.").arg(QLatin1String(c.what)) }));
        EXPECT_EQ(screen.display, c.display);
        EXPECT_EQ(screen.errors.size(), 1) << screen.errors.join(u' ').toStdString();
        EXPECT_EQ(openRowsOf("100"), c.openAfter);
        EXPECT_EQ(rowsOf("100"), c.rows);
        EXPECT_FALSE(session.unconfirmed.has_value());
        screen.errors.clear();
    }
}

// An entry recorded without its answer reaching workstation A, then
// workstation B moves the staff member on: A's retry of the entry is no
// longer answered with it (the recorded line is still shown) but made by the
// rules. Another staff member's press at B leaves it answered.
TEST_P(ClockEntriesLinkTest, ARetryIsAnsweredByTheEarlierEntryOnlyWhileItStands)
{
    struct Case {
        const char* what;
        std::vector<Step> before;
        Step step;
        std::vector<Step> atB;
        const char* pinAtB;
        QString display;
        QStringList openAfter;
    };
    const Case cases[] = {
        { "clock in", {}, Step::In, { Step::Out }, "1234", QStringLiteral("Hello Maria"),
            { QStringLiteral("T 11:00") } },
        { "clock in", {}, Step::In, { Step::Out, Step::In, Step::Out }, "1234", QStringLiteral("Hello Maria"),
            { QStringLiteral("T 11:00") } },
        { "start of break", { Step::In }, Step::StartBreak, { Step::EndBreak }, "1234",
            QStringLiteral("15 minute break for Maria"), { QStringLiteral("B 11:00") } },
        { "end of break", { Step::In, Step::StartBreak }, Step::EndBreak, { Step::StartBreak }, "1234",
            QStringLiteral("25 minutes over limit for Maria"), { QStringLiteral("T 11:00") } },
        { "clock out", { Step::In }, Step::Out, { Step::In }, "1234", QStringLiteral("Goodbye Maria"), {} },
        // Another staff member's press does not move Maria.
        { "clock in", {}, Step::In, { Step::In }, "1111", QStringLiteral("Hello Maria"),
            { QStringLiteral("T 10:00") } },
    };
    Database other = openDatabase(QStringLiteral("other"));
    RecordingScreen screenB;
    ClockSession sessionB;
    sessionB.FCurrentBusinessDay = kDay;
    sessionB.FBreakMinutes = 15;
    ClockEntries atB(screenB, sessionB, dm(), other, sessionDay(sessionB));
    ClockEntries atA(screen, session, dm(), Database(kLink), sessionDay(session));
    for (const Case& c : cases) {
        SCOPED_TRACE(
            std::string(c.what) + " pending, " + std::to_string(c.atB.size()) + " press(es) by " + c.pinAtB + " at B");
        exec(QStringLiteral("DELETE FROM \"Hours\""));
        QDateTime t = at(9, 0);
        for (Step step : c.before) {
            press(atA, session, step, t);
            t = t.addSecs(50 * 60);
        }
        pressLosingTheAnswer(atA, c.step, at(10, 0));
        ASSERT_EQ(screen.errors, QStringList({ mayBeRecorded(c.what, "Maria") }));
        relink();
        t = at(10, 20);
        for (Step step : c.atB) {
            press(atB, sessionB, step, t, c.pinAtB);
            t = t.addSecs(10 * 60);
        }
        ASSERT_TRUE(screenB.errors.isEmpty()) << screenB.errors.join(u' ').toStdString();
        screen.information.clear();

        press(atA, session, c.step, at(11, 0));
        EXPECT_EQ(screen.information,
            QStringList({ QStringLiteral("The %1 for Maria was recorded.").arg(QLatin1String(c.what)) }));
        EXPECT_EQ(screen.display, c.display);
        EXPECT_EQ(screen.errors.size(), 1) << screen.errors.join(u' ').toStdString();
        EXPECT_EQ(openRowsOf("100"), c.openAfter);
        EXPECT_FALSE(session.unconfirmed.has_value());
        screen.errors.clear();
    }
}

// Another workstation corrects James's clock-in while his clock-out asks
// the tips, so the close finds its row changed and writes nothing; the
// server ends the link as the clock-out reads the row back. Nothing was
// written: the clock-out is made on a new link with the tips given.
TEST_P(ClockEntriesLinkTest, AClockOutWhoseLinkEndsAfterACloseThatWroteNothingIsMade)
{
    Database other = openDatabase(QStringLiteral("other"));
    ClockEntries entries(screen, session, dm(), Database(kLink), sessionDay(session));
    ASSERT_TRUE(run(entries, "1111", at(9, 0), true));
    screen.tips = Money::fromCents(500);
    screen.duringDialog = [&other] {
        DbQuery update(other, QStringLiteral("UPDATE \"Hours\" SET \"Time In\" = ? WHERE \"Staff Code\" = '101'"));
        update.bind(at(8, 55)).exec();
    };
    proxy->cutAtNextStatementHolding("COALESCE(\"Position\", 0), \"Time Out\"", LinkCut::Ended);
    EXPECT_TRUE(run(entries, "1111", at(17, 0), false, true));
    EXPECT_EQ(proxy->cuts(), 1);
    EXPECT_TRUE(screen.errors.isEmpty()) << screen.errors.join(u' ').toStdString();
    EXPECT_EQ(screen.display, QStringLiteral("Goodbye James"));
    EXPECT_EQ(openRows("101"), 0);
    EXPECT_EQ(scalar(QStringLiteral("SELECT \"Minutes\" FROM \"Hours\" WHERE \"Staff Code\" = '101'")).toInt(), 485);
    EXPECT_EQ(readMoney(scalar(QStringLiteral("SELECT \"Cash Tips\" FROM \"Hours\" WHERE \"Staff Code\" = '101'"))),
        Money::fromCents(500));
}

// Only a server has a link to lose.
INSTANTIATE_TEST_SUITE_P(Engines, ClockEntriesLinkTest, ::testing::Values(DbEngine::Postgres),
    [](const ::testing::TestParamInfo<DbEngine>& info) { return engineName(info.param).toStdString(); });

// The workstations' login on the server: the program's operations go
// through, and nothing it is given lets it rewrite what was recorded.
class WorkstationRoleTest : public ClockEntriesTest
{
protected:
    void SetUp() override
    {
        // The roles exist before the tables, as cvn-dbsetup makes them.
        DbServer admin;
        if (testPostgresServer(admin)) {
            ensureSessionRoles(Database::open(admin, QStringLiteral("postgres"), kRolesAdmin), QString());
            Database::close(kRolesAdmin);
        }
        ClockEntriesTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // An earlier set-up granted everything; setting up again takes it back.
        for (const char* role : { "\"CVN User\"", "\"SUser\"" })
            exec(QStringLiteral("GRANT ALL ON ALL TABLES IN SCHEMA public TO %1").arg(QString::fromLatin1(role)));
        createSchema(data(), DbRole::Data);
        setServerTime(clock, at(9, 0));
        // From here on the program works as a workstation logs in.
        for (const auto& [connection, role] :
            { std::pair { DbConnection::Data, "data" }, { DbConnection::System, "system" } })
            Database::open(
                sessionServer(server(), QStringLiteral("CVN User")), remoteName(QString::fromLatin1(role)), connection);
    }
    void TearDown() override
    {
        for (const QString& connection : m_logins)
            Database::close(connection);
        ClockEntriesTest::TearDown();
    }

    // Another login of the role on this case's database ("data", "system").
    Database login(const char* role, const QString& database, const QString& connection)
    {
        m_logins << connection;
        return Database::open(sessionServer(server(), QString::fromLatin1(role)), remoteName(database), connection);
    }

    static inline const QString kRolesAdmin = QStringLiteral("roles-admin");
    static inline const QString kSetupLogin = QStringLiteral("setup-login");

private:
    QStringList m_logins;
};

TEST_P(WorkstationRoleTest, ItsOperationsWorkAndHistoryCannotBeRewritten)
{
    ClockEntries entries(screen, session, dm(), data(), sessionDay(session));
    session.FPassword = QStringLiteral("1111");
    ASSERT_TRUE(entries.ClockInOut(true, false, false, false, false)) << screen.errors.join(u'\n').toStdString();
    EXPECT_EQ(openRows("101"), 1);
    session.FPassword = QStringLiteral("1111");
    ASSERT_TRUE(entries.ClockInOut(false, false, false, false, false)) << screen.errors.join(u'\n').toStdString();
    EXPECT_EQ(openRows("101"), 0);
    // A refusal is audited.
    session.FPassword = QStringLiteral("4444");
    EXPECT_FALSE(entries.ClockInOut(true, false, false, false, false));
    dm().WriteAuditRecord(autChange, QStringLiteral("Hours"), QStringLiteral("1"), QStringLiteral("Corrected"),
        QStringLiteral("100"), QString(), Money());
    EXPECT_EQ(audit().size(), 2);
    ASSERT_TRUE(dm().LoginUser(QString(), QStringLiteral("1234"), true, false));
    dm().SetAppOptionString(QStringLiteral("Receipt Footer"), QStringLiteral("Thanks"));
    dm().SetAppOptionString(QStringLiteral("Receipt Footer"), QStringLiteral("Thank you"));
    EXPECT_EQ(dm().GetAppOptionString(QStringLiteral("Receipt Footer")), QStringLiteral("Thank you"));
    EXPECT_TRUE(dm().RenameProperty(QStringLiteral("Receipt Footer"), QStringLiteral("Receipt Footer 2")));
    // The report library keeps its templates; the card service its transactions.
    const Database system(DbConnection::System);
    DbQuery report(system, QStringLiteral("INSERT INTO \"ReportItem\" (\"Name\") VALUES (?) RETURNING \"Number\""));
    report.bind(QStringLiteral("Time Receipt")).exec();
    ASSERT_TRUE(report.next());
    const QVariant item = report.value(0);
    report.finish();
    system.execute(QStringLiteral("UPDATE \"ReportItem\" SET \"Size\" = 1 WHERE \"Number\" = ?"), { item });
    system.execute(QStringLiteral("DELETE FROM \"ReportItem\" WHERE \"Number\" = ?"), { item });
    DbQuery card(
        data(), QStringLiteral("INSERT INTO \"CardTransaction\" (\"Action\") VALUES (?) RETURNING \"Number\""));
    card.bind(QStringLiteral("Sale")).exec();
    ASSERT_TRUE(card.next());
    const QVariant trid = card.value(0);
    card.finish();
    {
        WriteTransaction tx(data());
        ASSERT_TRUE(tx.lockRow(QStringLiteral("CardTransaction"), QStringLiteral("Number"), trid));
        data().execute(QStringLiteral("UPDATE \"CardTransaction\" SET \"Response Good\" = ? WHERE \"Number\" = ?"),
            { true, trid });
        tx.commit();
    }

    // Neither role may empty, change or take apart what was recorded.
    const QStringList recorded = audit();
    const QString refused[] = {
        QStringLiteral("TRUNCATE \"Audit\""),
        QStringLiteral("DELETE FROM \"Audit\""),
        QStringLiteral("UPDATE \"Audit\" SET \"Description\" = 'nothing happened'"),
        QStringLiteral("TRUNCATE \"Hours\""),
        QStringLiteral("CREATE TRIGGER \"Shift\" BEFORE INSERT ON \"Hours\" FOR EACH ROW "
                       "EXECUTE FUNCTION \"GetDateTime\"()"),
        QStringLiteral("SELECT setval(pg_get_serial_sequence('\"Audit\"', 'Number'), 1)"),
        // A clock-out's mark is written and deleted, never made another's.
        QStringLiteral("UPDATE \"ClockEntryMark\" SET \"Token\" = 'x'"),
    };
    const Database setup = login("SUser", QStringLiteral("data"), kSetupLogin);
    for (const Database& login : { data(), setup }) {
        for (const QString& sql : refused) {
            SCOPED_TRACE(sql.toStdString());
            try {
                login.execute(sql);
                ADD_FAILURE() << "allowed";
            } catch (const DbError& e) {
                EXPECT_EQ(e.nativeCode(), QStringLiteral("42501")) << e.what();
            }
        }
    }
    EXPECT_EQ(audit(), recorded);
    EXPECT_EQ(rowsOf("101"), 1);
    // Nor may they tie a table of their own to ours: no REFERENCES, and no
    // other way in past what the statements above met.
    for (const Database& login : { data(), setup }) {
        DbQuery granted(login,
            QStringLiteral("SELECT table_name || ' ' || privilege_type FROM information_schema.table_privileges "
                           "WHERE grantee = current_user AND (privilege_type IN ('REFERENCES', 'TRIGGER', "
                           "'TRUNCATE') OR (table_name = 'Audit' AND privilege_type IN ('UPDATE', 'DELETE')))"));
        granted.exec();
        QStringList found;
        while (granted.next())
            found << granted.text(0);
        EXPECT_EQ(found, QStringList());
    }
}

// A role's keys ahead of a table's sequence would make every other
// workstation's next row there a duplicate: the keys are the engine's alone.
TEST_P(WorkstationRoleTest, NoLoginTakesAKeyAheadOfTheOthers)
{
    FakeMessages messages;
    const std::pair<DbRole, QString> databases[]
        = { { DbRole::Data, DbConnection::Data }, { DbRole::System, DbConnection::System } };
    for (const auto& [role, connection] : databases) {
        const QString name = role == DbRole::Data ? QStringLiteral("data") : QStringLiteral("system");
        const Database setup = login("SUser", name, kSetupLogin + u'-' + name);
        for (const Database& workstation : { Database(connection), setup }) {
            for (const TableDef& table : tablesOf(role)) {
                const auto key = std::find_if(table.fields.begin(), table.fields.end(),
                    [](const FieldDef& f) { return f.kind == DbFieldKind::AutoIncrement; });
                if (key == table.fields.end())
                    continue;
                const QString t = quoteIdentifier(table.name), k = quoteIdentifier(key->name);
                for (const QString& sql : { QStringLiteral("INSERT INTO %1 (%2) SELECT n FROM generate_series(1, 5) n"),
                         QStringLiteral("UPDATE %1 SET %2 = %2 + 5") }) {
                    SCOPED_TRACE(workstation.connectionName().toStdString() + ": " + sql.arg(t, k).toStdString());
                    try {
                        workstation.execute(sql.arg(t, k));
                        ADD_FAILURE() << "allowed";
                    } catch (const DbError& e) {
                        EXPECT_EQ(e.nativeCode(), QStringLiteral("42501")) << e.what();
                    }
                }
            }
        }
    }

    // The other workstations' rows still go in.
    ClockEntries entries(screen, session, dm(), data(), sessionDay(session));
    session.FPassword = QStringLiteral("1111");
    EXPECT_TRUE(entries.ClockInOut(true, false, false, false, false)) << screen.errors.join(u'\n').toStdString();
    EXPECT_EQ(openRows("101"), 1);
    for (const char* comment : { "first", "second" })
        dm().WriteAuditRecord(
            autAccess, QString(), QString(), QString::fromLatin1(comment), QString(), QString(), Money());
    EXPECT_EQ(audit().size(), 2);
    EXPECT_TRUE(messages.shown.isEmpty());
}

// A login may attach settings to its role (ALTER ROLE CURRENT_USER SET),
// which every workstation logging in as that role would then take: none of
// them changes how the program works.
TEST_P(WorkstationRoleTest, SettingsALoginGivesItsRoleChangeNoWorkstation)
{
    DbServer admin;
    ASSERT_TRUE(testPostgresServer(admin));
    // The roles are the whole server's: the next case must find them clean.
    struct RoleSettingsReset {
        DbServer admin;
        ~RoleSettingsReset()
        {
            const Database db = Database::open(admin, QStringLiteral("postgres"), kRolesAdmin);
            for (const QString& role : sessionRoles())
                db.execute(QStringLiteral("ALTER ROLE %1 RESET ALL").arg(quoteIdentifier(role)));
            Database::close(kRolesAdmin);
        }
    } reset { admin };
    const QString settings[] = {
        QStringLiteral("default_transaction_read_only = on"),
        QStringLiteral("search_path = pg_catalog"),
        QStringLiteral("statement_timeout = 1"),
        QStringLiteral("lock_timeout = 1"),
        QStringLiteral("idle_in_transaction_session_timeout = 1"),
        QStringLiteral("idle_session_timeout = 1"),
        QStringLiteral("exit_on_error = on"),
        QStringLiteral("default_transaction_isolation = serializable"),
        QStringLiteral("local_preload_libraries = 'nothing'"),
        QStringLiteral("extra_float_digits = -15"),
        QStringLiteral("synchronous_commit = off"),
        QStringLiteral("TimeZone = 'Pacific/Kiritimati'"),
    };
    for (const Database& attacker : { data(), login("SUser", QStringLiteral("data"), kSetupLogin) }) {
        for (const QString& setting : settings)
            attacker.execute(QStringLiteral("ALTER ROLE CURRENT_USER SET ") + setting);
    }

    // This workstation's connections come back after a restart; another one
    // logs in afresh, as each role.
    endProgramConnections();
    const Database other = login("CVN User", QStringLiteral("data"), QStringLiteral("other-workstation"));
    const Database installer = login("SUser", QStringLiteral("data"), QStringLiteral("installer"));
    ClockEntries entries(screen, session, dm(), data(), sessionDay(session));
    for (const bool in : { true, false }) {
        session.FPassword = QStringLiteral("1111");
        EXPECT_TRUE(entries.ClockInOut(in, false, false, false, false)) << screen.errors.join(u'\n').toStdString();
    }
    EXPECT_EQ(rowsOf("101"), 1);
    dm().WriteAuditRecord(autAccess, QString(), QString(), QStringLiteral("audited"), QString(), QString(), Money());
    EXPECT_EQ(audit().size(), 1);
    {
        WriteTransaction tx(other);
        ASSERT_TRUE(tx.lockRow(QStringLiteral("Staff"), QStringLiteral("Code"), QStringLiteral("101")));
        other.execute(QStringLiteral("UPDATE \"Staff\" SET \"Title 3\" = ? WHERE \"Code\" = ?"),
            { QStringLiteral("Host"), QStringLiteral("101") });
        tx.commit();
    }

    // The real server clock, which answers in the server's zone.
    const Database owner = openDatabase(QStringLiteral("owner"));
    createSchema(owner, DbRole::Data);
    for (const Database& workstation : { data(), other, installer }) {
        SCOPED_TRACE(workstation.connectionName().toStdString());
        DbQuery fromRole(
            workstation, QStringLiteral("SELECT name FROM pg_settings WHERE source = 'user' ORDER BY name"));
        fromRole.exec();
        QStringList names;
        while (fromRole.next())
            names << fromRole.text(0);
        // The session's zone reaches no value the program reads: its
        // date-times carry none.
        EXPECT_EQ(names, QStringList { QStringLiteral("TimeZone") });
        EXPECT_LE(std::abs(workstation.serverDateTime().secsTo(owner.serverDateTime())), 60);
    }
}

// Roles are the server's.
INSTANTIATE_TEST_SUITE_P(Engines, WorkstationRoleTest, ::testing::Values(DbEngine::Postgres),
    [](const ::testing::TestParamInfo<DbEngine>& info) { return engineName(info.param).toStdString(); });

} // namespace
