// The Correction button of the main screen.

#include "timeclock/mainTimeClock.h"

#include "data/BigMessage.h"
#include "data/dmCVNMain.h"
#include "timeclock/ClockCorrection.h"
#include "timeclock/StaffLookup.h"
#include "widgets/Beeper.h"

#include <QScopeGuard>

void TformTimeClockMain::sbCorrectionClick()
{
    // Whatever happens, the next staff member starts afresh.
    const auto afterwards = qScopeGuard([this] {
        SetPassword(QString());
        if (!FFingerprintRunning && !closingRequested())
            ToggleFingerprintCapture();
    });
    TDataModuleMain& module = *DataModuleMain;
    const std::optional<StaffMember> staff = lookupSessionStaff(appData(), m_session);
    if (!staff) {
        ShowBigMessage(this, QStringLiteral("Invalid PIN"), 0);
        return;
    }
    if (staff->status == u"Inactive") {
        appBeeper().beep();
        ShowBigMessage(this, QStringLiteral("Staff member is not active"), 0);
        return;
    }
    // A former employee holds no rights here, whatever the group allows.
    if (staff->status == u"Former Employee") {
        appBeeper().beep();
        ShowBigMessage(this, QStringLiteral("Staff member is a Former Employee"), 0);
        module.WriteAuditRecord(autAccess, QString(), QString(),
            QStringLiteral("Access denied trying to do a time clock entry.  Staff Member %1 is a former employee.")
                .arg(staff->code),
            staff->code, QString(), Money());
        return;
    }
    if (module.CheckPermission(kTimeCorrection, staff->securityGroup)) {
        ShowClockCorrection(appData(), this, staff->code);
        return;
    }
    module.WriteAuditRecord(autAccess, QString(), QString(),
        QStringLiteral("Access denied for time clock correction.  Staff Member: %1").arg(staff->code), staff->code,
        QString(), Money());
    ShowBigMessage(this, QStringLiteral("Access Denied!"), 0);
}
