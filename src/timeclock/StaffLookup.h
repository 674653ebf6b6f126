#pragma once

#include "db/Database.h"
#include "timeclock/ClockSession.h"

#include <QString>
#include <optional>

class TDataModuleMain;

// A Staff row as the main screen's buttons read it.
struct StaffMember {
    QString code;
    QString firstName;
    QString lastName;
    QString status;
    int securityGroup = 0;
    QString titles[3];

    // Full Time and Part Time staff; anyone else holds no group's rights.
    bool isWorking() const;
};

enum class StaffKey { Password, Code };

// The staff member whose PIN (the lowest code when two share one) or code
// is key.
std::optional<StaffMember> findStaffMember(const Database& db, const QString& key, StaffKey by);

// The staff member at the screen: by the pending fingerprint's code, else by
// the PIN. The fingerprint's code is used once. An empty key finds nobody,
// so a staff row without a PIN is never reached by pressing a button alone.
std::optional<StaffMember> lookupSessionStaff(const Database& db, ClockSession& session);

// Makes the staff member's security group the user's, so that the permission
// tests that follow concern them: only working staff carry theirs; anyone
// else is tested as group 0.
void LoadStaffIdentity(TDataModuleMain& module, const StaffMember& staff);
