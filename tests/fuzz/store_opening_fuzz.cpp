// libFuzzer driver for what the store reads when it opens: the rows of meta (counters, the
// session, dossier records, the files index), of the outbox (each a queued change, with its
// sent mark) and of the files table, as an older version, an interrupted write or a damaged
// (but authentic) page may have left them. The store opens, the hub is made over it (the
// outbox reads every change, the hub its session and dossier records) and the values that
// are read at start are asked for. Rows may be skipped or read as defaults; a crash, a
// sanitizer report, an exception or a store that will not open is a finding.
//
// Input: rows separated by the byte 0x00; a row is a table byte (meta, outbox, outbox sent,
// files, drafts), the key, the byte 0x01, then the value as stored.

#include <sqlite3.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz_support.h"
#include "offline/local_store.h"
#include "offline/offline_hub.h"
#include "offline/outbox.h"
#include "offline/sealed_vfs.h"
#include "support/manual_time.h"
#include "support/memory_secret_store.h"
#include "support/offline_contracts.h"

using namespace kv;

namespace {

const QByteArray kStoreKey(32, '\3');

QCoro::Task<std::shared_ptr<LocalStore>> open(QString folder, kvtest::MemorySecretStore* keychain)
{
    LocalStoreOptions options;
    options.folder = folder;
    options.secrets = keychain;
    co_return co_await LocalStore::bootstrap(options);
}

// Puts the rows straight into the sealed database, as the store would find them.
void plant(const QString& database, const QByteArray& input)
{
    SealedVfs sealed(kStoreKey);
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(database).constData(), &db, SQLITE_OPEN_READWRITE, sealed.name()) != SQLITE_OK
        || SealedVfs::prepareConnection(db) != SQLITE_OK)
        std::abort(); // the store made this database a moment ago
    static const char* const kInserts[] = {
        "INSERT OR REPLACE INTO meta(key, value, chars) VALUES(?1, ?2, length(?2))",
        "INSERT OR REPLACE INTO outbox(key, value, chars, sent) VALUES(?1, ?2, length(?2), 0)",
        "INSERT OR REPLACE INTO outbox(key, value, chars, sent) VALUES(?1, ?2, length(?2), 1)",
        "INSERT OR REPLACE INTO files(key, size, at, stored, seq) VALUES(?1, length(?2), unicode(?2), "
        "length(?1), CAST(?2 AS INTEGER))",
        "INSERT OR REPLACE INTO drafts(key, value, chars) VALUES(?1, ?2, length(?2))",
    };
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    for (const QByteArray& row : input.split('\0')) {
        if (row.isEmpty())
            continue;
        const qsizetype split = row.indexOf('\1');
        const QByteArray key = split < 0 ? row.mid(1) : row.mid(1, split - 1);
        const QByteArray value = split < 0 ? QByteArray() : row.mid(split + 1);
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, kInserts[static_cast<unsigned char>(row.at(0)) % std::size(kInserts)], -1, &st,
                               nullptr)
            != SQLITE_OK)
            std::abort();
        sqlite3_bind_text(st, 1, key.constData(), int(key.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 2, value.constData(), int(value.size()), SQLITE_TRANSIENT);
        sqlite3_step(st);
        sqlite3_finalize(st);
    }
    if (sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK || sqlite3_close(db) != SQLITE_OK)
        std::abort();
}

QCoro::Task<void> reopen(QString folder, QByteArray input)
{
    kvtest::MemorySecretStore keychain;
    keychain.items.insert(LocalStore::kKeyName, QString::fromLatin1(kStoreKey.toBase64()));
    {
        std::shared_ptr<LocalStore> made = co_await open(folder, &keychain);
        if (!made->available())
            std::abort();
        co_await made->flush();
    }
    plant(folder + QStringLiteral("/store.db"), input);

    std::shared_ptr<LocalStore> store = co_await open(folder, &keychain);
    // Authentic rows never make the store unusable: at worst it sets the database aside.
    if (!store->available())
        std::abort();
    kvtest::ManualTime time;
    {
        OfflineHub hub(store, QStringLiteral("fuzz-device"), kvtest::offlineContracts(),
                       OfflineTime{time.clock(), time.sleeper()});
        for (const auto& change : hub.outbox().forUser(hub.userScope()))
            (void)hub.outbox().dependsOnTempId(*change);
        (void)hub.offlineCompanies();
        (void)hub.companyMeta(DossierToken{QStringLiteral("AB12")});
        (void)hub.prefetchedAt(DossierToken{QStringLiteral("AB12")});
        (void)store->filesIndex();
        (void)store->fileKeys(QString());
        (void)co_await hub.outbox().nextTempId();
        (void)co_await hub.outbox().nextProvisionalNumber(kv::DossierToken{QStringLiteral("AB12")});
        hub.refreshStatus();
    }
    time.advance(std::chrono::hours(24 * 7));
    co_await store->flush();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    kvfuzz::runInFreshStore([&](const QString& folder) { return reopen(folder, input); });
    return 0;
}
