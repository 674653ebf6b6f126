#pragma once

#include "timeclock/ClockSession.h"

#include <QString>
#include <memory>
#include <optional>

class QLockFile;

// An entry whose answer was lost is kept in a private file until it is
// settled, so that a restart does not drop the check the screen promised. It
// holds the staff code and first name, never a PIN, and names the database it
// was made against: only a program working on that database may check it.

// An entry as its file keeps it.
struct KeptEntry {
    ClockWrite entry;
    // The database it was made against (Database::identity).
    QString database;
};

// Writes the entry to the file (0600); false when that failed.
bool writeUnconfirmedEntry(const QString& path, const KeptEntry& kept);

// The entry the file holds; none for a missing or unreadable file, or one
// that does not name its database.
std::optional<KeptEntry> readUnconfirmedEntry(const QString& path);

// The folder of the entries left to be checked, in the program's settings folder.
inline constexpr char16_t kUnconfirmedEntriesFolderName[] = u"UnconfirmedEntries";

// The entries left to be checked in a settings folder that several programs
// may share: two under one login, one home folder on two machines, the demo
// beside the networked program, a program started again while the old one
// still closes. Each entry has a file of its own, held by the program that
// keeps it under a lock file: no other program checks or removes it while
// that program runs. One that ended leaves its lock behind, and the next
// program on the same machine and database takes its entry over; a lock
// taken on another machine is never taken over, as nothing here can tell
// whether its program still runs.
class UnconfirmedEntries
{
public:
    explicit UnconfirmedEntries(const QString& settingsFolder);
    // Lets go of the entry held; its file stays for the next program.
    ~UnconfirmedEntries();
    UnconfirmedEntries(const UnconfirmedEntries&) = delete;
    UnconfirmedEntries& operator=(const UnconfirmedEntries&) = delete;

    // Keeps the entry, made against database, as this program's own; without
    // one, removes the file of the entry this program held. False when that
    // failed: the entry then lives in memory alone.
    bool keep(const std::optional<ClockWrite>& entry, const QString& database);
    // An entry made against database that no running program holds, taken
    // over as this program's own; none when there is none, or while this
    // program holds one.
    std::optional<ClockWrite> claim(const QString& database);

private:
    QString m_folder;
    // The file of the entry held, and its lock; none while none is held.
    QString m_path;
    std::unique_ptr<QLockFile> m_lock;
};
