// The phone splash's timings: the hold, the fade, the mark's size on small and large screens,
// and the letters' drop, with and without motion.
#include <gtest/gtest.h>

#include "mobile/logic/splash_timeline.h"

using namespace kv;
using namespace std::chrono_literals;

namespace {

TEST(MobileFrameSplash, ItHoldsThenFadesAndIsDoneAfterHoldAndFadeWithOrWithoutMotion)
{
    // The phases, the fade and the scale must come out the same for both settings; reduced motion
    // changes only the intro and the loop, checked further down.
    for (const bool still : {false, true}) {
        SplashTimeline timeline;
        timeline.reducedMotion = still;
        // Each limit is tried one millisecond before and exactly on it: a phase starts on its
        // limit, so 1700 ms is already exiting and 2400 ms, after 700 ms of fade, already done.
        const std::pair<std::chrono::milliseconds, SplashTimeline::Phase> table[] = {
            {0ms, SplashTimeline::Phase::playing},    {1699ms, SplashTimeline::Phase::playing},
            {1700ms, SplashTimeline::Phase::exiting}, {2399ms, SplashTimeline::Phase::exiting},
            {2400ms, SplashTimeline::Phase::done},
        };
        for (const auto& [at, phase] : table)
            EXPECT_EQ(timeline.phaseAt(at), phase) << at.count() << (still ? " still" : " moving");
        EXPECT_DOUBLE_EQ(timeline.opacityAt(1000ms), 1.0);
        EXPECT_DOUBLE_EQ(timeline.scaleAt(2400ms), 1.08);
        EXPECT_DOUBLE_EQ(timeline.opacityAt(2400ms), 0.0);
    }
    SplashTimeline still;
    still.reducedMotion = true;
    EXPECT_DOUBLE_EQ(still.introAt(0ms), 1.0) << "the scene is complete at once";
    EXPECT_DOUBLE_EQ(still.loopAt(1300ms), 0.0) << "and nothing repeats";
}

TEST(MobileFrameSplash, TheMarkKeepsWithinItsSizesAndTheLettersDropOneAfterAnother)
{
    // The mark is 0.46 of the side, held between 120 and 200: 300 gives 138 and 390 gives 179.4,
    // while 200 would give 92 and is raised, and 500 would give 230 and is cut.
    const std::pair<double, double> sizes[] = {{200, 120}, {300, 138}, {390, 179.4}, {500, 200}, {1000, 200}};
    for (const auto& [side, logo] : sizes)
        EXPECT_NEAR(SplashTimeline::logoSize(side), logo, 1e-9) << side;
    // Starts are fractions: 490 of 1400 is 0.35, the very point at which the first letter's
    // progress is still 0 below.
    EXPECT_NEAR(SplashTimeline::letterStart(0) * 1400, 490, 1e-9);
    EXPECT_NEAR(SplashTimeline::letterStart(8) * 1400, 1106, 1e-9);
    EXPECT_DOUBLE_EQ(SplashTimeline::letterProgress(0, 0.35), 0.0);
    EXPECT_DOUBLE_EQ(SplashTimeline::letterProgress(0, 0.6), 1.0);
    EXPECT_DOUBLE_EQ(SplashTimeline::dotLift(0, 0.5), 0.0) << "each dot rests for the rest of its cycle";
    EXPECT_GT(SplashTimeline::dotLift(1, 0.3), 0.9);
}

} // namespace
