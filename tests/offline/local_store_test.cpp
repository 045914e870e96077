// The offline store on disk: a real store in a temporary folder, its key in a memory keychain.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <sched.h>

#include <algorithm>
#include <iostream>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include "offline/local_store.h"
#include "offline/sealed_vfs.h"
#include "support/fault_vfs.h"
#include "support/file_bytes.h"
#include "support/memory_secret_store.h"
#include "support/run_task.h"
#include "support/sqlite_db.h"
#include "util/async.h"
#include "util/json_view.h"
#include "util/preferences.h"

using namespace Qt::StringLiterals;
using kv::Json;
using kv::LocalStore;

namespace {

Json object(const char* text) { return Json::parse(text); }

// A file system over the default one whose opening of files fails with a chosen code, as a
// full disk, a missing permission or a failing device would make it fail.
class OpenFaultVfs {
public:
    OpenFaultVfs()
    {
        m_base = sqlite3_vfs_find(nullptr);
        m_vfs = *m_base;
        m_vfs.zName = "kv-test-open-fault";
        m_vfs.pAppData = this;
        m_vfs.pNext = nullptr;
        m_vfs.xOpen = [](sqlite3_vfs* vfs, sqlite3_filename name, sqlite3_file* file, int flags, int* out) {
            auto* self = static_cast<OpenFaultVfs*>(vfs->pAppData);
            if (self->failure != SQLITE_OK) {
                file->pMethods = nullptr;
                return self->failure;
            }
            return self->m_base->xOpen(self->m_base, name, file, flags, out);
        };
        sqlite3_vfs_register(&m_vfs, 0);
    }
    ~OpenFaultVfs() { sqlite3_vfs_unregister(&m_vfs); }
    const char* name() const { return m_vfs.zName; }

    int failure = SQLITE_OK;

private:
    sqlite3_vfs* m_base;
    sqlite3_vfs m_vfs;
};

// A keychain whose reads answer only when the test lets them.
class SilentSecretStore : public kvtest::MemorySecretStore {
public:
    QCoro::Task<kv::SecretRead> readChecked(QString key) override
    {
        co_await answer.wait(std::chrono::hours(1));
        kv::SecretRead read = co_await kvtest::MemorySecretStore::readChecked(std::move(key));
        ++answered;
        co_return read;
    }
    kv::Gate answer;
    int answered = 0;
};

class LocalStoreTest : public ::testing::Test {
protected:
    void TearDown() override { LocalStore::failJobForTesting(0); }

    kv::LocalStoreOptions options()
    {
        kv::LocalStoreOptions o;
        o.folder = folder();
        o.secrets = &keychain;
        o.preferences = &preferences;
        o.now = [this] { return now; };
        o.filesLimit = filesLimit;
        o.plain = plain;
        o.baseVfs = baseVfs;
        return o;
    }
    std::shared_ptr<LocalStore> open()
    {
        auto opened = kvtest::run(LocalStore::bootstrap(options()));
        EXPECT_TRUE(opened.value);
        return opened.value ? *opened.value : LocalStore::unavailable();
    }
    // Closes the store (its thread finishes its jobs and checkpoints) and opens it again.
    std::shared_ptr<LocalStore> reopen(std::shared_ptr<LocalStore>& store)
    {
        store.reset();
        return open();
    }
    QString folder() const { return dir.path() + u'/' + folderName; }
    QString database() const { return folder() + u"/store.db"_s; }
    QStringList damaged() const { return QDir(folder() + u"/damaged"_s).entryList(QDir::Dirs | QDir::NoDotAndDotDot); }
    int storedFiles() const { return int(QDir(folder() + u"/files"_s).entryList(QDir::Files).size()); }

    // Statements on a closed unsealed store, as a damaged or older store would hold them.
    void sql(const char* statements)
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(database()).constData(), &db), SQLITE_OK);
        char* message = nullptr;
        const int rc = sqlite3_exec(db, statements, nullptr, nullptr, &message);
        EXPECT_EQ(rc, SQLITE_OK) << (message ? message : "");
        sqlite3_free(message);
        sqlite3_close(db);
    }

    QByteArray storeKey() const
    {
        return QByteArray::fromBase64(keychain.items.value(LocalStore::kKeyName).toLatin1());
    }
    // The first value `query` answers on the closed sealed store.
    std::optional<qint64> sealedInteger(const char* query)
    {
        kv::SealedVfs vfs(storeKey());
        kvtest::SqliteDb db(database(), vfs.name());
        EXPECT_EQ(kv::SealedVfs::prepareConnection(db.handle()), SQLITE_OK);
        return db.integer(query);
    }
    // Stores three pending changes with their counters, then enough other meta values to
    // fill several pages after them.
    void fillOutboxAndMeta(LocalStore& store)
    {
        kv::StoreBatch batch;
        for (int i = 1; i <= 3; ++i)
            batch.outboxPuts.emplace_back(u"00000000000%1"_s.arg(i), object(R"({"status":"pending"})"));
        batch.metaWrites.emplace_back(u"outbox_sequence"_s, Json(3));
        batch.metaWrites.emplace_back(u"outbox_temp_id"_s, Json(-4));
        batch.metaWrites.emplace_back(u"provisional_seq|AB"_s, Json(12));
        EXPECT_FALSE(kvtest::run(store.commit(batch)).error);
        for (int i = 0; i < 100; ++i)
            store.writeMeta(u"sync_log|%1"_s.arg(i, 3, 10, QChar(u'0')),
                            Json(kv::json::toUtf8(u"FILLER-%1-"_s.arg(i) + QString(200, u'f'))));
    }
    void expectSalvaged(LocalStore& store)
    {
        ASSERT_TRUE(store.available());
        EXPECT_EQ(store.readOutbox().size(), 3u);
        EXPECT_EQ(store.readMeta(u"outbox_sequence"_s), std::optional<Json>(3));
        EXPECT_EQ(store.readMeta(u"outbox_temp_id"_s), std::optional<Json>(-4));
        EXPECT_EQ(store.readMeta(u"provisional_seq|AB"_s), std::optional<Json>(12));
        EXPECT_TRUE(store.metaKeys(u"sync_log|"_s).isEmpty());
        EXPECT_EQ(damaged().size(), 1);
        EXPECT_TRUE(store.openingNote().endsWith(u"; 3 pending changes salvaged"_s))
            << store.openingNote().toStdString();
        // And the user is told where it went.
        EXPECT_EQ(store.notice().kind, kv::StoreNotice::Kind::Damaged);
        EXPECT_EQ(store.notice().folder, folder() + u"/damaged/"_s + damaged().value(0));
        EXPECT_EQ(store.notice().salvaged, 3);
        EXPECT_EQ(store.notice().unreadable, std::optional<int>(0));
    }
    void damageBytes(qint64 offset, const QByteArray& bytes)
    {
        QFile db(database());
        ASSERT_TRUE(db.open(QIODevice::ReadWrite));
        ASSERT_LT(offset + bytes.size(), db.size());
        db.seek(offset);
        db.write(bytes);
    }
    // Changes the byte at `offset` whatever it holds: a fixed value written into sealed bytes,
    // which look random, is the byte already there once in 256 runs, and damages nothing.
    void flipByte(qint64 offset)
    {
        QFile db(database());
        ASSERT_TRUE(db.open(QIODevice::ReadWrite));
        ASSERT_LT(offset, db.size());
        db.seek(offset);
        const QByteArray was = db.read(1);
        ASSERT_EQ(was.size(), 1);
        db.seek(offset);
        db.write(QByteArray(1, char(was.at(0) ^ 0xFF)));
    }

    // The store's files as a crash would leave them, its log not yet written back: copied
    // while it is open into a folder of their own, which the fixture uses from then on.
    void leaveAsACrashWould(std::shared_ptr<LocalStore>& store)
    {
        kvtest::run(store->flush());
        const QString from = folder();
        folderName = u"crashed/"_s + folderName;
        QDir().mkpath(folder());
        for (const QString& name : QDir(from).entryList(QDir::Files))
            if (name != u"store.lock"_s)
                kvtest::putFileBytes(folder() + u'/' + name, kvtest::fileBytes(from + u'/' + name));
        store.reset();
    }
    QString log() const { return database() + u"-wal"_s; }
    qint64 logSize() const { return QFileInfo(log()).size(); }

    QTemporaryDir dir;
    QString folderName = u"kestravon_offline"_s;
    kvtest::MemorySecretStore keychain;
    kv::Preferences preferences;
    QDateTime now = QDateTime(QDate(2026, 12, 17), QTime(10, 15), Qt::UTC);
    qint64 filesLimit = qint64(1) << 31;
    bool plain = false;
    const char* baseVfs = nullptr;
};

} // namespace

TEST_F(LocalStoreTest, KeepsAnswersMetaOutboxAndFilesAcrossARestart)
{
    auto store = open();
    ASSERT_TRUE(store->available());
    EXPECT_TRUE(store->openingNote().isEmpty());
    const QString key = LocalStore::cacheKey(u"7"_s, u"/companies/AB/entries"_s, {{u"b"_s, u"2"_s}});
    kvtest::run(store->writeCache(key, object(R"({"rows":[1,2]})"), std::nullopt, u"W/\"1\""_s));
    store->writeMeta(u"session"_s, object(R"({"user_id":"7"})"));
    kvtest::run(store->writeOutbox(u"000000000001"_s, object(R"({"status":"pending"})")));
    kvtest::run(store->writeFile(u"preview|a"_s, QByteArray("file bytes")));

    store = reopen(store);
    ASSERT_TRUE(store->available());
    auto entry = kvtest::run(store->readCache(key));
    ASSERT_TRUE(entry.value && *entry.value);
    EXPECT_EQ((*entry.value)->body, object(R"({"rows":[1,2]})"));
    EXPECT_EQ((*entry.value)->storedAt, now);
    EXPECT_EQ((*entry.value)->etag, std::optional<QString>(u"W/\"1\""_s));
    EXPECT_EQ(store->readMeta(u"session"_s), std::optional<Json>(object(R"({"user_id":"7"})")));
    ASSERT_EQ(store->readOutbox().size(), 1u);
    EXPECT_EQ(store->readOutbox()[0].first, u"000000000001"_s);
    EXPECT_TRUE(store->hasFile(u"preview|a"_s));
    auto bytes = kvtest::run(store->readFile(u"preview|a"_s));
    EXPECT_EQ(*bytes.value, std::optional<QByteArray>("file bytes"));
    // The file, the answer's text and the record's text.
    EXPECT_GT(*kvtest::run(store->sizeBytes()).value, 10 + 20 + 20);
}

