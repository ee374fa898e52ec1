// Packages built to exhaust memory: 150 MB of empty paragraphs (DOCX and ODT) packed to a
// few hundred kilobytes, with noise beside them that lifts the archive past the ratio
// check. Each is opened once in a child process of its own, whose time to refuse it and
// whose peak memory are printed beside the goals (2 s, 500 MB); then the refusal is timed
// in steady state.

#include "bench/LoadBench.h"
#include "tests/engine/PackageBomb.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace vel;

namespace {

constexpr double kGoalMs = 2000, kGoalMb = 500;

std::string DocxBomb() {
    const std::string types =
        "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
        "<Override PartName=\"/word/document.xml\" ContentType=\"application/"
        "vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/></Types>";
    return test::BombArchive(
        {{"[Content_Types].xml", types},
         {"word/document.xml",
          "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/"
          "main\"><w:body>",
          "<w:p/>", 25000000, "</w:body></w:document>"},
         {"word/media/noise.bin", test::NoiseBytes(2 << 20)}});
}

std::string OdtBomb() {
    return test::BombArchive(
        {{"mimetype", "application/vnd.oasis.opendocument.text"},
         {"content.xml",
          "<office:document-content "
          "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
          "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\"><office:body>"
          "<office:text>",
          "<text:p/>", 16000000, "</office:text></office:body></office:document-content>"},
         {"Pictures/noise.bin", test::NoiseBytes(2 << 20)}});
}

bool Open(const std::string& path) {
    TDoc doc(true);
    doc.PushFlagOn(flNoQuestions);
    TDocOpeningOptions options;
    options.FileName = path;
    return doc.Load(options);
}

// Opens the file in a child process: its time and peak memory as a user's program meets them.
void Measure(const std::string& path, const char* name) {
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) _exit(Open(path) ? 1 : 0);
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    const double ms = loadbench::Ms(start);
    const bool refused = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    std::printf("%s: %s in %.0f ms (goal %.0f), peak memory %.0f MB (goal %.0f; %.0f MB before "
                "opening)\n",
                name, refused ? "refused" : "NOT REFUSED", ms, kGoalMs,
                static_cast<double>(usage.ru_maxrss) / 1024.0, kGoalMb, loadbench::PeakMb());
    benchmark::RegisterBenchmark((std::string("Refuse") + name).c_str(),
                                 [path](benchmark::State& state) {
                                     for (auto _ : state)
                                         benchmark::DoNotOptimize(Open(path));
                                     state.counters["goal_ms"] = kGoalMs;
                                 })
        ->Unit(benchmark::kMillisecond);
}

} // namespace

int main(int argc, char** argv) {
    loadbench::PrepareEngine();
    const std::string docx = loadbench::TempPath("package-bomb", ".docx"),
                      odt = loadbench::TempPath("package-bomb", ".odt");
    std::ofstream(docx, std::ios::binary) << DocxBomb();
    std::ofstream(odt, std::ios::binary) << OdtBomb();
    Measure(docx, "DocxEmptyParagraphs150MB");
    Measure(odt, "OdtEmptyParagraphs150MB");
    loadbench::RunRegistered(argc, argv);
    std::remove(docx.c_str());
    std::remove(odt.c_str());
    FreeSharedManagers();
    return 0;
}
