// The screen-view log: batches of at most 100 views, the next flush armed while views
// remain, and a reset that disarms it. The wait is shortened instead of waited for.
#include <gtest/gtest.h>

#include "security/screen_tracker.h"
#include "support/run_task.h"
#include "support/wait.h"

using namespace Qt::StringLiterals;

namespace {

class ScreenTrackerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        tracker.reset();
        tracker.setSender([this](kv::Json views) -> QCoro::Task<bool> {
            batches.push_back(views.size());
            co_return true;
        });
    }
    void TearDown() override
    {
        tracker.reset();
        tracker.setSender({});
        tracker.flushDelay = std::chrono::seconds(60);
    }
    void queue(int n)
    {
        for (int i = 0; i < n; ++i)
            tracker.record(
                kv::Json{{"screen", "entries/journal-entries"}, {"at", "2026-01-01T10:00:00Z"}, {"seconds", i}});
    }

    kv::ScreenTracker tracker;
    std::vector<std::size_t> batches;
};

} // namespace

TEST_F(ScreenTrackerTest, RearmsWhileViewsRemain)
{
    queue(150);
    kvtest::run(tracker.flush());
    EXPECT_EQ(batches, std::vector<std::size_t>{100});
    EXPECT_EQ(tracker.queued(), 50);
    // The next flush waits its full minute: nothing more goes out meanwhile.
    EXPECT_TRUE(tracker.flushArmed());
    kvtest::drainEvents();
    EXPECT_EQ(batches.size(), 1u);

    // With the wait shortened, the armed flush sends the rest and arms nothing more.
    tracker.flushDelay = std::chrono::milliseconds(1);
    kvtest::run(tracker.flush());
    EXPECT_EQ(batches, (std::vector<std::size_t>{100, 50}));
    EXPECT_FALSE(tracker.flushArmed());

    queue(230);
    kvtest::run(tracker.flush());
    EXPECT_TRUE(tracker.flushArmed());
    ASSERT_TRUE(kvtest::runUntil([&] { return batches.size() == 5u; }));
    EXPECT_EQ(batches, (std::vector<std::size_t>{100, 50, 100, 100, 30}));
    EXPECT_EQ(tracker.queued(), 0);
    EXPECT_FALSE(tracker.flushArmed());
}

TEST_F(ScreenTrackerTest, ResetDisarmsAndNothingGoesWithoutSender)
{
    queue(120);
    kvtest::run(tracker.flush());
    ASSERT_TRUE(tracker.flushArmed());
    tracker.reset();
    EXPECT_FALSE(tracker.flushArmed());
    EXPECT_EQ(tracker.queued(), 0);

    tracker.setSender({});
    queue(3);
    kvtest::run(tracker.flush());
    EXPECT_EQ(tracker.queued(), 3);
    EXPECT_FALSE(tracker.flushArmed());
}

// A screen is queued the moment it shows and gets its seconds when the next one does; a
// reset forgets the screen shown.
TEST_F(ScreenTrackerTest, TrackQueuesAScreenAtOnceAndItsSecondsOnLeaving)
{
    QDateTime clock = QDateTime(QDate(2026, 3, 2), QTime(9, 0, 0), Qt::UTC);
    tracker.now = [&] { return clock; };
    std::vector<kv::Json> sent;
    tracker.setSender([&](kv::Json views) -> QCoro::Task<bool> {
        for (const auto& v : views)
            sent.push_back(v);
        co_return true;
    });
    tracker.track(QStringLiteral("entries/journal-entries"));
    EXPECT_EQ(tracker.queued(), 1);
    EXPECT_TRUE(tracker.flushArmed());
    tracker.track(QStringLiteral("entries/journal-entries")); // the same screen again: nothing
    EXPECT_EQ(tracker.queued(), 1);
    clock = clock.addMSecs(30'700);
    tracker.track(QStringLiteral("documents/inbox"));
    kvtest::run(tracker.flush());
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0],
              (kv::Json{{"screen", "entries/journal-entries"}, {"at", "2026-03-02T09:00:00.000Z"}, {"seconds", 30}}));
    EXPECT_EQ(sent[1], (kv::Json{{"screen", "documents/inbox"}, {"at", "2026-03-02T09:00:30.700Z"}}));
    // Handed over without its seconds: leaving it later adds none to a queued view of another.
    clock = clock.addDays(3);
    tracker.track(QStringLiteral("bank/reconciliation"));
    ASSERT_EQ(tracker.queued(), 1);
    EXPECT_EQ(tracker.currentScreen(), QStringLiteral("bank/reconciliation"));
    tracker.reset();
    EXPECT_FALSE(tracker.currentScreen());
    EXPECT_FALSE(tracker.flushArmed());
    EXPECT_EQ(tracker.queued(), 0);
    tracker.now = [] { return QDateTime::currentDateTimeUtc(); };
}

