// Exporting a generated 300-page document (3,000 characters a page: paragraphs of text with
// bold and italic spans, list items, a table every ten pages and a footnote every ten pages)
// as an EPUB book with the 300 KB page policy. Goal: at most 1 s. Beside it, in the same
// run, LibreOffice converting the same document (as RTF) with "soffice --convert-to epub".

#include "bench/LoadBench.h"
#include "bench/WriterBenchDocument.h"
#include "engine/model/Document.h"
#include "engine/writers/Save.h"
#include "output/Epub.h"
#include "tests/engine/SampleDocuments.h"
#include "ui/FontManager.h"
#include "ui/Tabs.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <unistd.h>

using namespace vel;
using namespace vel::test;

namespace {

constexpr int32_t kPages = 300;
// Decides only between "met" and "MISSED" in the output; the exit code does not depend on it.
constexpr double kGoalSeconds = 1.0;

void BuildDocument(TDoc& doc) {
    BuildWriterBenchDocument(doc, kPages);
}

double Seconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

} // namespace

int main() {
    EngineUnitInit(0x0409);
    // The managers are static and registered before the document is made, so they are there while
    // it is built and outlive it when main returns.
    static TFontManager fonts;
    static TTabManager tabs;
    static TStyleManager styles;
    SetFontManager(&fonts);
    SetTabManager(&tabs);
    SetStyleManager(&styles);
    TDoc doc(true);
    BuildDocument(doc);
    const auto folder =
        std::filesystem::temp_directory_path() / ("velmoran-epub-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);

    TSaveDocAsEbook_Options meta;
    meta.Title = u"Generated";
    TEpubSettings settings;
    settings.SizePolicy = true;
    // Larger than any real time, so the first round replaces it.
    double best = 1e9;
    TEbookResult result;
    // Each round exports to the same file. The fastest time is reported, while the run count, the
    // largest page and the success flag come from the last round.
    for (int round = 0; round < 3; ++round) {
        const auto start = std::chrono::steady_clock::now();
        result = ExportEbook(doc, (folder / "generated.epub").string(), meta, settings);
        best = std::min(best, Seconds(std::chrono::steady_clock::now() - start));
    }
    std::printf("Velmoran EPUB export, 300 pages, 300 KB policy: %.3f s (%d runs of the writer, "
                "largest page %lld bytes)%s\n",
                best, result.Runs, static_cast<long long>(result.Last.LargestPage),
                result.Written ? "" : " FAILED");
    std::printf("goal: at most %.1f s -> %s\n", kGoalSeconds,
                best <= kGoalSeconds ? "met" : "MISSED");

    const std::string soffice = loadbench::FindInPath("soffice");
    if (soffice.empty()) {
        std::printf("LibreOffice is not installed: no comparison\n");
    } else {
        const auto rtf = folder / "generated.rtf";
        // Save is given no path in its options; the target is set on the document. Saving comes
        // before the clock starts, so the comparison leaves it out.
        doc.FileName = rtf.string();
        TDocSavingOptions options;
        options.Range = doc.GetMainTextRange();
        options.Flags = sfCopy;
        doc.Save(options);
        const auto start = std::chrono::steady_clock::now();
        // A profile inside the temporary folder keeps this start apart from the user's own
        // LibreOffice settings. It is new each time, so its creation is part of the measured time.
        const int status = loadbench::RunAndWait(
            soffice, {"--headless", "--norestore",
                      "-env:UserInstallation=file://" + (folder / "profile").string(),
                      "--convert-to", "epub", "--outdir", (folder / "lo").string(), rtf.string()});
        const double lo = Seconds(std::chrono::steady_clock::now() - start);
        std::printf("LibreOffice soffice --convert-to epub, same document as RTF: %.3f s%s "
                    "(first start of its profile included)\n",
                    lo, status == 0 ? "" : " FAILED");
    }
    // With an error code, a failed removal does not throw, and the program still returns the
    // result of the export.
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    // Success means that the last export was written. A missed goal or a failed LibreOffice
    // conversion is only printed.
    return result.Written ? 0 : 1;
}
