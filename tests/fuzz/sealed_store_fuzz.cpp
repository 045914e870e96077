// libFuzzer driver for the sealed store's page and log readers. A real store (queued changes,
// counters, cached answers), left with its write-ahead log as a quit leaves it, is damaged
// the ways a disk or another program may damage it: sealed bytes of the database or the log
// changed, either cut short, or a database page changed beneath its seal (authentic, so
// SQLite itself reads the damage). The damaged files are then read by SQLite over the sealed
// file system and opened as the store (which may set them aside and salvage what reads).
// Any outcome but a crash, a sanitizer report, an exception or a hang is sound.
//
// Input: a byte whose lowest bit picks the store (as a quit leaves it, or with its log
// written back), then edits, each an operation byte, a 24-bit offset, a length byte and that
// many bytes.
#include <QDir>
#include <QFile>

#include <sqlite3.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fuzz_support.h"
#include "offline/local_store.h"
#include "offline/sealed_vfs.h"
#include "support/memory_secret_store.h"

using namespace kv;

namespace {

const QByteArray kStoreKey(32, '\11');
constexpr int kPage = SealedVfs::kPageSize;

enum Edit : unsigned char { kFlipDatabase, kFlipLog, kEditPage, kCutDatabase, kCutLog, kEditCount };

struct Files {
    QByteArray database;
    QByteArray log;
};

// The two stores an input may start from: as a quit leaves it (its writes still in the log,
// which SQLite reads first) and after the log was written back (its pages in the database).
struct Templates {
    Files quit;
    Files written;
};

QCoro::Task<std::shared_ptr<LocalStore>> open(QString folder, kvtest::MemorySecretStore* keychain)
{
    LocalStoreOptions options;
    options.folder = folder;
    options.secrets = keychain;
    co_return co_await LocalStore::bootstrap(options);
}

// The store as a quit leaves it: database and log, taken while it is still open (closing
// would fold the log into the database).
QCoro::Task<Files> makeTemplate(QString folder)
{
    kvtest::MemorySecretStore keychain;
    keychain.items.insert(LocalStore::kKeyName, QString::fromLatin1(kStoreKey.toBase64()));
    std::shared_ptr<LocalStore> store = co_await open(folder, &keychain);
    if (!store->available())
        std::abort();
    for (int i = 1; i <= 6; ++i) {
        Json change = Json::object();
        change["client_mutation_id"] = "m" + std::to_string(i);
        change["user_scope"] = "anon";
        change["company"] = "AB12";
        change["resource"] = "third_parties";
        change["op"] = "create";
        change["path"] = "/companies/AB12/third-parties";
        change["temp_id"] = -i;
        change["data"] = Json{{"name", std::string(300 * i, 'n')}};
        co_await store->writeOutbox(QStringLiteral("%1").arg(i, 12, 10, QLatin1Char('0')), change);
        Json page = Json::array();
        for (int row = 0; row < 40 * i; ++row)
            page.push_back(Json{{"id", row}, {"label", "line " + std::to_string(row)}});
        co_await store->writeCache(QStringLiteral("anon|GET|/companies/AB12/journals|page=%1").arg(i), page);
        store->writeMeta(QStringLiteral("outbox_sequence"), Json(i));
    }
    co_await store->flush();
    Files files{kvfuzz::readAll(folder + QStringLiteral("/store.db")),
                kvfuzz::readAll(folder + QStringLiteral("/store.db-wal"))};
    co_return files;
}

// The log written back into the database, on copies of the files.
Files writtenBack(const QString& folder, const Files& quit)
{
    const QString path = folder + QStringLiteral("/written.db");
    kvfuzz::writeAll(path, quit.database);
    kvfuzz::writeAll(path + QStringLiteral("-wal"), quit.log);
    {
        SealedVfs sealed(kStoreKey);
        sqlite3* db = nullptr;
        if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, sealed.name()) != SQLITE_OK
            || SealedVfs::prepareConnection(db) != SQLITE_OK
            || sqlite3_exec(db, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr) != SQLITE_OK)
            std::abort();
        sqlite3_close(db);
    }
    Files files{kvfuzz::readAll(path), kvfuzz::readAll(path + QStringLiteral("-wal"))};
    if (files.database.size() <= quit.database.size())
        std::abort(); // the pages never reached the database
    return files;
}

