#pragma once
// LibreOffice doing what a benchmark timed, through its scripting interface: the script beside
// the benchmarks prints its figures into the same output, after ours.

#include "bench/LoadBench.h"

#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

namespace vel {

inline void RunLibreOfficeScripted(std::vector<std::string> arguments) {
    std::fflush(stdout);
    // LibreOffice's Python bridge belongs to the system's Python, not to one earlier in PATH
    std::string python = "/usr/bin/python3";
    if (access(python.c_str(), X_OK) != 0) python = loadbench::FindInPath("python3");
    if (python.empty()) {
        std::printf("Python is not installed: no comparison with LibreOffice\n");
        return;
    }
    arguments.insert(arguments.begin(), VELMORAN_BENCH_DIR "/libreoffice-scripted.py");
    if (loadbench::RunAndWait(python, arguments) != 0)
        std::printf("the LibreOffice comparison failed\n");
}

} // namespace vel