TEST_F(LocalStoreTest, FolderAndFilesAreTheUsersAlone)
{
    auto store = open();
    kvtest::run(store->writeFile(u"f"_s, QByteArray("x")));
    store.reset();
    EXPECT_EQ(QFileInfo(folder()).permissions() & 0x0077, 0);
    EXPECT_EQ(QFileInfo(folder()).permissions() & QFileDevice::ExeOwner, QFileDevice::ExeOwner);
    QDirIterator it(folder(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        EXPECT_EQ(QFileInfo(path).permissions() & 0x0077, 0) << path.toStdString();
    }
}

TEST_F(LocalStoreTest, StorageKeysKeepShortAsciiKeysAndHashTheRest)
{
    const QString exact(240, u'a');
    EXPECT_EQ(LocalStore::storageKey(exact), exact);
    // The two hashes of the UTF-8 bytes C3 A9, worked by hand.
    EXPECT_EQ(LocalStore::storageKey(u"é"_s), u"_#328d345d5"_s);

    const QString longKey = QString(241, u'b');
    const QString hashed = LocalStore::storageKey(longKey);
    EXPECT_TRUE(hashed.startsWith(QString(200, u'b') + u'#'));
    EXPECT_LE(hashed.size(), 200 + 1 + 16);
    EXPECT_NE(hashed, LocalStore::storageKey(QString(242, u'b')));

    const QString accented = u"7|GET|/companies/AB/thirds|q=Société"_s;
    EXPECT_TRUE(LocalStore::storageKey(accented).startsWith(u"7|GET|/companies/AB/thirds|q=Soci_t_#"_s));
}

TEST_F(LocalStoreTest, CacheKeysSortAndEncodeTheQueryAndReadBack)
{
    const QString key =
        LocalStore::cacheKey(u"7"_s, u"/companies/AB/entries"_s, {{u"b"_s, u"2"_s}, {u"a"_s, u"x y"_s}});
    EXPECT_EQ(key, u"7|GET|/companies/AB/entries|a=x+y&b=2"_s);
    EXPECT_EQ(LocalStore::cacheKey(u"7"_s, u"/companies/AB/entries"_s, {}), u"7|GET|/companies/AB/entries|"_s);
    const QMap<QString, QString> awkward{{u"q"_s, u"a&b=c+d é|"_s}, {u"empty"_s, QString()}};
    const QString awkwardKey = LocalStore::cacheKey(u"docs"_s, u"/search"_s, awkward);
    EXPECT_EQ(LocalStore::queryOfKey(awkwardKey), awkward);
    EXPECT_EQ(LocalStore::queryOfKey(key), (QMap<QString, QString>{{u"a"_s, u"x y"_s}, {u"b"_s, u"2"_s}}));
    EXPECT_TRUE(LocalStore::queryOfKey(u"7|GET|/x|"_s).isEmpty());
}

TEST_F(LocalStoreTest, StoredEntriesThatAreNoCacheEntryReadAsMissesOrOld)
{
    plain = true;
    open().reset();
    sql(R"(INSERT INTO http_cache(key, value, chars) VALUES
           ('array', '[1]', 3),
           ('not json', '{"body":', 8),
           ('etag number', '{"body":{},"stored_at":"2026-01-01T00:00:00Z","etag":5}', 10),
           ('no time', '{"body":[1]}', 12),
           ('bad time', '{"body":[1],"stored_at":"yesterday"}', 12),
           ('null etag', '{"body":{},"stored_at":"2026-01-01T00:00:00Z","etag":null}', 10))");
    auto store = open();
    for (const char* miss : {"array", "not json", "etag number"})
        EXPECT_FALSE(*kvtest::run(store->readCache(QString::fromLatin1(miss))).value) << miss;
    const QDateTime epoch = QDateTime::fromMSecsSinceEpoch(0, Qt::UTC);
    for (const char* old : {"no time", "bad time"}) {
        auto entry = *kvtest::run(store->readCache(QString::fromLatin1(old))).value;
        ASSERT_TRUE(entry) << old;
        EXPECT_EQ(entry->storedAt, epoch) << old;
    }
    auto nullEtag = *kvtest::run(store->readCache(u"null etag"_s)).value;
    ASSERT_TRUE(nullEtag);
    EXPECT_EQ(nullEtag->etag, std::nullopt);
    EXPECT_EQ(nullEtag->storedAt, QDateTime(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC));

    // Read as text, the same entries are there (an entry of another form with its body as
    // dumpJson writes it); a body that is no JSON is for its reader to refuse.
    const auto texts =
        *kvtest::run(store->readCacheTexts({u"array"_s, u"etag number"_s, u"no time"_s, u"bad time"_s, u"null etag"_s}))
             .value;
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0].first, u"no time"_s);
    EXPECT_EQ(texts[0].second.body, "[1]");
    EXPECT_EQ(texts[0].second.storedAt, epoch);
    EXPECT_EQ(texts[1].first, u"bad time"_s);
    EXPECT_EQ(texts[2].second.body, "{}");
    EXPECT_EQ(texts[2].second.etag, std::nullopt);
    // One entry read alone as text answers as the same entry read among others.
    for (const char* key : {"array", "not json", "etag number", "no time", "bad time", "null etag"}) {
        const auto one = *kvtest::run(store->readCacheText(QString::fromLatin1(key))).value;
        const auto among = std::find_if(texts.begin(), texts.end(),
                                        [&](const auto& text) { return text.first == QString::fromLatin1(key); });
        ASSERT_EQ(one.has_value(), among != texts.end()) << key;
        if (one) {
            EXPECT_EQ(one->body, among->second.body) << key;
            EXPECT_EQ(one->storedAt, among->second.storedAt) << key;
            EXPECT_EQ(one->etag, among->second.etag) << key;
        }
    }
    store.reset();
    sql(R"(INSERT INTO http_cache(key, value, chars) VALUES
           ('whole form', '{"stored_at":"2026-01-01T00:00:00Z","body": [ 1, {"a" : 2} ]}', 10),
           ('null body', '{"body":null,"stored_at":"2026-01-01T00:00:00Z"}', 10))");
    store = open();
    const auto more = *kvtest::run(store->readCacheTexts({u"whole form"_s, u"null body"_s})).value;
    ASSERT_EQ(more.size(), 2u);
    EXPECT_EQ(more[0].second.body, R"([1,{"a":2}])");
    // Its reader refuses the null body, as readCache does.
    EXPECT_EQ(more[1].second.body, "null");
    EXPECT_FALSE(*kvtest::run(store->readCache(u"null body"_s)).value);

    // Written again, a body comes with the same room past its end as one in the store's form,
    // whatever its length: a list of 97 items is written 62 bytes short of its buffer's end.
    store.reset();
    std::string ones = "[1";
    for (int i = 1; i < 97; ++i)
        ones += ",1";
    ones += "]";
    sql(("INSERT INTO http_cache(key, value, chars) VALUES('longer whole form', "
         "'{\"stored_at\":\"2026-01-01T00:00:00Z\",\"body\":"
         + ones + "}', 10)")
            .c_str());
    store = open();
    const auto longer = *kvtest::run(store->readCacheText(u"longer whole form"_s)).value;
    ASSERT_TRUE(longer);
    EXPECT_EQ(longer->body, ones);
    EXPECT_GE(longer->body.capacity() - longer->body.size(), kv::kJsonPadding);
}

// The body is read apart from the entry's own members: a body or an entity tag that holds
// what looks like those members must come back exactly as written.
TEST_F(LocalStoreTest, AnswersComeBackExactlyWhateverTheyHold)
{
    struct Case {
        const char* name;
        const char* body;
        std::optional<QString> etag;
    };
    const Case cases[] = {
        {"a member named like the time", R"({"a":1,"stored_at":"1999-01-01T00:00:00Z","etag":"x"})", u"W/\"1\""_s},
        {"the entry's text inside a string", R"(["},\"stored_at\":\"x\"}", {"body": null}])", std::nullopt},
        {"a tag that looks like the time", R"({"n":[1,2,{"m":{}}]})", u"\",\"stored_at\":\"2000-01-01T00:00:00Z"_s},
        {"an empty list", "[]", u""_s},
    };
    auto store = open();
    const QDateTime at(QDate(2026, 5, 4), QTime(3, 2, 1, 500), Qt::UTC);
    for (const Case& c : cases) {
        const QString key = QString::fromLatin1(c.name);
        kvtest::run(store->writeCache(key, Json::parse(c.body), at, c.etag));
        auto entry = *kvtest::run(store->readCache(key)).value;
        ASSERT_TRUE(entry) << c.name;
        EXPECT_EQ(entry->body.dump(), Json::parse(c.body).dump()) << c.name;
        EXPECT_EQ(entry->etag, c.etag) << c.name;
        EXPECT_EQ(entry->storedAt, at) << c.name;
        const auto texts = *kvtest::run(store->readCacheTexts({key})).value;
        ASSERT_EQ(texts.size(), 1u) << c.name;
        EXPECT_EQ(texts[0].second.body, Json::parse(c.body).dump()) << c.name;
        EXPECT_EQ(texts[0].second.etag, c.etag) << c.name;
        EXPECT_EQ(texts[0].second.storedAt, at) << c.name;
        const auto alone = *kvtest::run(store->readCacheText(key)).value;
        ASSERT_TRUE(alone) << c.name;
        EXPECT_EQ(alone->body, texts[0].second.body) << c.name;
        EXPECT_EQ(alone->etag, c.etag) << c.name;
        EXPECT_EQ(alone->storedAt, at) << c.name;
        // Both come with room past their end, so that no reading of them copies them again.
        EXPECT_GE(alone->body.capacity() - alone->body.size(), kv::kJsonPadding) << c.name;
        EXPECT_GE(texts[0].second.body.capacity() - texts[0].second.body.size(), kv::kJsonPadding) << c.name;

        // A body handed over as its text is stored as the tree's would be, byte for byte.
        const QString copy = key + u" as text"_s;
        kv::StoreBatch batch;
        batch.cacheTextPuts.push_back({copy, Json::parse(c.body).dump(), at, c.etag});
        kvtest::run(store->commit(std::move(batch)));
        const auto copied = *kvtest::run(store->readCacheTexts({copy})).value;
        ASSERT_EQ(copied.size(), 1u) << c.name;
        EXPECT_EQ(copied[0].second.body, texts[0].second.body) << c.name;
        EXPECT_EQ(copied[0].second.etag, c.etag) << c.name;
        EXPECT_EQ(copied[0].second.storedAt, at) << c.name;
    }
}

