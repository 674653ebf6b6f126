/*
 * Checks StressChecker, which sets a stress run's logged clock presses against the Hours rows left
 * afterwards. checkerOf parses tab-separated log lines into StressAttempt values and turns Row
 * literals into HoursRow values. Each case then compares figures() with expected counts: presses
 * lost or leaving their person's rows unchanged, presses answered or refused with another staff
 * member's entry, leftover rows by the kind of press that may have written them, and staff whose
 * final rows disagree with what they were last told. Two further tests check that a log line reads
 * back and that lastLoggedSequence finds where a cut-off log resumes.
 */
#include "stress/StressChecker.h"
#include "db/DbTypes.h"

#include <gtest/gtest.h>

// Names the staff member and the two states in a failure.
void PrintTo(const StressChecker::ToldOtherwise& staff, std::ostream* out)
{
    *out << staff.staffCode.toStdString() << " told " << int(staff.told) << ", rows " << int(staff.rows);
}

namespace
{

// One Hours row left after a run, with its times as text for db::readDateTime.
struct Row {
    const char* staff;
    const char* timeIn;
    const char* timeOut; // "" while open
    const char* type = "T"; // "B" for a break
};

// One log, the rows it left behind, and the four figures() counts expected from them.
struct Case {
    const char* name;
    // Workstation log lines: workstation, sequence, action, staff, press
    // begins, press ends, outcome, whom the screen answered for, message.
    std::vector<const char*> log;
    std::vector<Row> rows;
    int lost;
    int unchanged;
    int answeredWithAnother;
    int refusedWithAnother;
};

// Parses each log line with StressAttempt::fromLine. A line that fails to parse fails the test and
// is left out, so the checker still runs on the rest.
StressChecker checkerOf(const std::vector<const char*>& log, const std::vector<Row>& rowsLeft)
{
    std::vector<StressAttempt> attempts;
    for (const char* line : log) {
        const auto attempt = StressAttempt::fromLine(QString::fromUtf8(line));
        EXPECT_TRUE(attempt) << line;
        if (attempt)
            attempts.push_back(*attempt);
    }
    std::vector<StressChecker::HoursRow> rows;
    // Times are read with db::readDateTime and the row type goes across as text, so a break row
    // keeps its "B".
    for (const Row& r : rowsLeft)
        rows.push_back({ QString::fromUtf8(r.staff), db::readDateTime(QString::fromUtf8(r.timeIn)),
            db::readDateTime(QString::fromUtf8(r.timeOut)), QString::fromUtf8(r.type) });
    return StressChecker(std::move(attempts), std::move(rows));
}

TEST(StressCheckerTest, CountsPressesAnsweredWithoutAnEntryOfTheirOwn)
{
    // In each log line the tab-separated fields follow the order given in Case. A press is matched
    // by a row stamped inside its window, as the 10:00:00.100 row is for the clock-in pressed from
    // 10:00:00.000 to 10:00:00.200. With only an 8:00 to 9:00 row, the same press counts as lost,
    // and as leaving S01's rows unchanged.
    const Case cases[] = {
        { "a clock-in whose row is stamped within its press",
            { "1\t1\tin\tS01\t2026-01-05 10:00:00.000\t2026-01-05 10:00:00.200\tsucceeded\tS01\t" },
            { { "S01", "2026-01-05 10:00:00.100", "" } }, 0, 0, 0, 0 },
        // The commit failed after the screen said "Hello": only an older row of hers is there.
        { "a clock-in greeted and never stored",
            { "1\t1\tin\tS01\t2026-01-05 10:00:00.000\t2026-01-05 10:00:00.200\tsucceeded\tS01\t" },
            { { "S01", "2026-01-05 08:00:00.000", "2026-01-05 09:00:00.000" } }, 1, 1, 0, 0 },
        // Ann's clock-out lost its answer; Bob's break press then showed her
        // clock-out as its own and wrote nothing for him.
        { "a break answered with an earlier press's clock-out",
            { "1\t1\tout\tS01\t2026-01-05 10:00:00.000\t2026-01-05 10:00:05.000\tfailed\t\tserver gone",
                "1\t2\tstart-break\tS02\t2026-01-05 10:00:06.000\t2026-01-05 10:00:06.400\tsucceeded\tS01\t" },
            { { "S01", "2026-01-05 09:00:00.000", "2026-01-05 10:00:00.100" },
                { "S02", "2026-01-05 09:00:00.000", "" } },
            1, 1, 1, 0 },
        // As above, but Ann's clock-out had not been written: Bob was told so,
        // and nothing of his own.
        { "a clock-in answered with an earlier press's clock-out, not recorded",
            { "1\t1\tout\tS01\t2026-01-05 10:00:00.000\t2026-01-05 10:00:05.000\tfailed\t\tserver gone",
                "1\t2\tin\tS02\t2026-01-05 10:00:06.000\t2026-01-05 10:00:06.400\trefused\tS01\tThe clock out "
                "for Staff1 was not recorded. Please try again." },
            { { "S01", "2026-01-05 09:00:00.000", "" } }, 0, 0, 0, 1 },
        // Two workstations clocked the same person in at once and one row
        // was written: one press is lost, but neither saw its person's rows
        // stand still.
        { "two presses for one person, one row",
            { "1\t1\tin\tS03\t2026-01-05 10:00:00.000\t2026-01-05 10:00:00.300\tsucceeded\tS03\t",
                "2\t1\tin\tS03\t2026-01-05 10:00:00.100\t2026-01-05 10:00:00.400\tsucceeded\tS03\t" },
            { { "S03", "2026-01-05 10:00:00.200", "" } }, 1, 0, 0, 0 },
        // A refusal of the pressed person's own that changed nothing is as it should be.
        { "a refusal that wrote nothing",
            { "1\t1\tout\tS04\t2026-01-05 10:00:00.000\t2026-01-05 10:00:00.200\trefused\tS04\tStaff4 Stress "
              "has not clocked in!" },
            {}, 0, 0, 0, 0 },
    };
    // SCOPED_TRACE labels any failure with the case's name.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const StressChecker::Figures figures = checkerOf(c.log, c.rows).figures();
        EXPECT_EQ(figures.lost, c.lost);
        EXPECT_EQ(figures.unchanged, c.unchanged);
        EXPECT_EQ(figures.answeredWithAnother, c.answeredWithAnother);
        EXPECT_EQ(figures.refusedWithAnother, c.refusedWithAnother);
    }
}

