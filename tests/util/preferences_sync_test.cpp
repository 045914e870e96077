// Preference synchronisation: who wins at a pull, that one user's values never reach another
// account, and that a burst of changes gives one push while applying server values gives none.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

#include "support/fake_clock.h"
#include "support/run_task.h"
#include "util/app_preferences.h"
#include "util/async.h"
#include "util/preferences.h"
#include "util/preferences_sync.h"

using namespace Qt::StringLiterals;
using Json = nlohmann::ordered_json;

namespace {

using FakeTimer = kvtest::ManualDebounce;

// The service's copy of one user's preferences. With `hold` on, each read waits for
// answer() before it answers.
struct Server {
    std::optional<Json> object;
    std::vector<Json> puts;
    bool failRead = false;
    bool hold = false;
    std::vector<std::shared_ptr<kv::Gate>> held;

    ~Server() { answer(); }

    kv::PreferencesSync::Fetch fetch()
    {
        return [this]() -> QCoro::Task<std::optional<Json>> {
            if (hold) {
                auto gate = std::make_shared<kv::Gate>();
                held.push_back(gate);
                co_await gate->wait(std::chrono::hours(1));
            }
            if (failRead)
                throw std::runtime_error("offline");
            co_return object;
        };
    }
    void answer()
    {
        auto gates = std::move(held);
        held.clear();
        for (auto& g : gates)
            g->open();
        kvtest::drainEvents();
    }
    kv::PreferencesSync::Save save()
    {
        return [this](Json values) -> QCoro::Task<void> {
            puts.push_back(values);
            object = values;
            co_return;
        };
    }
};

class PreferencesSyncTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        prefs.tourKey.set({});
        prefs.onGridStatesReplaced = nullptr;
        prefs.init(&store);
        auto t = std::make_unique<FakeTimer>();
        timer = t.get();
        sync.setTimer(std::move(t));
    }
    void TearDown() override
    {
        sync.disconnect();
        prefs.init(nullptr);
        prefs.tourKey.set({});
    }
    void connect(Server& server, const QString& user)
    {
        auto out = kvtest::run(sync.connect(server.fetch(), server.save(), user));
        ASSERT_TRUE(out.done);
    }
    // Starts a connection without waiting for it; `done` is set when it has finished.
    static QCoro::Task<void> connectLater(kv::PreferencesSync& sync, Server& server, QString user,
                                          std::shared_ptr<bool> done)
    {
        co_await sync.connect(server.fetch(), server.save(), std::move(user));
        *done = true;
    }

    kv::Preferences store;
    kv::AppPreferences& prefs = kv::AppPreferences::instance();
    kv::PreferencesSync sync; // as one session owns it
    FakeTimer* timer = nullptr;
};

TEST_F(PreferencesSyncTest, NewDeviceTakesTheServerValuesAndPushesNothing)
{
    Server server;
    server.object = Json::parse(R"({"theme":"encre","density":"comfortable","font_scale":1.2})");
    connect(server, u"7"_s);
    EXPECT_EQ(prefs.current().themeId, u"encre"_s);
    EXPECT_EQ(prefs.current().density, kv::Density::comfortable);
    EXPECT_EQ(store.value(u"kestravon.appearance.theme"_s), Json("encre"));
    EXPECT_TRUE(server.puts.empty());
    EXPECT_FALSE(timer->pending()); // applying server values schedules no push
    EXPECT_EQ(prefs.syncUser(), u"7"_s);
    EXPECT_EQ(prefs.tourKey.value(), u"7"_s);
}

TEST_F(PreferencesSyncTest, ServerWithoutObjectIsSeededWithTheLocalValues)
{
    prefs.setThemeId(u"ocean"_s);
    Server server;
    connect(server, u"7"_s);
    ASSERT_EQ(server.puts.size(), 1u);
    EXPECT_EQ(server.puts[0].at("theme"), Json("ocean"));
    EXPECT_FALSE(prefs.syncDirty());
}

TEST_F(PreferencesSyncTest, DirtyChangesOfTheSameUserWin)
{
    prefs.setSyncUser(u"7"_s);
    prefs.setThemeId(u"sable"_s);
    prefs.setSyncDirty(true);
    Server server;
    server.object = Json::parse(R"({"theme":"ocean"})");
    connect(server, u"7"_s);
    EXPECT_EQ(prefs.current().themeId, u"sable"_s);
    ASSERT_EQ(server.puts.size(), 1u);
    EXPECT_EQ(server.puts[0].at("theme"), Json("sable"));
    EXPECT_FALSE(prefs.syncDirty());
}

TEST_F(PreferencesSyncTest, AnotherUsersChangesNeverReachTheNewAccount)
{
    prefs.setSyncUser(u"7"_s);
    prefs.setThemeId(u"sable"_s);
    prefs.setSyncDirty(true);

    Server other; // user 8 has nothing on the server yet
    connect(other, u"8"_s);
    EXPECT_TRUE(other.puts.empty());
    EXPECT_FALSE(prefs.syncDirty());
    EXPECT_EQ(prefs.syncUser(), u"8"_s);

    // Meanwhile user 8 saved preferences from another device: the next connection takes them
    // instead of pushing what user 7 left on this one.
    sync.disconnect();
    other.object = Json::parse(R"({"theme":"fjord"})");
    connect(other, u"8"_s);
    EXPECT_TRUE(other.puts.empty());
    EXPECT_EQ(prefs.current().themeId, u"fjord"_s);
}

