/*
 * Checks the rule that gives up the blur behind dialogs when frames take too long. Each opening
 * hands in its frame times, their median decides whether it was slow, and two slow openings in a
 * row switch the blur off for the rest of the run. Preferences and platform settings can refuse it
 * as well, and a separate count tracks how many dialogs are open.
 */
#include <gtest/gtest.h>

#include "util/blur_policy.h"

using kv::BlurPolicy;

namespace {

// Sorted, the upper median at index 6 of 12 is 25 here and 6 in the fast sample, on either side of
// the 20 ms limit.
const QList<double> kSlow{25, 30, 22, 24, 26, 28, 21, 23, 27, 29, 25, 24};
const QList<double> kFast{5, 6, 4, 7, 5, 6, 8, 5, 4, 6, 5, 7};

TEST(BlurPolicy, MedianRule)
{
    struct Case {
        const char* name;
        QList<double> frames;
        bool slow;
    };
    // The odd case sorts to {1, 2, 19, 50, 100}. Its median of 19 is not slow, though the mean is
    // 34.4.
    const Case cases[] = {
        {"fewer than four", {90, 90, 90}, false},
        {"exactly 20 ms is not slow", {20, 20, 20, 20}, false},
        {"just above 20 ms", {20.5, 20.5, 20.5, 20.5}, true},
        // Upper median of an even count: sorted {1, 2, 30, 40} -> index 2 = 30.
        {"upper median of even count", {40, 1, 30, 2}, true},
        {"odd count median", {1, 100, 19, 2, 50}, false},
        {"slow sample", kSlow, true},
        {"fast sample", kFast, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BlurPolicy::isSlow(c.frames), c.slow) << c.name;
}

TEST(BlurPolicy, StreakSwitchesBlurOffForTheRun)
{
    struct Case {
        const char* name;
        QList<QList<double>> openings;
        bool disabled;
        int streak;
    };
    // A fast opening sets the streak back to 0, so slow, fast, slow ends at 1. A sample of fewer
    // than four frames neither adds to it nor resets it. In the last case the streak is 0 again
    // while the blur stays off.
    const Case cases[] = {
        {"slow, slow switches off", {kSlow, kSlow}, true, 2},
        {"slow, fast, slow keeps blur", {kSlow, kFast, kSlow}, false, 1},
        {"short sample leaves the streak", {kSlow, {90, 90, 90}, kSlow}, true, 2},
        {"one slow opening", {kSlow}, false, 1},
        {"off stays off after fast openings", {kSlow, kSlow, kFast, kFast}, true, 0},
    };
    for (const Case& c : cases) {
        BlurPolicy policy;
        for (const auto& opening : c.openings)
            policy.recordOpening(opening);
        EXPECT_EQ(policy.disabledForRun(), c.disabled) << c.name;
        EXPECT_EQ(policy.slowStreak(), c.streak) << c.name;
    }
}

TEST(BlurPolicy, AllowedOnlyWhenEveryConditionHolds)
{
    BlurPolicy policy;
    BlurPolicy::Inputs base;
    EXPECT_TRUE(policy.allowed(base));
    // Changes one field of a fresh copy, so each refusal has a single cause.
    auto with = [&](auto change) {
        BlurPolicy::Inputs in = base;
        change(in);
        return policy.allowed(in);
    };
    EXPECT_FALSE(with([](auto& in) { in.modalBlurPreference = false; }));
    EXPECT_FALSE(with([](auto& in) { in.nested = true; }));
    EXPECT_FALSE(with([](auto& in) { in.platformReducesMotion = true; }));
    EXPECT_FALSE(with([](auto& in) { in.platformHighContrast = true; }));
    policy.recordOpening(kSlow);
    policy.recordOpening(kSlow);
    EXPECT_FALSE(policy.allowed(base));
}

TEST(BlurPolicy, OpenCountNeverBelowZero)
{
    BlurPolicy policy;
    // The result tells whether another one was already open: false for the first, true for the
    // second.
    EXPECT_FALSE(policy.install());
    EXPECT_TRUE(policy.install());
    policy.dispose();
    policy.dispose();
    policy.dispose();
    EXPECT_EQ(policy.openCount(), 0);
    // Two installs and three disposals leave 0 and not -1, so the next install counts as the first
    // again.
    EXPECT_FALSE(policy.install());
}

} // namespace
