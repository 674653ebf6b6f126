/*
 * Checks staff logins and manager overrides against the Staff table and tests group permissions. A
 * staff member is found by PIN, by code and password, or by code alone after a fingerprint check,
 * and must have a status that may log in. The current user and the last manager override live in
 * separate fields that callers clear on their own. A group may do an operation only when the group
 * exists and no Permissions row denies it. Each login attempt writes an access audit record.
 */
#include "data/dmCVNMain.h"
#include "db/Clock.h"

namespace
{

// Several staff may share a PIN: the lowest code is taken. Row order among
// equal keys is kept by neither engine, the unique code by both.
const QString kStaffByPassword
    = QStringLiteral("SELECT \"Code\", \"Password\", \"Security Group\", \"Status\", \"First Name\", \"Last Name\" "
                     "FROM \"Staff\" WHERE \"Password\" = ? ORDER BY \"Code\" LIMIT 1");
const QString kStaffByCode
    = QStringLiteral("SELECT \"Code\", \"Password\", \"Security Group\", \"Status\", \"First Name\", \"Last Name\" "
                     "FROM \"Staff\" WHERE \"Code\" = ?");
// Whether the group exists and how many denials it has for the operation, in
// one round trip.
const QString kGroupPermission = QStringLiteral(
    "SELECT (SELECT Count(*) FROM \"Groups\" WHERE \"Number\" = ?), "
    "(SELECT Count(*) FROM \"Permissions\" WHERE \"Group Number\" = ? AND \"Operation\" = ?) AS \"Total\"");
const QString kStaffCount = QStringLiteral("SELECT Count(*) FROM \"Staff\"");

enum StaffColumn { scCode, scPassword, scSecurityGroup, scStatus, scFirstName, scLastName };

const QString kFormerEmployee = QStringLiteral("Former Employee");

bool statusMayLogIn(const QString& status)
{
    return status == QStringLiteral("Full Time") || status == QStringLiteral("Part Time");
}

// The Audit table is read by many; a typed PIN never goes into it in clear.
QString maskedPin(const QString& pin)
{
    // Counts code points, so a character outside the basic plane still shows as one '*'.
    return QString(pin.toUcs4().size(), u'*');
}

// The public entry points take Booleans; the lookup takes named checks.
StaffChecks staffChecks(bool byPassword, bool verifyIsAdmin)
{
    StaffChecks checks;
    checks.setFlag(StaffCheck::ByPassword, byPassword);
    checks.setFlag(StaffCheck::VerifyIsAdmin, verifyIsAdmin);
    return checks;
}

} // namespace

bool TDataModuleMain::findStaff(
    const QString& sPassword, QString& sUserCode, QString& sUserName, int& nUserGroup, StaffChecks checks)
{
    const bool fingerprintVerified = checks.testFlag(StaffCheck::FingerprintVerified);
    // A fingerprint check outranks ByPassword: the lookup is then by code, and the password is not
    // compared.
    const bool byPassword = checks.testFlag(StaffCheck::ByPassword) && !fingerprintVerified;
    DbQuery staff(DatabaseApp, byPassword ? kStaffByPassword : kStaffByCode);
    // sUserCode is an input here, as the lookup key, and an output below once the row is accepted.
    staff.bind(byPassword ? sPassword : sUserCode).exec();
    if (!staff.next())
        return false;
    // An exact comparison, made only for a lookup by code that has no fingerprint check.
    if (!byPassword && !fingerprintVerified && staff.text(scPassword) != sPassword)
        return false;
    const bool groupKnown = !staff.isNull(scSecurityGroup);
    const int group = int(staff.integer(scSecurityGroup));
    // Admin means a non-NULL security group equal to 1.
    if (checks.testFlag(StaffCheck::VerifyIsAdmin) && !(groupKnown && group == 1))
        return false;
    // Any refusal returns before the out parameters are written, so they keep the values the
    // caller gave.
    if (!statusMayLogIn(staff.text(scStatus)))
        return false;
    sUserCode = staff.text(scCode);
    sUserName = staff.text(scFirstName) + u' ' + staff.text(scLastName);
    nUserGroup = group;
    return true;
}

bool TDataModuleMain::CheckUserLogin(const QString& sPassword, QString& sUserCode, QString& sUserName, int& nUserGroup,
    bool boFindByPassword, bool boVerifyIsAdmin)
{
    return findStaff(sPassword, sUserCode, sUserName, nUserGroup, staffChecks(boFindByPassword, boVerifyIsAdmin));
}

