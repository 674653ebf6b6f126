/*
 * Wraps SQLite's default VFS in one registered as the new default. Its files pass every call to
 * the real file, except that while fill() holds, writes to a write-ahead log or main rollback
 * journal fail with SQLITE_FULL and are counted. The state lives in globals because SQLite's file
 * callbacks get no context of ours, so only one instance may exist at a time. The destructor makes
 * the real VFS the default again.
 */
#include "support/FullDiskVfs.h"

#include <atomic>
#include <sqlite3.h>
#include <stdexcept>

namespace
{

// SQLite calls back without a context of ours: one disk at a time.
sqlite3_vfs* g_real = nullptr;
std::atomic<bool> g_full { false };
std::atomic<int> g_refused { 0 };
sqlite3_vfs g_vfs {};
bool g_installed = false;

// Our file, and the real one right behind it in the room SQLite gives.
struct File {
    // SQLite allocates szOsFile bytes per open file; this header comes first and the real VFS's
    // file follows it, which is why the constructor enlarges szOsFile by sizeof(File).
    sqlite3_file base;
    bool journal;
    // this + 1 points just past the header, at the real file's bytes.
    sqlite3_file* real() { return reinterpret_cast<sqlite3_file*>(this + 1); }
};

sqlite3_file* real(sqlite3_file* file)
{
    return reinterpret_cast<File*>(file)->real();
}

int xClose(sqlite3_file* f)
{
    return real(f)->pMethods->xClose(real(f));
}
int xRead(sqlite3_file* f, void* buffer, int amount, sqlite3_int64 offset)
{
    return real(f)->pMethods->xRead(real(f), buffer, amount, offset);
}
int xWrite(sqlite3_file* f, const void* buffer, int amount, sqlite3_int64 offset)
{
    // Only journal and WAL writes are refused; writes to the database file itself always pass.
    if (g_full && reinterpret_cast<File*>(f)->journal) {
        ++g_refused;
        return SQLITE_FULL;
    }
    return real(f)->pMethods->xWrite(real(f), buffer, amount, offset);
}
int xTruncate(sqlite3_file* f, sqlite3_int64 size)
{
    return real(f)->pMethods->xTruncate(real(f), size);
}
int xSync(sqlite3_file* f, int flags)
{
    return real(f)->pMethods->xSync(real(f), flags);
}
int xFileSize(sqlite3_file* f, sqlite3_int64* size)
{
    return real(f)->pMethods->xFileSize(real(f), size);
}
int xLock(sqlite3_file* f, int lock)
{
    return real(f)->pMethods->xLock(real(f), lock);
}
int xUnlock(sqlite3_file* f, int lock)
{
    return real(f)->pMethods->xUnlock(real(f), lock);
}
int xCheckReservedLock(sqlite3_file* f, int* out)
{
    return real(f)->pMethods->xCheckReservedLock(real(f), out);
}
int xFileControl(sqlite3_file* f, int op, void* arg)
{
    return real(f)->pMethods->xFileControl(real(f), op, arg);
}
int xSectorSize(sqlite3_file* f)
{
    return real(f)->pMethods->xSectorSize(real(f));
}
int xDeviceCharacteristics(sqlite3_file* f)
{
    return real(f)->pMethods->xDeviceCharacteristics(real(f));
}
int xShmMap(sqlite3_file* f, int region, int size, int extend, void volatile** out)
{
    return real(f)->pMethods->xShmMap(real(f), region, size, extend, out);
}
int xShmLock(sqlite3_file* f, int offset, int n, int flags)
{
    return real(f)->pMethods->xShmLock(real(f), offset, n, flags);
}
void xShmBarrier(sqlite3_file* f)
{
    real(f)->pMethods->xShmBarrier(real(f));
}
int xShmUnmap(sqlite3_file* f, int deleteFlag)
{
    return real(f)->pMethods->xShmUnmap(real(f), deleteFlag);
}
int xFetch(sqlite3_file* f, sqlite3_int64 offset, int amount, void** out)
{
    return real(f)->pMethods->xFetch(real(f), offset, amount, out);
}
int xUnfetch(sqlite3_file* f, sqlite3_int64 offset, void* page)
{
    return real(f)->pMethods->xUnfetch(real(f), offset, page);
}

// Version 3 fills every slot through xUnfetch, each one forwarding to the real file's own method
// table, which the real xOpen set.
const sqlite3_io_methods kMethods
    = { 3, xClose, xRead, xWrite, xTruncate, xSync, xFileSize, xLock, xUnlock, xCheckReservedLock, xFileControl,
          xSectorSize, xDeviceCharacteristics, xShmMap, xShmLock, xShmBarrier, xShmUnmap, xFetch, xUnfetch };

int xOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags)
{
    auto* ours = reinterpret_cast<File*>(file);
    // Opening a main database gives false, opening its WAL or rollback journal true.
    ours->journal = (flags & (SQLITE_OPEN_WAL | SQLITE_OPEN_MAIN_JOURNAL)) != 0;
    const int rc = g_real->xOpen(g_real, name, ours->real(), flags, outFlags);
    // A file the real one did not open is not closed either.
    file->pMethods = ours->real()->pMethods ? &kMethods : nullptr;
    return rc;
}

} // namespace