// Rows no confirmed press accounts for go to the press that may have written
// them: one of unknown outcome, one a killed workstation never finished, or
// one told it failed or was refused; a break step's row only to a break press.
TEST(StressCheckerTest, RowsLeftOverGoToThePressesThatMayHaveWrittenThem)
{
    struct LeftOver {
        const char* name;
        std::vector<const char*> log;
        std::vector<Row> rows;
        // Rows opened, then rows closed, by presses told they failed or
        // were refused, of unknown outcome, and unfinished.
        int doubled;
        int unknown;
        int unfinished;
        int closedDoubled;
        int closedUnknown;
        int closedUnfinished;
        int unaccounted;
        int lost;
    };
    // In the first case, a row is closed and the next opened at the same instant, 10:00:00.100.
    // That is a break step's pattern, charged only to a break press, so the refused clock-in whose
    // window covers it leaves it unaccounted. The same pattern under a killed start-break, logged
    // only as pressing, counts one unfinished row opened and one closed. A press logged as
    // pressing and then with its outcome, under the same workstation and sequence, is one finished
    // press. Stamps that fit both windows within a millisecond are accounted for.
    const LeftOver cases[] = {
        { "a break step's row under a refused clock-in",
            { "1\t1\tin\tS01\t2026-01-05 09:00:00.000\t2026-01-05 09:00:00.200\tsucceeded\tS01\t",
                "2\t1\tin\tS01\t2026-01-05 10:00:00.000\t2026-01-05 10:00:00.300\trefused\tS01\tStaff1 Stress "
                "is already clocked in!" },
            { { "S01", "2026-01-05 09:00:00.100", "2026-01-05 10:00:00.100" },
                { "S01", "2026-01-05 10:00:00.100", "" } },
            0, 0, 0, 0, 0, 0, 1, 0 },
        { "a killed workstation's break",
            { "1\t1\tin\tS01\t2026-01-05 09:00:00.000\t2026-01-05 09:00:00.200\tsucceeded\tS01\t",
                "1\t2\tstart-break\tS01\t2026-01-05 10:00:00.000\t2026-01-05 10:00:00.000\tpressing\t\t",
                "2\t1\tin\tS01\t2026-01-05 10:00:00.050\t2026-01-05 10:00:00.300\trefused\tS01\tStaff1 Stress "
                "is already clocked in!",
                "2\t2\tout\tS02\t2026-01-05 10:00:01.000\t2026-01-05 10:00:01.100\trefused\tS02\tStaff2 Stress "
                "has not clocked in!" },
            { { "S01", "2026-01-05 09:00:00.100", "2026-01-05 10:00:00.100" },
                { "S01", "2026-01-05 10:00:00.100", "" } },
            0, 0, 1, 0, 0, 1, 0, 0 },
        { "a shift opened and closed within one millisecond",
            { "1\t1\tin\tS01\t2026-01-05 10:00:00.000\t2026-01-05 10:00:00.002\tsucceeded\tS01\t",
                "2\t1\tout\tS01\t2026-01-05 10:00:00.001\t2026-01-05 10:00:00.003\tsucceeded\tS01\t" },
            { { "S01", "2026-01-05 10:00:00.001", "2026-01-05 10:00:00.001" } }, 0, 0, 0, 0, 0, 0, 0, 0 },
        { "a clock-out and another's clock-in in one millisecond",
            { "1\t1\tin\tS01\t2026-01-05 09:00:00.000\t2026-01-05 09:00:00.200\tsucceeded\tS01\t",
                "1\t2\tout\tS01\t2026-01-05 10:00:00.532\t2026-01-05 10:00:00.533\tsucceeded\tS01\t",
                "2\t1\tin\tS01\t2026-01-05 10:00:00.532\t2026-01-05 10:00:00.539\tsucceeded\tS01\t" },
            { { "S01", "2026-01-05 09:00:00.100", "2026-01-05 10:00:00.533" },
                { "S01", "2026-01-05 10:00:00.533", "" } },
            0, 0, 0, 0, 0, 0, 0, 0 },
        { "a press logged as it began and as it ended",
            { "1\t1\tin\tS01\t2026-01-05 09:00:00.000\t2026-01-05 09:00:00.000\tpressing\t\t",
                "1\t1\tin\tS01\t2026-01-05 09:00:00.000\t2026-01-05 09:00:00.200\tsucceeded\tS01\t" },
            { { "S01", "2026-01-05 09:00:00.100", "" } }, 0, 0, 0, 0, 0, 0, 0, 0 },
        { "a clock-in of unknown outcome, recorded",
            { "1\t1\tin\tS01\t2026-01-05 10:00:00.000\t2026-01-05 10:00:05.000\tunknown\tS01\tmay have been "
              "recorded" },
            { { "S01", "2026-01-05 10:00:00.100", "" } }, 0, 1, 0, 0, 0, 0, 0, 0 },
        { "an end of break of unknown outcome, and its retry answered with it",
            { "1\t1\tend-break\tS01\t2026-01-05 10:00:00.000\t2026-01-05 10:00:05.000\tunknown\tS01\tmay "
              "have been recorded",
                "1\t2\tend-break\tS01\t2026-01-05 10:00:06.000\t2026-01-05 10:00:06.100\tsucceeded\tS01\t "
                "[information: The end of break for Staff1 was recorded.]" },
            { { "S01", "2026-01-05 09:40:00.000", "2026-01-05 10:00:00.100" },
                { "S01", "2026-01-05 10:00:00.100", "" } },
            0, 0, 0, 0, 0, 0, 1, 0 },
        // Rows closed by presses that may not have written, or must not have.
        { "a clock-out told it failed, written",
            { "1\t1\tin\tS01\t2026-01-05 09:00:00.000\t2026-01-05 09:00:00.200\tsucceeded\tS01\t",
                "1\t2\tout\tS01\t2026-01-05 10:00:00.000\t2026-01-05 10:00:05.000\tfailed\t\tserver gone" },
            { { "S01", "2026-01-05 09:00:00.100", "2026-01-05 10:00:00.100" } }, 0, 0, 0, 1, 0, 0, 0, 0 },
        { "a refused start of break that closed a row and opened one",
            { "1\t1\tin\tS01\t2026-01-05 09:00:00.000\t2026-01-05 09:00:00.200\tsucceeded\tS01\t",
                "1\t2\tstart-break\tS01\t2026-01-05 10:00:00.000\t2026-01-05 10:00:00.300\trefused\tS01\tStaff1 "
                "Stress is not clocked in!" },
            { { "S01", "2026-01-05 09:00:00.100", "2026-01-05 10:00:00.100" },
                { "S01", "2026-01-05 10:00:00.100", "", "B" } },
            1, 0, 0, 1, 0, 0, 0, 0 },
        { "a clock-out of unknown outcome, recorded",
            { "1\t1\tin\tS01\t2026-01-05 09:00:00.000\t2026-01-05 09:00:00.200\tsucceeded\tS01\t",
                "1\t2\tout\tS01\t2026-01-05 10:00:00.000\t2026-01-05 10:00:05.000\tunknown\tS01\tmay have been "
                "recorded" },
            { { "S01", "2026-01-05 09:00:00.100", "2026-01-05 10:00:00.100" } }, 0, 0, 0, 0, 1, 0, 0, 0 },
        { "a killed workstation's clock-out",
            { "1\t1\tin\tS01\t2026-01-05 09:00:00.000\t2026-01-05 09:00:00.200\tsucceeded\tS01\t",
                "1\t2\tout\tS01\t2026-01-05 10:00:00.000\t2026-01-05 10:00:00.000\tpressing\t\t",
                "2\t1\tin\tS02\t2026-01-05 10:00:01.000\t2026-01-05 10:00:01.100\tsucceeded\tS02\t" },
            { { "S01", "2026-01-05 09:00:00.100", "2026-01-05 10:00:00.100" },
                { "S02", "2026-01-05 10:00:01.050", "" } },
            0, 0, 0, 0, 0, 1, 0, 0 },
    };
    for (const LeftOver& c : cases) {
        SCOPED_TRACE(c.name);
        const StressChecker::Figures figures = checkerOf(c.log, c.rows).figures();
        // doubled counts rows opened by presses that were told they failed or were refused.
        EXPECT_EQ(figures.rowsOfUnsuccessfulAttempts, c.doubled);
        EXPECT_EQ(figures.rowsOfUnknownOutcome, c.unknown);
        EXPECT_EQ(figures.rowsOfUnfinishedPresses, c.unfinished);
        EXPECT_EQ(figures.closedByUnsuccessfulAttempts, c.closedDoubled);
        EXPECT_EQ(figures.closedByUnknownOutcome, c.closedUnknown);
        EXPECT_EQ(figures.closedByUnfinishedPresses, c.closedUnfinished);
        EXPECT_EQ(figures.unaccountedRows, c.unaccounted);
        EXPECT_EQ(figures.lost, c.lost);
        // None of these cases leaves a person's rows standing still.
        EXPECT_EQ(figures.unchanged, 0);
    }
}

