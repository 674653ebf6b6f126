#include "data/FindServer.h"

#include <gtest/gtest.h>

namespace
{

TEST(FindServerTexts, ServerListLineIsTwoBackslashesNameTwoBlanksHyphenAndAddress)
{
    EXPECT_EQ(serverListItemText(QStringLiteral("SERVER1"), QStringLiteral("192.168.1.20")),
        QStringLiteral("\\\\SERVER1  - 192.168.1.20"));
}

} // namespace
