// The handled marks: the bounded ordered set, what a received list reads as, the one delayed
// write of a burst of toggles, the device's copy against the service's, and toggles made while
// the service's copy is on its way.
#include <gtest/gtest.h>

#include <QCoro/QCoroSignal>

#include "features/messenger/logic/handled_set.h"
#include "features/messenger/logic/messenger_handled.h"
#include "support/fake_clock.h"
#include "support/run_task.h"
#include "util/preferences.h"

using namespace Qt::StringLiterals;
using namespace kv;
using namespace kv::messenger;

namespace {

// A service copy the test answers when it likes.
struct ManualFetch : QObject {
    Q_OBJECT
public:
    std::optional<Json> answer;
    int asked = 0;
    MessengerHandled::Fetch fn()
    {
        return [this]() -> QCoro::Task<Json> {
            ++asked;
            while (!answer)
                co_await qCoro(this, &ManualFetch::answered);
            co_return *answer;
        };
    }
    void give(Json a)
    {
        answer = std::move(a);
        Q_EMIT answered();
    }
Q_SIGNALS:
    void answered();
};

struct Fixture {
    Preferences prefs;
    kvtest::ManualDebounce* debounce = nullptr;
    std::unique_ptr<MessengerHandled> handled;
    std::vector<Json> written;
    int notified = 0;

    explicit Fixture(std::optional<Json> stored = std::nullopt)
    {
        if (stored)
            prefs.setValue(MessengerHandled::kMarksKey, *stored);
        handled = std::make_unique<MessengerHandled>(&prefs, [this] {
            auto d = std::make_unique<kvtest::ManualDebounce>();
            debounce = d.get();
            return d;
        });
        QObject::connect(handled.get(), &MessengerHandled::changed, [this] { ++notified; });
    }
    MessengerHandled::Save save()
    {
        return [this](Json p) -> QCoro::Task<void> {
            written.push_back(std::move(p));
            co_return;
        };
    }
    void loadWith(Json server)
    {
        const MessengerHandled::Fetch fetch = [server]() -> QCoro::Task<Json> { co_return server; };
        kvtest::run(handled->load(fetch, save()));
    }
};

} // namespace

TEST(MessengerHandledSet, KeepsTheLast500InMarkingOrder)
{
    HandledSet set;
    for (std::int64_t id = 1; id <= 501; ++id)
        set.add(id);
    EXPECT_EQ(set.ids().size(), 500u);
    EXPECT_FALSE(set.contains(1));
    EXPECT_TRUE(set.contains(2));
    // Marked again after unmarking: it goes to the end.
    set.remove(2);
    set.add(2);
    EXPECT_EQ(set.ids().back(), 2);
    EXPECT_EQ(HandledSet({5, 6, 5}).ids(), (std::vector<std::int64_t>{6, 5}));
}

