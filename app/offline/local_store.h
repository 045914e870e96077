#pragma once
// The encrypted on-disk store of the offline layer: cached answers of the service, the
// outbox of pending changes, small bookkeeping values (meta) and downloaded files, for every
// user of this computer account, each key beginning with the user's data scope.
//
// One SQLite database "store.db" in the folder "kestravon_offline" of the XDG data folder,
// every page sealed (sealed_vfs.h), a table per box; files outside the database, sealed in
// chunks under "files/". One store thread owns the connection: every operation is a job in
// one first-in first-out queue, so a read sees every write issued before it, and is awaited
// from the event loop. A single answer or a key scan asked of an idle store (nothing queued
// or running) is read at once on the caller's thread instead, which sees the same. Meta and
// the outbox are mirrored in memory for synchronous reads.
//
// A store is either open or unavailable: an unavailable store (no folder, a second
// instance, a keychain that does not answer, a disk that fails) answers every read with
// nothing and drops every write, and the offline layer then passes every request through.
// One that stayed closed only for want of its key (a keyring still locked) waits for it: asked
// again once the keyring may give it, it opens where it stands, for everyone who holds it.
// A damaged database is moved aside to "damaged/<UTC stamp>/", never deleted, with its
// readable pending changes and counters copied into the fresh one. So is a write-ahead log
// with a bad frame and readable commits after it, which SQLite would drop in silence (their
// changes are read from the pages they wrote); a log that only ends in an unfinished commit
// is a crash's torn tail and is dropped as it should be. The log is written back into the
// database past a bound and at close(). A damaged page of the answer cache met later reads
// as a miss, and the cache table is put aside with what of it is readable, so that new
// answers and batches can still be written.
#include <QByteArray>
#include <QDateTime>
#include <QMap>
#include <QString>
#include <QStringList>

#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <qcoro/qcorotask.h>

#include "models/json_read.h"
#include "util/clock.h"

