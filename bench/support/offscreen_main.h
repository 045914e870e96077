#pragma once
// The main of a benchmark that draws widgets: an offscreen application around the runs, then
// `report` prints the ratios between sizes from the times the runs kept.
#include <QApplication>

#include <benchmark/benchmark.h>

#include "run_times.h"

namespace kvbench {

template <class Report>
int runOffscreenBenchmarks(int argc, char** argv, Report report)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    RunTimesReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    report(static_cast<const RunTimesReporter&>(reporter));
    benchmark::Shutdown();
    return 0;
}

} // namespace kvbench