bool TDataModuleMain::CheckPermission(int nOperation, int nUserGroup)
{
    DbQuery permission(DatabaseApp, kGroupPermission);
    permission.bind(nUserGroup).bind(nUserGroup).bind(nOperation).exec();
    // Example: group 3 exists and has one Permissions row for operation 12, so the second count is
    // 1 and the check refuses. A group with no Groups row is always refused.
    return permission.next() && permission.integer(0) > 0 && permission.integer(1) == 0;
}

bool TDataModuleMain::CanUserDoOperation(int nOperation)
{
    return CheckPermission(nOperation, FUserGroup);
}

bool TDataModuleMain::doLoginUser(const QString& sUserCode, const QString& sPassword, StaffChecks checks)
{
    // Set first because findStaff reads it as the code key. After a refusal it keeps the typed
    // code.
    FUserID = sUserCode;
    const bool accepted = findStaff(sPassword, FUserID, FUserName, FUserGroup, checks);
    if (accepted) {
        // Inactivity log-out is armed only when enabled; otherwise a timer still running from an
        // earlier user is stopped.
        if (FAutoTimedLogOut)
            TimerInactiveLogin.start();
        else
            TimerInactiveLogin.stop();
        FLastLoginDateTime = appClock().now();
        WriteAuditRecord(autAccess, {}, {},
            QStringLiteral("User: ") + FUserID + QStringLiteral("- ") + FUserName + QStringLiteral(" logged in."), {},
            {}, Money());
    } else {
        // The user before must not keep their rights through a refused login.
        FUserName.clear();
        FUserGroup = NoUserGroup;
        WriteAuditRecord(
            autAccess, {}, {}, QStringLiteral("Access denied using password ") + maskedPin(sPassword), {}, {}, Money());
    }
    return accepted;
}

bool TDataModuleMain::LoginUser(
    const QString& sUserCode, const QString& sPassword, bool boByPassword, bool boVerifyIsAdmin)
{
    return doLoginUser(sUserCode, sPassword, staffChecks(boByPassword, boVerifyIsAdmin));
}

bool TDataModuleMain::loginUserByFingerprint(const QString& sUserCode)
{
    // The marker is never compared, because the fingerprint flag makes findStaff skip the password
    // check.
    return doLoginUser(sUserCode, kFingerprintLoginMarker, StaffCheck::FingerprintVerified);
}

void TDataModuleMain::ClearUserLogin()
{
    TimerInactiveLogin.stop();
    FUserID.clear();
    FUserName.clear();
    FUserGroup = NoUserGroup;
}

bool TDataModuleMain::doManagerOverride(const QString& sUserCode, const QString& sPassword, StaffChecks checks)
{
    FLastManagerID = sUserCode;
    // Cleared before the lookup, since a refusal leaves findStaff's out parameters untouched and
    // an earlier manager's group would otherwise remain.
    FLastManagerName.clear();
    FLastManagerGroup = NoManagerGroup;
    return findStaff(sPassword, FLastManagerID, FLastManagerName, FLastManagerGroup, checks);
}

bool TDataModuleMain::ManagerOverride(const QString& sUserCode, const QString& sPassword, bool boByPassword)
{
    // No admin check is asked for; the fingerprint path is the only other way in.
    return doManagerOverride(sUserCode, sPassword, boByPassword ? StaffChecks(StaffCheck::ByPassword) : StaffChecks());
}

bool TDataModuleMain::managerOverrideByFingerprint(const QString& sUserCode)
{
    return doManagerOverride(sUserCode, kFingerprintLoginMarker, StaffCheck::FingerprintVerified);
}

bool TDataModuleMain::CanManagerOverride(int nOperation, const QString& sDiscountGroups)
{
    if (nOperation == kDiscountGroupOverride)
        return sDiscountGroups.contains(u';' + QString::number(FLastManagerGroup) + u';');
    return CheckPermission(nOperation, FLastManagerGroup);
}

QString TDataModuleMain::ClearManagerOverride()
{
    // Built before clearing, for example "Jo Smith (12)"; with no override it is " ()".
    const QString result = FLastManagerName + QStringLiteral(" (") + FLastManagerID + u')';
    FLastManagerID.clear();
    FLastManagerName.clear();
    FLastManagerGroup = NoManagerGroup;
    return result;
}

bool TDataModuleMain::CheckForAdmin(const QString& sUserCode)
{
    DbQuery staff(DatabaseApp, kStaffByCode);
    staff.bind(sUserCode).exec();
    // Unlike findStaff, only "Former Employee" is refused here, so other statuses pass.
    return staff.next() && staff.text(scStatus) != kFormerEmployee && !staff.isNull(scSecurityGroup)
        && staff.integer(scSecurityGroup) == 1;
}

bool TDataModuleMain::NoUsersYet()
{
    DbQuery staff(DatabaseApp, kStaffCount);
    staff.exec();
    return staff.next() && staff.integer(0) == 0;
}