namespace kv {

class Preferences;
class SecretStore;

// A cached answer.
struct CacheEntry {
    Json body;                   // object or array, as received or as later patched
    QDateTime storedAt;          // UTC; the epoch's start when the record had none
    std::optional<QString> etag; // the answer's "etag" header, when it had one
};

// A cached answer with its body as the text it is stored as (dumpJson's text of it), for a
// caller that reads it in place rather than as a tree. Nothing says yet that the body is JSON,
// unless `readsInPlace`: the store found, when it wrote the entry, that the body is JSON that
// reads in place, so that its readers need not walk it again to ask (readAdmittedJsonText).
// An entry written before the store kept that mark says false, and is asked as it always was.
struct CacheText {
    std::string body;
    QDateTime storedAt;
    std::optional<QString> etag;
    bool readsInPlace = false;
};

// A stored change of the outbox, and whether it was ever handed to the service.
struct OutboxRow {
    QString key;
    Json record;
    bool sent = false;
};

// A write the store could not commit; nothing of its batch reached the disk.
class StoreError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Changes that commit together or not at all. Cache keys are cache keys (the store applies
// storageKey itself); outbox keys are store keys (twelve digits). A meta value of none
// deletes the key. A batch that touches the outbox or a meta counter ("outbox_sequence",
// "outbox_temp_id", "provisional_seq|...") is committed with a full sync before it
// completes; one of cache entries and other meta alone with a normal one.
struct StoreBatch {
    struct CachePut {
        QString key;
        Json body;
        QDateTime storedAt;
        std::optional<QString> etag;
    };
    std::vector<CachePut> cachePuts;
    // The same with the body as its text, as dumpJson writes it (stored as it is).
    struct CacheTextPut {
        QString key;
        std::string body;
        QDateTime storedAt;
        std::optional<QString> etag;
        // The writer found the body reads in place (jsonReadsInPlace), as it can tell of a
        // text it patched from one that does at a fraction of the cost: the store marks it so
        // without walking it again. False: the store asks, as for any other body.
        bool readsInPlace = false;
    };
    std::vector<CacheTextPut> cacheTextPuts;
    std::vector<QString> cacheDeletes;
    std::vector<std::pair<QString, Json>> outboxPuts;
    std::vector<QString> outboxDeletes;
    std::vector<std::pair<QString, std::optional<Json>>> metaWrites;
    // Fields put over a meta record as it stands when the batch is handed over (not when it
    // was prepared), so that a write made to the record in between is kept.
    std::vector<std::pair<QString, Json>> metaMerges;
    // Outbox keys whose changes are about to be handed to the service.
    std::vector<QString> outboxSent;
    bool empty() const;
};

// Where the store lives and what it reads its key from; the product passes the XDG data
// folder and SecureVault::instance(), tests a temporary folder and a MemorySecretStore.
struct LocalStoreOptions {
    QString folder; // the "kestravon_offline" folder itself
    SecretStore* secrets = nullptr;
    // Where an earlier version may have left the key (moved to the keychain, then removed).
    Preferences* preferences = nullptr;
    std::chrono::milliseconds keyReadLimit{2000};
    // Pages and files unsealed: only the benchmark sets this, to measure what sealing costs.
    bool plain = false;
    // The SQLite file system the sealed one stacks on (none: the default); tests inject faults.
    const char* baseVfs = nullptr;
    // The time of cache entries and of the files index (none: the system clock); read on the
    // caller's thread only.
    Now now;
    // Stored files are kept within this many bytes by evicting the least recently used;
    // tests set a small bound.
    qint64 filesLimit = qint64(1) << 31;
    // The write-ahead log is written back into the database once it holds more than this
    // many bytes (and at a clean close); tests set a small bound. A pull page rewrites
    // megabytes of a dossier's lists: a bound below that wrote them back after every page,
    // unsealing and sealing the same pages again each time, where one write-back now serves
    // several pages (a page rewritten meanwhile is copied once). A crash of the program
    // loses no commit either way. A power cut may take the normally synced commits since the
    // last sync, which may now be several pages of a pull: each page's answers went with its
    // cursor, so the pull resumes from the cursor that stands. Changes of the outbox are
    // synced fully whatever the bound.
    qint64 logLimit = qint64(32) << 20;
};

// What the user is told at start about the store, when anything went wrong with it: a
// store set aside (its key gone from the keychain, or its data damaged) or one that could
// not be opened for a cause they can mend.
struct StoreNotice {
    enum class Kind {
        None,
        KeyLost,  // no key for the store on disk: set aside, nothing of it readable
        Damaged,  // data that failed its checks: set aside, pending changes salvaged
        ReadOnly, // the folder cannot be written: the store stays closed
        DiskFull, // no room on the disk: the store stays closed
    };
    Kind kind = Kind::None;
    // The folder set aside (KeyLost, Damaged) or the store's folder (ReadOnly, DiskFull).
    QString folder;
    // Pending changes that could not be read, as counted at the last change of the outbox;
    // none when that count is unknown (a store of an earlier version).
    std::optional<int> unreadable;
    // Pending changes read back from a damaged store.
    int salvaged = 0;
};

class LocalStore {
public:
    // The keychain item that holds the 32-byte store key as Base64.
    static const QString kKeyName; // "kestravon.offline.box_key"

    // Opens the store (never fails: gives an unavailable store when it cannot open one).
    static QCoro::Task<std::shared_ptr<LocalStore>> bootstrap(LocalStoreOptions options);
    static std::shared_ptr<LocalStore> unavailable(StoreNotice notice = {});

    virtual ~LocalStore();

    bool available() const;
    // Closed because the keychain gave no key (it did not answer, or refused to keep a new one):
    // the store may still open once it does (openWithKey).
    bool waitsForKey() const;
    // Asks the keychain for the key again and, when it gives one, opens the store in place: the
    // store is then available, as if it had opened at start. True once it is open; false when it
    // still waits, or stayed closed for another cause (then it no longer waits). Does nothing
    // for a store that does not wait for its key. Nothing of the key is kept between two tries.
    QCoro::Task<bool> openWithKey();
    // What happened at opening, for the sync log: empty, or a line such as "moved aside to
    // damaged/20261217T101500Z; 3 pending changes salvaged".
    QString openingNote() const;
    // What to tell the user about the opening (Kind::None: nothing).
    StoreNotice notice() const;

    // --- keys (no store needed)
    // scope "|GET|" path "|" query, the query's items sorted by name, percent-encoded as
    // URL query components (space as "+"), joined by "&".
    static QString cacheKey(const QString& scope, const QString& path, const QMap<QString, QString>& query);
    // The key unchanged when at most 240 characters all below 128; else the first 200
    // characters (those from 128 on as "_"), "#" and two hashes of the UTF-8 bytes.
    static QString storageKey(const QString& key);
    static QMap<QString, QString> queryOfKey(const QString& key);

    // --- answer cache
    QCoro::Task<void> writeCache(QString key, Json body, std::optional<QDateTime> storedAt = {},
                                 std::optional<QString> etag = {}); // failures ignored
    // The same with the body as its text, written as it stands: the text dumpJson writes of
    // a value, as every cached body is.
    QCoro::Task<void> writeCacheText(QString key, std::string body, std::optional<QDateTime> storedAt = {},
                                     std::optional<QString> etag = {}); // failures ignored
    QCoro::Task<std::optional<CacheEntry>> readCache(QString key);
    // The same entry with its body as its stored text, for a reader that reads it in place:
    // present where readCache's entry would be, and also where only its body is wrong (no
    // JSON, or null), which its reader refuses.
    QCoro::Task<std::optional<CacheText>> readCacheText(QString key);
    // Several entries in one job, by cache key (a key with nothing readable is absent).
    QCoro::Task<std::vector<std::pair<QString, CacheEntry>>> readCacheMany(QStringList keys);
    // The same with each body as its stored text: present where readCacheMany's entry would
    // be, and also where only its body is wrong (no JSON, or null), which its reader refuses.
    QCoro::Task<std::vector<std::pair<QString, CacheText>>> readCacheTexts(QStringList keys);
    QCoro::Task<void> deleteCache(QString key);
    // Storage keys that begin with prefix, ascending.
    QCoro::Task<QStringList> cacheKeys(QString prefix);
    // The same for several prefixes in one job, in their order.
    QCoro::Task<std::vector<QStringList>> cacheKeysMany(QStringList prefixes);

    // --- meta (mirrored in memory)
    void writeMeta(const QString& key, std::optional<Json> value); // failures ignored
    std::optional<Json> readMeta(const QString& key) const;
    QStringList metaKeys(const QString& prefix) const;

    // --- outbox records (mirrored in memory once committed); failures throw StoreError
    QCoro::Task<void> writeOutbox(QString storeKey, Json record);
    QCoro::Task<void> deleteOutbox(QString storeKey);
    std::vector<std::pair<QString, Json>> readOutbox() const;
    // The same with each change's sent mark.
    std::vector<OutboxRow> readOutboxRows() const;

    // --- atomic batches; failures throw StoreError and change nothing (the meta mirror
    // shows a batch's values from the moment it is handed over; when the batch fails, its
    // values are taken back out, but for the counters, which stay so that numbers read back
    // to back never repeat)
    QCoro::Task<void> commit(StoreBatch batch);

    // --- files
    QCoro::Task<void> writeFile(QString key, QByteArray bytes); // failures ignored
    // The bytes of the file at `sourcePath` (a download streamed to it), sealed a chunk at a
    // time; the caller removes the file afterwards. Failures ignored.
    QCoro::Task<void> writeFileFrom(QString key, QString sourcePath);
    // No stored file is larger than this.
    qint64 filesLimit() const;
    // A new path for a download streamed to disk before it is stored (none while the store is
    // unavailable): in the store's own private folder, named as its temporary files are, so
    // that one a stop leaves behind is swept at the next opening.
    std::optional<QString> downloadPath() const;
    QCoro::Task<std::optional<QByteArray>> readFile(QString key);
    bool hasFile(const QString& key) const;
    QStringList fileKeys(const QString& prefix) const; // in index (insertion) order
    std::optional<QDateTime> fileStoredAt(const QString& key) const;
    Json filesIndex() const; // {"key": {"size", "at", "stored"}}, as the meta record was
    qint64 filesBytes() const;

    // --- whole store
    QCoro::Task<qint64> sizeBytes();
    // Empties answers and files; keeps the outbox, its counters and "session". Throws
    // StoreError when it could not (then nothing was cleared).
    QCoro::Task<void> clearCachedData();

    // Waits until every job handed over so far has finished (tests, orderly shut-down).
    QCoro::Task<void> flush();

    // Finishes every job handed over, writes the log back into the database and closes it;
    // blocks until done. The store is unavailable afterwards. For the end of the program:
    // a store only dropped leaves its log for the next start to replay.
    void close();

    // --- testing only: the n-th job handed to any store from now on (1: the next one; the
    // opening of a store is one) fails as a failing disk would make it fail; 0 turns it off.
    static void failJobForTesting(int nth);
    // How many jobs are still to go before that failure; 0 once it happened (or when off).
    static int pendingJobFaultForTesting();

private:
    struct Impl;
    explicit LocalStore(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> d;
};

} // namespace kv
