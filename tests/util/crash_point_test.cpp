// A named crash point kills the process only when the environment names that very place.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>

#include "util/crash_point.h"

namespace {

TEST(CrashPointDeathTest, KillsOnlyAtTheNamedPlace)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The variable is set in the child only: this process must never carry it.
    EXPECT_EXIT(
        {
            ::setenv("KV_CRASH_AT", "push.before_post", 1);
            kv::crashPoint("push.answer_read");
            kv::crashPoint("push.before_pos");
            kv::crashPoint("push.before_post");
            std::exit(0);
        },
        ::testing::KilledBySignal(SIGKILL), "");
    EXPECT_EXIT(
        {
            ::unsetenv("KV_CRASH_AT");
            kv::crashPoint("push.before_post");
            std::exit(3);
        },
        ::testing::ExitedWithCode(3), "");
    EXPECT_EQ(std::getenv("KV_CRASH_AT"), nullptr);
}

} // namespace
