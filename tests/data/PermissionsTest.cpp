/*
 * Tests staff login, group permissions and manager approval. The fixture inserts staff, groups and
 * denying Permissions rows, and check wraps CheckUserLogin, which finds a person by PIN alone or
 * by code and password and fills in code, name and group. A Permissions row for a group and an
 * operation takes that right away, and a group absent from Groups has none. LoginUser and
 * ManagerOverride keep the person they accept in the module until ClearUserLogin or
 * ClearManagerOverride, and LoginUser writes each success and refusal to Audit with the PIN
 * masked.
 */
#include "support/DataModuleTest.h"
#include "support/Fakes.h"

namespace
{

class PermissionsTest : public DataModuleTest
{
protected:
    FakeClock clock;
    FakeMessages messages;

    void addStaff(const QString& code, const QString& pin, int group,
        const QString& status = QStringLiteral("Full Time"), const QString& first = QStringLiteral("Pat"),
        const QString& last = QStringLiteral("Lee"))
    {
        insertStaff({ code, pin, group, status, first, last });
    }
    void addGroup(int number) { exec(QStringLiteral("INSERT INTO \"Groups\" (\"Number\") VALUES (?)"), { number }); }
    // Adds a Permissions row, which takes the operation away from the group.
    void deny(int group, int operation)
    {
        exec(QStringLiteral("INSERT INTO \"Permissions\" (\"Group Number\", \"Operation\") VALUES (?, ?)"),
            { group, operation });
    }

    // Result of one CheckUserLogin call; code goes in as the typed code and comes back as the code
    // of the row found.
    struct Found {
        bool accepted = false;
        QString code, name;
        int group = -5;
    };
    Found check(const QString& password, const QString& code, bool byPassword, bool admin = false)
    {
        Found f;
        f.code = code;
        // Code, name and group are out-parameters, so a look-up by PIN replaces the passed code
        // with the one found.
        f.accepted = dm().CheckUserLogin(password, f.code, f.name, f.group, byPassword, admin);
        return f;
    }

