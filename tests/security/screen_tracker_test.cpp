// The screen-view log: batches of at most 100 views, the next flush armed while views
// remain, and a reset that disarms it. The wait is shortened instead of waited for.
#include <gtest/gtest.h>

#include "security/screen_tracker.h"
#include "support/run_task.h"
#include "support/wait.h"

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

// Each screen is queued when the next one shows, with the moment it appeared and the whole
// seconds it stayed; a reset forgets the screen shown.
TEST_F(ScreenTrackerTest, TrackQueuesTheScreenThatWasShown)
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
    EXPECT_EQ(tracker.queued(), 0);
    clock = clock.addMSecs(12'700);
    tracker.track(QStringLiteral("documents/inbox"));
    ASSERT_EQ(tracker.queued(), 1);
    EXPECT_TRUE(tracker.flushArmed());
    kvtest::run(tracker.flush());
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0],
              (kv::Json{{"screen", "entries/journal-entries"}, {"at", "2026-03-02T09:00:00Z"}, {"seconds", 12}}));
    EXPECT_EQ(tracker.currentScreen(), QStringLiteral("documents/inbox"));
    tracker.reset();
    EXPECT_FALSE(tracker.currentScreen());
    tracker.track(QStringLiteral("getting-started/companies"));
    EXPECT_EQ(tracker.queued(), 0);
    tracker.now = [] { return QDateTime::currentDateTimeUtc(); };
}
