// The Word 97-2003 reader on a generated 300-page document (text, headings, bold runs, a
// footnote on every page, a table every ten pages) that LibreOffice saves as .doc at the
// start of the run. Goals: loaded in at most 40 ms; loaded, paginated and first page painted
// (a view of 1,000 x 800 pixels at 100 %) in at most 150 ms; at most 40 MB above an empty
// document. Beside them, once, LibreOffice's time to convert the same file to PDF: the aim
// is 25 times faster or more. Without LibreOffice there is no .doc to read: nothing runs.

#include "bench/LoadBench.h"
#include "core/CharTables.h"
#include "engine/layout/DocView.h"
#include "engine/model/Document.h"
#include "engine/readers/Load.h"
#include "platform/system/Heap.h"
#include "ui/SharedManagers.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace vel;

namespace {

std::string& GeneratedFile() {
    static std::string path;
    return path;
}

// The document as RTF, which LibreOffice turns into the .doc that is measured.
std::string GeneratedRtf() {
    static const char* const words[] = {
        "the",  "document", "opens",  "into",   "its",  "model", "and",    "every", "page",  "is",
        "laid", "out",      "before", "people", "read", "lists", "tables", "of",    "words", "a"};
    uint32_t seed = 2024;
    auto sentence = [&](int32_t count) {
        std::string text;
        for (int32_t w = 0; w < count; ++w) {
            seed = seed * 1103515245u + 12345u;
            text += (w ? " " : "") + std::string(words[(seed >> 16) % std::size(words)]);
        }
        return text + ".";
    };
    std::string rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}{\\f1 Arial;}}"
                      "{\\stylesheet{\\s0 Normal;}{\\s1\\keepn\\sb240\\sa120\\f1\\fs32\\b "
                      "heading 1;}}\\paperw12240\\paperh15840\\margl1440\\margr1440"
                      "\\margt1440\\margb1440\n";
    for (int32_t page = 0; page < 300; ++page) {
        if (page % 5 == 0)
            rtf += "{\\pard\\s1\\keepn\\sb240\\sa120\\f1\\fs32\\b Chapter " +
                   std::to_string(page / 5 + 1) + "\\par}\n";
        for (int32_t p = 0; p < 10; ++p) {
            rtf += "{\\pard\\sa120 " + sentence(45 + p * 2) + " {\\b " + sentence(3) + "}";
            if (p == 4)
                rtf += "{\\super\\chftn{\\footnote\\pard\\super\\chftn\\nosupersub " + sentence(8) +
                       "}}";
            rtf += "\\par}\n";
        }
        if (page % 10 == 9)
            for (int32_t row = 0; row < 5; ++row) {
                rtf += "\\trowd\\cellx3000\\cellx6000\\cellx9000";
                for (int32_t cell = 0; cell < 3; ++cell)
                    rtf += "\\pard\\intbl " + sentence(4) + "\\cell";
                rtf += "\\row\n";
            }
    }
    return rtf + "\\pard\\par}";
}

} // namespace

int main(int argc, char** argv) {
    PrepareLargeHeap(); // as the program does first
    EngineUnitInit(0x0409);
    BuildCharacterTables();
    CreateSharedManagers();
    // LibreOffice saves the generated RTF as .doc into a folder of this run.
    const std::string soffice = loadbench::FindInPath("soffice");
    if (soffice.empty()) {
        std::printf("LibreOffice is not installed: no .doc to measure\n");
        FreeSharedManagers();
        return 0;
    }
    const auto folder =
        std::filesystem::temp_directory_path() / ("velmoran-doc-300-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const auto rtf = folder / "generated.rtf";
    std::FILE* out = std::fopen(rtf.c_str(), "wb");
    if (!out) return 1;
    const std::string text = GeneratedRtf();
    std::fwrite(text.data(), 1, text.size(), out);
    std::fclose(out);
    if (loadbench::RunAndWait(soffice,
                              {"--headless", "--norestore",
                               "-env:UserInstallation=file://" + (folder / "profile").string(),
                               "--convert-to", "doc:MS Word 97", "--outdir", folder.string(),
                               rtf.string()}) != 0)
        return 1;
    GeneratedFile() = (folder / "generated.doc").string();
    loadbench::MeasureLoading(argc, argv, GeneratedFile(), ".doc", "Doc");
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    FreeSharedManagers();
    return 0;
}
