#pragma once
// An SQLite file system over another (none: the default) that keeps every write and
// truncation of a file in memory until that file is synced, as a disk's cache does, so a
// test can cut the power at any sync and reopen from what had become durable:
//
//   kvtest::PowerLossVfs disk;                          // registered as disk.name()
//   kv::SealedVfs sealed(key, disk.name());             // what is under test, stacked on it
//   runTheWork(); const int total = disk.syncs();       // a clean run counts the syncs
//   for (int n = 1; n <= total; ++n) {                  // (each round on a fresh copy)
//       disk.cutPowerAtSync(n);  runTheWork();          // fails from the n-th sync on
//       closeEveryConnection();                          // before the power comes back
//       disk.restorePower({.keep = k, .tearBytes = t});  // some of what was pending lands
//       reopenAndCheck();
//   }
//
// Reads see the pending changes, as the program would. Once the power is cut every read,
// write, truncation, sync and size of a file fails with an I/O error (closing still
// works). Creating and deleting files are durable at once (a delete drops the file's
// pending changes). Files opened without a name (SQLite's temporary files) pass through.
// The object must outlive every connection opened on it.
#include <memory>

namespace kvtest {

class PowerLossVfs {
public:
    // What reaches the disk of the changes pending when the power went: the first `keep`
    // (in the order they were made, across all files), then the first `tearBytes` bytes of
    // the next one when it is a write (a torn write); the rest is lost.
    struct Loss {
        int keep = 0;
        int tearBytes = 0;
    };

    explicit PowerLossVfs(const char* baseVfs = nullptr);
    ~PowerLossVfs();
    PowerLossVfs(const PowerLossVfs&) = delete;
    PowerLossVfs& operator=(const PowerLossVfs&) = delete;

    const char* name() const;

    // The n-th xSync counted from now (1: the next one) does not happen: the power goes
    // instead. 0 cancels.
    void cutPowerAtSync(int n);
    void cutPower();
    bool powerCut() const;
    // Settles the pending changes as `loss` says and turns the power back on. Every
    // connection on this file system must be closed first.
    void restorePower(Loss loss);
    void restorePower(); // everything pending is lost

    // Syncs made since construction (the one the power went at included).
    int syncs() const;
    // Writes and truncations not yet synced, across all files.
    int pendingChanges() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace kvtest