    // Every audit row here must be of Type Access with an empty User Code; only the descriptions
    // are returned, in Number order.
    QStringList auditDescriptions()
    {
        QStringList result;
        DbQuery rows(data(),
            QStringLiteral("SELECT \"Type\", \"Description\", \"User Code\" FROM \"Audit\" "
                           "ORDER BY \"Number\""));
        rows.exec();
        while (rows.next()) {
            EXPECT_EQ(rows.text(0), QStringLiteral("Access"));
            EXPECT_EQ(rows.text(2), QString());
            result << rows.text(1);
        }
        return result;
    }
};

TEST_P(PermissionsTest, SharedPinFindsTheLowestCodeWhateverTheInsertionOrder)
{
    // Ann with code 205 is inserted before Bob with 101, yet the PIN look-up returns 101: the
    // lowest code wins, not the first row inserted.
    addStaff(QStringLiteral("205"), QStringLiteral("1111"), 4, QStringLiteral("Full Time"), QStringLiteral("Ann"));
    addStaff(QStringLiteral("101"), QStringLiteral("1111"), 3, QStringLiteral("Part Time"), QStringLiteral("Bob"),
        QStringLiteral("Baker"));
    // A longer PIN that starts with the shared one: 1111 does not find it, and 111 matches nobody,
    // so PINs are not matched by prefix.
    addStaff(QStringLiteral("150"), QStringLiteral("11111"), 5);

    const Found f = check(QStringLiteral("1111"), QStringLiteral("ignored"), true);
    EXPECT_TRUE(f.accepted);
    EXPECT_EQ(f.code, QStringLiteral("101"));
    EXPECT_EQ(f.name, QStringLiteral("Bob Baker"));
    EXPECT_EQ(f.group, 3);
    EXPECT_FALSE(check(QStringLiteral("111"), QString(), true).accepted);
}

TEST_P(PermissionsTest, OnlyExactlyFullTimeOrPartTimeMayLogIn)
{
    // Status must be exactly Full Time or Part Time: another case, a trailing space or an empty
    // status is refused.
    const struct {
        const char* status;
        bool accepted;
    } cases[] = {
        { "Full Time", true },
        { "Part Time", true },
        { "part time", false },
        { "Full time", false },
        { "Full Time ", false },
        { "Former Employee", false },
        { "Inactive", false },
        { "", false },
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        // Codes run 101, 102 and so on, each with PIN 90 plus the code, such as 90101, so no case
        // can find another case's row.
        const QString code = QString::number(100 + ++n);
        addStaff(code, QStringLiteral("90") + code, 2, QString::fromUtf8(c.status));
        EXPECT_EQ(check(QStringLiteral("90") + code, QString(), true).accepted, c.accepted);
        // The same status rule holds when looking up by code and password.
        EXPECT_EQ(check(QStringLiteral("90") + code, code, false).accepted, c.accepted);
    }
}

TEST_P(PermissionsTest, LookupByCodeComparesThePasswordExactlyAndChecksTheAdministrator)
{
    addStaff(QStringLiteral("101"), QStringLiteral("ab12"), 3);
    addStaff(QStringLiteral("1"), QStringLiteral("admin"), 1);

    EXPECT_TRUE(check(QStringLiteral("ab12"), QStringLiteral("101"), false).accepted);
    // The password comparison is case-sensitive.
    EXPECT_FALSE(check(QStringLiteral("AB12"), QStringLiteral("101"), false).accepted);
    EXPECT_FALSE(check(QStringLiteral("ab12"), QStringLiteral("102"), false).accepted);
    // With admin asked for, a correct password still fails for the group-3 user, while code 1 in
    // group 1 passes by code or by PIN alone.
    EXPECT_FALSE(check(QStringLiteral("ab12"), QStringLiteral("101"), false, true).accepted);
    EXPECT_TRUE(check(QStringLiteral("admin"), QStringLiteral("1"), false, true).accepted);
    EXPECT_TRUE(check(QStringLiteral("admin"), QString(), true, true).accepted);
}

TEST_P(PermissionsTest, CheckPermissionNeedsTheGroupAndNoDenyingRow)
{
    addGroup(1);
    addGroup(3);
    deny(3, 74);
    // Group 3 is denied only 74 and group 1 is denied nothing; group 5 and the two sentinels are
    // not in Groups and get no rights.
    const struct {
        int operation, group;
        bool allowed;
    } cases[] = {
        { 74, 3, false },
        { 73, 3, true },
        { 74, 1, true },
        { 22, 1, true },
        { 74, 5, false },
        { 74, NoUserGroup, false },
        { 74, NoManagerGroup, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.operation << " for group " << c.group);
        EXPECT_EQ(dm().CheckPermission(c.operation, c.group), c.allowed);
    }

    // CanUserDoOperation applies the same check to the group set on the module.
    dm().setUserGroup(3);
    EXPECT_FALSE(dm().CanUserDoOperation(74));
    EXPECT_TRUE(dm().CanUserDoOperation(73));
}

TEST_P(PermissionsTest, NobodyHasRightsBeforeALoginOrApproval)
{
    // Group 0 exists and may do anything: only the sentinels keep a fresh module out.
    addGroup(0);
    EXPECT_EQ(dm().UserGroup(), NoUserGroup);
    EXPECT_FALSE(dm().CanUserDoOperation(74));
    EXPECT_FALSE(dm().CanManagerOverride(74, QString()));
    // Operation -1 checks the manager's group against the list; with no manager approved, even a
    // list naming group 0 refuses.
    EXPECT_FALSE(dm().CanManagerOverride(-1, QStringLiteral(";0;")));
}

TEST_P(PermissionsTest, ManagerDiscountGroupsMustBeListedBetweenSemicolons)
{
    addStaff(QStringLiteral("2"), QStringLiteral("22"), 2);
    addStaff(QStringLiteral("12"), QStringLiteral("1212"), 12);
    addStaff(QStringLiteral("1"), QStringLiteral("11"), 1);
    // Each PIN approves a manager of group 2, 12 or 1 in turn. Group 1 fails even though 1 appears
    // inside 12, because ;1; does not appear in ;2;12;.
    const struct {
        const char* pin;
        bool allowed;
    } cases[] = { { "22", true }, { "1212", true }, { "11", false } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pin);
        // Each approval replaces the previous manager, which is why the last case tests group 1
        // and not group 12.
        ASSERT_TRUE(dm().ManagerOverride(QString(), QString::fromUtf8(c.pin), true));
        EXPECT_EQ(dm().CanManagerOverride(-1, QStringLiteral(";2;12;")), c.allowed);
    }
}

