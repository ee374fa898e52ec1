// One paragraph that fills thousands of lines, as generated or hostile files hold them: an RTF
// paragraph of tabs and line breaks (12,500, 25,000 and 50,000 lines) and an ODT paragraph of
// 100,000 spaces and tabs given as text:s and text:tab elements. Each is loaded and paginated;
// the times are printed beside the goals: the ODT paginated in at most 1 s, and the paragraph
// of four times the lines in at most 6 times as long, as work that grows with the lines takes
// (a paragraph read from its start for every line once took 16 times as long: 25,000 lines
// 1.7 s, 50,000 lines 6.8 s; and the ODT 4 to 13 s).

#include "bench/LoadBench.h"
#include "core/Zip.h"
#include "engine/model/Document.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace vel;

namespace {

constexpr double kOdtGoalMs = 1000;
constexpr double kGrowthGoal = 6;

bool GenerateRtf(const std::string& path, int32_t lines) {
    std::string rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Times New Roman;}}\\f0\\fs24\\pard ";
    for (int32_t i = 0; i < lines; ++i)
        rtf += "\\tab\\line\n";
    std::ofstream(path, std::ios::binary) << rtf << "\\par}";
    return std::filesystem::file_size(path) > 0;
}

bool GenerateOdt(const std::string& path, int32_t elements) {
    const std::string ns = "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
                           "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
                           "office:version=\"1.2\"";
    std::string paragraph = "<text:p>";
    for (int32_t i = 0; i < elements; ++i)
        paragraph += i % 2 ? "<text:tab/>" : "<text:s/>";
    paragraph += "</text:p>";
    TZipFile zip;
    if (!zip.Open(path)) return false;
    zip.AddBytes("application/vnd.oasis.opendocument.text", "mimetype");
    zip.AddBytes("<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document-content " + ns +
                     "><office:body><office:text>" + paragraph +
                     "</office:text></office:body></office:document-content>",
                 "content.xml");
    return zip.Close();
}

struct TTimes {
    double LoadMs = 0, FirstPaginateMs = 0, PaginateMs = 0;
    int32_t Pages = 0;
};

// Loads the file and paginates it: the first pagination, and the best of five more, each
// from scratch, where nothing the process sets up on first use is counted.
TTimes LoadAndPaginate(const std::string& path, const char* kind) {
    TTimes times;
    auto start = std::chrono::steady_clock::now();
    auto doc = loadbench::LoadFile(path, kind);
    times.LoadMs = loadbench::Ms(start);
    start = std::chrono::steady_clock::now();
    doc->PaginateAll();
    times.FirstPaginateMs = loadbench::Ms(start);
    times.PaginateMs = 1e9;
    for (int run = 0; run < 5; ++run) {
        start = std::chrono::steady_clock::now();
        loadbench::PaginateAgain(*doc);
        times.PaginateMs = std::min(times.PaginateMs, loadbench::Ms(start));
    }
    times.Pages = static_cast<int32_t>(doc->Pages.size());
    return times;
}

} // namespace

int main(int argc, char** argv) {
    loadbench::PrepareEngine();
    const int32_t sizes[] = {12500, 25000, 50000};
    std::vector<std::string> rtfs;
    for (const int32_t lines : sizes) {
        rtfs.push_back(loadbench::TempPath("long-paragraph", "-" + std::to_string(lines) + ".rtf"));
        if (!GenerateRtf(rtfs.back(), lines)) return 1;
    }
    const std::string odt = loadbench::TempPath("long-paragraph", ".odt");
    if (!GenerateOdt(odt, 100000)) return 1;
    std::vector<TTimes> times;
    std::printf("RTF paragraph of tabs and line breaks:\n");
    for (size_t i = 0; i < rtfs.size(); ++i) {
        times.push_back(LoadAndPaginate(rtfs[i], "RTF"));
        std::printf("  %d lines: loaded in %.0f ms, paginated in %.0f ms the first time and in "
                    "%.1f ms again (%d pages)\n",
                    sizes[i], times[i].LoadMs, times[i].FirstPaginateMs, times[i].PaginateMs,
                    times[i].Pages);
    }
    std::printf("  four times the lines paginated in %.2f times as long (goal at most %.0f)\n",
                times.back().PaginateMs / std::max(times.front().PaginateMs, 0.001), kGrowthGoal);
    const TTimes spaces = LoadAndPaginate(odt, "ODT");
    std::printf("ODT paragraph of 100,000 text:s and text:tab elements: loaded in %.0f ms, "
                "paginated in %.0f ms the first time (goal %.0f) and in %.1f ms again, %d pages\n",
                spaces.LoadMs, spaces.FirstPaginateMs, kOdtGoalMs, spaces.PaginateMs, spaces.Pages);
    for (size_t i = 0; i < rtfs.size(); ++i)
        loadbench::RegisterPagination("PaginateRtfLines" + std::to_string(sizes[i]), rtfs[i], "RTF",
                                      0);
    loadbench::RegisterPagination("PaginateOdtSpaces100k", odt, "ODT", kOdtGoalMs);
    loadbench::RunRegistered(argc, argv);
    for (const std::string& path : rtfs)
        std::remove(path.c_str());
    std::remove(odt.c_str());
    FreeSharedManagers();
    return 0;
}
