/*
 * Checks that ProcessService returns an installed object until nullptr is installed, then falls
 * back to the object its function gives, calling that function only when asked.
 */
#include "format/ProcessService.h"

#include <gtest/gtest.h>

namespace
{

struct Counter {
    int value = 0;
};

int g_ownMade = 0;

Counter& own()
{
    // ++g_ownMade runs only at the first call of own(), so the count is 0 until own() has been
    // called once and stays 1 after.
    static Counter counter { ++g_ownMade };
    return counter;
}

TEST(ProcessService, TheInstalledOneUntilNullPutsTheProgramsOwnBack)
{
    ProcessService<Counter> service(own);
    Counter fake { 42 };
    service.install(&fake);
    EXPECT_EQ(&service.get(), &fake);
    EXPECT_EQ(g_ownMade, 0) << "the program's own is made only when asked for";

    service.install(nullptr);
    EXPECT_EQ(&service.get(), &own());
    EXPECT_EQ(service.get().value, 1);
    EXPECT_EQ(g_ownMade, 1);
}

} // namespace