TEST_P(PermissionsTest, ManagerApprovalTestsTheManagersGroupAndIsForgottenOnClear)
{
    addGroup(2);
    deny(2, 64);
    addStaff(QStringLiteral("201"), QStringLiteral("4321"), 2, QStringLiteral("Full Time"), QStringLiteral("Maria"),
        QStringLiteral("Lopez"));

    // The approved manager's own group decides: group 2 is denied 64 but not 74.
    ASSERT_TRUE(dm().ManagerOverride(QString(), QStringLiteral("4321"), true));
    EXPECT_TRUE(dm().CanManagerOverride(74, QString()));
    EXPECT_FALSE(dm().CanManagerOverride(64, QString()));
    // Clearing returns the manager as first name, last name and code in parentheses, then forgets
    // them; with no manager left each part is empty, giving " ()".
    EXPECT_EQ(dm().ClearManagerOverride(), QStringLiteral("Maria Lopez (201)"));
    EXPECT_FALSE(dm().CanManagerOverride(74, QString()));
    EXPECT_EQ(dm().ClearManagerOverride(), QStringLiteral(" ()"));

    // A refused manager keeps the typed code, nothing else.
    ASSERT_TRUE(dm().ManagerOverride(QString(), QStringLiteral("4321"), true));
    EXPECT_FALSE(dm().ManagerOverride(QStringLiteral("1234"), QStringLiteral("0000"), false));
    // The earlier approval of 4321 is gone after the refusal.
    EXPECT_FALSE(dm().CanManagerOverride(74, QString()));
    EXPECT_EQ(dm().ClearManagerOverride(), QStringLiteral(" (1234)"));
}

TEST_P(PermissionsTest, RefusedLoginLeavesNoRightsAndAuditsThePinMasked)
{
    addGroup(3);
    addStaff(QStringLiteral("101"), QStringLiteral("5555"), 3, QStringLiteral("Full Time"), QStringLiteral("Bob"),
        QStringLiteral("Baker"));

    ASSERT_TRUE(dm().LoginUser(QString(), QStringLiteral("5555"), true, false));
    EXPECT_EQ(dm().UserID(), QStringLiteral("101"));
    EXPECT_EQ(dm().UserName(), QStringLiteral("Bob Baker"));
    EXPECT_EQ(dm().UserGroup(), 3);
    EXPECT_TRUE(dm().CanUserDoOperation(74));

    // A refused login still records the typed code 77 but clears name and group, so nothing is
    // left of the previous login's rights.
    EXPECT_FALSE(dm().LoginUser(QStringLiteral("77"), QStringLiteral("98765"), true, false));
    EXPECT_EQ(dm().UserID(), QStringLiteral("77"));
    EXPECT_EQ(dm().UserName(), QString());
    EXPECT_EQ(dm().UserGroup(), NoUserGroup);
    EXPECT_FALSE(dm().CanUserDoOperation(74));

    // One row per LoginUser call: the success names the user, and the refusal shows one star per
    // PIN character, five for 98765.
    EXPECT_EQ(auditDescriptions(),
        QStringList({ QStringLiteral("Program: Time Clock\r\nUser: 101- Bob Baker logged in."),
            QStringLiteral("Program: Time Clock\r\nAccess denied using password *****") }));

    dm().ClearUserLogin();
    EXPECT_EQ(dm().UserID(), QString());
    EXPECT_EQ(dm().UserGroup(), NoUserGroup);
}

