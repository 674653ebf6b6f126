#pragma once

#include "db/Database.h"

#include <QStringList>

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
    // The staff codes of the people the text names by first name, each once.
    static QStringList codesNamedIn(const QString& text);
    // Fills the empty tables that cvn-dbsetup made.
    static void load(const Database& data);
    // Opens the data and system databases through the module's session, as
    // the program does once the server is found.
    static void connect(TDataModuleMain& module, const DbServer& server);
};
