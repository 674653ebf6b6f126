/*
 * Finds a staff member by code or by password, and passes the security group to the data module.
 * lookupSessionStaff takes its key from the clock session: the code after a fingerprint login, the
 * password otherwise.
 */
#include "timeclock/StaffLookup.h"

#include "data/dmCVNMain.h"

namespace
{

// A password shared by several rows resolves to the first code in sort order.
const QString kFindByPassword = QStringLiteral(
    "SELECT \"Code\", \"First Name\", \"Last Name\", \"Status\", \"Security Group\", \"Title\", \"Title 2\", "
    "\"Title 3\" FROM \"Staff\" WHERE \"Password\" = ? ORDER BY \"Code\" LIMIT 1");
const QString kFindByCode = QStringLiteral(
    "SELECT \"Code\", \"First Name\", \"Last Name\", \"Status\", \"Security Group\", \"Title\", \"Title 2\", "
    "\"Title 3\" FROM \"Staff\" WHERE \"Code\" = ?");

} // namespace

bool StaffMember::isWorking() const
{
    // Only these two exact statuses count as working; any other, including a different case, does
    // not.
    return status == u"Full Time" || status == u"Part Time";
}

std::optional<StaffMember> findStaffMember(const Database& db, const QString& key, StaffKey by)
{
    DbQuery query(db, by == StaffKey::Code ? kFindByCode : kFindByPassword);
    query.bind(key).exec();
    if (!query.next())
        return std::nullopt;
    StaffMember staff;
    staff.code = query.text(0);
    staff.firstName = query.text(1);
    staff.lastName = query.text(2);
    staff.status = query.text(3);
    staff.securityGroup = int(query.integer(4));
    for (int i = 0; i < 3; ++i)
        staff.titles[i] = query.text(5 + i);
    return staff;
}

std::optional<StaffMember> lookupSessionStaff(const Database& db, ClockSession& session)
{
    const StaffKey by = session.FDoFingerprintLogin ? StaffKey::Code : StaffKey::Password;
    const QString key = by == StaffKey::Code ? session.FUserCode : session.FPassword;
    // key holds its own copy, so the session's code is cleared before the lookup, whatever its
    // outcome.
    session.FUserCode.clear();
    // An empty key returns nothing without running a query.
    if (key.isEmpty())
        return std::nullopt;
    return findStaffMember(db, key, by);
}

void LoadStaffIdentity(TDataModuleMain& module, const StaffMember& staff)
{
    // Staff who are not working get security group 0 instead of their stored one.
    module.setUserGroup(staff.isWorking() ? staff.securityGroup : 0);
}
