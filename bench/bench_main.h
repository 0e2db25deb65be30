#pragma once

#include "core/modules/modules.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

// Runs the registered benchmarks. Call it with the Qt application object already made: the
// SQL driver and the window-system plug-ins are found through it.
inline int runBenchmarks(int &argc, char **argv)
{
    // The modules lie where the build put them, beside the program's application code.
    Modules::setFolder(QCoreApplication::applicationDirPath() + QStringLiteral("/../data"));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
