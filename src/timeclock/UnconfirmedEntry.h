#pragma once

#include "timeclock/ClockSession.h"

#include <QString>
#include <optional>

// An entry whose answer was lost is kept in the workstation's private file
// until it is settled, so that a restart does not drop the check the screen
// promised. It holds the staff code and first name, never a PIN.

// Writes the entry to the file (0600), or removes the file when there is
// none; false when that failed, the entry then lives in memory alone.
bool keepUnconfirmedEntry(const QString& path, const std::optional<ClockWrite>& entry);

// The entry the file holds; none for a missing or unreadable file.
std::optional<ClockWrite> readUnconfirmedEntry(const QString& path);
