#pragma once

#include "db/Database.h"

// A small restaurant to try the time clock on: staff with PINs and titles,
// security groups and their denied operations, program options, this week's
// schedule, and the time receipt printed at clock-out ("Time Receipt
// Template" names it). Loads into empty tables; finding its own rows again it
// changes nothing; finding anybody else's staff it refuses (throws DbError).
void loadDemoData(const Database& data, const Database& system, const QDate& today);

struct DemoStaff {
    const char* code;
    const char* pin;
    const char* firstName;
    const char* lastName;
    int group;
    const char* status;
    const char* titles[3];
};

// The demo's staff, for the README and for tests.
const std::vector<DemoStaff>& demoStaff();
