#pragma once

#include "support/DataModuleTest.h"
#include "support/Fakes.h"

// A data module on fresh databases with a few ways to put staff and
// permissions in.
class TimeClockDbTest : public DataModuleTest
{
protected:
    FakeClock clock;
    FakeBeeper beeper;
    // The keypad's pause per key costs the tests nothing.
    FakeSleeper sleeper;

    void addStaff(const QString& code, const QString& pin, int group, const QString& first = QStringLiteral("Pat"),
        const QString& last = QStringLiteral("Lee"), const QString& title = {}, const QString& title2 = {},
        const QString& title3 = {})
    {
        insertStaff({ code, pin, group, QStringLiteral("Full Time"), first, last, title, title2, title3 });
    }
    void addGroup(int number) { exec(QStringLiteral("INSERT INTO \"Groups\" (\"Number\") VALUES (?)"), { number }); }
    void deny(int group, int operation)
    {
        exec(QStringLiteral("INSERT INTO \"Permissions\" (\"Group Number\", \"Operation\") VALUES (?, ?)"),
            { group, operation });
    }
};