// Changes bytes of one database page beneath its seal, through the sealed file system.
void editPage(const QString& path, sqlite3_int64 offset, const QByteArray& bytes)
{
    SealedVfs sealed(kStoreKey);
    sqlite3_vfs* vfs = sqlite3_vfs_find(sealed.name());
    std::vector<char> file(static_cast<size_t>(vfs->szOsFile) + 16, 0);
    auto* handle = reinterpret_cast<sqlite3_file*>(file.data());
    QByteArray name = QFile::encodeName(path);
    name.append(QByteArray(4, '\0')); // SQLite's names end in several NULs
    int flags = 0;
    if (vfs->xOpen(vfs, name.constData(), handle, SQLITE_OPEN_MAIN_DB | SQLITE_OPEN_READWRITE, &flags) != SQLITE_OK)
        return;
    const sqlite3_int64 start = offset - offset % kPage;
    unsigned char page[kPage];
    if (handle->pMethods->xRead(handle, page, kPage, start) == SQLITE_OK) {
        const qsizetype at = qsizetype(offset - start);
        const qsizetype room = kPage - SealedVfs::kReservedBytes - at;
        if (room > 0) {
            std::memcpy(page + at, bytes.constData(), size_t(std::min(room, bytes.size())));
            handle->pMethods->xWrite(handle, page, kPage, start);
        }
    }
    handle->pMethods->xClose(handle);
}

// What SQLite itself reads of the damaged files: the check and every row of every table.
void readRaw(const QString& path)
{
    SealedVfs sealed(kStoreKey);
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, sealed.name()) == SQLITE_OK
        && SealedVfs::prepareConnection(db) == SQLITE_OK) {
        for (const char* sql : {"PRAGMA integrity_check", "SELECT * FROM outbox", "SELECT * FROM meta",
                                "SELECT * FROM http_cache", "SELECT * FROM files"}) {
            sqlite3_stmt* st = nullptr;
            if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK)
                continue;
            for (int rows = 0; rows < 10000 && sqlite3_step(st) == SQLITE_ROW; ++rows)
                for (int c = 0; c < sqlite3_column_count(st); ++c)
                    (void)sqlite3_column_bytes(st, c);
            sqlite3_finalize(st);
        }
    }
    sqlite3_close(db);
}

QCoro::Task<void> reopen(QString folder)
{
    kvtest::MemorySecretStore keychain;
    keychain.items.insert(LocalStore::kKeyName, QString::fromLatin1(kStoreKey.toBase64()));
    std::shared_ptr<LocalStore> store = co_await open(folder, &keychain);
    (void)store->openingNote();
    (void)store->readOutboxRows();
    (void)store->metaKeys(QString());
    for (int i = 1; i <= 6; ++i)
        (void)co_await store->readCache(QStringLiteral("anon|GET|/companies/AB12/journals|page=%1").arg(i));
    co_await store->flush();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const Templates made = [] {
        const QString folder = kvfuzz::scratchFolder() + QStringLiteral("/template");
        std::optional<Files> files;
        kvfuzz::run([&]() -> QCoro::Task<void> { files = co_await makeTemplate(folder); });
        if (!files || files->database.isEmpty() || files->log.isEmpty())
            std::abort();
        Templates both{*files, writtenBack(folder, *files)};
        QDir(folder).removeRecursively();
        return both;
    }();
    if (size == 0)
        return 0;
    Files files = data[0] & 1 ? made.written : made.quit;
    ++data;
    --size;
    const QString folder = kvfuzz::scratchFolder() + QStringLiteral("/store");
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    const QString database = folder + QStringLiteral("/store.db");

    std::vector<std::pair<sqlite3_int64, QByteArray>> pageEdits;
    for (std::size_t at = 0; at + 5 <= size;) {
        const unsigned char op = data[at] % kEditCount;
        const std::uint32_t offset =
            std::uint32_t(data[at + 1]) << 16 | std::uint32_t(data[at + 2]) << 8 | data[at + 3];
        const std::size_t length = std::min<std::size_t>(data[at + 4], size - at - 5);
        const QByteArray bytes(reinterpret_cast<const char*>(data + at + 5), qsizetype(length));
        at += 5 + length;
        QByteArray& target = op == kFlipLog || op == kCutLog ? files.log : files.database;
        if (target.isEmpty())
            continue;
        const qsizetype place = qsizetype(offset % std::uint32_t(target.size()));
        switch (op) {
        case kFlipDatabase:
        case kFlipLog:
            for (qsizetype i = 0; i < bytes.size() && place + i < target.size(); ++i)
                target[place + i] = char(target.at(place + i) ^ (bytes.at(i) ? bytes.at(i) : 1));
            break;
        case kEditPage:
            pageEdits.emplace_back(place, bytes);
            break;
        case kCutDatabase:
        case kCutLog:
            target.truncate(place);
            break;
        }
    }
    kvfuzz::writeAll(database, files.database);
    kvfuzz::writeAll(database + QStringLiteral("-wal"), files.log);
    for (const auto& [offset, bytes] : pageEdits)
        editPage(database, offset, bytes);

    // SQLite reads a copy, so that the store below meets the damage as it was left.
    const QString copy = folder + QStringLiteral("/copy.db");
    QFile::copy(database, copy);
    QFile::copy(database + QStringLiteral("-wal"), copy + QStringLiteral("-wal"));
    readRaw(copy);

    kvfuzz::run([&] { return reopen(folder); });
    QDir(folder).removeRecursively();
    return 0;
}
