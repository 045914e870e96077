/*
 * Stacks an SQLite file system on a base one, passing calls on except where a test has asked for a
 * fault. Opening a file pairs a small header with the base's own file, and the header leads back
 * to the shared state that counts calls, plans failures and holds syncs. Writes and syncs consult
 * their plan before they reach the base, so an injected failure leaves the base file untouched by
 * that call. Tests steer this state through FaultVfs, possibly from another thread, hence the
 * atomics and the mutex.
 */
#include "support/fault_vfs.h"

#include "support/vfs_shim.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <string>

namespace kvtest {

namespace {

struct FaultState;

// SQLite hands back a pointer to `head`, which ownerOf() casts to the whole struct, so `head` must
// stay the first member.
struct FaultFile {
    sqlite3_file head;
    FaultState* owner;
};
static_assert(sizeof(FaultFile) <= vfsshim::kFileHeaderBytes);

// One kind of call that can be made to fail: the n-th from the count at which it was asked.
struct FaultPlan {
    std::atomic<int> calls{0};
    std::atomic<int> failAt{0}; // absolute call number; 0: none
    std::atomic<bool> sticky{false};

    // Turns a relative n into an absolute call number: after 5 calls, ask(2, false) sets failAt to
    // 7, so call 7 fails and call 8 passes. `sticky` is stored first, so a call that sees the new
    // failAt sees its stickiness too.
    void ask(int n, bool keepFailing)
    {
        sticky = keepFailing;
        failAt = n > 0 ? calls.load() + n : 0;
    }
    // Counts a call; whether it fails.
    bool next()
    {
        // The call is counted whether or not it fails, so injected failures are part of writes()
        // and syncs().
        const int call = ++calls;
        const int at = failAt.load();
        return at > 0 && (call == at || (sticky && call > at));
    }
    void clear()
    {
        calls = 0;
        failAt = 0;
        sticky = false;
    }
};

struct FaultState : vfsshim::Owner {
    sqlite3_vfs vfs{};
    std::string name;
    FaultPlan writes;
    FaultPlan syncs;
    std::atomic<int> failures{0};
    std::atomic<int> temporaryFiles{0};
    // Syncs wait while `holding`.
    std::mutex holdMutex;
    std::condition_variable holdReleased;
    bool holding = false;
    std::atomic<int> held{0};