// Whether a body reads in place is found once, when the store writes it, and kept with the
// entry beside its time; the body's bytes stay as they were handed over. An entry written
// before the store kept that mark is not said to read in place, and reads as it always did.
TEST_F(LocalStoreTest, AnEntryTellsWhetherItsBodyWasFoundToReadInPlace)
{
    struct Case {
        const char* name;
        std::string body;
        bool readsInPlace;
    };
    const Case cases[] = {
        {"a page of records", R"({"data":[{"id":1,"label":"x","party":{"id":2}}],"total":1})", true},
        {"a bare list", R"([1,"a",null,true,2.5])", true},
        {"a repeated key", R"({"id":1,"id":2})", false},
        {"minus zero", R"({"data":[{"id":-0}]})", false},
        {"an integer past 64 bits", R"([123456789012345678901234567890])", false},
        {"nested too deeply", std::string(300, '[') + std::string(300, ']'), false},
        {"no JSON at all", "{\"a\":", false},
    };
    plain = true; // the older entries below are written by hand
    auto store = open();
    const QDateTime at(QDate(2026, 5, 4), QTime(3, 2, 1), Qt::UTC);
    for (const Case& c : cases) {
        const QString key = QString::fromLatin1(c.name);
        kvtest::run(store->writeCacheText(key, c.body, at, u"W/\"1\""_s));
        const auto alone = *kvtest::run(store->readCacheText(key)).value;
        ASSERT_TRUE(alone) << c.name;
        EXPECT_EQ(alone->body, c.body) << c.name;
        EXPECT_EQ(alone->readsInPlace, c.readsInPlace) << c.name;
        EXPECT_EQ(alone->storedAt, at) << c.name;
        EXPECT_EQ(alone->etag, u"W/\"1\""_s) << c.name;
        const auto among = *kvtest::run(store->readCacheTexts({key})).value;
        ASSERT_EQ(among.size(), 1u) << c.name;
        EXPECT_EQ(among[0].second.readsInPlace, c.readsInPlace) << c.name;
    }
    // A body handed over as a tree is marked as its text is.
    kvtest::run(store->writeCache(u"tree"_s, object(R"({"data":[{"id":-0,"n":1}]})"), at));
    const auto tree = *kvtest::run(store->readCacheText(u"tree"_s)).value;
    ASSERT_TRUE(tree);
    EXPECT_EQ(tree->body, R"({"data":[{"id":0,"n":1}]})");
    EXPECT_TRUE(tree->readsInPlace);
    const auto asTree = *kvtest::run(store->readCache(u"tree"_s)).value;
    ASSERT_TRUE(asTree);
    EXPECT_EQ(asTree->body.dump(), tree->body);

    // Entries in the store's form without the mark, or with anything but true there.
    store.reset();
    sql(R"(INSERT INTO http_cache(key, value, chars) VALUES
           ('unmarked', '{"body":{"a":[1]},"stored_at":"2026-01-01T00:00:00Z","etag":"e"}', 10),
           ('marked as text', '{"body":{"a":[1]},"stored_at":"2026-01-01T00:00:00Z","in_place":"true"}', 10))");
    store = open();
    for (const char* older : {"unmarked", "marked as text"}) {
        const auto entry = *kvtest::run(store->readCacheText(QString::fromLatin1(older))).value;
        ASSERT_TRUE(entry) << older;
        EXPECT_EQ(entry->body, R"({"a":[1]})") << older;
        EXPECT_FALSE(entry->readsInPlace) << older;
        EXPECT_EQ(entry->storedAt, QDateTime(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC)) << older;
    }
}

// An entry's members beside its body (its time, its mark, its tag) come back as the JSON they
// are read as, however they were written: in the store's own form they are read where they lie,
// and whatever differs from that form (an escape, a byte past ASCII, another order, a member
// more, spaces) must read as JSON reads it, not as that form would.
TEST_F(LocalStoreTest, AnEntrysMembersReadAsTheirJsonWhateverTheirForm)
{
    const QDateTime newYear(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC);
    const QDateTime epoch = QDateTime::fromMSecsSinceEpoch(0, Qt::UTC);
    struct Case {
        const char* name;
        const char* members; // after the body
        bool answers;
        QDateTime storedAt;
        std::optional<QString> etag;
        bool readsInPlace;
    };
    const Case cases[] = {
        {"as the store writes", R"("stored_at":"2026-01-01T00:00:00Z","in_place":true,"etag":"abc")", true, newYear,
         u"abc"_s, true},
        {"neither mark nor tag", R"("stored_at":"2026-01-01T00:00:00Z")", true, newYear, std::nullopt, false},
        {"an empty tag", R"("stored_at":"2026-01-01T00:00:00Z","etag":"")", true, newYear, u""_s, false},
        {"a tag with escapes", R"("stored_at":"2026-01-01T00:00:00Z","etag":"W/\"1\"")", true, newYear, u"W/\"1\""_s,
         false},
        {"a tag past ASCII", "\"stored_at\":\"2026-01-01T00:00:00Z\",\"etag\":\"caf\xC3\xA9\"", true, newYear,
         u"caf\u00E9"_s, false},
        {"a tag with a tab in it", "\"stored_at\":\"2026-01-01T00:00:00Z\",\"etag\":\"a\tb\"", false, {}, {}, false},
        {"a tag that is no text", R"("stored_at":"2026-01-01T00:00:00Z","etag":7)", false, {}, {}, false},
        {"a time with an escape", R"("stored_at":"2026-01-01T00:00:00\u005A","in_place":true)", true, newYear,
         std::nullopt, true},
        {"a time that is no time", R"("stored_at":"yesterday","etag":"e")", true, epoch, u"e"_s, false},
        {"the mark after the tag", R"("stored_at":"2026-01-01T00:00:00Z","etag":"e","in_place":true)", true, newYear,
         u"e"_s, true},
        {"a member more", R"("stored_at":"2026-01-01T00:00:00Z","in_place":true,"seen":1)", true, newYear, std::nullopt,
         true},
        {"the mark false", R"("stored_at":"2026-01-01T00:00:00Z","in_place":false)", true, newYear, std::nullopt,
         false},
        {"spaces", R"("stored_at":"2026-01-01T00:00:00Z" , "etag" : "e" )", true, newYear, u"e"_s, false},
        {"a tag left open", R"("stored_at":"2026-01-01T00:00:00Z","etag":"e)", false, {}, {}, false},
    };
    plain = true; // written by hand
    auto store = open();
    store.reset();
    for (const Case& c : cases) {
        const std::string entry = std::string(R"({"body":{"data":[{"id":1}]},)") + c.members + "}";
        std::string quoted;
        for (const char ch : entry)
            quoted += ch == '\'' ? std::string("''") : std::string(1, ch);
        sql(("INSERT INTO http_cache(key, value, chars) VALUES('" + std::string(c.name) + "', '" + quoted + "', 10)")
                .c_str());
    }
    store = open();
    for (const Case& c : cases) {
        const QString key = QString::fromLatin1(c.name);
        const auto text = *kvtest::run(store->readCacheText(key)).value;
        const auto tree = *kvtest::run(store->readCache(key)).value;
        ASSERT_EQ(bool(text), c.answers) << c.name;
        ASSERT_EQ(bool(tree), c.answers) << c.name;
        if (!c.answers)
            continue;
        EXPECT_EQ(text->body, R"({"data":[{"id":1}]})") << c.name;
        EXPECT_EQ(text->storedAt, c.storedAt) << c.name;
        EXPECT_EQ(text->etag, c.etag) << c.name;
        EXPECT_EQ(text->readsInPlace, c.readsInPlace) << c.name;
        EXPECT_EQ(tree->body.dump(), text->body) << c.name;
        EXPECT_EQ(tree->storedAt, c.storedAt) << c.name;
        EXPECT_EQ(tree->etag, c.etag) << c.name;
    }
}

TEST_F(LocalStoreTest, AReadSeesEveryWriteHandedOverBeforeIt)
{
    auto store = open();
    kvtest::run(store->writeCache(u"gone"_s, object("[2]")));
    // A read of an idle store is answered at once on the caller's thread; one handed over
    // behind writes still waiting must see them all the same.
    EXPECT_TRUE(*kvtest::run(store->readCache(u"gone"_s)).value);
    auto writing = store->writeCache(u"k"_s, object("[1]"));
    auto deleting = store->deleteCache(u"gone"_s);
    auto reading = store->readCacheMany({u"k"_s, u"gone"_s});
    auto keys = store->cacheKeys(u""_s);
    auto one = store->readCache(u"k"_s);
    auto gone = store->readCache(u"gone"_s);
    auto many = kvtest::run(std::move(reading));
    ASSERT_EQ(many.value->size(), 1u);
    EXPECT_EQ((*many.value)[0].first, u"k"_s);
    EXPECT_EQ(*kvtest::run(std::move(keys)).value, QStringList{u"k"_s});
    const auto oneRead = kvtest::run(std::move(one));
    ASSERT_TRUE(oneRead.value && *oneRead.value);
    EXPECT_EQ((*oneRead.value)->body, object("[1]"));
    EXPECT_FALSE(*kvtest::run(std::move(gone)).value);
    kvtest::run(std::move(writing));
    kvtest::run(std::move(deleting));
    EXPECT_EQ(*kvtest::run(store->cacheKeys(u""_s)).value, QStringList{u"k"_s});
    EXPECT_FALSE(*kvtest::run(store->readCache(u"gone"_s)).value);
}

