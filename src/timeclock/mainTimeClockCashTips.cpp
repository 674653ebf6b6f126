// The main screen's Edit Cash Tips button: who may edit whose cash tips.

#include "timeclock/mainTimeClock.h"

#include "data/BigMessage.h"
#include "data/dmCVNMain.h"
#include "timeclock/CashTipEdit.h"
#include "timeclock/ManagerOverride.h"
#include "timeclock/StaffLookup.h"
#include "widgets/Beeper.h"

// Identifies the person by the pending fingerprint or the PIN and turns away unknown, inactive and
// former staff. It then picks the editor's scope: every staff member's tips with the edit-all
// right, their own with the edit-own right or a manager's approval, and otherwise audits and
// denies access.
void TformTimeClockMain::sbEditCashTipsClick()
{
    TDataModuleMain& dm = *DataModuleMain;
    const std::optional<StaffMember> staff = lookupSessionStaff(appData(), m_session);
    if (!staff) {
        ShowBigMessage(this, QStringLiteral("Invalid PIN"), 0);
    } else if (staff->status == u"Inactive") {
        appBeeper().beep();
        ShowBigMessage(this, QStringLiteral("Staff member is not active"), 0);
    } else if (staff->status == u"Former Employee") {
        // A former employee keeps no rights here either, as at the clock entries.
        appBeeper().beep();
        ShowBigMessage(this, QStringLiteral("Staff member is a Former Employee"), 0);
        dm.WriteAuditRecord(autAccess, QString(), QString(),
            QStringLiteral("Access denied trying to do a time clock entry.  Staff Member %1 is a former employee.")
                .arg(staff->code),
            staff->code, QString(), Money());
    } else {
        LoadStaffIdentity(dm, *staff);
        std::optional<bool> allStaff;
        // The edit-all test uses the group loaded just above, which is 0 for anyone who is not
        // working.
        if (dm.CheckPermission(kEditAllCashTips, dm.UserGroup())) {
            allStaff = true;
        } else if (dm.CanUserDoOperation(kEditOwnCashTips)) {
            allStaff = false;
        } else {
            QString managerId;
            QString managerNameId;
            const bool approved = ShowManagerOverride(appData(), this, kEditOwnCashTips, managerId, managerNameId);
            // The auto-close may have shut the override dialog, and nothing is written after that.
            if (closingRequested())
                return;
            if (approved)
                allStaff = false;
        }
        // allStaff stays empty when no right applied and the manager override was not approved.
        if (!allStaff) {
            dm.WriteAuditRecord(autAccess, QString(), QString(),
                QStringLiteral("Access denied for time clock edit cash tips.  Staff Member: ") + staff->code,
                staff->code, QString(), Money());
            ShowBigMessage(this, QStringLiteral("Access Denied!"), 0);
            // Returning here skips clearing the PIN and leaves fingerprint capture as it is.
            return;
        }
        ShowCashTipEdit(appData(), this, staff->code, *allStaff);
        if (closingRequested())
            return;
    }
    // Each path reaching here clears the PIN and restarts fingerprint capture if it had stopped; a
    // closing screen has already returned.
    SetPassword(QString());
    if (!FFingerprintRunning)
        ToggleFingerprintCapture();
}
