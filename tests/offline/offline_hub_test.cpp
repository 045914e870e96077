// Whose data the offline layer uses: the scope follows the signed-in user, survives a
// restart, steps aside for a demonstration, and one user never sees another's answers or
// pending changes.
#include <QCoreApplication>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "offline/local_store.h"
#include "offline/offline_cache.h"
#include "offline/offline_hub.h"
#include "offline/outbox.h"
#include "offline/sync_engine.h"
#include "support/manual_time.h"
#include "support/memory_secret_store.h"
#include "support/offline_contracts.h"
#include "support/run_task.h"
#include "support/scoped_connection.h"
#include "util/preferences.h"

using namespace Qt::StringLiterals;
using kv::Json;
using kv::OfflineHub;

namespace {

class OfflineHubTest : public ::testing::Test {
protected:
    void SetUp() override { open(); }

    // A new hub over the folder's store; `available` says whether the store must open (false:
    // it may stay closed, waiting for its key).
    void open(bool available = true)
    {
        hub.reset();
        kv::LocalStoreOptions options;
        options.folder = dir.filePath(u"kestravon_offline"_s);
        options.secrets = &secrets;
        auto store = kvtest::run(kv::LocalStore::bootstrap(options));
        ASSERT_TRUE(store.value && (!available || (*store.value)->available()));
        hub = std::make_unique<OfflineHub>(*store.value, u"device"_s, kvtest::offlineContracts());
    }

    void signIn(std::optional<QString> user) { ASSERT_FALSE(kvtest::run(hub->setSessionUser(user)).error); }

