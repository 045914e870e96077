// The offline store on disk: a real store in a temporary folder, its key in a memory keychain.
#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "offline/local_store.h"
#include "support/memory_secret_store.h"
#include "support/run_task.h"
#include "util/preferences.h"

using namespace Qt::StringLiterals;
using kv::Json;
using kv::LocalStore;

namespace {

class LocalStoreTest : public ::testing::Test {
protected:
    void TearDown() override { LocalStore::failJobForTesting(0); }

    kv::LocalStoreOptions options()
    {
        kv::LocalStoreOptions o;
        o.folder = dir.path() + u"/kestravon_offline"_s;
        o.secrets = &keychain;
        o.preferences = &preferences;
        o.now = [this] { return now; };
        o.filesLimit = filesLimit;
        return o;
    }
    std::shared_ptr<LocalStore> open()
    {
        auto opened = kvtest::run(LocalStore::bootstrap(options()));
        EXPECT_TRUE(opened.value);
        return opened.value ? *opened.value : nullptr;
    }
    // Closes the store (its thread finishes its jobs and checkpoints) and opens it again.
    std::shared_ptr<LocalStore> reopen(std::shared_ptr<LocalStore>& store)
    {
        store.reset();
        return open();
    }
    QString folder() const { return dir.path() + u"/kestravon_offline"_s; }

    QTemporaryDir dir;
    kvtest::MemorySecretStore keychain;
    kv::Preferences preferences;
    QDateTime now = QDateTime(QDate(2026, 12, 17), QTime(10, 15), Qt::UTC);
    qint64 filesLimit = qint64(1) << 31;
};

Json object(const char* text) { return Json::parse(text); }

} // namespace

TEST_F(LocalStoreTest, KeepsAnswersMetaOutboxAndFilesAcrossARestart)
{
    auto store = open();
    ASSERT_TRUE(store && store->available());
    EXPECT_TRUE(store->openingNote().isEmpty());
    const QString key = LocalStore::cacheKey(u"7"_s, u"/companies/AB/entries"_s, {{u"b"_s, u"2"_s}});
    kvtest::run(store->writeCache(key, object(R"({"rows":[1,2]})"), std::nullopt, u"W/\"1\""_s));
    store->writeMeta(u"session"_s, object(R"({"user_id":"7"})"));
    kvtest::run(store->writeOutbox(u"000000000001"_s, object(R"({"status":"pending"})")));
    kvtest::run(store->writeFile(u"preview|a"_s, QByteArray("file bytes")));

    store = reopen(store);
    ASSERT_TRUE(store && store->available());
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
}
