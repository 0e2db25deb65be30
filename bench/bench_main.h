#pragma once

#include <benchmark/benchmark.h>

// Runs the registered benchmarks. Call it with the Qt application object already made: the
// SQL driver and the window-system plug-ins are found through it.
inline int runBenchmarks(int &argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
