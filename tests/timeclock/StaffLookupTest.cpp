// Who stands at the main screen, as its buttons find them.

#include "timeclock/StaffLookup.h"
#include "support/DataModuleTest.h"

#include <gtest/gtest.h>

namespace
{

class StaffLookupTest : public DataModuleTest
{
};

TEST_P(StaffLookupTest, SessionLookupUsesTheFingerprintCodeOnceAndNeverAnEmptyKey)
{
    insertStaff(
        { QStringLiteral("100"), QStringLiteral("1234"), 1, QStringLiteral("Full Time"), QStringLiteral("Maria") });
    insertStaff({ QStringLiteral("101"), QString(), 1, QStringLiteral("Full Time"), QStringLiteral("James") });
    insertStaff(
        { QStringLiteral("099"), QStringLiteral(""), 1, QStringLiteral("Full Time"), QStringLiteral("Nobody") });

    ClockSession session;
    EXPECT_FALSE(lookupSessionStaff(data(), session)) << "an empty PIN found a staff row stored without one";

    session.FPassword = QStringLiteral("1234");
    EXPECT_EQ(lookupSessionStaff(data(), session)->firstName, QStringLiteral("Maria"));

    session.FDoFingerprintLogin = true;
    session.FUserCode = QStringLiteral("101");
    EXPECT_EQ(lookupSessionStaff(data(), session)->firstName, QStringLiteral("James"));
    EXPECT_TRUE(session.FUserCode.isEmpty());
    EXPECT_FALSE(lookupSessionStaff(data(), session)) << "the fingerprint's code was used twice";
}

CVN_DB_TEST_SUITE(StaffLookupTest);

} // namespace
