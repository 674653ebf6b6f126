#pragma once

#include "format/Money.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <memory>
#include <optional>

class UnconfirmedEntries;

// The rows one clock entry writes in one transaction: the open row it
// closes, the row it opens, or both (a break ends one row and starts the
// next), and what the user is told once they are written.
struct ClockWrite {
    struct Close {
        qint64 number = 0;
        QDateTime timeOut;
        qint64 minutes = 0;
        // Reported at the clock-out, added to what was recorded on the row
        // meanwhile (0 when nothing was); not asked, nothing is added.
        std::optional<Money> tips;
        // The row closed was a break: its minutes are kept, nothing is said.
        bool isBreak = false;
        bool printReceipt = false;
        // The row's clock-in and position as the entry read and checked
        // them; the write names them, and minutes are computed from the
        // clock-in the row holds when it is written.
        QDateTime timeIn;
        int position = 0;
        // The token the close writes beside the row, where the database keeps
        // such marks: whether it was written is told by it alone.
        QString mark;
    };
    struct Open {
        // The new row's key once the server has answered its insert.
        qint64 number = 0;
        QDateTime timeIn;
        int position = 1;
        QDate businessDay;
        bool isBreak = false;
        bool returnFromBreak = false;
    };
    QString staffCode;
    QString firstName;
    std::optional<Close> close;
    std::optional<Open> open;
};

// Who stands at the main screen and the day they work in: what the clock
// entries, corrections and cash-tip editing read and leave behind. The main
// screen owns it.
struct ClockSession {
    // The PIN as entered; "~" while a fingerprint identity is pending.
    QString FPassword;
    // Staff code found by fingerprint; cleared by every staff lookup.
    QString FUserCode;
    // The next staff lookup uses FUserCode instead of the PIN.
    bool FDoFingerprintLogin = false;
    QDate FCurrentBusinessDay;
    // Option "Break Minutes": above 0, the break buttons follow the PIN.
    int FBreakMinutes = 0;
    // Minutes of the break row that End Break closed last.
    int FTotalBreakMinutes = 0;
    // An entry whose commit went out but whose answer was lost with the
    // server: whether it was written is found out before anything else.
    std::optional<ClockWrite> unconfirmed;
    // The mark of a close already settled, deleted with the next close.
    QString spentMark;
    // Where the unconfirmed entry is kept over a restart, among those other
    // programs on the same settings folder keep; none: in memory alone.
    std::shared_ptr<UnconfirmedEntries> keptEntries;
};
