#pragma once

#include "db/Database.h"
#include "timeclock/CashTipEdit.h"
#include "timeclock/ChangeDateTime.h"
#include "timeclock/ClockCorrection.h"
#include "timeclock/ClockOutTips.h"
#include "timeclock/ManagerOverride.h"
#include "timeclock/Numberpad.h"
#include "timeclock/NumberpadPay.h"
#include "timeclock/PositionClockIn.h"
#include "widgets/TouchDialog.h"

#include <functional>
#include <vector>

// Each dialog of the time clock, made over db, with its caption as shown.
struct TimeClockDialog {
    const char* caption;
    std::function<TouchDialog*()> make;
    bool fullScreen;
};

inline std::vector<TimeClockDialog> timeClockDialogs(const Database& db)
{
    return {
        { "Access Denied", [db] { return new TformManagerOverride(nullptr, db); }, false },
        { "Choose Clock In Position", [] { return new TformPositionClockIn(nullptr); }, false },
        { "Enter Number", [db] { return new TformNumberPad(nullptr, db); }, false },
        { "Enter Number", [db] { return new TformNumberPadPay(nullptr, db); }, false },
        { "Report Tips", [db] { return new TformClockOutTips(nullptr, db); }, false },
        { "Change Date And Time", [db] { return new TformChangeDateTime(nullptr, db); }, false },
        // The full-screen strips read as written, their leading blanks included.
        { "  Time Clock Correction", [db] { return new TformClockCorrection(nullptr, db); }, true },
        { " Edit Cash Tips", [db] { return new TformCashTipEdit(nullptr, db); }, true },
    };
}