TEST_F(LocalStoreTest, CacheKeysListStorageKeysOfAPrefixInOrder)
{
    auto store = open();
    for (const char* key : {"7|GET|/b", "7|GET|/a", "8|GET|/a", "7|GET|/a|x"})
        kvtest::run(store->writeCache(QString::fromLatin1(key), object("{}")));
    kvtest::run(store->writeCache(u"7|GET|/é"_s, object("{}")));
    EXPECT_EQ(*kvtest::run(store->cacheKeys(u"7|"_s)).value,
              (QStringList{u"7|GET|/_#"_s + LocalStore::storageKey(u"7|GET|/é"_s).mid(9), u"7|GET|/a"_s,
                           u"7|GET|/a|x"_s, u"7|GET|/b"_s}));
    kvtest::run(store->deleteCache(u"7|GET|/a"_s));
    EXPECT_EQ(kvtest::run(store->cacheKeys(u"7|GET|/a"_s)).value->size(), 1);
}

TEST_F(LocalStoreTest, MetaShowsAWriteAtOnceAndListsKeysInOrder)
{
    auto store = open();
    store->writeMeta(u"company|7|B"_s, object(R"({"name":"B"})"));
    store->writeMeta(u"company|7|A"_s, object(R"({"name":"A"})"));
    store->writeMeta(u"company|8|C"_s, object("{}"));
    store->writeMeta(u"session"_s, object(R"({"user_id":"7"})"));
    // Read back before the store's thread has written anything.
    EXPECT_EQ(store->readMeta(u"company|7|A"_s), std::optional<Json>(object(R"({"name":"A"})")));
    EXPECT_EQ(store->metaKeys(u"company|7|"_s), (QStringList{u"company|7|A"_s, u"company|7|B"_s}));
    store->writeMeta(u"session"_s, std::nullopt);
    EXPECT_EQ(store->readMeta(u"session"_s), std::nullopt);

    kvtest::run(store->writeFile(u"preview|x"_s, QByteArray("abc")));
    EXPECT_EQ(store->metaKeys(u""_s),
              (QStringList{u"company|7|A"_s, u"company|7|B"_s, u"company|8|C"_s, u"files_index"_s}));
    EXPECT_EQ(store->readMeta(u"files_index"_s), std::optional<Json>(store->filesIndex()));

    store = reopen(store);
    EXPECT_EQ(store->readMeta(u"session"_s), std::nullopt);
    EXPECT_EQ(store->metaKeys(u"company|"_s).size(), 3);
}

TEST_F(LocalStoreTest, ABatchIsStoredWholeOrNotAtAll)
{
    auto store = open();
    kv::StoreBatch batch;
    batch.outboxPuts.emplace_back(u"000000000001"_s, object(R"({"temp_id":-1})"));
    batch.metaWrites.emplace_back(u"outbox_sequence"_s, Json(1));
    batch.metaWrites.emplace_back(u"outbox_temp_id"_s, Json(-1));
    batch.cachePuts.push_back({u"7|GET|/x|"_s, object("{}"), now, std::nullopt});
    LocalStore::failJobForTesting(1);
    auto failed = kvtest::run(store->commit(batch));
    EXPECT_TRUE(failed.errorAs<kv::StoreError>());
    // The counters handed over stay shown, so the next number is never the same again.
    EXPECT_EQ(store->readMeta(u"outbox_sequence"_s), std::optional<Json>(1));
    EXPECT_TRUE(store->readOutbox().empty());

    auto writeFailed = [&] {
        LocalStore::failJobForTesting(1);
        return kvtest::run(store->writeOutbox(u"000000000002"_s, object("{}"))).errorAs<kv::StoreError>();
    }();
    EXPECT_TRUE(writeFailed);
    EXPECT_TRUE(store->readOutbox().empty());

    store = reopen(store);
    EXPECT_TRUE(store->readOutbox().empty());
    EXPECT_EQ(store->readMeta(u"outbox_sequence"_s), std::nullopt);
    EXPECT_FALSE(*kvtest::run(store->readCache(u"7|GET|/x|"_s)).value);

    auto committed = kvtest::run(store->commit(batch));
    EXPECT_FALSE(committed.error);
    EXPECT_EQ(store->readOutbox().size(), 1u);
    store = reopen(store);
    EXPECT_EQ(store->readOutbox().size(), 1u);
    EXPECT_EQ(store->readMeta(u"outbox_temp_id"_s), std::optional<Json>(-1));
    EXPECT_TRUE(*kvtest::run(store->readCache(u"7|GET|/x|"_s)).value);
}

TEST_F(LocalStoreTest, AFailedBatchTakesItsMetaValuesBackButKeepsItsCounters)
{
    auto store = open();
    const QString record = u"company|7|A"_s;
    store->writeMeta(record, object(R"({"cursor":"c1"})"));
    kvtest::run(store->flush());
    kv::StoreBatch batch;
    batch.metaWrites.emplace_back(record, object(R"({"cursor":"c2"})"));
    batch.metaWrites.emplace_back(u"sync_log|7"_s, Json::array());
    batch.metaWrites.emplace_back(u"outbox_sequence"_s, Json(4));
    batch.metaMerges.emplace_back(u"company|7|B"_s, object(R"({"cursor":"b2"})"));
    const auto shown = [&] {
        return std::vector<std::optional<Json>>{store->readMeta(record), store->readMeta(u"sync_log|7"_s),
                                                store->readMeta(u"company|7|B"_s)};
    };
    const std::vector<std::optional<Json>> before{object(R"({"cursor":"c1"})"), std::nullopt, std::nullopt};

    LocalStore::failJobForTesting(1);
    EXPECT_TRUE(kvtest::run(store->commit(batch)).errorAs<kv::StoreError>());
    EXPECT_EQ(shown(), before);
    // A number handed out is never handed out again.
    EXPECT_EQ(store->readMeta(u"outbox_sequence"_s), std::optional<Json>(4));

    // A write of the record handed over while the failing batch waited stands.
    LocalStore::failJobForTesting(1);
    auto failing = store->commit(batch);
    store->writeMeta(record, object(R"({"cursor":"c3"})"));
    EXPECT_TRUE(kvtest::run(std::move(failing)).errorAs<kv::StoreError>());
    kvtest::run(store->flush());
    const std::vector<std::optional<Json>> after{object(R"({"cursor":"c3"})"), std::nullopt, std::nullopt};
    EXPECT_EQ(shown(), after);
    store = reopen(store);
    EXPECT_EQ(shown(), after);
}

TEST_F(LocalStoreTest, ABatchMergesIntoARecordAsItStandsWhenHandedOver)
{
    auto store = open();
    const QString record = u"company|7|A"_s;
    store->writeMeta(record, object(R"({"cursor":"c1","prefetched_at":"t1"})"));
    kv::StoreBatch batch;
    batch.metaMerges.emplace_back(record, object(R"({"cursor":"c2"})"));
    batch.metaMerges.emplace_back(u"company|7|B"_s, object(R"({"cursor":"b1"})"));
    // Written after the batch was made, before it is handed over.
    store->writeMeta(record, object(R"({"cursor":"c1","prefetched_at":"t2","count":3})"));
    EXPECT_FALSE(kvtest::run(store->commit(batch)).error);
    const Json merged = object(R"({"cursor":"c2","prefetched_at":"t2","count":3})");
    EXPECT_EQ(store->readMeta(record), std::optional<Json>(merged));
    EXPECT_EQ(store->readMeta(u"company|7|B"_s), std::optional<Json>(object(R"({"cursor":"b1"})")));
    store = reopen(store);
    EXPECT_EQ(store->readMeta(record), std::optional<Json>(merged));
}

TEST_F(LocalStoreTest, CountersNeverFallBehindTheOutboxAtOpening)
{
    plain = true;
    open().reset();
    sql(R"(INSERT INTO outbox(key, value, chars) VALUES
           ('000000000005', '{"temp_id":-9}', 1), ('000000000003', '{"temp_id":"-4"}', 1),
           ('000000000004', 'not json', 1);
           INSERT INTO meta(key, value, chars) VALUES ('outbox_sequence', '3', 1), ('outbox_temp_id', '-2', 1))");
    auto store = open();
    EXPECT_EQ(store->readMeta(u"outbox_sequence"_s), std::optional<Json>(5));
    EXPECT_EQ(store->readMeta(u"outbox_temp_id"_s), std::optional<Json>(-9));
    ASSERT_EQ(store->readOutbox().size(), 2u);
    EXPECT_EQ(store->readOutbox()[0].first, u"000000000003"_s);
    store.reset();
    sql("DELETE FROM outbox");
    store = open();
    EXPECT_EQ(store->readMeta(u"outbox_sequence"_s), std::optional<Json>(5));
    EXPECT_EQ(store->readMeta(u"outbox_temp_id"_s), std::optional<Json>(-9));
}

TEST_F(LocalStoreTest, ClearingKeepsTheOutboxItsCountersAndTheSession)
{
    auto store = open();
    kvtest::run(store->writeCache(u"7|GET|/a|"_s, object("{}")));
    kvtest::run(store->writeFile(u"preview|a"_s, QByteArray("bytes")));
    kvtest::run(store->writeOutbox(u"000000000001"_s, object("{}")));
    const QStringList kept{u"outbox_sequence"_s, u"outbox_temp_id"_s, u"provisional_seq|AB"_s, u"session"_s};
    for (const QString& key : kept)
        store->writeMeta(key, Json(1));
    for (const char* key : {"company|7|AB", "dirty_marks", "last_sync_at|7", "dlname|preview|a", "lx_former|7|AB"})
        store->writeMeta(QString::fromLatin1(key), Json(1));

    LocalStore::failJobForTesting(1);
    auto failed = kvtest::run(store->clearCachedData());
    EXPECT_TRUE(failed.errorAs<kv::StoreError>());
    EXPECT_TRUE(store->hasFile(u"preview|a"_s));
    EXPECT_EQ(store->metaKeys(u""_s).size(), 10);
    EXPECT_TRUE(*kvtest::run(store->readCache(u"7|GET|/a|"_s)).value);
    EXPECT_EQ(storedFiles(), 1);

    auto cleared = kvtest::run(store->clearCachedData());
    EXPECT_FALSE(cleared.error);
    EXPECT_EQ(store->metaKeys(u""_s), kept);
    EXPECT_FALSE(store->hasFile(u"preview|a"_s));
    EXPECT_EQ(store->filesBytes(), 0);
    EXPECT_EQ(storedFiles(), 0);
    EXPECT_FALSE(*kvtest::run(store->readCache(u"7|GET|/a|"_s)).value);
    EXPECT_EQ(store->readOutbox().size(), 1u);
    EXPECT_EQ(*kvtest::run(store->sizeBytes()).value, 2); // the record "{}"
    store = reopen(store);
    EXPECT_EQ(store->metaKeys(u""_s), kept);
    EXPECT_EQ(store->readOutbox().size(), 1u);
    EXPECT_TRUE(kvtest::run(store->cacheKeys(u""_s)).value->isEmpty());
}

