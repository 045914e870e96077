// The start-up order with fake steps: links first and awaited last, the offline hub's
// fallback, a keychain that has nothing to say, and a failed step shown instead of thrown.
#include <QDir>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

#include "frame_fixture.h"
#include "kit/controls/message_bar.h"
#include "l10n/strings.h"
#include "offline/offline_texts.h"
#include "services/endpoints/demo.h"
#include "shell/root_view.h"
#include "shell/startup.h"
#include "shell/startup_view.h"
#include "support/features.h"
#include "support/run_task.h"
#include "support/scoped_connection.h"
#include "support/screen_theme.h"
#include "support/wait.h"
#include "util/async.h"

using namespace kv;
using namespace Qt::StringLiterals;

namespace {

class StartupTest : public ::testing::Test {
protected:
    void SetUp() override { frametest::resetProcessState(); }

    // Every step records its name; the links wait at `linksGate` until the test opens it.
    StartupSteps recording()
    {
        StartupSteps steps;
        auto step = [this](QString name) {
            return [this, name]() -> QCoro::Task<void> {
                order << name;
                co_return;
            };
        };
        steps.launchLinks = [this]() -> QCoro::Task<void> {
            order << u"links started"_s;
            // A link that arrives while the later steps run is pending before the root view.
            SignInLinkHub::instance().accept(u"kestravon://open/company/abc"_s);
            co_await linksGate->wait(std::chrono::minutes(1));
            order << u"links done"_s;
        };
        steps.openPreferences = step(u"preferences"_s);
        steps.restoreLanguage = step(u"language"_s);
        steps.restoreAppearance = step(u"appearance"_s);
        steps.loadDock = step(u"dock"_s);
        steps.bootstrapOfflineHub = [this]() -> QCoro::Task<void> {
            order << u"hub"_s;
            if (hubFails)
                throw std::runtime_error("store unreadable");
            co_return;
        };
        steps.createClient = [this]() -> QCoro::Task<ApiClient*> {
            order << u"client"_s;
            // The keychain answers nothing: no stored token, so the client starts signed out.
            std::optional<QString> token = co_await ApiClient::loadToken(env.prefs, env.vault);
            env.client = std::make_unique<ApiClient>(ApiClient::dioFor(u"http://127.0.0.1:1"_s), env.prefs, env.vault,
                                                     env.device, token);
            co_return env.client.get();
        };
        steps.initDemo = [this](ApiClient& client) -> QCoro::Task<void> {
            order << u"demo"_s;
            co_await client.demo().initDemo();
        };
        return steps;
    }

