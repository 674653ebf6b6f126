// The application's default error display: errors that handlers let out are
// shown, and the program goes on.

#include "widgets/TimeClockApplication.h"
#include "db/Database.h"
#include "support/Fakes.h"

#include <gtest/gtest.h>

namespace
{

TEST(DefaultErrorDisplayTest, ErrorsAreShownAndGoNoFurther)
{
    FakeMessages messages;
    int ran = 0;
    EXPECT_TRUE(RunShowingErrors([&] { ++ran; }));
    EXPECT_TRUE(messages.shown.isEmpty());

    EXPECT_FALSE(RunShowingErrors([&] {
        ++ran;
        throw DbError(DbErrorCode::RecordLocked, QStringLiteral("Record locked by another user"));
    }));
    EXPECT_FALSE(RunShowingErrors([] { throw 42; }));
    EXPECT_EQ(ran, 2);
    ASSERT_EQ(messages.shown.size(), 2);
    EXPECT_EQ(messages.shown[0], qMakePair(MessageType::Error, QStringLiteral("Record locked by another user")));
    EXPECT_EQ(messages.shown[1].first, MessageType::Error);
}

} // namespace