TEST(MessengerHandledSet, ReadsWhatTheServiceOrTheDeviceHolds)
{
    struct Case {
        const char* what;
        Json value;
        std::vector<std::int64_t> ids;
    };
    const std::vector<Case> cases{
        {"texts, fractions, junk and null", Json::array({"12", 12.7, "abc", nullptr}), {12}},
        {"a negative text and a blank-padded one", Json::array({"-3", " 7 "}), {-3, 7}},
        {"not a list", Json{{"messenger_handled", {1}}}, {}},
        {"booleans read through their text", Json::array({true, 4}), {4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(HandledSet::parse(c.value).ids(), c.ids);
    }
}

TEST(MessengerHandledMarks, ThreeTogglesMakeOneWriteOfTheFinalSet)
{
    Fixture f;
    f.loadWith(Json::object());
    f.handled->toggle(1);
    f.handled->toggle(2);
    f.handled->toggle(1);
    EXPECT_TRUE(f.written.empty());
    EXPECT_EQ(f.debounce->delays.back(), MessengerHandled::kSaveDelay);
    f.debounce->fire();
    kvtest::runUntil([&] { return !f.written.empty(); });
    ASSERT_EQ(f.written.size(), 1u);
    EXPECT_EQ(f.written.front(), (Json{{"messenger_handled", {2}}}));
    // The device's copy is written at each toggle, as decimal texts.
    EXPECT_EQ(f.prefs.value(MessengerHandled::kMarksKey), std::optional<Json>(Json::array({"2"})));
}

TEST(MessengerHandledMarks, ServiceCopyAgainstTheDevicesCopy)
{
    struct Case {
        const char* what;
        Json server;
        std::vector<std::int64_t> ids;
    };
    const std::vector<Case> cases{
        {"no list on the service: the device's marks stay", Json{{"theme", "dark"}}, {4, 5}},
        {"an empty list clears them", Json{{"messenger_handled", Json::array()}}, {}},
        {"a list replaces them, no union", Json{{"messenger_handled", {9}}}, {9}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fixture f(Json::array({"4", "5"}));
        f.loadWith(c.server);
        EXPECT_EQ(f.handled->marks().ids(), c.ids);
    }
}

TEST(MessengerHandledMarks, ToggleDuringTheFetchIsAppliedOverTheFetchedSet)
{
    Fixture f;
    ManualFetch fetch;
    auto loading = f.handled->load(fetch.fn(), f.save());
    bool done = false;
    // The lambda is named: a coroutine started from a temporary one would read its
    // captures after the temporary is gone.
    const auto drive = [&]() -> QCoro::Task<void> {
        co_await std::move(loading);
        done = true;
    };
    auto driver = drive();
    kvtest::runUntil([&] { return fetch.asked == 1; });
    f.handled->toggle(7); // marked while the service's copy is on its way
    f.handled->toggle(3); // and 3, which the service copy holds, unmarked... after it is marked
    f.handled->toggle(3);
    fetch.give(Json{{"messenger_handled", {1, 3}}});
    kvtest::runUntil([&] { return done; });
    EXPECT_EQ(f.handled->marks().ids(), (std::vector<std::int64_t>{1, 7}));
    // The pending write carries the merged set.
    f.debounce->fire();
    kvtest::runUntil([&] { return !f.written.empty(); });
    EXPECT_EQ(f.written.back(), (Json{{"messenger_handled", {1, 7}}}));
}

TEST(MessengerHandledMarks, AnOlderFetchAnsweringLastIsNotApplied)
{
    // Two conversations opened one after the other: the first one's copy comes back last.
    Fixture f;
    ManualFetch older;
    ManualFetch newer;
    int done = 0;
    auto drive = [&](QCoro::Task<void> loading) -> QCoro::Task<void> {
        co_await std::move(loading);
        ++done;
    };
    auto first = drive(f.handled->load(older.fn(), f.save()));
    auto second = drive(f.handled->load(newer.fn(), f.save()));
    kvtest::runUntil([&] { return older.asked == 1 && newer.asked == 1; });
    newer.give(Json{{"messenger_handled", {5}}});
    kvtest::runUntil([&] { return done == 1; });
    EXPECT_EQ(f.handled->marks().ids(), std::vector<std::int64_t>{5});
    older.give(Json{{"messenger_handled", {1}}});
    kvtest::runUntil([&] { return done == 2; });
    EXPECT_EQ(f.handled->marks().ids(), std::vector<std::int64_t>{5});
}

TEST(MessengerHandledMarks, HideSettingStoredOnlyWhenItChanges)
{
    Fixture f;
    f.loadWith(Json::object());
    const int before = f.notified;
    f.handled->setHideHandled(false);
    EXPECT_EQ(f.notified, before);
    EXPECT_FALSE(f.prefs.contains(MessengerHandled::kHideKey));
    f.handled->setHideHandled(true);
    EXPECT_EQ(f.notified, before + 1);
    EXPECT_EQ(f.prefs.value(MessengerHandled::kHideKey), std::optional<Json>(true));
    // Never sent to the service.
    EXPECT_TRUE(f.written.empty());
}

TEST(MessengerHandledMarks, DeviceCopyReadOncePerRun)
{
    Fixture f(Json::array({"4"}));
    f.loadWith(Json::object());
    f.prefs.setValue(MessengerHandled::kMarksKey, Json::array({"8"}));
    f.loadWith(Json::object());
    EXPECT_EQ(f.handled->marks().ids(), std::vector<std::int64_t>{4});
}

#include "messenger_handled_test.moc"
