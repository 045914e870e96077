// The session's lifetime follows the client's signed-in state: made at sign-in (or for a
// restored token), replaced when the token's owner changes, destroyed at sign-out; and what it
// owns (the demo flag, the links waiting for the user, what upper layers attach) goes with it.
#include <gtest/gtest.h>

#include <QFile>
#include <QPointer>
#include <QTemporaryDir>

#include <functional>

#include "l10n/app_locale.h"
#include "offline/local_store.h"
#include "offline/offline_hub.h"
#include "offline/sync_engine.h"
#include "security/credential_vault.h"
#include "security/device_identity.h"
#include "security/device_session.h"
#include "security/sign_in_flow.h"
#include "security/signin_link_hub.h"
#include "services/api_client.h"
#include "services/endpoints/accounts.h"
#include "services/endpoints/demo.h"
#include "session/session.h"
#include "session/session_keeper.h"
#include "session/sign_out_work.h"
#include "session/user_photo.h"
#include "support/memory_secret_store.h"
#include "support/offline_contracts.h"
#include "support/recording_desktop.h"
#include "support/run_task.h"
#include "support/scoped_connection.h"
#include "support/signin_fakes.h"
#include "support/test_service_fixture.h"
#include "util/file_saver.h"
#include "util/method_channel.h"
#include "util/preferences.h"

using namespace Qt::StringLiterals;
using kv::ApiClient;
using kv::Session;

namespace {

const QString kOpenLink = u"kestravon://open?qx_open=messenger&company=ABC"_s;

class SessionTest : public kvtest::TestServiceTest {
protected:
    void SetUp() override
    {
        kv::AppLocale::instance().code.set(u"fr"_s);
        makeClient(std::nullopt);
    }

    void TearDown() override
    {
        if (client)
            kvtest::runUntil([this] { return client->httpClient()->inFlight() == 0; });
        keeper.reset();
    }

    void makeClient(std::optional<QString> token)
    {
        keeper.reset();
        client.reset();
        client = std::make_unique<ApiClient>(ApiClient::dioFor(baseUrl().chopped(3)), prefs, vault, device, token);
        keeper = std::make_unique<kv::SessionKeeper>(*client, &links);
    }

    // The ways the token's owner changes: another account adopted while signed in; a sign-out,
    // then another sign-in.
    std::vector<std::function<void()>> ownerChanges()
    {
        return {
            [this] { kvtest::run(client->accounts().adoptSession(tokenFor(seed().collaborator.email))); },
            [this] {
                kvtest::run(client->logout());
                signIn(seed().collaborator);
            },
        };
    }

    void signIn(const kvts::SeedUser& who)
    {
        auto out = kvtest::run(client->login(QString::fromStdString(who.email),
                                             QString::fromStdString(service().options().seed.password)));
        ASSERT_TRUE(out.value);
    }

