#pragma once
// Outside libraries that only some screens need (phone number rules, HEIC pictures, the print
// system) live in small modules of our own, loaded on first use, so that the program does not
// map them at start. A module exports one C function that returns its table of functions; the table
// starts with its version, and a module whose version differs is not used.
//
// A module is looked for in "kestravon/" beside the file that holds this code (App in the
// program, the test program in a test), and, when that file lies in the build tree, where
// the build put it. One that cannot be found or read is logged once and reads as absent:
// its callers then answer as they do for input they cannot read.
#include <QString>

#include <cstdint>
#include <map>
#include <mutex>

namespace kv {

class LoadableModule {
public:
    // `fileName` as built ("phone_numbers.so"), `entry` the exported function's name.
    LoadableModule(const char* fileName, const char* entry, std::uint32_t version);
    LoadableModule(const LoadableModule&) = delete;
    LoadableModule& operator=(const LoadableModule&) = delete;

    // The module's table, or null. Its first member is the version it was asked for.
    const void* table() const;

    // The folders looked in, first found wins.
    static QStringList searchFolders();

private:
    const void* load(const QStringList& folders) const;

    const char* fileName_;
    const char* entry_;
    std::uint32_t version_;
    mutable std::mutex mutex_;
    // Per list of folders looked in (one in the program; tests look elsewhere too).
    mutable std::map<QString, const void*> loaded_;
};

// While one lives, modules are looked for in `folder` alone: how tests reach a module that
// is missing or elsewhere. Not for the program.
class ModuleFolderOverride {
public:
    explicit ModuleFolderOverride(const QString& folder);
    ~ModuleFolderOverride();
    ModuleFolderOverride(const ModuleFolderOverride&) = delete;
    ModuleFolderOverride& operator=(const ModuleFolderOverride&) = delete;

private:
    QString previous_;
};

} // namespace kv