// Where each staff member's rows leave them at the end against what the last
// confirmed press told them.
TEST(StressCheckerTest, NamesStaffWhoseRowsSayOtherThanTheyWereTold)
{
    using State = StressChecker::StaffState;
    struct Told {
        const char* name;
        std::vector<const char*> log;
        std::vector<Row> rows;
        // The expected disagreements, each with the staff code, the state told and the state the
        // rows show.
        std::vector<StressChecker::ToldOtherwise> otherwise;
    };
    // S01 was last told Out yet keeps an open row, which gives Out against ClockedIn. In the
    // two-presses case, the clock-out (10:00:00.000 to .300) and the clock-in (.100 to .200)
    // overlap, so a row closed at .250 fits either order. In the last case the clock-out was
    // answered for S01, so S08's last telling is the clock-in, which the open row matches. Two
    // open rows for S04 show as TwoOpen.
    const Told cases[] = {
        { "clocked in and told so",
            { "1\t1\tin\tS01\t2026-01-05 09:00:00.000\t2026-01-05 09:00:00.200\tsucceeded\tS01\t" },
            { { "S01", "2026-01-05 09:00:00.100", "" } }, {} },
        { "told out, the rows clocked in",
            { "1\t1\tin\tS01\t2026-01-05 09:00:00.000\t2026-01-05 09:00:00.200\tsucceeded\tS01\t",
                "1\t2\tout\tS01\t2026-01-05 10:00:00.000\t2026-01-05 10:00:00.300\tsucceeded\tS01\t" },
            { { "S01", "2026-01-05 09:00:00.100", "" } }, { { "S01", State::Out, State::ClockedIn } } },
        // A clock-in of unknown outcome was recorded, another workstation
        // clocked the person out, and the retry was answered "Hello" with
        // the first clock-in.
        { "told clocked in, the rows out",
            { "1\t1\tin\tS02\t2026-01-05 09:00:00.000\t2026-01-05 09:00:05.000\tunknown\tS02\tmay have been "
              "recorded",
                "2\t1\tout\tS02\t2026-01-05 09:30:00.000\t2026-01-05 09:30:00.200\tsucceeded\tS02\t",
                "1\t2\tin\tS02\t2026-01-05 10:00:00.000\t2026-01-05 10:00:00.100\tsucceeded\tS02\t" },
            { { "S02", "2026-01-05 09:00:00.100", "2026-01-05 09:30:00.100" } },
            { { "S02", State::ClockedIn, State::Out } } },
        { "on break and told so",
            { "1\t1\tin\tS03\t2026-01-05 09:00:00.000\t2026-01-05 09:00:00.200\tsucceeded\tS03\t",
                "1\t2\tstart-break\tS03\t2026-01-05 10:00:00.000\t2026-01-05 10:00:00.200\tsucceeded\tS03\t" },
            { { "S03", "2026-01-05 09:00:00.100", "2026-01-05 10:00:00.100" },
                { "S03", "2026-01-05 10:00:00.100", "", "B" } },
            {} },
        { "told on break, the rows on a work row",
            { "1\t1\tin\tS03\t2026-01-05 09:00:00.000\t2026-01-05 09:00:00.200\tsucceeded\tS03\t",
                "1\t2\tstart-break\tS03\t2026-01-05 10:00:00.000\t2026-01-05 10:00:00.200\tsucceeded\tS03\t" },
            { { "S03", "2026-01-05 09:00:00.100", "" } }, { { "S03", State::OnBreak, State::ClockedIn } } },
        { "told clocked in, two rows open",
            { "1\t1\tin\tS04\t2026-01-05 09:00:00.000\t2026-01-05 09:00:00.200\tsucceeded\tS04\t" },
            { { "S04", "2026-01-05 08:00:00.000", "" }, { "S04", "2026-01-05 09:00:00.100", "" } },
            { { "S04", State::ClockedIn, State::TwoOpen } } },
        // A press told it failed that wrote nonetheless misleads as a confirmed one does.
        { "a clock-out told it failed that closed the row",
            { "1\t1\tin\tS05\t2026-01-05 09:00:00.000\t2026-01-05 09:00:00.200\tsucceeded\tS05\t",
                "1\t2\tout\tS05\t2026-01-05 10:00:00.000\t2026-01-05 10:00:05.000\tfailed\t\tserver gone" },
            { { "S05", "2026-01-05 09:00:00.100", "2026-01-05 10:00:00.100" } },
            { { "S05", State::ClockedIn, State::Out } } },
        { "a later clock-out of unknown outcome, recorded",
            { "1\t1\tin\tS06\t2026-01-05 09:00:00.000\t2026-01-05 09:00:00.200\tsucceeded\tS06\t",
                "1\t2\tout\tS06\t2026-01-05 10:00:00.000\t2026-01-05 10:00:05.000\tunknown\tS06\tmay have been "
                "recorded" },
            { { "S06", "2026-01-05 09:00:00.100", "2026-01-05 10:00:00.100" } }, {} },
        // Either press may have written last.
        { "two confirmed presses at once",
            { "1\t1\tin\tS07\t2026-01-05 09:00:00.000\t2026-01-05 09:00:00.200\tsucceeded\tS07\t",
                "1\t2\tout\tS07\t2026-01-05 10:00:00.000\t2026-01-05 10:00:00.300\tsucceeded\tS07\t",
                "2\t1\tin\tS07\t2026-01-05 10:00:00.100\t2026-01-05 10:00:00.200\tsucceeded\tS07\t" },
            { { "S07", "2026-01-05 09:00:00.100", "2026-01-05 10:00:00.250" } }, {} },
        // The screen greeted someone else: it told its own person nothing.
        { "a press answered with another staff member's entry",
            { "1\t1\tin\tS08\t2026-01-05 09:00:00.000\t2026-01-05 09:00:00.200\tsucceeded\tS08\t",
                "1\t2\tout\tS08\t2026-01-05 10:00:00.000\t2026-01-05 10:00:00.200\tsucceeded\tS01\t" },
            { { "S08", "2026-01-05 09:00:00.100", "" } }, {} },
    };
    for (const Told& c : cases) {
        SCOPED_TRACE(c.name);
        // The vectors are compared in order, and each case expects at most one entry.
        EXPECT_EQ(checkerOf(c.log, c.rows).figures().toldOtherwise, c.otherwise);
    }
}

