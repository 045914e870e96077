#include "features/imports/logic/dash_intervals.h"

#include <algorithm>
#include <cmath>

namespace kv {

QList<DashInterval> dashIntervals(double length, double offset, double dash, double period)
{
    QList<DashInterval> out;
    if (!(length > 0) || !(period > 0) || !(dash > 0) || !std::isfinite(offset))
        return out;
    double phase = std::fmod(offset, period);
    if (phase < 0)
        phase += period;
    // Each start from its index rather than by adding up periods, so that a long contour does
    // not gather rounding drift.
    for (int i = 0;; ++i) {
        const double start = -phase + i * period;
        if (start >= length)
            break;
        const double from = std::max(start, 0.0);
        const double to = std::min(start + dash, length);
        if (to > from)
            out.append({from, to});
    }
    return out;
}

} // namespace kv
