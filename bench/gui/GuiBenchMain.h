#pragma once
// The main of a benchmark of widgets: a QApplication on the offscreen platform (unless the
// environment chooses another), held in `application` while the benchmarks run.

#include <QApplication>
#include <QByteArray>

#include <benchmark/benchmark.h>

namespace vel::bench {

inline int RunGuiBenchmarks(int argc, char** argv, QApplication*& application) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};
    QApplication app(qtArgc, qtArgv);
    application = &app;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    application = nullptr;
    return 0;
}

} // namespace vel::bench
