#pragma once
// The time of one call and the median of several, for the benchmarks that define their own
// main and print ratios of medians.
#include <algorithm>
#include <chrono>
#include <vector>

namespace kvbench {

inline double medianMs(std::vector<double> runs)
{
    std::sort(runs.begin(), runs.end());
    return runs[runs.size() / 2];
}

template <typename F>
double timeMs(F&& f)
{
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

} // namespace kvbench
