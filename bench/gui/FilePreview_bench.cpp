// The readable preview of the open dialog (Qt's offscreen platform) on a generated DOCX of
// 300 pages: from the request to a document laid out to the panel's width and painted, goal at
// most 300 ms. The file is generated once: paragraphs of 60 to 120 words, a heading every
// ninth, about nine paragraphs a Letter page.

#include "bench/EngineSetup.h"
#include "bench/gui/GuiBenchMain.h"
#include "core/Settings.h"
#include "core/Zip.h"
#include "docwindow/gui/FilePreviewPanel.h"
#include "engine/model/Document.h"
#include "engine/model/StyleSheet.h"
#include "engine/readers/rtf/RtfReader.h"
#include "ui/ColorManager.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

using namespace vel;

// Writes a long DOCX to a temporary folder and times how fast the open dialog's readable preview
// can show it. WriteDocx builds the package from repeatable pseudo-random words.
// BM_ReadablePreview sets up the engine and colours, counts the pages with a separate previewer,
// then has one panel preview the same file five times and judges the fastest pass against kGoalMs.
// The folder is removed last, because the report still reads the file's size.
QApplication* application = nullptr;
constexpr double kGoalMs = 300;

// Returns false if the archive cannot be opened or closed. The seed is fixed, so a given paragraph
// count produces the same words on each run and timings stay comparable.
bool WriteDocx(const std::string& path, int32_t paragraphs) {
    static const char* const words[] = {"preview", "the",  "dialog", "shows", "readable",
                                        "text",    "of",   "every",  "file",  "chosen",
                                        "while",   "page", "after",  "page",  "flows"};
    std::string body;
    uint32_t seed = 99;
    for (int32_t p = 0; p < paragraphs; ++p) {
        std::string text;
        // Paragraphs 0, 9, 18 and so on are four-word headings. The others add a remainder of 0 to
        // 60, taken from the seed the previous paragraph left, to a base of 60.
        const int32_t count = p % 9 == 0 ? 4 : 60 + static_cast<int32_t>(seed % 61);
        for (int32_t w = 0; w < count; ++w) {
            // Unsigned arithmetic wraps here by definition. The word is picked from the upper bits
            // because the low bits of such a generator repeat after a few steps.
            seed = seed * 1103515245u + 12345u;
            text += (w ? " " : "") + std::string(words[(seed >> 16) % std::size(words)]);
        }
        // The words are plain letters, so they need no XML escaping. Size 32 is in half-points:
        // 16-point headings.
        body += p % 9 == 0 ? "<w:p><w:pPr><w:outlineLvl w:val=\"0\"/></w:pPr><w:r><w:rPr><w:b/>"
                             "<w:sz w:val=\"32\"/></w:rPr><w:t>" +
                                 text + "</w:t></w:r></w:p>"
                           : "<w:p><w:r><w:t>" + text + ".</w:t></w:r></w:p>";
    }
    TZipFile zip;
    if (!zip.Open(path)) return false;
    zip.AddBytes("<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                 "<Default Extension=\"rels\" ContentType=\"application/"
                 "vnd.openxmlformats-package.relationships+xml\"/><Override "
                 "PartName=\"/word/document.xml\" ContentType=\"application/"
                 "vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/></Types>",
                 "[Content_Types].xml");
    zip.AddBytes("<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/"
                 "relationships\"><Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats."
                 "org/officeDocument/2006/relationships/officeDocument\" "
                 "Target=\"word/document.xml\"/></Relationships>",
                 "_rels/.rels");
    zip.AddBytes("<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/"
                 "main\"><w:body>" +
                     body +
                     "<w:sectPr><w:pgSz w:w=\"12240\" w:h=\"15840\"/><w:pgMar w:top=\"1440\" "
                     "w:right=\"1440\" w:bottom=\"1440\" w:left=\"1440\"/></w:sectPr>"
                     "</w:body></w:document>",
                 "word/document.xml");
    return zip.Close();
}

void BM_ReadablePreview(benchmark::State& state) {
    EnsureLayoutReady();
    InstallStyleManager();
    InstallRtfReader();
    ColorManager()->ApplyScheme(TColorScheme{});
    ColorManager()->UseSchemePalette();
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("file-preview-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::string path = (folder / "long.docx").string();
    // Paragraphs 0 to 3249 give 362 headings and 2888 body paragraphs.
    if (!WriteDocx(path, 3250)) {
        state.SkipWithError("the DOCX was not written");
        return;
    }
    // Its pages as the document window lays them out.
    int32_t pages = 0;
    {
        // The scope ends this previewer and its document before the panel is made. If loading
        // fails, the report shows 0 pages and the timing still runs.
        TDocPreviewer counter;
        if (counter.LoadFile(path, 7)) {
            counter.Doc->SetViewMode(0);
            counter.Doc->PaginateAll();
            pages = static_cast<int32_t>(counter.Doc->Pages.size());
        }
    }
    Options().Internal.OpenDlgPreview = pkReadable;
    TFilePreviewPanel panel;
    panel.resize(320, 560);
    panel.Setup(false);
    panel.show();
    double best = 1e9;
    for (auto _ : state) {
        // Each pass previews the same path, so the last preview is dropped first, before the clock
        // starts.
        panel.ForgetPreview();
        const auto start = std::chrono::steady_clock::now();
        panel.PreviewFile(path, 7);
        const QImage shown = panel.RenderPreview();
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count();
        // With passes of 210, 190 and 205 ms, 190 is kept. The start value of 1e9 gives way to the
        // first real time.
        best = std::min(best, ms);
        benchmark::DoNotOptimize(shown.constBits());
        if (!panel.PreviewOk()) state.SkipWithError("the preview failed");
    }
    std::printf("Velmoran readable preview, generated DOCX of %d pages (%lld bytes): %.1f ms\n",
                pages, static_cast<long long>(std::filesystem::file_size(path)), best);
    std::printf("goal: at most %.0f ms -> %s\n", kGoalMs, best <= kGoalMs ? "met" : "MISSED");
    state.counters["pages"] = pages;
    state.counters["best_ms"] = best;
    state.counters["goal_ms"] = kGoalMs;
    std::error_code ignored;
    // The error_code overload keeps a failed removal from throwing.
    std::filesystem::remove_all(folder, ignored);
}

} // namespace

BENCHMARK(BM_ReadablePreview)->Iterations(5)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    return vel::bench::RunGuiBenchmarks(argc, argv, application);
}
