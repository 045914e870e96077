#pragma once
// An SQLite file system that seals every page it writes: pages of 4096 bytes whose last 28
// bytes (reserved for it) hold the nonce and tag of AES-256-GCM over the rest, with the
// file kind and page number (for the write-ahead log, the frame offset) as associated data.
// What reaches the disk is never plain; a page that fails its tag reads as
// SQLITE_IOERR_DATA, never as other data. Shared by every sealed database of the program.
#include <QByteArray>
#include <QString>

#include <map>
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

    // What replaying the write-ahead log at `logPath` will keep, found before SQLite opens
    // it. SQLite stops at the first frame that fails its check and drops every frame after
    // it without a word; that is right for a torn tail (the frames of a commit the power cut
    // short) and wrong when whole commits stand after the bad frame, which then vanish.
    struct LogCheck {
        enum class State {
            Whole,    // no log, or every frame replays
            TornTail, // the log ends in frames no commit closes: dropped, nothing was promised
            Damaged,  // a bad frame with readable commits after it: those commits would be lost
        };
        State state = State::Whole;
        long long keptFrames = 0;  // frames the replay keeps
        long long lostCommits = 0; // readable commits after the bad frame
        // Damaged: the pages those commits wrote, unsealed, the last version of each by page
        // number, for a salvage to read rows from.
        std::map<unsigned, QByteArray> laterPages;
    };
    LogCheck checkLog(const QString& logPath) const;
    // The same for an unsealed log (the benchmark's plain store).
    static LogCheck checkPlainLog(const QString& logPath);

    // Sets up a connection opened on this file system before its first statement: the
    // page size and reserved bytes, no memory mapping, temporary data in memory, exclusive
    // locking, then the write-ahead log. SQLITE_OK or the failing code.
    static int prepareConnection(sqlite3* db);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace kv
