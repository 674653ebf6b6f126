#pragma once

#include "db/Database.h"
#include "stress/StressLog.h"

#include <QDateTime>
#include <QTextStream>
#include <vector>

// Reads the workstations' logs and the Hours table after a run and prints
// what the logs and the rows agree and disagree on.
class StressChecker
{
public:
    struct HoursRow {
        QString staffCode;
        QDateTime timeIn;
        QDateTime timeOut; // invalid while open
        // "B" for a break row.
        QString type;
    };

    // Where a staff member stands: what a press tells them, what their open rows say.
    enum class StaffState { Out, ClockedIn, OnBreak, TwoOpen };

    // A staff member whose rows at the end say other than the last confirmed
    // press told them.
    struct ToldOtherwise {
        QString staffCode;
        StaffState told = StaffState::Out;
        StaffState rows = StaffState::Out;
        bool operator==(const ToldOtherwise&) const = default;
    };

    // What the logs and the rows disagree on.
    struct Figures {
        // Confirmed entries with a close or an open the database does not hold.
        int lost = 0;
        // Rows no press accounts for.
        int unaccountedRows = 0;
        // Rows opened by presses told they failed or were refused.
        int rowsOfUnsuccessfulAttempts = 0;
        // Rows opened by presses told the entry may have been recorded.
        int rowsOfUnknownOutcome = 0;
        // Rows opened by presses a killed workstation never finished.
        int rowsOfUnfinishedPresses = 0;
        // Rows closed by the presses of the three above.
        int closedByUnsuccessfulAttempts = 0;
        int closedByUnknownOutcome = 0;
        int closedByUnfinishedPresses = 0;
        int unaccountedCloses = 0;
        int doubleOpenStaff = 0;
        int doubleOpenRows = 0;
        int halfDoneBreaks = 0;
        // Confirmed entries whose own staff member's rows show no "Time In"
        // or "Time Out" within the press: nothing of theirs was written then.
        int unchanged = 0;
        // Of those, the ones whose screen greeted another staff member: the
        // press answered with another press's entry.
        int answeredWithAnother = 0;
        // Refused presses whose one answer was another staff member's entry
        // (that it was not recorded), none of their own.
        int refusedWithAnother = 0;
        // By staff code.
        std::vector<ToldOtherwise> toldOtherwise;
    };

    // Reads every *.log of the folder.
    StressChecker(const Database& data, const QString& logFolder);
    StressChecker(std::vector<StressAttempt> attempts, std::vector<HoursRow> rows);

    Figures figures() const;
    // serverBack is when the restarted server took connections again;
    // invalid when it was not restarted.
    void print(QTextStream& out, const QDateTime& serverBack) const;

private:
    std::vector<StressAttempt> m_attempts;
    std::vector<HoursRow> m_rows;
};
