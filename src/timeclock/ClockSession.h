#pragma once

#include <QDate>
#include <QString>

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
};