    void waitWhileHeld()
    {
        std::unique_lock lock(holdMutex);
        if (!holding)
            return;
        // Raised under the lock once the wait is certain; heldSyncs() reads it without the lock,
        // hence the atomic.
        ++held;
        holdReleased.wait(lock, [this] { return !holding; });
        --held;
    }
    void hold(bool on)
    {
        {
            std::lock_guard lock(holdMutex);
            holding = on;
        }
        holdReleased.notify_all();
    }
};

FaultState* ownerOf(sqlite3_file* file) { return reinterpret_cast<FaultFile*>(file)->owner; }

int faultClose(sqlite3_file* file)
{
    sqlite3_file* base = vfsshim::baseFileOf(file);
    return base->pMethods ? base->pMethods->xClose(base) : SQLITE_OK;
}
int faultRead(sqlite3_file* file, void* buffer, int amount, sqlite3_int64 offset)
{
    sqlite3_file* base = vfsshim::baseFileOf(file);
    return base->pMethods->xRead(base, buffer, amount, offset);
}
int faultWrite(sqlite3_file* file, const void* buffer, int amount, sqlite3_int64 offset);
int faultTruncate(sqlite3_file* file, sqlite3_int64 size)
{
    sqlite3_file* base = vfsshim::baseFileOf(file);
    return base->pMethods->xTruncate(base, size);
}
int faultSync(sqlite3_file* file, int flags);
int faultFileSize(sqlite3_file* file, sqlite3_int64* size)
{
    sqlite3_file* base = vfsshim::baseFileOf(file);
    return base->pMethods->xFileSize(base, size);
}

// Version 2 ends at the shared-memory methods that WAL needs; the two null entries are version 3's
// memory-mapping calls, which SQLite then does not make.
const sqlite3_io_methods kFaultMethods = {
    2,
    faultClose,
    faultRead,
    faultWrite,
    faultTruncate,
    faultSync,
    faultFileSize,
    vfsshim::passLock,
    vfsshim::passUnlock,
    vfsshim::passCheckReservedLock,
    vfsshim::passFileControl,
    vfsshim::passSectorSize,
    vfsshim::passDeviceCharacteristics,
    vfsshim::passShmMap,
    vfsshim::passShmLock,
    vfsshim::passShmBarrier,
    vfsshim::passShmUnmap,
    nullptr,
    nullptr,
};

int faultOpen(sqlite3_vfs* vfs, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags)
{
    // pAppData is a void pointer made from an Owner pointer, so it must go back to Owner before
    // the downcast.
    auto* impl = static_cast<FaultState*>(static_cast<vfsshim::Owner*>(vfs->pAppData));
    auto* f = reinterpret_cast<FaultFile*>(file);
    // SQLite closes a file whose pMethods is set even when its open failed. Null until the base
    // has opened, it leaves that cleanup to the error path below.
    f->head.pMethods = nullptr;
    sqlite3_file* base = vfsshim::baseFileOf(file);
    base->pMethods = nullptr;
    constexpr int kTemporary =
        SQLITE_OPEN_TEMP_DB | SQLITE_OPEN_TEMP_JOURNAL | SQLITE_OPEN_SUBJOURNAL | SQLITE_OPEN_TRANSIENT_DB;
    // SQLite passes no name for a temporary file it wants the file system to name. Counted before
    // the open, so a failed one counts too.
    if (!name || (flags & kTemporary))
        ++impl->temporaryFiles;
    int rc = impl->base->xOpen(impl->base, name, base, flags, outFlags);
    if (rc != SQLITE_OK) {
        if (base->pMethods)
            base->pMethods->xClose(base);
        return rc;
    }
    f->owner = impl;
    f->head.pMethods = &kFaultMethods;
    return SQLITE_OK;
}

int faultWrite(sqlite3_file* file, const void* buffer, int amount, sqlite3_int64 offset)
{
    FaultState* impl = ownerOf(file);
    if (impl->writes.next()) {
        ++impl->failures;
        return SQLITE_IOERR_WRITE;
    }
    sqlite3_file* base = vfsshim::baseFileOf(file);
    return base->pMethods->xWrite(base, buffer, amount, offset);
}

int faultSync(sqlite3_file* file, int flags)
{
    FaultState* impl = ownerOf(file);
    // The wait comes before the count: a held sync is not yet in syncs(), and failSync(1) asked
    // meanwhile strikes the first one released.
    impl->waitWhileHeld();
    if (impl->syncs.next()) {
        ++impl->failures;
        return SQLITE_IOERR_FSYNC;
    }
    sqlite3_file* base = vfsshim::baseFileOf(file);
    return base->pMethods->xSync(base, flags);
}

} // namespace

struct FaultVfs::Impl : FaultState {};

FaultVfs::FaultVfs(const char* baseVfs) : d(std::make_unique<Impl>())
{
    vfsshim::setUp(d->vfs, static_cast<vfsshim::Owner*>(d.get()), baseVfs, "kv-fault", d->name);
    d->vfs.xOpen = faultOpen;
    // The 0 keeps it from becoming the default: a connection must ask for it by name.
    if (sqlite3_vfs_register(&d->vfs, 0) != SQLITE_OK)
        throw std::runtime_error("the fault-injecting file system could not be registered");
}

FaultVfs::~FaultVfs()
{
    d->hold(false);
    sqlite3_vfs_unregister(&d->vfs);
}

const char* FaultVfs::name() const { return d->name.c_str(); }
void FaultVfs::failWrite(int n, bool sticky) { d->writes.ask(n, sticky); }
void FaultVfs::failSync(int n, bool sticky) { d->syncs.ask(n, sticky); }
int FaultVfs::writes() const { return d->writes.calls; }
int FaultVfs::syncs() const { return d->syncs.calls; }
int FaultVfs::failures() const { return d->failures; }
int FaultVfs::temporaryFiles() const { return d->temporaryFiles; }
void FaultVfs::holdSyncs() { d->hold(true); }
void FaultVfs::releaseSyncs() { d->hold(false); }
int FaultVfs::heldSyncs() const { return d->held; }

void FaultVfs::reset()
{
    d->writes.clear();
    d->syncs.clear();
    // `held` is not zeroed here, since each waiting sync takes itself off as it wakes.
    d->failures = 0;
    d->temporaryFiles = 0;
    d->hold(false);
}

} // namespace kvtest
