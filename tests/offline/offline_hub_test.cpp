// Whose data the offline layer uses: the scope follows the signed-in user, survives a
// restart, steps aside for a demonstration, and one user never sees another's answers or
// pending changes.
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "offline/local_store.h"
#include "offline/offline_cache.h"
#include "offline/offline_hub.h"
#include "offline/outbox.h"
#include "support/memory_secret_store.h"
#include "support/run_task.h"

using namespace Qt::StringLiterals;
using kv::Json;
using kv::OfflineHub;

namespace {

class OfflineHubTest : public ::testing::Test {
protected:
    void SetUp() override { open(); }

    void open()
    {
        hub.reset();
        kv::LocalStoreOptions options;
        options.folder = dir.filePath(u"kestravon_offline"_s);
        options.secrets = &secrets;
        auto store = kvtest::run(kv::LocalStore::bootstrap(options));
        ASSERT_TRUE(store.value && (*store.value)->available());
        hub = std::make_unique<OfflineHub>(*store.value, u"device"_s);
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
