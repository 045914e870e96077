/*
 * Derives the splash's motion from the elapsed time, the hold and the reduced-motion flag, keeping
 * nothing between calls, so a late or skipped frame still gets the right values. Entrance and
 * intro run once and stop at 1, the loop and the dots wrap round, and the exit counts from the end
 * of the hold. Opacity and scale both follow the exit's progress.
 */
#include "mobile/logic/splash_timeline.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kv {

namespace {
double share(std::chrono::milliseconds elapsed, std::chrono::milliseconds span)
{
    return std::clamp(double(elapsed.count()) / double(span.count()), 0.0, 1.0);
}
double repeating(std::chrono::milliseconds elapsed, std::chrono::milliseconds span)
{
    return double(elapsed.count() % span.count()) / double(span.count());
}
double easeIn(double t) { return t * t * t; }
double easeOutBack(double t)
{
    // Overshoots before it settles: t = 0.5 gives about 1.09, t = 1 gives 1.
    constexpr double c1 = 1.70158;
    constexpr double c3 = c1 + 1;
    return 1 + c3 * std::pow(t - 1, 3) + c1 * std::pow(t - 1, 2);
}
} // namespace

SplashTimeline::Phase SplashTimeline::phaseAt(std::chrono::milliseconds elapsed) const
{
    // With the default hold: playing below 1700 ms, exiting from 1700, done from 2400.
    if (elapsed < hold)
        return Phase::playing;
    if (elapsed < hold + kExit)
        return Phase::exiting;
    return Phase::done;
}

double SplashTimeline::enterAt(std::chrono::milliseconds elapsed) const
{
    return reducedMotion ? 1.0 : share(elapsed, kEnter);
}

double SplashTimeline::introAt(std::chrono::milliseconds elapsed) const
{
    return reducedMotion ? 1.0 : share(elapsed, kIntro);
}

double SplashTimeline::loopAt(std::chrono::milliseconds elapsed) const
{
    return reducedMotion ? 0.0 : repeating(elapsed, kLoop);
}

double SplashTimeline::dotsAt(std::chrono::milliseconds elapsed) const
{
    return reducedMotion ? 0.0 : repeating(elapsed, kDots);
}

double SplashTimeline::exitAt(std::chrono::milliseconds elapsed) const
{
    if (elapsed < hold)
        return 0.0;
    return share(elapsed - hold, kExit);
}

// The cube delays the fade: halfway through the exit, opacity is still 0.875.
double SplashTimeline::opacityAt(std::chrono::milliseconds elapsed) const { return 1.0 - easeIn(exitAt(elapsed)); }

double SplashTimeline::scaleAt(std::chrono::milliseconds elapsed) const { return 1.0 + 0.08 * exitAt(elapsed); }

double SplashTimeline::logoSize(double shortSide) { return std::clamp(0.46 * shortSide, 120.0, 200.0); }

double SplashTimeline::letterProgress(int i, double intro)
{
    const double t = std::clamp((intro - letterStart(i)) / 0.25, 0.0, 1.0);
    // The ends bypass the curve so that rounding cannot leave a letter slightly off 0 or 1.
    return t == 0.0 || t == 1.0 ? t : easeOutBack(t);
}

double SplashTimeline::dotLift(int i, double dots)
{
    // fmod keeps the sign, hence the wrap: dot 2 at 0.1 gives -0.14, then 0.86, which is at rest.
    double m = std::fmod(dots - 0.12 * i, 1.0);
    if (m < 0)
        m += 1.0;
    return m < 0.45 ? std::sin(std::numbers::pi * m / 0.45) : 0.0;
}

} // namespace kv
