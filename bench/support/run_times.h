#pragma once
// The console reporter that also keeps each run's time, so that a benchmark's main can print
// the ratios between its sizes once every run is over.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace kvbench {

class RunTimesReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration) {
                times[run.benchmark_name()] = run.GetAdjustedRealTime();
                m_runs[{run.run_name.function_name, run.run_name.args}].push_back(run.GetAdjustedRealTime());
            }
    }
    // The time of `name` at the argument `n`, whatever its minimum time: the median of its
    // repetitions when it has several; 0 when it did not run.
    double time(const char* name, int n) const
    {
        const auto it = m_runs.find({std::string(name), std::to_string(n)});
        if (it == m_runs.end() || it->second.empty())
            return 0.0;
        std::vector<double> sorted = it->second;
        std::sort(sorted.begin(), sorted.end());
        return sorted[sorted.size() / 2];
    }
    // Every run's time by its full name (minimum time and repetitions included).
    std::map<std::string, double> times;

private:
    std::map<std::pair<std::string, std::string>, std::vector<double>> m_runs;
};

} // namespace kvbench
