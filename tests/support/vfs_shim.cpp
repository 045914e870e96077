/*
 * Stacks one SQLite file system on another: setUp fills a sqlite3_vfs whose calls go to the base
 * kept behind pAppData, and the pass functions do the same for an open file, whose base file lies
 * in the same block. Every call swaps the shim's object for the base's before going on, because
 * the base works on its own structure and would misread the shim's. xOpen is not filled, so the
 * caller has to set it before SQLite opens a file through the shim.
 */
#include "support/vfs_shim.h"

#include <atomic>
#include <stdexcept>

namespace kvtest::vfsshim {

namespace {

// Gives each shim its own number, so two made with the same prefix never share a name, which is
// how SQLite finds a file system.
std::atomic<int> g_shimCount{0};

int shimDelete(sqlite3_vfs* vfs, const char* name, int syncDir)
{
    return baseVfsOf(vfs)->xDelete(baseVfsOf(vfs), name, syncDir);
}
int shimAccess(sqlite3_vfs* vfs, const char* name, int flags, int* result)
{
    return baseVfsOf(vfs)->xAccess(baseVfsOf(vfs), name, flags, result);
}
int shimFullPathname(sqlite3_vfs* vfs, const char* name, int size, char* out)
{
    return baseVfsOf(vfs)->xFullPathname(baseVfsOf(vfs), name, size, out);
}
void* shimDlOpen(sqlite3_vfs* vfs, const char* name) { return baseVfsOf(vfs)->xDlOpen(baseVfsOf(vfs), name); }
void shimDlError(sqlite3_vfs* vfs, int size, char* out) { baseVfsOf(vfs)->xDlError(baseVfsOf(vfs), size, out); }
void (*shimDlSym(sqlite3_vfs* vfs, void* handle, const char* symbol))(void)
{
    return baseVfsOf(vfs)->xDlSym(baseVfsOf(vfs), handle, symbol);
}
void shimDlClose(sqlite3_vfs* vfs, void* handle) { baseVfsOf(vfs)->xDlClose(baseVfsOf(vfs), handle); }
int shimRandomness(sqlite3_vfs* vfs, int size, char* out)
{
    return baseVfsOf(vfs)->xRandomness(baseVfsOf(vfs), size, out);
}
int shimSleep(sqlite3_vfs* vfs, int microseconds) { return baseVfsOf(vfs)->xSleep(baseVfsOf(vfs), microseconds); }
int shimCurrentTime(sqlite3_vfs* vfs, double* now) { return baseVfsOf(vfs)->xCurrentTime(baseVfsOf(vfs), now); }
int shimLastError(sqlite3_vfs* vfs, int size, char* out)
{
    sqlite3_vfs* base = baseVfsOf(vfs);
    return base->xGetLastError ? base->xGetLastError(base, size, out) : 0;
}
int shimCurrentTimeInt64(sqlite3_vfs* vfs, sqlite3_int64* now)
{
    sqlite3_vfs* base = baseVfsOf(vfs);
    // The version is tested before the member is read, as a version 1 structure ends before
    // xCurrentTimeInt64.
    if (base->iVersion >= 2 && base->xCurrentTimeInt64)
        return base->xCurrentTimeInt64(base, now);
    // An older base tells the time in Julian days, turned here into the milliseconds SQLite
    // expects: 2440587.5 days, the Unix epoch, gives 210866760000000.
    double days = 0;
    int rc = base->xCurrentTime(base, &days);
    *now = sqlite3_int64(days * 86400000.0);
    return rc;
}

} // namespace

void setUp(sqlite3_vfs& vfs, Owner* owner, const char* baseVfs, const char* prefix, std::string& name)
{
    owner->base = sqlite3_vfs_find(baseVfs);
    if (!owner->base)
        throw std::runtime_error("the base SQLite file system is missing");
    name = std::string(prefix) + "-" + std::to_string(++g_shimCount);
    vfs.iVersion = 2;
    // SQLite allocates this many bytes for each file it opens: the shim's header, then the base's
    // file. A base asking for 120 bytes makes it 184.
    vfs.szOsFile = kFileHeaderBytes + owner->base->szOsFile;
    vfs.mxPathname = owner->base->mxPathname;
    // Points into the caller's string, which must neither change nor move nor go while the file
    // system is in use.
    vfs.zName = name.c_str();
    // Stored as an Owner*, the type baseVfsOf casts back to; the owner has to outlive the file
    // system.
    vfs.pAppData = owner;
    vfs.xDelete = shimDelete;
    vfs.xAccess = shimAccess;
    vfs.xFullPathname = shimFullPathname;
    vfs.xDlOpen = shimDlOpen;
    vfs.xDlError = shimDlError;
    vfs.xDlSym = shimDlSym;
    vfs.xDlClose = shimDlClose;
    vfs.xRandomness = shimRandomness;
    vfs.xSleep = shimSleep;
    vfs.xCurrentTime = shimCurrentTime;
    vfs.xGetLastError = shimLastError;
    vfs.xCurrentTimeInt64 = shimCurrentTimeInt64;
}

// Needs a base file that is already open, since it is the base's xOpen that sets the pMethods used
// here.
int passLock(sqlite3_file* file, int level)
{
    sqlite3_file* base = baseFileOf(file);
    return base->pMethods->xLock(base, level);
}
int passUnlock(sqlite3_file* file, int level)
{
    sqlite3_file* base = baseFileOf(file);
    return base->pMethods->xUnlock(base, level);
}
int passCheckReservedLock(sqlite3_file* file, int* result)
{
    sqlite3_file* base = baseFileOf(file);
    return base->pMethods->xCheckReservedLock(base, result);
}
int passFileControl(sqlite3_file* file, int op, void* arg)
{
    sqlite3_file* base = baseFileOf(file);
    return base->pMethods->xFileControl(base, op, arg);
}
int passSectorSize(sqlite3_file* file)
{
    sqlite3_file* base = baseFileOf(file);
    return base->pMethods->xSectorSize(base);
}
int passDeviceCharacteristics(sqlite3_file* file)
{
    sqlite3_file* base = baseFileOf(file);
    return base->pMethods->xDeviceCharacteristics(base);
}

// Shared memory is not durable, so it passes on whole (a base without it has none).
int passShmMap(sqlite3_file* file, int region, int size, int extend, void volatile** out)
{
    sqlite3_file* base = baseFileOf(file);
    // Version 1 methods have no shared-memory members, so the version is looked at first.
    if (base->pMethods->iVersion < 2 || !base->pMethods->xShmMap)
        return SQLITE_IOERR_SHMMAP;
    return base->pMethods->xShmMap(base, region, size, extend, out);
}
// Counts on a base that has shared memory, as the two calls below do; only passShmMap tests for
// it.
int passShmLock(sqlite3_file* file, int offset, int count, int flags)
{
    sqlite3_file* base = baseFileOf(file);
    return base->pMethods->xShmLock(base, offset, count, flags);
}
void passShmBarrier(sqlite3_file* file)
{
    sqlite3_file* base = baseFileOf(file);
    base->pMethods->xShmBarrier(base);
}
int passShmUnmap(sqlite3_file* file, int deleteFlag)
{
    sqlite3_file* base = baseFileOf(file);
    return base->pMethods->xShmUnmap(base, deleteFlag);
}

} // namespace kvtest::vfsshim
