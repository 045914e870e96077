#pragma once
// An SQLite file system over another (none: the default) that fails the n-th write or sync
// on request, so a test can walk a failure through every write or sync a job
// makes and check that nothing breaks beyond the failed statement:
//
//   kvtest::FaultVfs faults;                         // registered as faults.name()
//   kv::SealedVfs sealed(key, faults.name());        // what is under test, stacked on it
//   runTheWork();  const int total = faults.writes(); // a clean run counts the calls
//   for (int n = 1; n <= total; ++n) {
//       faults.reset();  faults.failWrite(n);
//       runTheWork();     // some statement fails (or the failure hits the close)
//       faults.reset();   // then reopen and check PRAGMA integrity_check and the rows
//   }
//
// Counters are safe to read from another thread than the one SQLite runs on. The object
// must outlive every connection opened on it.
#include <memory>

namespace kvtest {

class FaultVfs {
public:
    explicit FaultVfs(const char* baseVfs = nullptr);
    ~FaultVfs();
    FaultVfs(const FaultVfs&) = delete;
    FaultVfs& operator=(const FaultVfs&) = delete;

    const char* name() const;

    // The n-th xWrite counted from now (1: the next one) fails with SQLITE_IOERR_WRITE and
    // writes nothing; with `sticky` every later one fails too, as a disk that has gone.
    // 0 fails none.
    void failWrite(int n, bool sticky = false);
    // The same for xSync (SQLITE_IOERR_FSYNC; the data stays written but is not synced).
    void failSync(int n, bool sticky = false);
    // Every xSync from now on waits until releaseSyncs(): the thread that writes stops
    // there, with its job half done, and the jobs behind it queue up. heldSyncs() counts the
    // syncs waiting now. Released by reset() and the destructor too.
    void holdSyncs();
    void releaseSyncs();
    int heldSyncs() const;

    // Calls made and failures injected since the last reset (or construction).
    int writes() const;
    int syncs() const;
    int failures() const;
    // Temporary files (sorts, statement journals, temporary databases) opened on it.
    int temporaryFiles() const;
    // Zeroes the counters and clears every failure asked for.
    void reset();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace kvtest
