#pragma once
// What the test file systems (fault_vfs.h, power_loss_vfs.h) share: a file system stacked
// on another, passing on every call it does not change.
#include <sqlite3.h>

#include <string>

namespace kvtest::vfsshim {

// The object a shim's pAppData points to begins with this.
struct Owner {
    sqlite3_vfs* base = nullptr;
};

inline sqlite3_vfs* baseVfsOf(sqlite3_vfs* vfs) { return static_cast<Owner*>(vfs->pAppData)->base; }

// Finds the base (none: the default), names the shim "<prefix>-<n>" and fills every member
// of `vfs` but xOpen by passing the call to the base. Throws when the base is missing.
void setUp(sqlite3_vfs& vfs, Owner* owner, const char* baseVfs, const char* prefix, std::string& name);

// A shim's file: its own part (at most kFileHeaderBytes, beginning with the sqlite3_file),
// then the base's file in the same block.
inline constexpr int kFileHeaderBytes = 64;
inline sqlite3_file* baseFileOf(sqlite3_file* file)
{
    return reinterpret_cast<sqlite3_file*>(reinterpret_cast<char*>(file) + kFileHeaderBytes);
}

// Calls that only pass on to the base file.
int passLock(sqlite3_file* file, int level);
int passUnlock(sqlite3_file* file, int level);
int passCheckReservedLock(sqlite3_file* file, int* result);
int passFileControl(sqlite3_file* file, int op, void* arg);
int passSectorSize(sqlite3_file* file);
int passDeviceCharacteristics(sqlite3_file* file);
int passShmMap(sqlite3_file* file, int region, int size, int extend, void volatile** out);
int passShmLock(sqlite3_file* file, int offset, int count, int flags);
void passShmBarrier(sqlite3_file* file);
int passShmUnmap(sqlite3_file* file, int deleteFlag);

} // namespace kvtest::vfsshim