    kv::Preferences prefs;
    kvtest::MemorySecretStore vault;
    kv::DeviceIdentity device{vault, prefs};
    kv::SignInLinkHub links;
    std::unique_ptr<ApiClient> client;
    std::unique_ptr<kv::SessionKeeper> keeper;
};

// What an upper layer hangs on the session; it says when it goes and what it saw then.
struct Attached {
    explicit Attached(Session& s, std::vector<QString>& log) : session(s), events(log) {}
    ~Attached() { events.push_back(session.demo().active.value() ? u"gone in demo"_s : u"gone"_s); }
    Session& session;
    std::vector<QString>& events;
};

TEST_F(SessionTest, NoSessionWhileSignedOut)
{
    EXPECT_EQ(keeper->current(), nullptr);
    EXPECT_EQ(Session::current(*client), nullptr);
    EXPECT_FALSE(client->demoActive());
}

TEST_F(SessionTest, SignInMakesTheSessionOfItsUserAndSignOutDestroysIt)
{
    signIn(seed().admin);
    QPointer<Session> session = keeper->current();
    ASSERT_TRUE(session);
    EXPECT_EQ(Session::current(*client), session.data());
    ASSERT_TRUE(session->user());
    EXPECT_EQ(session->user()->email, QString::fromStdString(seed().admin.email));
    EXPECT_EQ(client->preferencesSync(), &session->preferencesSync());

    kvtest::run(client->logout());
    EXPECT_FALSE(session);
    EXPECT_EQ(keeper->current(), nullptr);
    EXPECT_EQ(client->preferencesSync(), nullptr);
    EXPECT_EQ(client->demoMode(), nullptr);
}

TEST_F(SessionTest, ARestoredTokenGetsItsOwnerInTheSameSession)
{
    makeClient(adminToken());
    QPointer<Session> session = keeper->current();
    ASSERT_TRUE(session);
    EXPECT_FALSE(session->user());
    kvtest::run(client->me());
    EXPECT_EQ(keeper->current(), session.data());
    ASSERT_TRUE(session->user());
    EXPECT_EQ(session->userId(), QString::number(client->user()->id));
}

TEST_F(SessionTest, AChangeOfUserMakesAFreshSession)
{
    signIn(seed().admin);
    QPointer<Session> first = keeper->current();
    ASSERT_TRUE(first);
    first->links().companiesAction.set(u"new-dossier"_s);

    const QString otherToken = tokenFor(seed().collaborator.email);
    kvtest::run(client->accounts().adoptSession(otherToken));
    EXPECT_FALSE(first);
    Session* second = keeper->current();
    ASSERT_NE(second, nullptr);
    ASSERT_TRUE(second->user());
    EXPECT_EQ(second->user()->email, QString::fromStdString(seed().collaborator.email));
    EXPECT_FALSE(second->links().companiesAction.value());
}

// The user's time zone, the open dossier's logo table and the screens they viewed belong to
// their session: the next user's session starts from the defaults, whichever way the owner
// changed.
TEST_F(SessionTest, TheNextOwnerStartsWithNoneOfThePreviousOwnersState)
{
    const std::vector<std::function<void()>> changes = ownerChanges();
    for (std::size_t i = 0; i < changes.size(); ++i) {
        SCOPED_TRACE(i);
        makeClient(std::nullopt);
        signIn(seed().admin);
        QPointer<Session> first = keeper->current();
        ASSERT_TRUE(first);
        first->userTime().configure(u"Asia/Tokyo"_s);
        EXPECT_EQ(Session::zoneOf(first.data()), u"Asia/Tokyo"_s);
        first->screenTracker().track(u"entries/journal-entries"_s);
        first->screenTracker().track(u"getting-started/companies"_s);
        ASSERT_EQ(first->screenTracker().queued(), 2);
        kv::UserPhoto::of(*first).set(u"https://cdn.example.com/admin.png"_s);
        const kv::PartyLogos::Fetch logos = [](QString) -> QCoro::Task<std::vector<kv::Json>> {
            co_return std::vector<kv::Json>{
                kv::Json{{"id", 7}, {"name", "Dupont"}, {"url", "https://cdn.example.com/7.png"}}};
        };
        kvtest::run(first->partyLogos().ensure(logos, u"tokA"_s));
        ASSERT_TRUE(first->partyLogos().lookup(u"7"_s, std::nullopt));

        changes[i]();
        EXPECT_FALSE(first);
        Session* next = keeper->current();
        ASSERT_NE(next, nullptr);
        EXPECT_EQ(next->userTime().zone.value(), kv::UserTime::defaultZone());
        EXPECT_EQ(next->screenTracker().queued(), 0);
        EXPECT_FALSE(next->screenTracker().currentScreen());
        EXPECT_FALSE(next->partyLogos().lookup(u"7"_s, std::nullopt));
        // Whatever way the owner changed, their photo went with their session.
        EXPECT_FALSE(kv::UserPhoto::of(*next).url.value());
        EXPECT_EQ(client->screenTracker(), &next->screenTracker());
        EXPECT_EQ(client->userTime(), &next->userTime());
        // The next case makes a new client: this one's calls end first.
        kvtest::runUntil([this] { return client->httpClient()->inFlight() == 0; });
    }
}

// The offline layer outlives every session: what it keeps in memory for a user (the data scope,
// the notice of answers served from the cache, the last synchronisation, the operation under
// way) goes with them, and the next user finds it at their own scope, whichever way they came.
TEST_F(SessionTest, TheOfflineLayerKeepsNothingOfThePreviousOwner)
{
    const std::vector<std::function<void()>> changes = ownerChanges();
    for (std::size_t i = 0; i < changes.size(); ++i) {
        SCOPED_TRACE(i);
        makeClient(std::nullopt);
        QTemporaryDir dir;
        kv::LocalStoreOptions options;
        options.folder = dir.filePath(u"kestravon_offline"_s);
        options.secrets = &vault;
        auto store = kvtest::run(kv::LocalStore::bootstrap(options));
        ASSERT_TRUE(store.value && (*store.value)->available());
        // Followed as the program does, without the request hook or the engine running.
        kv::OfflineHub hub(*store.value, u"device"_s, kvtest::offlineContracts());
        hub.followClient(*client);

        signIn(seed().admin);
        const QString first = keeper->current()->userId();
        ASSERT_EQ(hub.userScope(), first);
        const QDateTime synced(QDate(2025, 3, 14), QTime(9, 30), Qt::UTC);
        hub.engine().setLastSyncAt(synced);
        hub.noteServedFromCache(synced);
        const QString operation = hub.currentOperationId(true);
        hub.refreshStatus();
        ASSERT_EQ(hub.status().lastSyncAt, synced);

        changes[i]();
        const QString next = keeper->current()->userId();
        ASSERT_NE(next, first);
        EXPECT_EQ(hub.userScope(), next);
        EXPECT_FALSE(hub.status().lastSyncAt);
        EXPECT_FALSE(hub.cacheNotice());
        EXPECT_NE(hub.currentOperationId(false), operation);
        EXPECT_EQ(hub.status().conflicts, 0);
        EXPECT_FALSE(hub.status().lastError);

        kvtest::run(hub.store().flush());
        kvtest::runUntil([this] { return client->httpClient()->inFlight() == 0; });
        client->setOffline(nullptr);
    }
}

// A keyring still locked as the program starts gives the offline store no key: it waits. The
// person unlocks the keyring to sign in (the token is kept there), and that sign-in opens the
// store, with the signed-in user's scope, for the hub that follows the client as the program's does.
TEST_F(SessionTest, TheSignInAfterTheKeyringIsUnlockedOpensTheStoreThatWaited)
{
    QTemporaryDir dir;
    kv::LocalStoreOptions options;
    options.folder = dir.filePath(u"kestravon_offline"_s);
    options.secrets = &vault;
    vault.failReads = true;
    auto store = kvtest::run(kv::LocalStore::bootstrap(options));
    ASSERT_TRUE(store.value && (*store.value)->waitsForKey());
    kv::OfflineHub hub(*store.value, u"device"_s, kvtest::offlineContracts());
    hub.followClient(*client);
    vault.failReads = false;
    // Nothing asks the keyring again before a reason to.
    EXPECT_TRUE(hub.store().waitsForKey());

    signIn(seed().admin);
    ASSERT_TRUE(kvtest::runUntil([&] { return hub.store().available(); }));
    EXPECT_TRUE(hub.status().storeAvailable);
    EXPECT_EQ(hub.userScope(), keeper->current()->userId());
    EXPECT_EQ(hub.store().readMeta(u"session"_s), (kv::Json{{"user_id", keeper->current()->userId().toStdString()}}));

    kvtest::run(hub.store().flush());
    kvtest::runUntil([this] { return client->httpClient()->inFlight() == 0; });
    client->setOffline(nullptr);
}

// A password typed for one user waits for the offer to save it in that sign-in only: a sign-in
// screen closed while its request ran leaves nothing that the next user's session offers.
TEST_F(SessionTest, ALoginTypedForOneUserIsNeverOfferedToTheNext)
{
    kv::CredentialVault credentials(vault, prefs);
    kvtest::FakeOwnerCheck owner;
    kvtest::FakeClock clock;
    int asked = 0;
    kv::DeviceSession::Hooks deviceHooks;
    deviceHooks.askSave = [&](QString) -> QCoro::Task<std::optional<bool>> {
        ++asked;
        co_return true;
    };
    deviceHooks.ownerCheck = &owner;
    deviceHooks.vault = &credentials;
    deviceHooks.tickers = clock.factory();
    deviceHooks.sleep = [](std::chrono::milliseconds) -> QCoro::Task<void> { co_return; };
    kv::DeviceSession devices(*client, deviceHooks);
    devices.start();
    kv::SignInFlow::Hooks flowHooks;
    flowHooks.ownerCheck = &owner;
    flowHooks.vault = &credentials;
    const QString password = QString::fromStdString(service().options().seed.password);
    const QString adminEmail = QString::fromStdString(seed().admin.email);
    const QString otherEmail = QString::fromStdString(seed().collaborator.email);

    signIn(seed().admin);
    kvtest::run(client->logout());
    {
        auto screenFlow = std::make_unique<kv::SignInFlow>(*client, flowHooks);
        QCoro::Task<void> typed = screenFlow->submit(adminEmail, u"not-the-password"_s);
        screenFlow.reset();
        kvtest::run(std::move(typed));
    }
    ASSERT_FALSE(client->loggedIn().value());

    // Another user, first by a way that offers nothing (a restored or adopted session), then
    // by a typed password, whose offer is the only one.
    signIn(seed().collaborator);
    kvtest::run(client->logout());
    kv::SignInFlow flow(*client, flowHooks);
    kvtest::run(flow.submit(otherEmail, password));
    ASSERT_TRUE(client->loggedIn().value());
    ASSERT_TRUE(kvtest::runUntil([&] { return credentials.savedEmail().has_value(); }));
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(credentials.savedEmail(), otherEmail);
    devices.stop();
}

TEST_F(SessionTest, TheDemoRunsInASessionOfItsOwnAndTheFlagEndsWithIt)
{
    signIn(seed().admin);
    QPointer<Session> own = keeper->current();
    int demoChanges = 0;
    const kvtest::ScopedConnection listening =
        QObject::connect(client.get(), &ApiClient::demoChanged, [&] { ++demoChanges; });

    kvtest::run(client->demo().startDemo());
    EXPECT_FALSE(own);
    QPointer<Session> demo = keeper->current();
    ASSERT_TRUE(demo);
    EXPECT_TRUE(demo->demo().active.value());
    EXPECT_TRUE(client->demoActive());

    kvtest::run(client->demo().exitDemo());
    EXPECT_FALSE(demo);
    ASSERT_NE(keeper->current(), nullptr);
    EXPECT_FALSE(keeper->current()->demo().active.value());
    EXPECT_FALSE(client->demoActive());
    EXPECT_EQ(demoChanges, 2);
    ASSERT_TRUE(keeper->current()->user());
    EXPECT_EQ(keeper->current()->user()->email, QString::fromStdString(seed().admin.email));
}

TEST_F(SessionTest, TheDemoFlagDoesNotSurviveASignOut)
{
    kvtest::run(client->demo().startDemo());
    ASSERT_TRUE(client->demoActive());
    kvtest::run(client->demo().exitDemo());
    EXPECT_FALSE(client->loggedIn().value());
    EXPECT_EQ(keeper->current(), nullptr);

    signIn(seed().admin);
    ASSERT_NE(keeper->current(), nullptr);
    EXPECT_FALSE(keeper->current()->demo().active.value());
    EXPECT_EQ(keeper->current()->demo().blocked.value(), 0);
}

TEST_F(SessionTest, ALinkWaitsForASessionButNotForTheNextUser)
{
    // Received while signed out: the next session takes it.
    links.accept(kOpenLink);
    signIn(seed().admin);
    ASSERT_NE(keeper->current(), nullptr);
    EXPECT_TRUE(keeper->current()->links().openPending.value());
    EXPECT_FALSE(links.openPending.value());

    // Still waiting at sign-out (the window was locked): it goes with the session.
    kvtest::run(client->logout());
    signIn(seed().collaborator);
    ASSERT_NE(keeper->current(), nullptr);
    EXPECT_FALSE(keeper->current()->links().openPending.value());

    // Received while signed in: straight into the session.
    links.accept(kOpenLink);
    EXPECT_TRUE(keeper->current()->links().openPending.value());
}

// The photo is asked once per user, never for the demo; an answer overtaken by a photo chosen
// meanwhile is dropped.
TEST_F(SessionTest, ThePhotoIsAskedOncePerUserAndNeverInTheDemo)
{
    signIn(seed().admin);
    Session* session = keeper->current();
    ASSERT_TRUE(session);
    service().forceAnswer(
        "/v1/messenger/avatar",
        {.status = 200, .body = kvts::Json{{"available", true}, {"avatar", "https://cdn.example.com/a.png"}}});
    kv::UserPhoto& photo = kv::UserPhoto::of(*session);
    kvtest::run(photo.load(*client, *session));
    EXPECT_EQ(photo.url.value(), u"https://cdn.example.com/a.png"_s);
    kvtest::run(photo.load(*client, *session)); // a second button of the same user
    EXPECT_EQ(service().requestsTo("/v1/messenger/avatar").size(), 1u);

    // Signed out and in again as the same user: a new session asks again.
    kvtest::run(client->logout());
    signIn(seed().admin);
    Session* again = keeper->current();
    ASSERT_TRUE(again);
    auto loading = kv::UserPhoto::of(*again).load(*client, *again);
    kv::UserPhoto::of(*again).set(std::nullopt); // removed while the answer is on its way
    kvtest::run(std::move(loading));
    EXPECT_EQ(service().requestsTo("/v1/messenger/avatar").size(), 2u);
    EXPECT_FALSE(kv::UserPhoto::of(*again).url.value());

    kvtest::run(client->logout());
    kvtest::run(client->demo().startDemo());
    Session* demo = keeper->current();
    ASSERT_TRUE(demo);
    kvtest::run(kv::UserPhoto::of(*demo).load(*client, *demo));
    EXPECT_EQ(service().requestsTo("/v1/messenger/avatar").size(), 2u);
}

TEST_F(SessionTest, AttachmentsGoFirstAndWithTheSession)
{
    kvtest::run(client->demo().startDemo());
    std::vector<QString> events;
    Session* session = keeper->current();
    ASSERT_NE(session, nullptr);
    Attached& attached = session->attach(std::make_unique<Attached>(*session, events));
    EXPECT_EQ(session->attachment<Attached>(), &attached);
    EXPECT_EQ(session->attachment<int>(), nullptr);

    kvtest::run(client->demo().exitDemo());
    // Destroyed while the session's hubs still stood.
    EXPECT_EQ(events, std::vector<QString>{u"gone in demo"_s});
}

// A preview copy another program opened stays while the user works and goes when the session
// does: at the program's end (the sign-out work alone), at a sign-out, or with a session that
// ends without one. A copy only previewed is its preview's to remove; a saved file is the user's.
TEST_F(SessionTest, PreviewCopiesHandedToAnotherProgramGoWithTheSession)
{
    enum class End { programEnd, signOut, sessionGone };
    struct Case {
        const char* name;
        End end;
    };
    QTemporaryDir previews;
    QTemporaryDir saves;
    kvtest::RecordingDesktop desktop;
    kv::ChannelMessenger messenger;
    kv::MethodChannel host{&messenger, kv::ChannelSide::Host, QString(kv::channel_name::files)};
    host.setMethodCallHandler(kv::MethodChannel::SyncHandler([&saves](kv::MethodCall call) {
        if (call.method == u"saveDialog"_s)
            return kv::ChannelResult::success(saves.filePath(call.arguments.toMap().value(u"fileName"_s).toString()));
        return kv::ChannelResult::notImplemented();
    }));
    kv::FileSaver& saver = kv::FileSaver::instance();
    saver.attach(&messenger);
    saver.setSystem(&desktop);
    saver.setPreviewFolder(previews.path());
    const QByteArray pdf("%PDF-1.4 facture");
    for (const Case& c : {Case{"the program's end", End::programEnd}, Case{"a sign-out", End::signOut},
                          Case{"a session gone without its sign-out", End::sessionGone}}) {
        SCOPED_TRACE(c.name);
        signIn(seed().admin);
        QPointer<Session> session = keeper->current();
        ASSERT_TRUE(session);
        const auto handed = kvtest::run(saver.writeTempFile(u"facture-ouverte.pdf"_s, pdf));
        const auto shown = kvtest::run(saver.writeTempFile(u"facture-montree.pdf"_s, pdf));
        const auto saved = kvtest::run(saver.saveFile(u"facture.pdf"_s, pdf, u"Enregistrer"_s));
        ASSERT_TRUE(handed.value && shown.value && saved.value && saved.value->path);
        EXPECT_EQ(kvtest::run(saver.openFile(*handed.value)).value, std::optional<bool>(true));
        EXPECT_EQ(kvtest::run(saver.openFile(*saved.value->path)).value, std::optional<bool>(true));
        EXPECT_TRUE(QFile::exists(*handed.value)) << "the other program reads it while the user works";

        switch (c.end) {
        case End::programEnd:
            kvtest::run(kv::SignOutWork::of(*session).finish());
            EXPECT_TRUE(session) << "the user stays signed in for the next start";
            break;
        case End::signOut:
            kvtest::run(kv::signOut(*client, session));
            break;
        case End::sessionGone:
            kvtest::run(client->logout());
            break;
        }
        EXPECT_FALSE(QFile::exists(*handed.value));
        EXPECT_TRUE(QFile::exists(*shown.value));
        EXPECT_TRUE(QFile::exists(*saved.value->path));
        if (keeper->current())
            kvtest::run(client->logout());
        QFile::remove(*shown.value);
        QFile::remove(*saved.value->path);
    }
    saver.attach(nullptr);
    saver.setSystem(nullptr);
    saver.setPreviewFolder(QString());
    saver.resetForTests();
}

TEST_F(SessionTest, ARefusedDemoActionCountsInTheCurrentSessionOnly)
{
    kvtest::run(client->demo().startDemo());
    Session* session = keeper->current();
    ASSERT_NE(session, nullptr);
    Q_EMIT client->demoActionRefused();
    EXPECT_EQ(session->demo().blocked.value(), 1);
}

} // namespace