FullDiskVfs::FullDiskVfs()
{
    // The globals serve a single wrapper, so a second instance would overwrite what the first
    // relies on.
    if (g_installed)
        throw std::logic_error("one full disk at a time");
    sqlite3_initialize();
    // A null name asks for the current default, which becomes the VFS wrapped.
    g_real = sqlite3_vfs_find(nullptr);
    // Version 3 is required because the wrapper forwards the version-3 calls, from xShmMap through
    // the system-call hooks.
    if (!g_real || g_real->iVersion < 3)
        throw std::runtime_error("SQLite has no default VFS of version 3 to wrap");
    g_full = false;
    g_refused = 0;
    g_vfs = *g_real;
    // pNext belongs to SQLite's list of VFSes, so the copy starts unlinked.
    g_vfs.pNext = nullptr;
    // E.g. if the real file needs 120 bytes, each open file gets sizeof(File) + 120.
    g_vfs.szOsFile = int(sizeof(File)) + g_real->szOsFile;
    g_vfs.zName = "cvn-full-disk";
    g_vfs.pAppData = nullptr;
    g_vfs.xOpen = xOpen;
    // The rest asks the real one, as itself.
    g_vfs.xDelete = [](sqlite3_vfs*, const char* name, int syncDir) { return g_real->xDelete(g_real, name, syncDir); };
    g_vfs.xAccess
        = [](sqlite3_vfs*, const char* name, int flags, int* out) { return g_real->xAccess(g_real, name, flags, out); };
    g_vfs.xFullPathname = [](sqlite3_vfs*, const char* name, int size, char* out) {
        return g_real->xFullPathname(g_real, name, size, out);
    };
    g_vfs.xDlOpen = [](sqlite3_vfs*, const char* name) { return g_real->xDlOpen(g_real, name); };
    g_vfs.xDlError = [](sqlite3_vfs*, int size, char* out) { g_real->xDlError(g_real, size, out); };
    g_vfs.xDlSym
        = [](sqlite3_vfs*, void* handle, const char* symbol) { return g_real->xDlSym(g_real, handle, symbol); };
    g_vfs.xDlClose = [](sqlite3_vfs*, void* handle) { g_real->xDlClose(g_real, handle); };
    g_vfs.xRandomness = [](sqlite3_vfs*, int size, char* out) { return g_real->xRandomness(g_real, size, out); };
    g_vfs.xSleep = [](sqlite3_vfs*, int micros) { return g_real->xSleep(g_real, micros); };
    g_vfs.xCurrentTime = [](sqlite3_vfs*, double* out) { return g_real->xCurrentTime(g_real, out); };
    g_vfs.xGetLastError = [](sqlite3_vfs*, int size, char* out) { return g_real->xGetLastError(g_real, size, out); };
    g_vfs.xCurrentTimeInt64 = [](sqlite3_vfs*, sqlite3_int64* out) { return g_real->xCurrentTimeInt64(g_real, out); };
    g_vfs.xSetSystemCall = [](sqlite3_vfs*, const char* name, sqlite3_syscall_ptr call) {
        return g_real->xSetSystemCall(g_real, name, call);
    };
    g_vfs.xGetSystemCall = [](sqlite3_vfs*, const char* name) { return g_real->xGetSystemCall(g_real, name); };
    g_vfs.xNextSystemCall = [](sqlite3_vfs*, const char* name) { return g_real->xNextSystemCall(g_real, name); };
    // Registered as the default (second argument 1), so connections opened without a VFS name use
    // it.
    if (sqlite3_vfs_register(&g_vfs, 1) != SQLITE_OK)
        throw std::runtime_error("the full disk could not be registered with SQLite");
    g_installed = true;
}

FullDiskVfs::~FullDiskVfs()
{
    // Every connection through it is closed by now (the case's tear-down).
    sqlite3_vfs_unregister(&g_vfs);
    // Making the real VFS the default again lets later cases open their databases without the
    // wrapper.
    sqlite3_vfs_register(g_real, 1);
    g_full = false;
    g_installed = false;
}

void FullDiskVfs::fill()
{
    // Takes effect on the next journal or WAL write, including on connections already open.
    g_full = true;
}

void FullDiskVfs::makeRoom()
{
    g_full = false;
}

int FullDiskVfs::refusedWrites() const
{
    // Refusals since construction; makeRoom does not reset the count.
    return g_refused.load();
}
