#pragma once

#include "db/Database.h"

class TDataModuleMain;

// The restaurant the workstations punch in: staff with PINs in one group that
// may clock at any time (no schedule, no allowances), with breaks shown.
class StressRestaurant
{
public:
    static constexpr int kStaffCount = 40;

    static QString staffCode(int index);
    static QString pin(int index);
    static QString firstName(int index);
    // The staff code of the person whose first name ends the text (every
    // greeting of the display ends so); empty when none does.
    static QString codeNamedIn(const QString& text);
    // Fills the empty tables that cvn-dbsetup made.
    static void load(const Database& data);
    // Opens the data and system databases through the module's session, as
    // the program does once the server is found.
    static void connect(TDataModuleMain& module, const DbServer& server);
};
