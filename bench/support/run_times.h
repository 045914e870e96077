#pragma once
// The console reporter that also keeps each run's time, so that a benchmark's main can print
// the ratios between its sizes once every run is over.
#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace kvbench {

class RunTimesReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration)
                times[run.benchmark_name()] = run.GetAdjustedRealTime();
    }
    // The time of `name` at the argument `n`, run with a minimum time of one second; 0 when
    // it did not run.
    double time(const char* name, int n) const
    {
        const auto it = times.find(std::string(name) + "/" + std::to_string(n) + "/min_time:1.000");
        return it == times.end() ? 0.0 : it->second;
    }
    std::map<std::string, double> times;
};

} // namespace kvbench