TEST(StressCheckerTest, ALoggedLineReadsBackWithWhomTheScreenAnsweredFor)
{
    StressAttempt attempt;
    attempt.workstation = 3;
    attempt.sequence = 41;
    attempt.action = StressAction::EndBreak;
    attempt.staffCode = QStringLiteral("S02");
    attempt.begin = db::readDateTime(QStringLiteral("2026-01-05 10:00:00.000"));
    attempt.end = db::readDateTime(QStringLiteral("2026-01-05 10:00:00.250"));
    attempt.answeredFor = QStringLiteral("S01");
    // The message holds a tab and a newline, the two characters that separate fields and lines in
    // the log.
    attempt.message = QStringLiteral("one\ttwo\nthree");

    // After toLine and fromLine, the tab and the newline come back as blanks, so the line still
    // splits into the right fields.
    const auto read = StressAttempt::fromLine(attempt.toLine());
    ASSERT_TRUE(read);
    EXPECT_EQ(read->action, StressAction::EndBreak);
    EXPECT_EQ(read->staffCode, QStringLiteral("S02"));
    EXPECT_EQ(read->end, attempt.end);
    EXPECT_EQ(read->answeredFor, QStringLiteral("S01"));
    EXPECT_EQ(read->message, QStringLiteral("one two three"));
}

// A workstation killed while writing its line is started again after the
// last press it logged whole.
TEST(StressCheckerTest, AKilledWorkstationsLogGoesOnAfterItsLastWholePress)
{
    // Sequence 6 is logged as pressing and then whole with its outcome, sequence 7 only as
    // pressing, and the line for 8 breaks off inside its end time.
    const QByteArray log = "3\t6\tin\tS01\t2026-01-05 10:00:00.000\t2026-01-05 10:00:00.000\tpressing\t\t\n"
                           "3\t6\tin\tS01\t2026-01-05 10:00:00.000\t2026-01-05 10:00:00.200\tsucceeded\tS01\t\n"
                           "3\t7\tout\tS02\t2026-01-05 10:00:00.300\t2026-01-05 10:00:00.300\tpressing\t\t\n"
                           "3\t8\tout\tS02\t2026-01-05 10:00:00.4";
    // The broken line for 8 is ignored, so the log resumes after 7; an empty log gives 0.
    EXPECT_EQ(lastLoggedSequence(log), 7);
    EXPECT_EQ(lastLoggedSequence(QByteArray()), 0);
}

} // namespace