TEST_F(ScreenTrackerTest, NamesAndSeconds)
{
    struct Case {
        const char* name;
        QString screen;
        QString queued; // empty: nothing queued
        qint64 stay;    // seconds before the next screen
        qint64 seconds;
    };
    const Case cases[] = {
        {"space and parentheses", u"bank (old) x"_s, u"bank__old__x"_s, 5, 5},
        {"kept characters", u"a-Z_0.9/b:c"_s, u"a-Z_0.9/b:c"_s, 0, 0},
        {"two days", u"entries/x"_s, u"entries/x"_s, 2 * 86400, 86400},
        {"120 characters", QString(120, u'a'), QString(80, u'a'), 1, 1},
        {"clock went back", u"entries/y"_s, u"entries/y"_s, -40, 0},
        {"nothing left after cleaning", QString(), QString(), 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tracker.reset();
        QDateTime clock = QDateTime(QDate(2026, 3, 2), QTime(9, 0, 0), Qt::UTC);
        tracker.now = [&] { return clock; };
        tracker.track(c.screen);
        clock = clock.addSecs(c.stay);
        tracker.track(u"next"_s);
        std::vector<kv::Json> sent;
        tracker.setSender([&](kv::Json views) -> QCoro::Task<bool> {
            for (const auto& v : views)
                sent.push_back(v);
            co_return true;
        });
        kvtest::run(tracker.flush());
        if (c.queued.isEmpty()) {
            ASSERT_EQ(sent.size(), 1u);
            continue;
        }
        ASSERT_EQ(sent.size(), 2u);
        EXPECT_EQ(kv::json::textOr(sent[0], "screen"), c.queued);
        EXPECT_EQ(sent[0].value("seconds", -1), c.seconds);
    }
    tracker.now = [] { return QDateTime::currentDateTimeUtc(); };
}

// 250 views before any flush: the newest 200 stay, sent as two batches, the second when the
// re-armed flush runs.
TEST_F(ScreenTrackerTest, TheNewest200OfManyViewsGoOut)
{
    std::vector<kv::Json> sent;
    tracker.setSender([&](kv::Json views) -> QCoro::Task<bool> {
        batches.push_back(views.size());
        for (const auto& v : views)
            sent.push_back(v);
        co_return true;
    });
    for (int i = 0; i < 250; ++i)
        tracker.track(QStringLiteral("s%1").arg(i));
    EXPECT_EQ(tracker.queued(), 200);
    kvtest::run(tracker.flush());
    EXPECT_TRUE(tracker.flushArmed());
    tracker.flushDelay = std::chrono::milliseconds(1);
    kvtest::run(tracker.flush());
    EXPECT_EQ(batches, (std::vector<std::size_t>{100, 100}));
    ASSERT_EQ(sent.size(), 200u);
    EXPECT_EQ(kv::json::textOr(sent.front(), "screen"), u"s50"_s);
    EXPECT_EQ(kv::json::textOr(sent.back(), "screen"), u"s249"_s);
}