TEST_P(PermissionsTest, FingerprintMarkerCountsOnlyOnTheFingerprintPath)
{
    addGroup(2);
    addStaff(QStringLiteral("201"), QStringLiteral("4321"), 2, QStringLiteral("Full Time"), QStringLiteral("Maria"),
        QStringLiteral("Lopez"));
    addStaff(QStringLiteral("300"), QStringLiteral("3000"), 2, QStringLiteral("Former Employee"));

    // Typed or swiped, the marker is just a wrong PIN.
    EXPECT_FALSE(check(kFingerprintLoginMarker, QStringLiteral("201"), false).accepted);
    EXPECT_FALSE(check(kFingerprintLoginMarker, QStringLiteral("201"), true).accepted);
    EXPECT_FALSE(dm().ManagerOverride(QStringLiteral("201"), kFingerprintLoginMarker, true));
    EXPECT_FALSE(dm().LoginUser(QStringLiteral("201"), kFingerprintLoginMarker, false, false));
    EXPECT_EQ(dm().UserGroup(), NoUserGroup);

    // The fingerprint calls accept the code alone and leave the same state as an approval or login
    // by PIN.
    ASSERT_TRUE(dm().managerOverrideByFingerprint(QStringLiteral("201")));
    EXPECT_TRUE(dm().CanManagerOverride(74, QString()));
    EXPECT_EQ(dm().ClearManagerOverride(), QStringLiteral("Maria Lopez (201)"));
    ASSERT_TRUE(dm().loginUserByFingerprint(QStringLiteral("201")));
    EXPECT_EQ(dm().UserGroup(), 2);

    // The reader vouches for the person, not for their status or an unknown code.
    EXPECT_FALSE(dm().managerOverrideByFingerprint(QStringLiteral("300")));
    EXPECT_FALSE(dm().managerOverrideByFingerprint(QStringLiteral("999")));

    // Of the four attempts with the marker above, only the LoginUser call was audited, masked to
    // one star per marker character; the fingerprint login is audited like a PIN login.
    const QString stars = QString(kFingerprintLoginMarker.size(), u'*');
    EXPECT_EQ(auditDescriptions(),
        QStringList({ QStringLiteral("Program: Time Clock\r\nAccess denied using password ") + stars,
            QStringLiteral("Program: Time Clock\r\nUser: 201- Maria Lopez logged in.") }));
}

TEST_P(PermissionsTest, AdministratorAndEmptyStaffChecks)
{
    // True while no staff row exists.
    EXPECT_TRUE(dm().NoUsersYet());
    addStaff(QStringLiteral("1"), QStringLiteral("11"), 1, QStringLiteral("Inactive"));
    addStaff(QStringLiteral("2"), QStringLiteral("22"), 1, QStringLiteral("Former Employee"));
    addStaff(QStringLiteral("3"), QStringLiteral("33"), 2);
    EXPECT_FALSE(dm().NoUsersYet());

    // Code 1 counts as administrator although it is Inactive; Former Employee 2, group-2 code 3
    // and unknown code 4 do not.
    EXPECT_TRUE(dm().CheckForAdmin(QStringLiteral("1")));
    EXPECT_FALSE(dm().CheckForAdmin(QStringLiteral("2")));
    EXPECT_FALSE(dm().CheckForAdmin(QStringLiteral("3")));
    EXPECT_FALSE(dm().CheckForAdmin(QStringLiteral("4")));
}

CVN_DB_TEST_SUITE(PermissionsTest);

} // namespace
