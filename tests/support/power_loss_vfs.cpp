/*
 * Holds back what SQLite writes to named files until a sync, so a test can cut the power and
 * choose how much of the unsynced work survives. Writes and truncations queue per path in
 * DiskState; reads, sizes and existence checks replay that queue over the durable file, so SQLite
 * sees its own writes. A sync on a file puts that file's queue on the disk through the base VFS.
 * Once the power is cut, operations on named files fail until restorePower lands a chosen prefix
 * of the queued changes, drops the rest and lets work go on. Temporary files bypass all of this.
 */
#include "support/power_loss_vfs.h"

#include "support/vfs_shim.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace kvtest {

namespace {

// A write (bytes at offset) or a truncation (to offset) not yet synced.
struct Change {
    // Numbered across all files, so restorePower can replay changes to the database and its log in
    // the order they were made.
    unsigned long long order = 0;
    bool truncation = false;
    sqlite3_int64 offset = 0;
    std::vector<unsigned char> bytes;
};

// State shared by the files opened through one VFS. Changes are keyed by path, not by open file,
// so two connections see each other's unsynced writes and closing a file loses none. The counters
// and `cut` are atomic because they are tested without the mutex.
struct DiskState : vfsshim::Owner {
    sqlite3_vfs vfs{};
    std::string name;
    std::mutex mutex; // guards changes and order
    std::map<std::string, std::vector<Change>> changes;
    unsigned long long order = 0;
    std::atomic<int> syncs{0};
    std::atomic<int> cutAt{0}; // absolute sync number; 0: none
    std::atomic<bool> cut{false};
};

// SQLite allocates this as raw memory and runs no constructor or destructor, hence the plain
// pointer for the path, made in diskOpen and deleted in diskClose. `head` must stay first:
// SQLite's sqlite3_file pointer is cast straight to this type.
struct DiskFile {
    sqlite3_file head;
    DiskState* owner;
    std::string* path; // none: a temporary file, passed through
};
static_assert(sizeof(DiskFile) <= vfsshim::kFileHeaderBytes);

DiskFile* diskOf(sqlite3_file* file) { return reinterpret_cast<DiskFile*>(file); }

// The size after the changes, from the durable size.
sqlite3_int64 sizeAfter(const std::vector<Change>& changes, sqlite3_int64 size)
{
    // Order matters: from 8192 durable bytes, a truncation to 4096 and then 100 bytes written at
    // 4096 give 4196.
    for (const Change& c : changes)
        size = c.truncation ? c.offset : std::max<sqlite3_int64>(size, c.offset + sqlite3_int64(c.bytes.size()));
    return size;
}

int diskClose(sqlite3_file* file)
{
    DiskFile* f = diskOf(file);
    sqlite3_file* base = vfsshim::baseFileOf(file);
    delete f->path;
    f->path = nullptr;
    return base->pMethods ? base->pMethods->xClose(base) : SQLITE_OK;
}

int diskRead(sqlite3_file* file, void* buffer, int amount, sqlite3_int64 offset)
{
    DiskFile* f = diskOf(file);
    sqlite3_file* base = vfsshim::baseFileOf(file);
    if (!f->path)
        return base->pMethods->xRead(base, buffer, amount, offset);
    if (f->owner->cut)
        return SQLITE_IOERR_READ;
    std::lock_guard lock(f->owner->mutex);
    // A short read is no failure here: the missing tail may lie in the pending changes replayed
    // below.
    int rc = base->pMethods->xRead(base, buffer, amount, offset);
    if (rc != SQLITE_OK && rc != SQLITE_IOERR_SHORT_READ)
        return rc;
    sqlite3_int64 size = 0;
    rc = base->pMethods->xFileSize(base, &size);
    if (rc != SQLITE_OK)
        return rc;
    auto* out = static_cast<unsigned char*>(buffer);
    const sqlite3_int64 end = offset + amount;
    // Clears the part of the buffer that lies at or after file position `from`; a position before
    // the read's start clears all of it.
    auto zeroFrom = [&](sqlite3_int64 from) {
        if (from < end)
            std::memset(out + (std::max(from, offset) - offset), 0, size_t(end - std::max(from, offset)));
    };
    for (const Change& c : f->owner->changes[*f->path]) {
        if (c.truncation) {
            size = c.offset;
            // Durable bytes past the cut must not show through if a later write extends the file
            // again. With 8192 durable bytes, a truncation to 0 and then 4096 bytes written at
            // 4096, the first 4096 bytes read as zeros.
            zeroFrom(size);
            continue;
        }
        const sqlite3_int64 from = std::max(offset, c.offset);
        const sqlite3_int64 to = std::min(end, c.offset + sqlite3_int64(c.bytes.size()));
        if (from < to)
            std::memcpy(out + (from - offset), c.bytes.data() + (from - c.offset), size_t(to - from));
        size = std::max<sqlite3_int64>(size, c.offset + sqlite3_int64(c.bytes.size()));
    }
    if (size >= end)
        return SQLITE_OK;
    // SQLite requires the unread tail of a short read to be zeroed. With a size of 100, a read of
    // 4096 at 0 gets 100 bytes, 3996 zeros and the short-read code.
    zeroFrom(size);
    return SQLITE_IOERR_SHORT_READ;
}

int diskWrite(sqlite3_file* file, const void* buffer, int amount, sqlite3_int64 offset)
{
    DiskFile* f = diskOf(file);
    sqlite3_file* base = vfsshim::baseFileOf(file);
    if (!f->path)
        return base->pMethods->xWrite(base, buffer, amount, offset);
    if (f->owner->cut)
        return SQLITE_IOERR_WRITE;
    std::lock_guard lock(f->owner->mutex);
    const auto* in = static_cast<const unsigned char*>(buffer);
    f->owner->changes[*f->path].push_back({++f->owner->order, false, offset, {in, in + amount}});
    return SQLITE_OK;
}

int diskTruncate(sqlite3_file* file, sqlite3_int64 size)
{
    DiskFile* f = diskOf(file);
    sqlite3_file* base = vfsshim::baseFileOf(file);
    if (!f->path)
        return base->pMethods->xTruncate(base, size);
    if (f->owner->cut)
        return SQLITE_IOERR_TRUNCATE;
    std::lock_guard lock(f->owner->mutex);
    f->owner->changes[*f->path].push_back({++f->owner->order, true, size, {}});
    return SQLITE_OK;
}

int diskSync(sqlite3_file* file, int flags)
{
    DiskFile* f = diskOf(file);
    sqlite3_file* base = vfsshim::baseFileOf(file);
    if (!f->path)
        return base->pMethods->xSync(base, flags);
    DiskState* disk = f->owner;
    if (disk->cut)
        return SQLITE_IOERR_FSYNC;
    // Counts syncs of named files only, including the one that cuts the power but not those
    // refused afterwards.
    const int sync = ++disk->syncs;
    if (disk->cutAt > 0 && sync == disk->cutAt) {
        // The cut comes before anything is written, so this sync's changes stay queued and
        // restorePower decides their fate.
        disk->cut = true;
        return SQLITE_IOERR_FSYNC;
    }
    std::lock_guard lock(disk->mutex);
    auto& pending = disk->changes[*f->path];
    for (const Change& c : pending) {
        int rc = c.truncation ? base->pMethods->xTruncate(base, c.offset)
                              : base->pMethods->xWrite(base, c.bytes.data(), int(c.bytes.size()), c.offset);
        // The queue is kept whole on a failure, so another sync starts again from its first
        // change; repeating the earlier ones in order ends in the same content.
        if (rc != SQLITE_OK)
            return rc;
    }
    pending.clear();
    return base->pMethods->xSync(base, flags);
}

int diskFileSize(sqlite3_file* file, sqlite3_int64* size)
{
    DiskFile* f = diskOf(file);
    sqlite3_file* base = vfsshim::baseFileOf(file);
    if (!f->path)
        return base->pMethods->xFileSize(base, size);
    if (f->owner->cut)
        return SQLITE_IOERR_FSTAT;
    std::lock_guard lock(f->owner->mutex);
    int rc = base->pMethods->xFileSize(base, size);
    if (rc == SQLITE_OK)
        *size = sizeAfter(f->owner->changes[*f->path], *size);
    return rc;
}

// Version 2 covers the shared-memory methods that the write-ahead log needs; the two null entries
// are version 3's memory mapping, which SQLite does not call at this version.
const sqlite3_io_methods kDiskMethods = {
    2,
    diskClose,
    diskRead,
    diskWrite,
    diskTruncate,
    diskSync,
    diskFileSize,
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

// The void pointer holds an Owner*, so it is cast back to exactly that before going down to
// DiskState.
DiskState* stateOf(sqlite3_vfs* vfs) { return static_cast<DiskState*>(static_cast<vfsshim::Owner*>(vfs->pAppData)); }

int diskOpen(sqlite3_vfs* vfs, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags)
{
    DiskState* disk = stateOf(vfs);
    DiskFile* f = diskOf(file);
    // SQLite calls xClose after a failed open if pMethods is set, so it stays null until the open
    // has succeeded. For the same reason a half-opened base file has to be closed here.
    f->head.pMethods = nullptr;
    sqlite3_file* base = vfsshim::baseFileOf(file);
    base->pMethods = nullptr;
    int rc = disk->base->xOpen(disk->base, name, base, flags, outFlags);
    if (rc != SQLITE_OK) {
        if (base->pMethods)
            base->pMethods->xClose(base);
        return rc;
    }
    f->owner = disk;
    f->path = name ? new std::string(name) : nullptr;
    f->head.pMethods = &kDiskMethods;
    return SQLITE_OK;
}

int diskDelete(sqlite3_vfs* vfs, const char* name, int syncDir)
{
    DiskState* disk = stateOf(vfs);
    if (disk->cut)
        return SQLITE_IOERR_DELETE;
    {
        std::lock_guard lock(disk->mutex);
        // A file made later under the same name must not inherit the deleted one's changes. The
        // deletion itself is not queued: it reaches the disk at once.
        disk->changes.erase(name);
    }
    return disk->base->xDelete(disk->base, name, syncDir);
}

// SQLite asks whether a file exists (for the log: exists and is not empty) before opening
// it; a file whose content is all still pending answers by its size after the changes.
int diskAccess(sqlite3_vfs* vfs, const char* name, int flags, int* result)
{
    DiskState* disk = stateOf(vfs);
    if (flags == SQLITE_ACCESS_EXISTS) {
        std::lock_guard lock(disk->mutex);
        auto pending = disk->changes.find(name);
        struct stat info {};
        if (pending != disk->changes.end() && !pending->second.empty() && ::stat(name, &info) == 0) {
            *result = sizeAfter(pending->second, info.st_size) > 0;
            return SQLITE_OK;
        }
    }
    return disk->base->xAccess(disk->base, name, flags, result);
}

// Puts one change on the disk, or its first `limit` bytes.
bool land(const std::string& path, const Change& change, size_t limit)
{
    // Goes to the file directly, with no O_CREAT, so a path that is not there is not made anew.
    // `limit` has no bearing on a truncation.
    int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool ok = change.truncation
                  ? ::ftruncate(fd, change.offset) == 0
                  : ::pwrite(fd, change.bytes.data(), std::min(limit, change.bytes.size()), change.offset) >= 0;
    ok = ::fsync(fd) == 0 && ok;
    ::close(fd);
    return ok;
}

} // namespace

struct PowerLossVfs::Impl : DiskState {};

PowerLossVfs::PowerLossVfs(const char* baseVfs) : d(std::make_unique<Impl>())
{
    vfsshim::setUp(d->vfs, static_cast<vfsshim::Owner*>(d.get()), baseVfs, "kv-power-loss", d->name);
    d->vfs.xOpen = diskOpen;
    d->vfs.xDelete = diskDelete;
    d->vfs.xAccess = diskAccess;
    // The 0 keeps this from becoming the default VFS: only connections that ask for it by name use
    // it.
    if (sqlite3_vfs_register(&d->vfs, 0) != SQLITE_OK)
        throw std::runtime_error("the power-loss file system could not be registered");
}

// Connections opened through this VFS must be closed first, as they keep pointers into the state
// freed here.
PowerLossVfs::~PowerLossVfs() { sqlite3_vfs_unregister(&d->vfs); }

const char* PowerLossVfs::name() const { return d->name.c_str(); }

// Counts from now: after 3 syncs, n = 2 sets the cut at the fifth. Zero or less disarms it.
void PowerLossVfs::cutPowerAtSync(int n) { d->cutAt = n > 0 ? d->syncs + n : 0; }
void PowerLossVfs::cutPower() { d->cut = true; }
bool PowerLossVfs::powerCut() const { return d->cut; }
int PowerLossVfs::syncs() const { return d->syncs; }

int PowerLossVfs::pendingChanges() const
{
    std::lock_guard lock(d->mutex);
    int count = 0;
    for (const auto& [path, changes] : d->changes)
        count += int(changes.size());
    return count;
}

void PowerLossVfs::restorePower() { restorePower(Loss{}); }

void PowerLossVfs::restorePower(Loss loss)
{
    std::lock_guard lock(d->mutex);
    std::vector<std::pair<const std::string*, const Change*>> pending;
    for (const auto& [path, changes] : d->changes)
        for (const Change& change : changes)
            pending.emplace_back(&path, &change);
    std::sort(pending.begin(), pending.end(), [](auto a, auto b) { return a.second->order < b.second->order; });
    // Goes one past the kept changes, for the torn one. With keep = 2 and tearBytes = 512, the
    // first two land whole, the third lands its first 512 bytes if it is a write, and the rest are
    // lost.
    for (size_t i = 0; i < pending.size() && i <= size_t(std::max(loss.keep, 0)); ++i) {
        const auto& [path, change] = pending[i];
        if (i < size_t(loss.keep))
            land(*path, *change, change->bytes.size());
        else if (loss.tearBytes > 0 && !change->truncation)
            land(*path, *change, size_t(loss.tearBytes));
    }
    // Only now, since `pending` points into this map. The sync count is not reset.
    d->changes.clear();
    d->cut = false;
    d->cutAt = 0;
}

} // namespace kvtest