    QTemporaryDir dir;
    kvtest::MemorySecretStore secrets;
    std::unique_ptr<OfflineHub> hub;
};

TEST_F(OfflineHubTest, TheScopeFollowsTheSignedInUserAcrossRestarts)
{
    EXPECT_EQ(hub->userScope(), u"anon"_s);
    signIn(u"7"_s);
    EXPECT_EQ(hub->userScope(), u"7"_s);
    EXPECT_EQ(hub->store().readMeta(u"session"_s), (Json{{"user_id", "7"}}));

    open();
    EXPECT_EQ(hub->userScope(), u"7"_s);

    // Signing in as the same user again writes nothing.
    hub->store().writeMeta(u"session"_s, Json{{"user_id", "7"}, {"mark", 1}});
    signIn(u"7"_s);
    EXPECT_EQ(hub->store().readMeta(u"session"_s)->value("mark", 0), 1);

    signIn(std::nullopt);
    EXPECT_EQ(hub->userScope(), u"anon"_s);
    EXPECT_FALSE(hub->store().readMeta(u"session"_s));
}

// The program ends with the hub still alive (work may wait on it): the store is closed when
// the application quits, its log written back into the database.
TEST_F(OfflineHubTest, QuittingClosesTheStoreWithItsLogWrittenBack)
{
    signIn(u"7"_s);
    ASSERT_FALSE(kvtest::run(hub->store().writeOutbox(u"000000000001"_s, Json::object())).error);
    const QString log = dir.filePath(u"kestravon_offline/store.db-wal"_s);
    ASSERT_GT(QFileInfo(log).size(), 0);
    QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit", Qt::DirectConnection);
    EXPECT_FALSE(hub->store().available());
    EXPECT_FALSE(QFileInfo::exists(log));
    open();
    EXPECT_EQ(hub->store().readOutbox().size(), 1u);
}

// The client reads kept files (previews) through the hub alone: what the store keeps must
// come back that way, and nothing for a key it does not keep or once the store is closed.
TEST_F(OfflineHubTest, KeptFilesAreReadThroughTheClientsSideOfTheHub)
{
    const QByteArray pdf = "%PDF-1.4 kept\n%%EOF\n";
    kvtest::run(hub->store().writeFile(u"preview|https://files.test/a.pdf"_s, pdf));
    kv::OfflineAccess& access = *hub;
    const auto kept = kvtest::run(access.readFile(u"preview|https://files.test/a.pdf"_s));
    ASSERT_TRUE(kept.value);
    EXPECT_EQ(*kept.value, std::optional<QByteArray>(pdf));
    const auto other = kvtest::run(access.readFile(u"preview|https://files.test/b.pdf"_s));
    ASSERT_TRUE(other.value);
    EXPECT_FALSE(other.value->has_value());

    OfflineHub closed(kv::LocalStore::unavailable(), u"device"_s, kvtest::offlineContracts());
    const auto none = kvtest::run(static_cast<kv::OfflineAccess&>(closed).readFile(u"preview|x"_s));
    ASSERT_TRUE(none.value);
    EXPECT_FALSE(none.value->has_value());
}

TEST_F(OfflineHubTest, ADemonstrationBorrowsItsOwnScopeAndGivesItBack)
{
    signIn(u"7"_s);
    hub->enterDemoScope();
    hub->enterDemoScope();
    EXPECT_EQ(hub->userScope(), u"demo"_s);
    signIn(u"8"_s); // a sign-in answer during the demonstration changes nothing
    EXPECT_EQ(hub->userScope(), u"demo"_s);
    hub->leaveDemoScope();
    EXPECT_EQ(hub->userScope(), u"7"_s);
    hub->leaveDemoScope();
    EXPECT_EQ(hub->userScope(), u"7"_s);
    // A restart during a demonstration comes back in the signed-in user's scope.
    hub->enterDemoScope();
    open();
    EXPECT_EQ(hub->userScope(), u"7"_s);
}

TEST_F(OfflineHubTest, AnotherUserSeesNoneOfTheFirstUsersData)
{
    signIn(u"7"_s);
    const QMap<QString, QString> query{{u"page"_s, u"1"_s}};
    ASSERT_FALSE(
        kvtest::run(hub->cache().put(u"/companies/AB/journals"_s, query, Json::array({Json{{"id", 1}}}))).error);
    kv::PendingMutation change;
    change.clientMutationId = u"cm-1"_s;
    change.userScope = hub->userScope();
    change.company = u"AB"_s;
    change.resource = u"journals"_s;
    change.op = u"create"_s;
    ASSERT_FALSE(kvtest::run(hub->outbox().enqueue(change)).error);

    signIn(u"8"_s);
    EXPECT_FALSE(*kvtest::run(hub->cache().resolve(u"/companies/AB/journals"_s, query)).value);
    EXPECT_TRUE(hub->outbox().forUser(hub->userScope()).empty());

    signIn(u"7"_s);
    EXPECT_TRUE(*kvtest::run(hub->cache().resolve(u"/companies/AB/journals"_s, query)).value);
    EXPECT_EQ(hub->outbox().forUser(hub->userScope()).size(), 1u);
}

TEST_F(OfflineHubTest, TheCacheNoticeKeepsTheOldestTimeUntilReset)
{
    int notices = 0;
    const kvtest::ScopedConnection listening =
        QObject::connect(hub.get(), &OfflineHub::cacheNoticeChanged, hub.get(), [&] { ++notices; });
    const QDateTime noon(QDate(2026, 3, 2), QTime(12, 0), Qt::UTC);
    hub->noteServedFromCache(noon);
    hub->noteServedFromCache(noon.addSecs(3600)); // a later answer does not move it
    EXPECT_EQ(hub->cacheNotice(), noon);
    EXPECT_EQ(notices, 1);
    hub->noteServedFromCache(noon.addSecs(-60));
    EXPECT_EQ(hub->cacheNotice(), noon.addSecs(-60));
    hub->resetCacheNotice();
    EXPECT_FALSE(hub->cacheNotice());
    EXPECT_EQ(notices, 3);
    // A change of scope forgets it too, since its data is no longer on screen.
    hub->noteServedFromCache(noon);
    hub->enterDemoScope();
    EXPECT_FALSE(hub->cacheNotice());
}

TEST_F(OfflineHubTest, NoNetworkMarksTheServiceUnreachableOtherChangesLeaveItToTheProbe)
{
    struct Step {
        bool noNetwork;
        bool firstCheck;
        bool onlineAfter;
    };
    // A first check that finds a network says nothing about the service; a later network
    // only starts a probe, which decides (here the service is still taken as unreachable).
    const std::vector<Step> steps = {
        {false, true, true}, {true, true, false}, {false, false, false}, {true, false, false}};
    for (const Step& step : steps) {
        hub->applyReachability(step.noNetwork, step.firstCheck);
        EXPECT_EQ(hub->isOnline(), step.onlineAfter);
        EXPECT_EQ(hub->status().online, step.onlineAfter);
    }
}

TEST(OfflineHubStore, AnUnavailableStoreIsReportedAndCountsNothing)
{
    OfflineHub hub(kv::LocalStore::unavailable(), u"device"_s, kvtest::offlineContracts());
    EXPECT_FALSE(hub.status().storeAvailable);
    EXPECT_EQ(hub.status().pending, 0);
    EXPECT_EQ(hub.status().rejected, 0);
    EXPECT_TRUE(hub.offlineCompanies().isEmpty());
    EXPECT_TRUE(hub.companyMeta(kv::DossierToken{u"AB"_s}).empty());
    EXPECT_FALSE(kvtest::run(hub.setSessionUser(u"7"_s)).error);
    EXPECT_EQ(hub.userScope(), u"7"_s);
}

// A keyring still locked as the program starts gives the store no key: the store waits, says so,
// and asking again while it is locked changes nothing. Once unlocked, the next try opens it where
// it stands, under the hub and every part already made on it: the pending change and the cached
// answer of the earlier run are there, the cache's marks of local changes count again, the user
// who signed in meanwhile keeps their scope, and a change queued after lands on the disk.
TEST_F(OfflineHubTest, AStoreThatWaitedForALockedKeyringOpensOnceItIsUnlocked)
{
    signIn(u"7"_s);
    const QString path = u"/companies/AB/journals"_s;
    const QMap<QString, QString> query{{u"page"_s, u"1"_s}};
    ASSERT_FALSE(kvtest::run(hub->cache().put(path, query, Json::array({Json{{"id", 1}}}))).error);
    const QDateTime storedAt = QDateTime::currentDateTimeUtc().addSecs(-60);
    hub->cache().markDirty(u"/companies/AB"_s);
    kv::PendingMutation change;
    change.clientMutationId = u"cm-before"_s;
    change.userScope = u"7"_s;
    change.company = u"AB"_s;
    change.resource = u"journals"_s;
    change.op = u"create"_s;
    ASSERT_FALSE(kvtest::run(hub->outbox().enqueue(change)).error);
    kvtest::run(hub->store().flush());
    hub.reset();

    secrets.failReads = true;
    ASSERT_NO_FATAL_FAILURE(open(false));
    EXPECT_FALSE(hub->status().storeAvailable);
    EXPECT_TRUE(hub->status().storeWaitsForKey);
    EXPECT_EQ(hub->userScope(), u"anon"_s);
    signIn(u"7"_s);
    EXPECT_TRUE(hub->cache().isClean(path, storedAt)); // nothing to read the marks from yet
    int opened = 0;
    const kvtest::ScopedConnection listening =
        QObject::connect(hub.get(), &OfflineHub::storeOpened, hub.get(), [&] { ++opened; });

    const auto stillLocked = kvtest::run(hub->openWaitingStore());
    ASSERT_TRUE(stillLocked.value);
    EXPECT_FALSE(*stillLocked.value);
    EXPECT_TRUE(hub->status().storeWaitsForKey);
    EXPECT_EQ(opened, 0);

    secrets.failReads = false;
    const auto unlocked = kvtest::run(hub->openWaitingStore());
    ASSERT_TRUE(unlocked.value);
    EXPECT_TRUE(*unlocked.value);
    EXPECT_EQ(opened, 1);
    EXPECT_TRUE(hub->store().available());
    EXPECT_TRUE(hub->status().storeAvailable);
    EXPECT_FALSE(hub->status().storeWaitsForKey);
    EXPECT_EQ(hub->userScope(), u"7"_s);
    EXPECT_EQ(hub->store().readMeta(u"session"_s), (Json{{"user_id", "7"}}));
    ASSERT_EQ(hub->outbox().forUser(u"7"_s).size(), 1u);
    EXPECT_EQ(hub->status().pending, 1);
    const auto hit = kvtest::run(hub->cache().exact(path, query));
    ASSERT_TRUE(hit.value && *hit.value);
    EXPECT_EQ((*hit.value)->body, Json::array({Json{{"id", 1}}}));
    EXPECT_FALSE(hub->cache().isClean(path, storedAt));
    // Open now: another try does nothing.
    EXPECT_TRUE(*kvtest::run(hub->openWaitingStore()).value);
    EXPECT_EQ(opened, 1);

    change.clientMutationId = u"cm-after"_s;
    ASSERT_FALSE(kvtest::run(hub->outbox().enqueue(change)).error);
    open();
    EXPECT_EQ(hub->userScope(), u"7"_s);
    EXPECT_EQ(hub->outbox().forUser(u"7"_s).size(), 2u);
}

// Before anyone signs in, the store that opens late gives the scope of the stored session, as a
// start with the keyring open would have.
TEST_F(OfflineHubTest, AStoreThatOpensLateBeforeASignInGivesTheStoredScope)
{
    signIn(u"7"_s);
    hub.reset();
    secrets.failReads = true;
    ASSERT_NO_FATAL_FAILURE(open(false));
    EXPECT_EQ(hub->userScope(), u"anon"_s);
    QStringList scopes;
    const kvtest::ScopedConnection listening =
        QObject::connect(hub.get(), &OfflineHub::scopeChanged, hub.get(), [&](const QString& s) { scopes << s; });
    secrets.failReads = false;
    EXPECT_TRUE(*kvtest::run(hub->openWaitingStore()).value);
    EXPECT_EQ(hub->userScope(), u"7"_s);
    EXPECT_EQ(scopes, QStringList{u"7"_s});
}

TEST_F(OfflineHubTest, WritesCloseTogetherShareAnOperationId)
{
    kvtest::ManualTime time;
    kv::LocalStoreOptions options;
    options.folder = dir.filePath(u"timed"_s);
    options.secrets = &secrets;
    auto store = kvtest::run(kv::LocalStore::bootstrap(options));
    ASSERT_TRUE(store.value);
    OfflineHub timed(*store.value, u"device"_s, kvtest::offlineContracts(),
                     kv::OfflineTime{time.clock(), time.sleeper()});

    const QString first = timed.currentOperationId(true);
    time.now = time.now.addMSecs(1900);
    EXPECT_EQ(timed.currentOperationId(true), first);
    time.now = time.now.addMSecs(1500);
    EXPECT_EQ(timed.currentOperationId(false), first); // a read carries it without extending it
    time.now = time.now.addMSecs(600);
    EXPECT_NE(timed.currentOperationId(true), first); // 2.1 s after the last write
}

TEST_F(OfflineHubTest, DossierRecordsBelongToTheScope)
{
    ASSERT_FALSE(kvtest::run(hub->saveCompanyMeta(kv::DossierToken{u"BB"_s}, Json{{"name", "B"}, {"total", 3}})).error);
    ASSERT_FALSE(kvtest::run(hub->saveCompanyMeta(kv::DossierToken{u"AA"_s},
                                                  Json{{"prefetched_at", "2026-03-02T09:00:00.000Z"}}))
                     .error);
    ASSERT_FALSE(kvtest::run(hub->saveCompanyMeta(kv::DossierToken{u"BB"_s}, Json{{"total", 5}, {"failed", 0}})).error);
    EXPECT_EQ(hub->companyMeta(kv::DossierToken{u"BB"_s}), (Json{{"name", "B"}, {"total", 5}, {"failed", 0}}));
    EXPECT_EQ(hub->offlineCompanies(), (QStringList{u"AA"_s, u"BB"_s}));
    EXPECT_EQ(hub->prefetchedAt(kv::DossierToken{u"AA"_s}), QDateTime(QDate(2026, 3, 2), QTime(9, 0), Qt::UTC));
    EXPECT_FALSE(hub->prefetchedAt(kv::DossierToken{u"BB"_s}));
    signIn(u"7"_s);
    EXPECT_TRUE(hub->offlineCompanies().isEmpty());
    EXPECT_TRUE(hub->companyMeta(kv::DossierToken{u"BB"_s}).empty());
}

TEST(OfflineHubIds, TheDeviceIdIsMadeOnceAndKept)
{
    kv::Preferences preferences{QString()};
    const QString id = OfflineHub::deviceIdOf(preferences);
    ASSERT_EQ(id.size(), 36);
    EXPECT_EQ(id.at(14), u'4');
    EXPECT_TRUE(QStringLiteral("89ab").contains(id.at(19)));
    EXPECT_EQ(preferences.string(OfflineHub::kDeviceIdKey), id);
    EXPECT_EQ(OfflineHub::deviceIdOf(preferences), id);
}

TEST(OfflineHubIds, TheUuidLayoutOfSixteenBytes)
{
    std::array<std::uint8_t, 16> counting{};
    for (std::size_t i = 0; i < counting.size(); ++i)
        counting[i] = static_cast<std::uint8_t>(i);
    EXPECT_EQ(OfflineHub::generateId(counting), u"00010203-0405-4607-8809-0a0b0c0d0e0f"_s);
    std::array<std::uint8_t, 16> full{};
    full.fill(0xFF);
    EXPECT_EQ(OfflineHub::generateId(full), u"ffffffff-ffff-4fff-bfff-ffffffffffff"_s);
}

TEST(OfflineHubIds, IdsAreVersionFourUuids)
{
    for (int i = 0; i < 20; ++i) {
        const QString id = OfflineHub::newId();
        ASSERT_EQ(id.size(), 36);
        EXPECT_EQ(id.at(14), u'4');
        EXPECT_TRUE(QStringLiteral("89ab").contains(id.at(19))) << id.toStdString();
        EXPECT_EQ(id, id.toLower());
        EXPECT_EQ(id.count(u'-'), 4);
    }
}

} // namespace
