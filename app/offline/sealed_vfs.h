#pragma once
// An SQLite file system that seals every page it writes: pages of 4096 bytes whose last 28
// bytes (reserved for it) hold the nonce and tag of AES-256-GCM over the rest, with the
// file kind and page number (for the write-ahead log, the frame offset) as associated data.
// What reaches the disk is never plain; a page that fails its tag reads as
// SQLITE_IOERR_DATA, never as other data. Shared by every sealed database of the program.
#include <QByteArray>

#include <memory>
#include <string>

struct sqlite3;

namespace kv {

class SealedVfs {
public:
    static constexpr int kPageSize = 4096;
    static constexpr int kReservedBytes = 28;

    // Registers a file system under a name of its own that seals with keys derived from
    // storeKey (32 bytes) over `baseVfs` (none: the default "unix"); unregistered when this
    // object goes. Tests put a fault-injecting file system underneath.
    explicit SealedVfs(const QByteArray& storeKey, const char* baseVfs = nullptr);
    ~SealedVfs();
    SealedVfs(const SealedVfs&) = delete;
    SealedVfs& operator=(const SealedVfs&) = delete;

    const char* name() const;

    // Sets up a connection opened on this file system before its first statement: the
    // page size and reserved bytes, no memory mapping, temporary data in memory, exclusive
    // locking, then the write-ahead log. SQLITE_OK or the failing code.
    static int prepareConnection(sqlite3* db);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace kv