TEST_F(LocalStoreTest, AMetaWriteHandedOverDuringAClearingSurvivesIt)
{
    auto store = open();
    store->writeMeta(u"dirty_marks"_s, Json(1));
    auto clearing = store->clearCachedData();
    store->writeMeta(u"company|7|AB"_s, Json(2));
    kvtest::run(std::move(clearing));
    EXPECT_EQ(store->metaKeys(u""_s), QStringList{u"company|7|AB"_s});
    store = reopen(store);
    EXPECT_EQ(store->metaKeys(u""_s), QStringList{u"company|7|AB"_s});
}

TEST_F(LocalStoreTest, FilesBeyondTheBoundEvictTheLeastRecentlyUsedOthers)
{
    filesLimit = 100;
    auto store = open();
    const auto write = [&](const char* key, int size) {
        kvtest::run(store->writeFile(QString::fromLatin1(key), QByteArray(size, 'x')));
        now = now.addSecs(1);
    };
    write("a", 40);
    write("b", 40);
    EXPECT_TRUE(kvtest::run(store->readFile(u"a"_s)).value->has_value());
    now = now.addSecs(1);
    write("c", 40);
    EXPECT_EQ(store->fileKeys(u""_s), (QStringList{u"a"_s, u"c"_s}));
    EXPECT_EQ(store->filesBytes(), 80);
    EXPECT_EQ(storedFiles(), 2);
    EXPECT_FALSE(*kvtest::run(store->readFile(u"b"_s)).value);

    // One file over the bound is not kept, and takes nothing with it.
    write("huge", 101);
    EXPECT_FALSE(store->hasFile(u"huge"_s));
    EXPECT_EQ(store->filesBytes(), 80);

    // The file just written is never the one evicted.
    write("full", 100);
    EXPECT_EQ(store->fileKeys(u""_s), QStringList{u"full"_s});
    EXPECT_EQ(storedFiles(), 1);

    const Json index = store->filesIndex();
    EXPECT_EQ(index["full"]["size"], 100);
    EXPECT_EQ(index["full"]["stored"], index["full"]["at"]);
    EXPECT_EQ(store->fileStoredAt(u"full"_s), std::optional<QDateTime>(now.addSecs(-1)));
    store = reopen(store);
    EXPECT_EQ(store->filesIndex(), index);
}

TEST_F(LocalStoreTest, OpeningSweepsFilesNoIndexNamesAndForgetsFilesThatAreGone)
{
    const auto names = [this] { return QDir(folder() + u"/files"_s).entryList(QDir::Files); };
    auto store = open();
    kvtest::run(store->writeFile(u"kept"_s, QByteArray("1")));
    const QStringList first = names();
    kvtest::run(store->writeFile(u"lost"_s, QByteArray("2")));
    store.reset();
    for (const QString& name : names()) {
        if (!first.contains(name))
            QFile::remove(folder() + u"/files/"_s + name);
    }
    QFile orphan(folder() + u"/files/orphan.tmp"_s);
    ASSERT_TRUE(orphan.open(QIODevice::WriteOnly));
    orphan.close();
    store = open();
    EXPECT_EQ(store->fileKeys(u""_s), QStringList{u"kept"_s});
    EXPECT_EQ(names(), first);
    store = reopen(store);
    EXPECT_EQ(store->fileKeys(u""_s), QStringList{u"kept"_s});
}

TEST_F(LocalStoreTest, AnUnavailableStoreFindsNothingAndKeepsNothing)
{
    auto store = LocalStore::unavailable();
    EXPECT_FALSE(store->available());
    kvtest::run(store->writeCache(u"k"_s, object("{}")));
    store->writeMeta(u"session"_s, object("{}"));
    kvtest::run(store->writeFile(u"f"_s, QByteArray("x")));
    EXPECT_FALSE(*kvtest::run(store->readCache(u"k"_s)).value);
    EXPECT_TRUE(kvtest::run(store->readCacheMany({u"k"_s})).value->empty());
    EXPECT_TRUE(kvtest::run(store->cacheKeys(u""_s)).value->isEmpty());
    EXPECT_FALSE(*kvtest::run(store->readFile(u"f"_s)).value);
    EXPECT_EQ(store->readMeta(u"session"_s), std::nullopt);
    EXPECT_TRUE(store->metaKeys(u""_s).isEmpty());
    EXPECT_TRUE(store->readOutbox().empty());
    EXPECT_FALSE(store->hasFile(u"f"_s));
    EXPECT_EQ(*kvtest::run(store->sizeBytes()).value, 0);
    EXPECT_FALSE(kvtest::run(store->clearCachedData()).error);
    EXPECT_FALSE(kvtest::run(store->flush()).error);
    // The outbox must know its change was not kept.
    EXPECT_TRUE(kvtest::run(store->writeOutbox(u"000000000001"_s, object("{}"))).errorAs<kv::StoreError>());
    EXPECT_TRUE(kvtest::run(store->commit(kv::StoreBatch{})).errorAs<kv::StoreError>());
}

// ---- opening

TEST_F(LocalStoreTest, ASecondInstanceGetsAnUnavailableStoreAndTouchesNothing)
{
    auto store = open();
    kvtest::run(store->writeOutbox(u"000000000001"_s, object("{}")));
    store.reset();
    QDir().mkpath(folder());
    QLockFile other(folder() + u"/store.lock"_s);
    ASSERT_TRUE(other.tryLock(0));
    const int reads = keychain.reads;
    store = open();
    EXPECT_FALSE(store->available());
    EXPECT_EQ(keychain.reads, reads);
    other.unlock();
    store = open();
    EXPECT_EQ(store->readOutbox().size(), 1u);
}

TEST_F(LocalStoreTest, AKeychainThatFailsLeavesTheStoreClosedAndUntouched)
{
    auto store = open();
    kvtest::run(store->writeOutbox(u"000000000001"_s, object("{}")));
    store.reset();
    const auto items = keychain.items;
    keychain.failReads = true;
    store = open();
    EXPECT_FALSE(store->available());
    EXPECT_EQ(keychain.items, items);
    EXPECT_TRUE(damaged().isEmpty());
    keychain.failReads = false;
    store = open();
    EXPECT_EQ(store->readOutbox().size(), 1u);
}

// A store closed only for want of its key waits for it, and opens in place (the same object,
// for everyone who holds it) once the keychain gives the key: the stored key when it did not
// answer, a new one kept when it refused to keep one. Asked while the keychain still fails, it
// goes on waiting; a store closed for another cause does not wait and asks nothing.
TEST_F(LocalStoreTest, AStoreThatWaitsForItsKeyOpensInPlaceOnceTheKeychainGivesIt)
{
    const struct {
        const char* name;
        bool earlierStore;
        bool kvtest::MemorySecretStore::*failure;
    } cases[] = {
        {"no answer", true, &kvtest::MemorySecretStore::failReads},
        {"a new key refused", false, &kvtest::MemorySecretStore::failWrites},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        folderName = QString::fromLatin1(c.name).replace(u' ', u'_');
        keychain.items.clear();
        if (c.earlierStore) {
            auto earlier = open();
            kvtest::run(earlier->writeOutbox(u"000000000001"_s, object("{}")));
        }
        keychain.*c.failure = true;
        std::shared_ptr<LocalStore> store = open();
        EXPECT_FALSE(store->available());
        ASSERT_TRUE(store->waitsForKey());
        EXPECT_FALSE(*kvtest::run(store->openWithKey()).value);
        EXPECT_TRUE(store->waitsForKey());
        EXPECT_TRUE(damaged().isEmpty());

        keychain.*c.failure = false;
        std::shared_ptr<LocalStore> holder = store;
        EXPECT_TRUE(*kvtest::run(store->openWithKey()).value);
        EXPECT_TRUE(holder->available());
        EXPECT_FALSE(holder->waitsForKey());
        EXPECT_EQ(holder->readOutbox().size(), c.earlierStore ? 1u : 0u);
        kvtest::run(holder->writeOutbox(u"000000000002"_s, object("{}")));
        store.reset();
        auto again = reopen(holder);
        EXPECT_EQ(again->readOutbox().size(), c.earlierStore ? 2u : 1u);
    }

    // A second instance holds the folder: closed, not waiting, and no try reads the keychain.
    folderName = u"held"_s;
    QDir().mkpath(folder());
    QLockFile other(folder() + u"/store.lock"_s);
    ASSERT_TRUE(other.tryLock(0));
    auto held = open();
    EXPECT_FALSE(held->waitsForKey());
    const int reads = keychain.reads;
    EXPECT_FALSE(*kvtest::run(held->openWithKey()).value);
    EXPECT_EQ(keychain.reads, reads);
}

TEST_F(LocalStoreTest, AMissingOrBrokenKeyMovesTheStoreAsideBeforeANewOne)
{
    struct Case {
        const char* name;
        std::optional<QString> stored;
    };
    const Case cases[] = {{"missing", std::nullopt},
                          {"not base64", u"***"_s},
                          {"31 bytes", QString::fromLatin1(QByteArray(31, 'k').toBase64())},
                          {"empty", u""_s}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto store = open();
        kvtest::run(store->writeOutbox(u"000000000001"_s, object("{}")));
        store.reset();
        const int before = int(damaged().size());
        if (c.stored)
            keychain.items[LocalStore::kKeyName] = *c.stored;
        else
            keychain.items.remove(LocalStore::kKeyName);
        store = open();
        ASSERT_TRUE(store->available());
        EXPECT_TRUE(store->readOutbox().empty());
        EXPECT_EQ(damaged().size(), before + 1);
        EXPECT_TRUE(store->openingNote().contains(u"moved aside to damaged/"_s)) << store->openingNote().toStdString();
        EXPECT_TRUE(QFileInfo::exists(folder() + u"/damaged/"_s + damaged().last() + u"/store.db"_s));
        const auto key = QByteArray::fromBase64(keychain.items.value(LocalStore::kKeyName).toLatin1());
        EXPECT_EQ(key.size(), 32);
        store.reset();
    }
}

