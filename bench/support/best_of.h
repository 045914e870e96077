#pragma once
// The time some work takes, as the best of three runs: the runs a busy machine slows
// down are dropped.
#include <QElapsedTimer>

#include <algorithm>
#include <functional>

namespace kvbench {

// Seconds.
inline double bestOf3(const std::function<void()>& work)
{
    double best = 1e300;
    for (int i = 0; i < 3; ++i) {
        QElapsedTimer t;
        t.start();
        work();
        best = std::min(best, double(t.nsecsElapsed()) / 1e9);
    }
    return best;
}

} // namespace kvbench
