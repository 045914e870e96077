#pragma once
// The phone splash's timings as plain arithmetic over the time since it started: the hold, the
// fade and zoom out, the mark's spring, the letters' drop and the dots' bounce. The widget only
// paints what this says for the moment it paints.
#include <chrono>

namespace kv {

struct SplashTimeline {
    static constexpr std::chrono::milliseconds kHold{1700};
    static constexpr std::chrono::milliseconds kExit{700};
    static constexpr std::chrono::milliseconds kEnter{1600};
    static constexpr std::chrono::milliseconds kIntro{1400};
    static constexpr std::chrono::milliseconds kLoop{2600};
    static constexpr std::chrono::milliseconds kDots{1500};

    enum class Phase { playing, exiting, done };

    std::chrono::milliseconds hold = kHold;
    // Still: the scene shows complete at once and nothing repeats.
    bool reducedMotion = false;

    Phase phaseAt(std::chrono::milliseconds elapsed) const;
    // 0..1 of each controller at `elapsed`.
    double enterAt(std::chrono::milliseconds elapsed) const;
    double introAt(std::chrono::milliseconds elapsed) const;
    double loopAt(std::chrono::milliseconds elapsed) const;
    double dotsAt(std::chrono::milliseconds elapsed) const;
    double exitAt(std::chrono::milliseconds elapsed) const;
    // The scene's opacity and scale while it leaves.
    double opacityAt(std::chrono::milliseconds elapsed) const;
    double scaleAt(std::chrono::milliseconds elapsed) const;

    // The mark's side for a screen whose shorter side is `shortSide`: 0.46 of it, within 120..200.
    static double logoSize(double shortSide);
    // When letter `i` (0..8) starts to drop, as a share of the intro.
    static double letterStart(int i) { return 0.35 + 0.055 * i; }
    // How far letter `i` has dropped in (0..1) at intro progress `intro`.
    static double letterProgress(int i, double intro);
    // How far dot `i` (0..3) rises (0..1) at dots progress `dots`.
    static double dotLift(int i, double dots);
};

} // namespace kv
