#pragma once
// Files kept beside the sealed database (its rows stop at 1 GB, and evicting a file is then
// an unlink): "<folder>/<HMAC of the storage key>", a random salt, then chunks of 1 MiB,
// each sealed with the storage key, its index and whether it is the last as associated data,
// so chunks cannot be swapped, dropped or moved between files unnoticed. A write goes to a
// temporary file (created exclusively), is synced and renamed over the old one.
#include <QByteArray>
#include <QSet>
#include <QString>

#include <memory>
#include <optional>

namespace kv {

class SealedFiles {
public:
    static constexpr qint64 kChunkBytes = 1 << 20;

    // storeKey: the store's 32-byte key (another size throws std::invalid_argument).
    // `plain` writes the bytes unsealed (only the benchmark compares the two).
    SealedFiles(QString folder, const QByteArray& storeKey, bool plain = false);
    ~SealedFiles();

    // Whether the bytes are durably stored under the key.
    bool write(const QString& storageKey, const QByteArray& bytes);
    // The same for the bytes of the file at `sourcePath`, read and sealed a chunk at a time.
    bool writeFrom(const QString& storageKey, const QString& sourcePath);
    // None when missing, unreadable or failing a tag.
    std::optional<QByteArray> read(const QString& storageKey) const;
    bool remove(const QString& storageKey);
    // Removes temporary files and every file not named by one of the kept storage keys.
    void sweep(const QSet<QString>& keptStorageKeys);
    QString pathFor(const QString& storageKey) const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace kv