    QStringList order;
    std::shared_ptr<Gate> linksGate = std::make_shared<Gate>();
    // Never opened: what a step waits at when the outside never answers.
    std::shared_ptr<Gate> hang = std::make_shared<Gate>();
    bool hubFails = false;
    frametest::OfflineClient env;
};

TEST_F(StartupTest, RunsTheStepsInOrderAndWaitsForTheLinksLast)
{
    env.prefs.setString(ApiClient::kDemoTokenKey, u"left-by-an-earlier-run"_s);
    std::optional<StartupResult> result;
    launch([&]() -> QCoro::Task<void> { result = co_await runStartup(recording()); }, u"test start-up"_s);

    ASSERT_TRUE(kvtest::runUntil([&] { return order.contains(u"demo"_s); }));
    kvtest::drainEvents();
    EXPECT_FALSE(result) << "the start-up must wait for the launch links";
    // The link is already pending although the root view does not exist yet.
    EXPECT_TRUE(SignInLinkHub::instance().panelPending.value().has_value());

    linksGate->open();
    ASSERT_TRUE(kvtest::runUntil([&] { return result.has_value(); }));
    EXPECT_EQ(order, (QStringList{u"links started"_s, u"preferences"_s, u"language"_s, u"appearance"_s, u"dock"_s,
                                  u"hub"_s, u"client"_s, u"demo"_s, u"links done"_s}));
    EXPECT_TRUE(result->offlineHub);
    ASSERT_EQ(result->client, env.client.get());
    EXPECT_FALSE(result->client->loggedIn().value());
    EXPECT_FALSE(env.prefs.contains(ApiClient::kDemoTokenKey)) << "a demo session never survives a restart";
}

TEST_F(StartupTest, AFailingOfflineHubLeavesTheApplicationOnlineOnly)
{
    hubFails = true;
    linksGate->open();
    auto out = kvtest::run(runStartup(recording()));
    ASSERT_TRUE(out.value) << "the hub's failure must not stop the start-up";
    EXPECT_FALSE(out.value->offlineHub);
    EXPECT_NE(out.value->client, nullptr);
    EXPECT_TRUE(order.contains(u"client"_s));
}

TEST_F(StartupTest, WithoutAnOfflineHubTheStepIsSkipped)
{
    linksGate->open();
    StartupSteps steps = recording();
    steps.bootstrapOfflineHub = nullptr;
    auto out = kvtest::run(runStartup(std::move(steps)));
    ASSERT_TRUE(out.value);
    EXPECT_FALSE(out.value->offlineHub);
    EXPECT_FALSE(order.contains(u"hub"_s));
}

TEST_F(StartupTest, AnyOtherFailedStepIsNamedAndShownNotThrownIntoTheLoop)
{
    linksGate->open();
    struct Case {
        QString failing;
        QString step;
    };
    for (const Case& c :
         {Case{u"dock"_s, u"dock"_s}, Case{u"client"_s, u"service client"_s}, Case{u"language"_s, u"language"_s}}) {
        SCOPED_TRACE(c.failing.toStdString());
        order.clear();
        StartupSteps steps = recording();
        auto fail = []() -> QCoro::Task<void> {
            throw std::runtime_error("broken");
            co_return;
        };
        if (c.failing == u"dock"_s)
            steps.loadDock = fail;
        else if (c.failing == u"language"_s)
            steps.restoreLanguage = fail;
        else
            steps.createClient = []() -> QCoro::Task<ApiClient*> {
                throw std::runtime_error("broken");
                co_return nullptr;
            };
        auto out = kvtest::run(runStartup(steps));
        auto error = out.errorAs<StartupError>();
        ASSERT_TRUE(error);
        EXPECT_EQ(error->step(), c.step);

        // The window then says so; the process goes on.
        StartupView view(std::make_unique<FeatureRegistry>());
        bool finished = false;
        QObject::connect(&view, &StartupView::finished, [&] { finished = true; });
        view.start(steps);
        ASSERT_TRUE(kvtest::runUntil([&] { return finished; }));
        EXPECT_TRUE(view.failed());
        EXPECT_EQ(view.rootView(), nullptr);
        auto* detail = view.findChild<QLabel*>(u"startupFailureDetail"_s);
        ASSERT_NE(detail, nullptr);
        EXPECT_TRUE(detail->text().contains(c.step));
    }
}

// The offline store set aside at this start (its key gone, or its data damaged), or
// closed for a folder it cannot write in: said over the first screen, in the window's
// language, until the user has read it; a store that opened as it was says nothing.
class StoreNoticeAtStartTest : public StartupTest {
protected:
    // Starts the window with the store's notice; the bar it shows, or none.
    MessageBar* start(StartupView& view, const StoreNotice& notice)
    {
        linksGate->open();
        StartupSteps steps = recording();
        steps.storeNotice = [notice] { return notice; };
        // The view takes the client it shows as its child, so it is not the fixture's.
        steps.createClient = [this]() -> QCoro::Task<ApiClient*> {
            std::optional<QString> token = co_await ApiClient::loadToken(env.prefs, env.vault);
            auto* client =
                new ApiClient(ApiClient::dioFor(u"http://127.0.0.1:1"_s), env.prefs, env.vault, env.device, token);
            co_return client;
        };
        bool finished = false;
        const kvtest::ScopedConnection listening =
            QObject::connect(&view, &StartupView::finished, [&] { finished = true; });
        view.resize(1000, 680);
        view.show();
        view.start(steps);
        EXPECT_TRUE(kvtest::runUntil([&] { return finished; }));
        kvtest::drainEvents();
        return view.rootView() ? MessageBar::current(view.rootView()) : nullptr;
    }