TEST_F(LocalStoreTest, ANewKeyTheKeychainDoesNotKeepLeavesTheStoreClosed)
{
    keychain.failWrites = true;
    auto store = open();
    EXPECT_FALSE(store->available());
    EXPECT_FALSE(QFileInfo::exists(database()));
}

TEST_F(LocalStoreTest, AKeyLeftInThePreferencesMovesToTheKeychain)
{
    auto store = open();
    kvtest::run(store->writeOutbox(u"000000000001"_s, object("{}")));
    store.reset();
    const QString key = keychain.items.take(LocalStore::kKeyName);
    preferences.setString(LocalStore::kKeyName, key);
    store = open();
    EXPECT_EQ(store->readOutbox().size(), 1u);
    EXPECT_EQ(keychain.items.value(LocalStore::kKeyName), key);
    EXPECT_FALSE(preferences.contains(LocalStore::kKeyName));
    EXPECT_TRUE(damaged().isEmpty());

    // A copy left beside a key the keychain has is dropped too.
    store.reset();
    preferences.setString(LocalStore::kKeyName, key);
    store = open();
    EXPECT_TRUE(store->available());
    EXPECT_FALSE(preferences.contains(LocalStore::kKeyName));
}

TEST_F(LocalStoreTest, OpeningFailuresLeaveTheStoreClosedAndEverythingInPlace)
{
    OpenFaultVfs vfs;
    baseVfs = vfs.name();
    auto store = open();
    ASSERT_TRUE(store->available());
    kvtest::run(store->writeOutbox(u"000000000001"_s, object("{}")));
    kvtest::run(store->writeFile(u"f"_s, QByteArray("x")));
    store.reset();
    QFile db(database());
    ASSERT_TRUE(db.open(QIODevice::ReadOnly));
    const QByteArray bytes = db.readAll();
    db.close();
    for (const int failure : {SQLITE_CANTOPEN, SQLITE_PERM, SQLITE_FULL, SQLITE_IOERR, SQLITE_BUSY}) {
        SCOPED_TRACE(failure);
        vfs.failure = failure;
        store = open();
        EXPECT_FALSE(store->available());
        store.reset();
        EXPECT_TRUE(damaged().isEmpty());
        ASSERT_TRUE(db.open(QIODevice::ReadOnly));
        EXPECT_EQ(db.readAll(), bytes);
        db.close();
        EXPECT_EQ(storedFiles(), 1);
    }
    vfs.failure = SQLITE_OK;
    LocalStore::failJobForTesting(1);
    store = open();
    EXPECT_FALSE(store->available());
    store = open();
    EXPECT_EQ(store->readOutbox().size(), 1u);
}

TEST_F(LocalStoreTest, ADatabaseThatIsNoneIsMovedAsideAndAFreshOneOpens)
{
    auto store = open();
    kvtest::run(store->writeOutbox(u"000000000001"_s, object("{}")));
    kvtest::run(store->writeFile(u"f"_s, QByteArray("x")));
    store.reset();
    QFile db(database());
    ASSERT_TRUE(db.open(QIODevice::ReadWrite));
    db.write(QByteArray(4096, '\x5a'));
    db.close();
    store = open();
    ASSERT_TRUE(store->available());
    EXPECT_TRUE(store->readOutbox().empty());
    EXPECT_FALSE(store->hasFile(u"f"_s));
    ASSERT_EQ(damaged().size(), 1);
    const QString aside = folder() + u"/damaged/"_s + damaged().first();
    EXPECT_TRUE(QFileInfo::exists(aside + u"/store.db"_s));
    EXPECT_EQ(QDir(aside + u"/files"_s).entryList(QDir::Files).size(), 1);
    EXPECT_EQ(store->openingNote(), u"moved aside to damaged/%1; 0 pending changes salvaged"_s.arg(damaged().first()));
}

TEST_F(LocalStoreTest, ADamagedMetaPageIsMovedAsideWithTheOutboxAndCountersSalvaged)
{
    plain = true;
    auto store = open();
    fillOutboxAndMeta(*store);
    store.reset();
    QFile db(database());
    ASSERT_TRUE(db.open(QIODevice::ReadOnly));
    const qsizetype at = db.readAll().indexOf("FILLER-80-");
    db.close();
    ASSERT_GT(at, 4096);
    // The page's kind byte: a page of no known kind is a damaged tree.
    damageBytes(at / 4096 * 4096, QByteArray(8, '\x00'));

    store = open();
    expectSalvaged(*store);
    store = reopen(store);
    EXPECT_EQ(store->readOutbox().size(), 3u);
    EXPECT_TRUE(store->openingNote().isEmpty());
}

TEST_F(LocalStoreTest, ASealedPageThatFailsItsCheckIsDamageAndTheRestIsSalvaged)
{
    auto store = open();
    fillOutboxAndMeta(*store);
    store.reset();
    EXPECT_EQ(sealedInteger("PRAGMA auto_vacuum"), 2);
    const std::optional<qint64> page = sealedInteger("SELECT pageno FROM dbstat WHERE name = 'meta' AND "
                                                     "pagetype = 'leaf' ORDER BY path DESC LIMIT 1");
    ASSERT_TRUE(page && *page > 1);
    flipByte((*page - 1) * 4096 + 300);
    store = open();
    expectSalvaged(*store);
}

TEST_F(LocalStoreTest, AStoreSealedWithAnotherKeyIsMovedAside)
{
    auto store = open();
    kvtest::run(store->writeOutbox(u"000000000001"_s, object("{}")));
    store.reset();
    keychain.items[LocalStore::kKeyName] = QString::fromLatin1(QByteArray(32, 'w').toBase64());
    store = open();
    ASSERT_TRUE(store->available());
    EXPECT_TRUE(store->readOutbox().empty());
    EXPECT_EQ(damaged().size(), 1);
    EXPECT_EQ(store->openingNote(), u"moved aside to damaged/%1; 0 pending changes salvaged"_s.arg(damaged().first()));
}

