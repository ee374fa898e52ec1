// A document of 20,000 sections, as a generated or hostile RTF file holds them: a short
// paragraph each, every section running on from the one before (continuous breaks), so that
// one run of sections fills some 900 pages. Loaded, then paginated; the pagination is printed
// beside its goal of 500 ms (each page's walk back to the start of the run once took 0.9 s).

#include "bench/LoadBench.h"
#include "engine/model/Document.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

using namespace vel;

namespace {

constexpr int32_t kSections = 20000;
constexpr double kGoalMs = 500;

bool GenerateRtf(const std::string& path) {
    std::string rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Times New Roman;}}\\f0\\fs24 ";
    for (int32_t i = 0; i < kSections; ++i)
        rtf += "\\sectd\\sbknone\\pard\\plain Section " + std::to_string(i) +
               " holds one paragraph.\\par\\sect\n";
    std::ofstream(path, std::ios::binary) << rtf << "}";
    return std::filesystem::file_size(path) > 0;
}

} // namespace

int main(int argc, char** argv) {
    loadbench::PrepareEngine();
    const std::string rtf = loadbench::TempPath("many-sections", ".rtf");
    if (!GenerateRtf(rtf)) return 1;
    auto start = std::chrono::steady_clock::now();
    auto doc = loadbench::LoadFile(rtf, "RTF");
    const double loadMs = loadbench::Ms(start);
    start = std::chrono::steady_clock::now();
    doc->PaginateAll();
    const double paginateMs = loadbench::Ms(start);
    std::printf("%d sections: loaded in %.0f ms, paginated in %.0f ms (goal %.0f), %d pages\n",
                kSections, loadMs, paginateMs, kGoalMs, static_cast<int32_t>(doc->Pages.size()));
    doc.reset();
    loadbench::RegisterPagination("PaginateSections20k", rtf, "RTF", kGoalMs);
    loadbench::RunRegistered(argc, argv);
    std::remove(rtf.c_str());
    FreeSharedManagers();
    return 0;
}
