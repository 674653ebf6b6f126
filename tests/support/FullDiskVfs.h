#pragma once

// The disk under SQLite's files, filling up when told. While it lives it is
// SQLite's default VFS, so every connection the program opens meanwhile goes
// through it (Qt's SQLite driver uses the system's libsqlite3, as the program
// does). Once full, every write to a WAL or a rollback journal fails with
// SQLITE_FULL, as a full file system's does: what a commit writes first.
// Reads, and the database file itself, go on as before.
class FullDiskVfs
{
public:
    FullDiskVfs();
    ~FullDiskVfs();
    FullDiskVfs(const FullDiskVfs&) = delete;
    FullDiskVfs& operator=(const FullDiskVfs&) = delete;

    void fill();
    void makeRoom();
    // How many writes were refused so far.
    int refusedWrites() const;
};
