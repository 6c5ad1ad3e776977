// SPDX-License-Identifier: MIT
// qnm-bench: the frame path's benchmarks. `qnm-bench --quality` prints PSNR figures instead.
// Runs on Qt's offscreen platform unless told otherwise.
#include "bench/Cases.h"

#include <QApplication>
#include <benchmark/benchmark.h>
#include <cstring>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    if (argc > 1 && std::strcmp(argv[1], "--quality") == 0) {
        Bench::PrintQuality();
        return 0;
    }
    Bench::RegisterScalerBenchmarks();
    Bench::RegisterFrameBenchmarks();
    Bench::RegisterZoomBenchmarks();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