    static StoreNotice keyLost()
    {
        return {StoreNotice::Kind::KeyLost, u"/home/ann/.local/share/kestravon_offline/damaged/20261217T101500Z"_s, 3,
                0};
    }
};

TEST_F(StoreNoticeAtStartTest, SaysHowManyChangesWereLostAndWhereTheStoreWent)
{
    struct Case {
        const char* name;
        StoreNotice notice;
        QStringList shows;
    };
    const Case cases[] = {
        {"key lost",
         keyLost(),
         {u"trousseau"_s, u"/home/ann/.local/share/kestravon_offline/damaged/20261217T101500Z"_s,
          u"3 modifications en attente d'envoi n'ont pas pu être lues"_s}},
        {"damaged",
         {StoreNotice::Kind::Damaged, u"/data/kestravon_offline/damaged/20261218T010000Z"_s, 1, 4},
         {u"endommagées"_s, u"/data/kestravon_offline/damaged/20261218T010000Z"_s, u"4 modifications"_s,
          u"1 modification en attente d'envoi n'a pas pu être lue"_s}},
        {"read-only folder",
         {StoreNotice::Kind::ReadOnly, u"/media/ro/kestravon_offline"_s, 0, 0},
         {u"lecture seule"_s, u"/media/ro/kestravon_offline"_s}},
        {"full disk",
         {StoreNotice::Kind::DiskFull, u"/data/kestravon_offline"_s, 0, 0},
         {u"plein"_s, u"/data/kestravon_offline"_s}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartupView view(std::make_unique<FeatureRegistry>());
        MessageBar* bar = start(view, c.notice);
        ASSERT_NE(bar, nullptr);
        for (const QString& fragment : c.shows)
            EXPECT_TRUE(bar->text().contains(fragment))
                << bar->text().toStdString() << " lacks " << fragment.toStdString();
        EXPECT_TRUE(bar->isVisible());
        // It stays until read: longer than the notices that pass on their own.
        EXPECT_GE(bar->timer().remainingTime(), 60 * 1000);
        ASSERT_NE(bar->actionButton(), nullptr);
        QPointer<MessageBar> shown(bar);
        bar->actionButton()->click();
        EXPECT_TRUE(kvtest::runUntil([&] { return !shown || !shown->isVisible(); }));
    }
    StartupView quiet(std::make_unique<FeatureRegistry>());
    EXPECT_EQ(start(quiet, StoreNotice{}), nullptr);
}

// Pictures for a look by eye: the notices of a lost key and of a damaged store (the longest)
// over the real sign-in screen, in the light and the dark theme, in French and German.
TEST_F(StoreNoticeAtStartTest, Pictures)
{
    const QString shots = shotDir();
    if (shots.isEmpty())
        GTEST_SKIP() << "KV_SHOT_DIR not set";
    QDir().mkpath(shots);
    kvtest::registerFeatures();
    for (const QString& language : {u"fr"_s, u"de"_s}) {
        AppLocale::instance().code.set(language);
        const std::pair<QString, StoreNotice> notices[] = {
            {u"key-lost"_s, keyLost()},
            {u"damaged"_s,
             {StoreNotice::Kind::Damaged, u"/home/ann/.local/share/kestravon_offline/damaged/20261217T101500Z"_s, 2,
              4}},
        };
        for (const auto& [name, notice] : notices) {
            for (const QString& theme : {u"papier"_s, u"encre"_s}) {
                useTheme(theme);
                StartupView view(std::make_unique<FeatureRegistry>());
                MessageBar* bar = start(view, notice);
                ASSERT_NE(bar, nullptr);
                kvtest::drainEvents();
                EXPECT_TRUE(kvtest::savePicture(view.grab(), shots + u"/store-notice-"_s + name + u'-' + language + u'-'
                                                                 + theme + u".png"_s));
            }
        }
    }
    useTheme(u"papier"_s);
    AppLocale::instance().code.set(u"fr"_s);
}

TEST_F(StartupTest, ALinkTaskThatFailsDoesNotStopTheStart)
{
    StartupSteps steps = recording();
    steps.launchLinks = []() -> QCoro::Task<void> {
        throw std::runtime_error("no host");
        co_return;
    };
    auto out = kvtest::run(runStartup(std::move(steps)));
    EXPECT_TRUE(out.value);
}

// Steps that wait on something outside the process and never hear back: the keyring of the
// demo step and the host's launch link degrade, the client as a whole names its step.
TEST_F(StartupTest, StepsThatNeverAnswerEndWithinTheirLimits)
{
    auto never = [this]() -> QCoro::Task<void> { co_await hang->wait(std::chrono::hours(1)); };
    {
        SCOPED_TRACE("links and demo");
        StartupSteps steps = recording();
        steps.launchLinks = never;
        steps.initDemo = [never](ApiClient&) { return never(); };
        steps.linksLimit = steps.demoLimit = std::chrono::milliseconds(20);
        auto out = kvtest::run(runStartup(std::move(steps)));
        ASSERT_TRUE(out.value);
        EXPECT_NE(out.value->client, nullptr);
    }
    {
        SCOPED_TRACE("client");
        StartupSteps steps = recording();
        linksGate->open();
        steps.createClient = [never]() -> QCoro::Task<ApiClient*> {
            co_await never();
            co_return nullptr;
        };
        steps.clientLimit = std::chrono::milliseconds(20);
        auto out = kvtest::run(runStartup(std::move(steps)));
        auto error = out.errorAs<StartupError>();
        ASSERT_TRUE(error);
        EXPECT_EQ(error->step(), u"service client"_s);
    }
    {
        SCOPED_TRACE("dock");
        StartupSteps steps = recording();
        steps.loadDock = never;
        steps.dockLimit = std::chrono::milliseconds(20);
        auto out = kvtest::run(runStartup(std::move(steps)));
        auto error = out.errorAs<StartupError>();
        ASSERT_TRUE(error);
        EXPECT_EQ(error->step(), u"dock"_s);
    }
}

TEST(StartupLanguage, StoredThenSystemThenFrench)
{
    struct Case {
        QString stored, system, expected;
    };
    for (const Case& c :
         {Case{u"nl"_s, u"de"_s, u"nl"_s}, Case{QString(), u"de"_s, u"de"_s}, Case{u"xx"_s, u"en"_s, u"en"_s},
          Case{QString(), u"ja"_s, u"fr"_s}, Case{u"it"_s, u"es"_s, u"fr"_s}}) {
        EXPECT_EQ(startupLanguage(c.stored, c.system), c.expected)
            << c.stored.toStdString() << "/" << c.system.toStdString();
    }
}

} // namespace

namespace {

// The menu bar sits above the root view in the window: it reads the workspace tabs (its View
// menu) from the same registry the root view shows them from.
TEST(StartupViewRegistry, EverythingInTheWindowFindsTheRegistry)
{
    auto owned = std::make_unique<kv::FeatureRegistry>();
    kv::FeatureRegistry* registry = owned.get();
    kvtest::registerLinkedFeatures(*registry);
    kv::StartupView view(std::move(owned));
    QWidget menuBarPlace(&view);
    EXPECT_EQ(kv::FeatureRegistry::of(&menuBarPlace), registry);
    EXPECT_NE(kv::Shortcuts::first(kv::FeatureRegistry::shortcutRowsOf(&menuBarPlace), u"go_dashboard"_s), nullptr);
}

} // namespace