TEST_F(PreferencesSyncTest, AnotherUserWithAServerObjectReplacesDirtyValues)
{
    prefs.setSyncUser(u"7"_s);
    prefs.setThemeId(u"sable"_s);
    prefs.setSyncDirty(true);
    Server other;
    other.object = Json::parse(R"({"theme":"minuit"})");
    connect(other, u"8"_s);
    EXPECT_EQ(prefs.current().themeId, u"minuit"_s);
    EXPECT_TRUE(other.puts.empty());
    EXPECT_FALSE(prefs.syncDirty());
}

TEST_F(PreferencesSyncTest, APullOvertakenByAChangeOfUserIsDropped)
{
    // User 7 left unsent changes; user 8 signs in while 7's pull still waits for its answer.
    // Whether 8's own answer comes before or after 7's, nothing of 7 reaches 8's account or
    // settles over 8's state.
    for (const bool newAnswersFirst : {true, false}) {
        SCOPED_TRACE(newAnswersFirst ? "the new user's answer first" : "the old user's answer first");
        prefs.setSyncUser(u"7"_s);
        prefs.setThemeId(u"sable"_s);
        prefs.setSyncDirty(true);
        Server oldUser;
        oldUser.hold = true; // nothing on the server: the pull would push 7's values
        Server newUser;
        newUser.hold = true;
        newUser.object = Json::parse(R"({"theme":"minuit"})");

        auto oldDone = std::make_shared<bool>(false);
        auto oldPull = connectLater(sync, oldUser, u"7"_s, oldDone);
        ASSERT_EQ(oldUser.held.size(), 1u);
        sync.disconnect(); // sign-out
        auto newDone = std::make_shared<bool>(false);
        auto newPull = connectLater(sync, newUser, u"8"_s, newDone);
        ASSERT_EQ(newUser.held.size(), 1u);

        if (newAnswersFirst) {
            newUser.answer();
            ASSERT_TRUE(*newDone);
        }
        oldUser.answer();
        ASSERT_TRUE(*oldDone);
        EXPECT_TRUE(newUser.puts.empty());
        EXPECT_TRUE(oldUser.puts.empty());
        if (!newAnswersFirst) {
            newUser.answer();
            ASSERT_TRUE(*newDone);
        }

        EXPECT_TRUE(newUser.puts.empty());
        EXPECT_TRUE(oldUser.puts.empty());
        EXPECT_EQ(prefs.current().themeId, u"minuit"_s);
        EXPECT_EQ(prefs.syncUser(), u"8"_s);
        EXPECT_FALSE(prefs.syncDirty());
        EXPECT_FALSE(timer->pending());
        sync.disconnect();
    }
}

TEST_F(PreferencesSyncTest, BurstOfChangesGivesOnePushWithTheLatestValues)
{
    Server server;
    server.object = Json::object();
    connect(server, u"7"_s);
    for (int i = 0; i < 10; ++i)
        prefs.setFontScale(0.85 + 0.05 * i);
    EXPECT_TRUE(server.puts.empty());
    EXPECT_TRUE(prefs.syncDirty());
    EXPECT_TRUE(timer->pending());
    ASSERT_FALSE(timer->delays.empty());
    EXPECT_EQ(timer->delays.back(), std::chrono::milliseconds(1000));
    timer->fire();
    kvtest::drainEvents();
    ASSERT_EQ(server.puts.size(), 1u);
    EXPECT_EQ(server.puts[0].at("font_scale"), Json(1.3));
    EXPECT_FALSE(prefs.syncDirty());

    prefs.setFontScale(1.3); // no change of value: nothing to push
    EXPECT_FALSE(timer->pending());
    prefs.setGridState(u"entries"_s, u"{\"w\":2}"_s); // a grid layout counts as a change
    EXPECT_TRUE(timer->pending());
}

TEST_F(PreferencesSyncTest, ReloadWhileAPushWaitsPushesInsteadOfApplying)
{
    Server server;
    server.object = Json::object();
    connect(server, u"7"_s);
    prefs.setThemeId(u"brume"_s);
    ASSERT_TRUE(timer->pending());
    server.object = Json::parse(R"({"theme":"encre"})");
    connect(server, u"7"_s);
    EXPECT_FALSE(timer->pending());
    ASSERT_EQ(server.puts.size(), 1u);
    EXPECT_EQ(server.puts[0].at("theme"), Json("brume"));
    EXPECT_EQ(prefs.current().themeId, u"brume"_s);
}

TEST_F(PreferencesSyncTest, FailedReadChangesNothingButKeepsListening)
{
    Server server;
    server.failRead = true;
    connect(server, u"7"_s);
    EXPECT_FALSE(prefs.syncUser().has_value());
    EXPECT_TRUE(server.puts.empty());
    prefs.setHighContrast(true);
    EXPECT_TRUE(timer->pending());
    sync.disconnect();
    EXPECT_FALSE(timer->pending());
    EXPECT_TRUE(prefs.syncDirty()); // the next connection of this user pushes
}

} // namespace
