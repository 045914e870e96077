/*
 * Judges openings by their median frame time and combines that verdict with the caller's settings
 * to allow or refuse blur.
 */
#include "util/blur_policy.h"

#include <algorithm>

namespace kv {

BlurPolicy& BlurPolicy::instance()
{
    static BlurPolicy policy;
    return policy;
}

bool BlurPolicy::isSlow(const QList<double>& frameMs)
{
    if (frameMs.size() < minSamples)
        return false;
    QList<double> sorted = frameMs;
    std::sort(sorted.begin(), sorted.end());
    return sorted.at(sorted.size() / 2) > slowFrameMs;
}

void BlurPolicy::recordOpening(const QList<double>& frameMs)
{
    // Returns before touching the streak: isSlow would answer false for so few samples, and that
    // would reset the count.
    if (frameMs.size() < minSamples)
        return;
    m_slowStreak = isSlow(frameMs) ? m_slowStreak + 1 : 0;
    if (m_slowStreak >= 2)
        m_disabledForRun = true; // never goes back until the application restarts
}

bool BlurPolicy::allowed(const Inputs& in) const
{
    return in.modalBlurPreference && !m_disabledForRun && !in.nested && !in.platformReducesMotion
           && !in.platformHighContrast;
}

} // namespace kv