TEST_F(LocalStoreTest, NothingWrittenIsFoundInAnyFileOfTheFolder)
{
    const QString canary = u"Canary-Qx7Zr3"_s;
    auto store = open();
    const QString cacheKey = LocalStore::cacheKey(u"7"_s, u"/companies/"_s + canary, {{u"q"_s, canary}});
    const Json body = {{"note", kv::json::toUtf8(canary)}};
    kvtest::run(store->writeCache(cacheKey, body, std::nullopt, canary));
    store->writeMeta(u"company|7|"_s + canary, Json(kv::json::toUtf8(canary)));
    kvtest::run(store->writeOutbox(u"000000000001"_s, body));
    QByteArray fileBytes = canary.toUtf8();
    fileBytes += QByteArray(reinterpret_cast<const char*>(canary.utf16()), canary.size() * 2);
    kvtest::run(store->writeFile(u"preview|"_s + canary, fileBytes.repeated(1000)));
    kvtest::run(store->flush());

    const auto expectNowhere = [&](const char* when) {
        QByteArray utf16le;
        QByteArray utf16be;
        for (const QChar c : canary) {
            utf16le += char(c.unicode() & 0xff);
            utf16le += char(c.unicode() >> 8);
            utf16be += char(c.unicode() >> 8);
            utf16be += char(c.unicode() & 0xff);
        }
        int files = 0;
        QDirIterator it(folder(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile file(it.next());
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            const QByteArray bytes = file.readAll();
            ++files;
            for (const QByteArray& form : {canary.toUtf8(), utf16le, utf16be})
                EXPECT_EQ(bytes.indexOf(form), -1) << when << ": " << file.fileName().toStdString();
        }
        EXPECT_GE(files, 2) << when;
    };
    expectNowhere("open");
    store.reset();
    expectNowhere("closed");
    store = open();
    EXPECT_TRUE(*kvtest::run(store->readCache(cacheKey)).value);
    EXPECT_EQ(*kvtest::run(store->readFile(u"preview|"_s + canary)).value, std::optional(fileBytes.repeated(1000)));
}

TEST_F(LocalStoreTest, ClearingHandsTheSpaceBack)
{
    auto store = open();
    const Json body = {{"text", std::string(10000, 'x')}};
    for (int i = 0; i < 200; ++i)
        store->writeCache(u"7|GET|/%1|"_s.arg(i), body);
    kvtest::run(store->flush());
    const qint64 before = QFileInfo(database()).size() + QFileInfo(database() + u"-wal"_s).size();
    EXPECT_GT(before, 2'000'000);
    kvtest::run(store->clearCachedData());
    EXPECT_LT(QFileInfo(database()).size(), before / 10);
    EXPECT_EQ(QFileInfo(database() + u"-wal"_s).size(), 0);
}

TEST_F(LocalStoreTest, AKeychainThatDoesNotAnswerInTimeLeavesTheStoreClosed)
{
    auto store = open();
    kvtest::run(store->writeOutbox(u"000000000001"_s, object("{}")));
    store.reset();
    SilentSecretStore silent;
    silent.items = keychain.items;
    auto o = options();
    o.secrets = &silent;
    o.keyReadLimit = std::chrono::milliseconds(1);
    store = *kvtest::run(LocalStore::bootstrap(o)).value;
    EXPECT_FALSE(store->available());
    // The late answer changes nothing.
    silent.answer.open();
    ASSERT_TRUE(kvtest::runUntil([&] { return silent.answered == 1; }));
    EXPECT_EQ(silent.items, keychain.items);
    EXPECT_TRUE(damaged().isEmpty());
    store = open();
    EXPECT_EQ(store->readOutbox().size(), 1u);
}

TEST_F(LocalStoreTest, ADamagedAnswerPageReadsAsAMissAndTheStoreGoesOn)
{
    auto store = open();
    const Json body = {{"text", std::string(1000, 'x')}};
    for (int i = 0; i < 100; ++i)
        store->writeCache(u"k%1"_s.arg(i, 3, 10, QChar(u'0')), body);
    store.reset();
    const std::optional<qint64> page = sealedInteger("SELECT pageno FROM dbstat WHERE name = 'http_cache' AND "
                                                     "pagetype = 'leaf' ORDER BY path DESC LIMIT 1");
    ASSERT_TRUE(page && *page > 1);
    flipByte((*page - 1) * 4096 + 300);
    store = open();
    ASSERT_TRUE(store->available());
    EXPECT_TRUE(damaged().isEmpty());
    EXPECT_FALSE(*kvtest::run(store->readCache(u"k099"_s)).value);
    EXPECT_TRUE(*kvtest::run(store->readCache(u"k000"_s)).value);
    const auto many = *kvtest::run(store->readCacheMany({u"k000"_s, u"k099"_s, u"k001"_s})).value;
    EXPECT_EQ(many.size(), 2u);
    // New answers go to a fresh table, and batches that patch answers beside the outbox commit.
    kvtest::run(store->writeCache(u"k100"_s, body));
    EXPECT_TRUE(*kvtest::run(store->readCache(u"k100"_s)).value);
    kv::StoreBatch batch;
    batch.cachePuts.push_back({u"k101"_s, body, now, std::nullopt});
    batch.outboxPuts.emplace_back(u"000000000001"_s, object("{}"));
    EXPECT_FALSE(kvtest::run(store->commit(batch)).error);
    EXPECT_FALSE(kvtest::run(store->clearCachedData()).error);
    EXPECT_TRUE(kvtest::run(store->cacheKeys(u""_s)).value->isEmpty());
    store = reopen(store);
    EXPECT_EQ(store->readOutbox().size(), 1u);
    EXPECT_TRUE(damaged().isEmpty());
}

// Whichever job fails, what the store answered is what it holds after a restart.
TEST_F(LocalStoreTest, WhicheverJobFailsTheStoreHoldsWhatItAnswered)
{
    for (int nth = 1; nth <= 9; ++nth) {
        SCOPED_TRACE(nth);
        folderName = u"store%1"_s.arg(nth);
        LocalStore::failJobForTesting(nth);
        auto store = open();
        if (!store->available()) {
            EXPECT_EQ(nth, 1); // the opening
            continue;
        }
        const auto enqueue = [&](int sequence) {
            kv::StoreBatch batch;
            batch.outboxPuts.emplace_back(u"%1"_s.arg(sequence, 12, 10, QChar(u'0')), object("{}"));
            batch.metaWrites.emplace_back(u"outbox_sequence"_s, Json(sequence));
            batch.cachePuts.push_back({u"7|GET|/%1|"_s.arg(sequence), object("{}"), now, std::nullopt});
            return !kvtest::run(store->commit(batch)).error;
        };
        const bool first = enqueue(1);
        kvtest::run(store->writeCache(u"7|GET|/a|"_s, object("{}")));
        store->writeMeta(u"company|7|AB"_s, object("{}"));
        kvtest::run(store->writeFile(u"f"_s, QByteArray("x")));
        const bool cleared = !kvtest::run(store->clearCachedData()).error;
        const bool second = enqueue(2);
        kvtest::run(store->flush());
        LocalStore::failJobForTesting(0);
        const auto before = store->readOutbox();
        store = reopen(store);
        ASSERT_TRUE(store->available());
        QStringList expected;
        if (first)
            expected << u"000000000001"_s;
        if (second)
            expected << u"000000000002"_s;
        QStringList keys;
        for (const auto& [key, record] : store->readOutbox())
            keys << key;
        EXPECT_EQ(keys, expected);
        EXPECT_EQ(store->readOutbox().size(), before.size());
        EXPECT_EQ(store->readMeta(u"outbox_sequence"_s).value_or(Json(0)), Json(second ? 2 : first ? 1 : 0));
        EXPECT_EQ(store->hasFile(u"f"_s), !cleared);
        EXPECT_EQ(kvtest::run(store->cacheKeys(u"7|GET|/2|"_s)).value->size(), second ? 1 : 0);
    }
}

// A disk that fails one write of a batch: the batch is refused and absent after a restart, or
// accepted and there; the store goes on either way.
TEST_F(LocalStoreTest, ABatchMeetingAFailingWriteIsRefusedWhole)
{
    kvtest::FaultVfs faults;
    baseVfs = faults.name();
    auto store = open();
    const auto enqueue = [&](int sequence) {
        kv::StoreBatch batch;
        batch.outboxPuts.emplace_back(u"%1"_s.arg(sequence, 12, 10, QChar(u'0')), object(R"({"data":"x"})"));
        batch.metaWrites.emplace_back(u"outbox_sequence"_s, Json(sequence));
        batch.cachePuts.push_back(
            {u"7|GET|/%1|"_s.arg(sequence), Json{{"text", std::string(6000, 'x')}}, now, std::nullopt});
        return !kvtest::run(store->commit(batch)).error;
    };
    faults.reset();
    ASSERT_TRUE(enqueue(1));
    const int writes = faults.writes();
    ASSERT_GT(writes, 1);
    QStringList stored{u"000000000001"_s};
    for (int n = 1; n <= writes; ++n) {
        SCOPED_TRACE(n);
        faults.reset();
        faults.failWrite(n);
        const bool accepted = enqueue(n + 1);
        EXPECT_EQ(faults.failures(), 1);
        faults.reset();
        if (accepted)
            stored << u"%1"_s.arg(n + 1, 12, 10, QChar(u'0'));
        // The next batch goes through on the same connection.
        EXPECT_TRUE(enqueue(1000 + n));
        stored << u"%1"_s.arg(1000 + n, 12, 10, QChar(u'0'));
    }
    store = reopen(store);
    QStringList keys;
    for (const auto& [key, record] : store->readOutbox())
        keys << key;
    stored.sort();
    EXPECT_EQ(keys, stored);
}

// ---- the write-ahead log

namespace {

constexpr qint64 kLogHeader = 32;
constexpr qint64 kLogFrame = 24 + 4096;

// The frames of a log that close a commit (their header holds the database's size).
std::vector<qint64> commitFrames(const QByteArray& log)
{
    std::vector<qint64> frames;
    for (qint64 i = 0; kLogHeader + (i + 1) * kLogFrame <= log.size(); ++i) {
        const qint64 at = kLogHeader + i * kLogFrame + 4;
        if (log.mid(at, 4) != QByteArray(4, '\0'))
            frames.push_back(i);
    }
    return frames;
}

} // namespace

// Five changes queued one commit each, an answer cached after them, then a crash. One byte
// changed in a frame of an earlier commit: SQLite would end the log there and open without
// every later change, without a word. The commits after it are readable, so this is damage:
// the store goes aside whole with its log, what reads is salvaged (the later commits' last
// version of the outbox's page among it) and the user is told how many changes were lost.
// The same byte in the last commit is the torn tail of a crash: that commit was never
// whole, the rest is kept, and nothing is said.
TEST_F(LocalStoreTest, ADamagedLogFrameWithCommitsAfterItIsDamageAndATornTailIsNot)
{
    struct Case {
        const char* name;
        int commitFromEnd;    // 0: the last commit (the cached answer), 1: the fifth change
        qint64 offsetInFrame; // from the frame's start; 24 onwards is its sealed page; -1: cut
        bool damage;
        int kept;
    };
    const Case cases[] = {
        {"a page byte of the third change", 3, 24 + 700, true, 5},
        {"a frame header byte of the third change", 3, 2, true, 5},
        {"a page byte of the fifth change", 1, 24 + 700, true, 4},
        {"a page byte of the last commit", 0, 24 + 700, false, 5},
        {"the last commit cut short", 0, -1, false, 5},
    };
    const QString answer = LocalStore::cacheKey(u"7"_s, u"/companies/AB/entries"_s, {});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        folderName = u"%1/kestravon_offline"_s.arg(QString::fromLatin1(c.name).replace(u' ', u'-'));
        auto store = open();
        for (int i = 1; i <= 5; ++i)
            ASSERT_FALSE(kvtest::run(store->writeOutbox(u"00000000000%1"_s.arg(i), object(R"({"n":1})"))).error);
        kvtest::run(store->writeCache(answer, object(R"({"rows":[]})")));
        leaveAsACrashWould(store);
        QByteArray bytes = kvtest::fileBytes(log());
        const std::vector<qint64> commits = commitFrames(bytes);
        ASSERT_GE(commits.size(), 6u);
        const qint64 frame = commits[commits.size() - 1 - std::size_t(c.commitFromEnd)];
        if (c.offsetInFrame < 0) {
            bytes.truncate(kLogHeader + frame * kLogFrame + 24 + 1000);
        } else {
            const qint64 at = kLogHeader + frame * kLogFrame + c.offsetInFrame;
            bytes[at] = char(bytes[at] ^ 0x20);
        }
        kvtest::putFileBytes(log(), bytes);

        store = open();
        ASSERT_TRUE(store->available());
        QStringList keys;
        for (const auto& [key, record] : store->readOutbox())
            keys << key;
        EXPECT_EQ(keys.size(), c.kept) << keys.join(u' ').toStdString();
        EXPECT_EQ(keys.value(0), u"000000000001"_s);
        const kv::StoreNotice notice = store->notice();
        if (!c.damage) {
            EXPECT_EQ(notice.kind, kv::StoreNotice::Kind::None);
            EXPECT_TRUE(store->openingNote().isEmpty()) << store->openingNote().toStdString();
            EXPECT_TRUE(damaged().isEmpty());
            auto cached = kvtest::run(store->readCache(answer));
            EXPECT_FALSE(cached.value && *cached.value) << "a torn commit came back";
            continue;
        }
        EXPECT_EQ(notice.kind, kv::StoreNotice::Kind::Damaged);
        ASSERT_EQ(damaged().size(), 1);
        EXPECT_EQ(notice.folder, folder() + u"/damaged/"_s + damaged().first());
        EXPECT_EQ(notice.salvaged, c.kept);
        EXPECT_EQ(notice.unreadable, std::optional<int>(5 - c.kept));
        EXPECT_TRUE(store->openingNote().endsWith(u"; %1 pending changes salvaged"_s.arg(c.kept)))
            << store->openingNote().toStdString();
        // Set aside as it was found: the damaged log is there to be read by other means.
        EXPECT_EQ(kvtest::fileBytes(notice.folder + u"/store.db-wal"_s), bytes);
        // The salvaged changes are kept, and the next start finds nothing more to say.
        store = reopen(store);
        EXPECT_EQ(int(store->readOutbox().size()), c.kept);
        EXPECT_EQ(store->notice().kind, kv::StoreNotice::Kind::None);
    }
}

