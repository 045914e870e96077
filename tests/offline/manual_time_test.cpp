// The tests' own time must wake sleepers in due order and only when asked.
#include <gtest/gtest.h>

#include <vector>

#include "support/manual_time.h"
#include "util/async.h"

namespace {

using namespace std::chrono_literals;

TEST(ManualTime, WakesSleepersInDueOrderOnlyWhenTimeReachesThem)
{
    kvtest::ManualTime time;
    const QDateTime start = time.now;
    std::vector<int> woke;
    const auto sleepThen = [&](std::chrono::milliseconds d, int mark) -> QCoro::Task<void> {
        co_await time.sleeper()(d);
        woke.push_back(mark);
        if (mark == 1) {
            co_await time.sleeper()(10s); // due at 15 s
            woke.push_back(10);
        }
    };
    // The later sleeper is launched first, so waking in launch order would give 2 before 1 and
    // fail.
    kv::launch(sleepThen(20s, 2), QStringLiteral("test"));
    kv::launch(sleepThen(5s, 1), QStringLiteral("test"));
    EXPECT_EQ(time.sleeping(), 2);
    time.advance(4s);
    EXPECT_TRUE(woke.empty());
    // This single step from 4 s to 20 s must stop at 5, 15 and 20 s: mark 1's second sleep begins
    // inside it and counts from 5 s, so 10 still comes before 2.
    time.advance(16s);
    EXPECT_EQ(woke, (std::vector<int>{1, 10, 2}));
    EXPECT_EQ(start.secsTo(time.now), 20);
    EXPECT_EQ(time.sleeping(), 0);
}

} // namespace