// Five changes queued, then a crash; then the log or the database is damaged in a way SQLite
// cannot see: the log cut to its header or removed, the database emptied. The store opens
// without complaint, so only the count kept beside it tells that changes went missing: the
// store goes aside as it was, what it still holds is kept, and the user is told how many were
// lost. A crash alone says nothing.
TEST_F(LocalStoreTest, PendingChangesLostWithoutATraceInTheStoreAreToldAsDamage)
{
    struct Case {
        const char* name;
        std::function<void(const QString& database, const QString& log)> damage;
        bool told;
    };
    const std::vector<Case> cases{
        {"a crash alone", [](const QString&, const QString&) {}, false},
        {"the log cut to its header",
         [](const QString&, const QString& log) { kvtest::putFileBytes(log, kvtest::fileBytes(log).left(32)); }, true},
        {"the log removed", [](const QString&, const QString& log) { QFile::remove(log); }, true},
        {"the database emptied",
         [](const QString& database, const QString& log) {
             QFile::remove(log);
             kvtest::putFileBytes(database, {});
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        folderName = u"%1/kestravon_offline"_s.arg(QString::fromLatin1(c.name).replace(u' ', u'-'));
        auto store = open();
        for (int i = 1; i <= 5; ++i)
            ASSERT_FALSE(kvtest::run(store->writeOutbox(u"00000000000%1"_s.arg(i), object(R"({"n":1})"))).error);
        leaveAsACrashWould(store);
        c.damage(database(), log());

        store = open();
        ASSERT_TRUE(store->available());
        const kv::StoreNotice notice = store->notice();
        const int kept = int(store->readOutbox().size());
        if (!c.told) {
            EXPECT_EQ(kept, 5);
            EXPECT_EQ(notice.kind, kv::StoreNotice::Kind::None);
            EXPECT_TRUE(damaged().isEmpty());
            continue;
        }
        EXPECT_LT(kept, 5);
        EXPECT_EQ(notice.kind, kv::StoreNotice::Kind::Damaged);
        ASSERT_EQ(damaged().size(), 1);
        EXPECT_EQ(notice.salvaged, kept);
        EXPECT_EQ(notice.unreadable, std::optional<int>(5 - kept));
        // Told once: the next start finds a store that holds what it says.
        store = reopen(store);
        EXPECT_EQ(int(store->readOutbox().size()), kept);
        EXPECT_EQ(store->notice().kind, kv::StoreNotice::Kind::None);
    }
}

// Changes sent and removed from the outbox, then a crash at any point: the count beside the
// store never says more than it holds, so nothing is told as lost.
TEST_F(LocalStoreTest, ChangesRemovedAfterTheirSendAreNeverToldAsLost)
{
    auto store = open();
    for (int i = 1; i <= 5; ++i)
        ASSERT_FALSE(kvtest::run(store->writeOutbox(u"00000000000%1"_s.arg(i), object(R"({"n":1})"))).error);
    for (int i = 1; i <= 3; ++i)
        ASSERT_FALSE(kvtest::run(store->deleteOutbox(u"00000000000%1"_s.arg(i))).error);
    leaveAsACrashWould(store);
    store = open();
    EXPECT_EQ(store->readOutbox().size(), 2u);
    EXPECT_EQ(store->notice().kind, kv::StoreNotice::Kind::None);
    EXPECT_TRUE(damaged().isEmpty());
}

TEST_F(LocalStoreTest, TheLogIsWrittenBackAtACleanClose)
{
    auto store = open();
    for (int i = 1; i <= 20; ++i)
        kvtest::run(store->writeOutbox(u"%1"_s.arg(i, 12, 10, QChar(u'0')), object(R"({"n":1})")));
    kvtest::run(store->flush());
    ASSERT_GT(logSize(), 20 * kLogFrame);
    store->close();
    EXPECT_FALSE(store->available());
    EXPECT_FALSE(QFileInfo::exists(log()));
    // Nothing of it lives in a log any more: the database alone holds the changes.
    kv::SealedVfs vfs(storeKey());
    kvtest::SqliteDb db(database(), vfs.name());
    ASSERT_EQ(kv::SealedVfs::prepareConnection(db.handle()), SQLITE_OK);
    EXPECT_EQ(db.integer("SELECT count(*) FROM outbox"), 20);
}

// A session of answers written one after another: the log never holds much more than its
// bound, and the database holds the answers without it.
TEST_F(LocalStoreTest, TheLogIsWrittenBackPastItsBound)
{
    constexpr qint64 kBound = 64 * 1024;
    auto o = options();
    o.logLimit = kBound;
    auto opened = kvtest::run(LocalStore::bootstrap(o));
    std::shared_ptr<LocalStore> store = *opened.value;
    qint64 largest = 0;
    for (int i = 0; i < 150; ++i) {
        const QString key = LocalStore::cacheKey(u"7"_s, u"/companies/AB/entries"_s, {{u"page"_s, QString::number(i)}});
        kvtest::run(store->writeCache(key, Json(kv::json::toUtf8(QString(6000, QChar(u'a' + i % 26))))));
        kvtest::run(store->flush());
        largest = std::max(largest, logSize());
    }
    // One job's frames may go past the bound before it is written back.
    EXPECT_LE(largest, kBound + 8 * kLogFrame);
    EXPECT_GT(QFileInfo(database()).size(), 150 * 6000);
    leaveAsACrashWould(store);
    QFile::remove(log());
    store = open();
    auto entry = kvtest::run(
        store->readCache(LocalStore::cacheKey(u"7"_s, u"/companies/AB/entries"_s, {{u"page"_s, u"100"_s}})));
    EXPECT_TRUE(entry.value && *entry.value);
}

// ---- what the user is told

// The key gone from the keychain: nothing of the store can be read, but the user learns
// how many changes were waiting (counted beside the store at each change of the outbox)
// and where the old store is.
TEST_F(LocalStoreTest, ALostKeySaysHowManyChangesCouldNotBeReadAndWhereTheStoreWent)
{
    struct Case {
        const char* name;
        int queued;
        bool countKept; // false: a store of an earlier version, which kept no count
        std::optional<int> unreadable;
    };
    const Case cases[] = {
        {"three waiting", 3, true, 3},
        {"none waiting", 0, true, 0},
        {"no count kept", 2, false, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        folderName = u"%1/kestravon_offline"_s.arg(QString::fromLatin1(c.name).replace(u' ', u'-'));
        auto store = open();
        for (int i = 1; i <= c.queued; ++i)
            kvtest::run(store->writeOutbox(u"00000000000%1"_s.arg(i), object("{}")));
        kvtest::run(store->writeCache(LocalStore::cacheKey(u"7"_s, u"/a"_s, {}), object("{}")));
        store.reset();
        if (!c.countKept) {
            ASSERT_TRUE(QFile::remove(folder() + u"/pending_changes"_s));
        }
        keychain.items.remove(LocalStore::kKeyName);

        store = open();
        ASSERT_TRUE(store->available());
        const kv::StoreNotice notice = store->notice();
        EXPECT_EQ(notice.kind, kv::StoreNotice::Kind::KeyLost);
        EXPECT_EQ(notice.unreadable, c.unreadable);
        ASSERT_EQ(damaged().size(), 1);
        EXPECT_EQ(notice.folder, folder() + u"/damaged/"_s + damaged().first());
        EXPECT_TRUE(QFileInfo::exists(notice.folder + u"/store.db"_s));
        store = reopen(store);
        EXPECT_EQ(store->notice().kind, kv::StoreNotice::Kind::None);
    }
}

namespace {

// A small file system of the test's own, in a mount namespace of this process (which
// needs the right to make one: root, as in CI's container). False when it cannot.
bool mountScratch(const QString& at, const char* options)
{
    static const bool isolated = [] {
        return ::unshare(CLONE_NEWNS) == 0 && ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    }();
    return isolated && ::mount("kv-test", QFile::encodeName(at).constData(), "tmpfs", 0, options) == 0;
}

} // namespace

// Only another program holding the store is "in use"; a folder the store cannot write in,
// or a disk without room, is named as such, whether the folder is there or still to make.
TEST_F(LocalStoreTest, AReadOnlyFolderOrAFullDiskIsNamedAsSuch)
{
    using Kind = kv::StoreNotice::Kind;
    struct Case {
        const char* name;
        bool folderMade;
        bool full;
        Kind kind;
    };
    const Case cases[] = {
        {"read-only, folder there", true, false, Kind::ReadOnly},
        {"read-only, folder to make", false, false, Kind::ReadOnly},
        {"full disk, folder there", true, true, Kind::DiskFull},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString mount = dir.path() + u'/' + QString::fromLatin1(c.name).replace(u' ', u'-');
        QDir().mkpath(mount);
        folderName = mount.mid(dir.path().size() + 1) + u"/kestravon_offline"_s;
        const bool mounted = mountScratch(mount, "size=64k,mode=0700");
        // Without a file system of our own, a user whose permissions are checked can still be
        // shown a folder to make in one they cannot write (one of their own they may chmod).
        if (!mounted && (c.full || c.folderMade || ::geteuid() == 0)) {
            std::cout << "skipped, no mount namespace: " << c.name << std::endl;
            continue;
        }
        if (c.folderMade)
            QDir().mkpath(folder());
        if (!mounted) {
            ASSERT_EQ(::chmod(QFile::encodeName(mount).constData(), 0500), 0);
        } else if (c.full) {
            QFile filler(mount + u"/filler"_s);
            ASSERT_TRUE(filler.open(QIODevice::WriteOnly));
            while (filler.write(QByteArray(4096, 'x')) == 4096 && filler.flush()) {
            }
        } else {
            ASSERT_EQ(::mount("none", QFile::encodeName(mount).constData(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr),
                      0);
        }
        auto store = open();
        EXPECT_FALSE(store->available());
        EXPECT_EQ(store->notice().kind, c.kind);
        EXPECT_EQ(store->notice().folder, folder());
        store.reset();
        if (mounted)
            ::umount2(QFile::encodeName(mount).constData(), MNT_DETACH);
        else
            ::chmod(QFile::encodeName(mount).constData(), 0700);
    }
    // Held by another instance it is only that, and nothing is said on the screen.
    folderName = u"held/kestravon_offline"_s;
    QDir().mkpath(folder());
    QLockFile other(folder() + u"/store.lock"_s);
    ASSERT_TRUE(other.tryLock(0));
    auto store = open();
    EXPECT_FALSE(store->available());
    EXPECT_EQ(store->notice().kind, Kind::None);
}
