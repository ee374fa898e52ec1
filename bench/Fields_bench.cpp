// Field update on a generated 300-page document: one chapter a page, each heading with a
// bookmark, 1,000 PAGE and PAGEREF fields in the text and a "Page N of M" header, and a
// 300-entry table of contents made here before timing. Goal: updating every field (the
// command on Shift+F9) in at most 50 ms, the document paginated. Printed beside it: the
// table of contents regenerated in place, and LibreOffice's update of the table and all
// fields of the same document (saved as RTF) through its scripting interface.

#include "bench/EngineSetup.h"
#include "bench/LibreOfficeScripted.h"
#include "engine/model/Document.h"
#include "engine/model/Field.h"
#include "engine/ops/FieldUpdate.h"
#include "engine/ops/TableOfContents.h"
#include "engine/readers/rtf/RtfReader.h"
#include "engine/writers/Save.h"
#include "ui/MessageBox.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

using namespace vel;

constexpr int32_t kChapters = 300;
constexpr int32_t kTextFields = 1000;
constexpr double kUpdateGoalMs = 50;

std::string Field(const std::string& instruction, const std::string& result) {
    return "{\\field{\\*\\fldinst " + instruction + "}{\\fldrslt " + result + "}}";
}

// Chapters of a heading and three paragraphs of about 110 words, one chapter a page; the
// fields spread over the chapters, PAGE and PAGEREF to a chapter further on by turns.
std::string GeneratedRtf() {
    static const char* const words[] = {"fields", "show",  "page",  "numbers", "that",  "the",
                                        "layout", "gives", "every", "chapter", "of",    "this",
                                        "long",   "text",  "and",   "its",     "table", "a"};
    uint32_t seed = 37;
    auto sentence = [&](int32_t count) {
        std::string text;
        for (int32_t w = 0; w < count; ++w) {
            seed = seed * 1103515245u + 12345u;
            text += (w ? " " : "") + std::string(words[(seed >> 16) % std::size(words)]);
        }
        return text + ". ";
    };
    std::string rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}{\\f1 Arial;}}"
                      "{\\stylesheet{\\s0 Normal;}{\\s1\\keepn\\sb240\\sa120\\f1\\fs32\\b "
                      "heading 1;}}\\paperw12240\\paperh15840\\margl1440\\margr1440"
                      "\\margt1440\\margb1440\n{\\header\\pard Page " +
                      Field("PAGE", "1") + " of " + Field("NUMPAGES", "1") + "\\par}\n";
    int32_t fields = 0;
    for (int32_t c = 0; c < kChapters; ++c) {
        const std::string name = "ch" + std::to_string(c);
        rtf += "\\pard\\s1\\keepn\\sb240\\sa120\\f1\\fs32\\b" + std::string(c ? "\\pagebb" : "") +
               " {\\*\\bkmkstart " + name + "}Chapter " + std::to_string(c + 1) + "{\\*\\bkmkend " +
               name + "}\\par\n";
        const int32_t here = (kTextFields * (c + 1)) / kChapters - (kTextFields * c) / kChapters;
        for (int32_t p = 0; p < 3; ++p) {
            rtf += "\\pard\\plain\\fs24 " + sentence(36);
            for (int32_t f = p; f < here; f += 3) {
                rtf += (fields % 2 == 0
                            ? "This is page " + Field("PAGE", "0")
                            : "See page " +
                                  Field("PAGEREF ch" + std::to_string((c * 7 + f) % kChapters) +
                                            " \\\\h",
                                        "0")) +
                       ". ";
                ++fields;
            }
            rtf += sentence(36) + "\\par\n";
        }
    }
    return rtf + "}";
}

// The document read, its table of contents made at the start, paginated.
std::unique_ptr<TDoc> FieldDocument() {
    EnsureLayoutReady();
    MessageBoxesSuppressed = 1;
    auto doc = std::make_unique<TDoc>(true);
    if (!LoadRtfFromMemory(*doc, GeneratedRtf()).Ok()) return nullptr;
    doc->SetFlag(flHidden, false);
    doc->ViewMode = 0;
    doc->Caret = {0, 0, 0, 0};
    TTocOptions options;
    options.RightAligned = 1;
    options.Leader = 1;
    options.Levels = 1;
    if (PerformTableOfContents(*doc, options, false) != kChapters) return nullptr;
    doc->PaginateAll();
    return doc;
}

int32_t CountFields(TDoc& doc, uint8_t type) {
    doc.RebuildFieldIndex();
    int32_t count = 0;
    for (const TField* f : doc.FieldIndex.Fields)
        count += f->Kind == fkField && f->Type == type ? 1 : 0;
    return count;
}

// Arg 0: every result is stale (the file's zeros), so each of the 1,300 results is
// written; arg 1: the results are current, as on a second Shift+F9.
void BM_UpdateAllFields(benchmark::State& state) {
    std::unique_ptr<TDoc> doc = FieldDocument();
    if (!doc) {
        state.SkipWithError("the document was not built");
        return;
    }
    const bool current = state.range(0) == 1;
    if (current) UpdateAutomaticFields(*doc, nullptr, nullptr);
    for (auto _ : state) {
        UpdateAutomaticFields(*doc, nullptr, nullptr);
        if (current) continue;
        state.PauseTiming();
        doc->Undo(true);
        doc->PaginateAll();
        state.ResumeTiming();
    }
    state.counters["pages"] = static_cast<double>(doc->Pages.size());
    state.counters["page_fields"] = CountFields(*doc, ftPage) + CountFields(*doc, ftPageRef);
    state.counters["goal_ms"] = kUpdateGoalMs;
}
BENCHMARK(BM_UpdateAllFields)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_RegenerateTableOfContents(benchmark::State& state) {
    std::unique_ptr<TDoc> doc = FieldDocument();
    if (!doc) {
        state.SkipWithError("the document was not built");
        return;
    }
    for (auto _ : state) {
        doc->ClearSelection(0);
        doc->Caret = {1, 1, 0, 0};
        const int32_t entries = PerformTableOfContents(*doc, TTocOptions(), true);
        state.PauseTiming();
        if (entries != kChapters) state.SkipWithError("the table lost entries");
        doc->Undo(true);
        doc->PaginateAll();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_RegenerateTableOfContents)->Unit(benchmark::kMillisecond);

void BM_LibreOfficeUpdateAll(benchmark::State& state) {
    for (auto _ : state) {
        std::unique_ptr<TDoc> doc = FieldDocument();
        if (!doc) {
            state.SkipWithError("the document was not built");
            continue;
        }
        const std::filesystem::path file = std::filesystem::temp_directory_path() /
                                           ("velmoran-fields-" + std::to_string(getpid()) + ".rtf");
        doc->FileName = file.string();
        TDocSavingOptions options;
        options.Range = doc->GetMainTextRange();
        options.Format = dfRTF;
        if (doc->Save(options) != 0) {
            state.SkipWithError("the document was not saved");
            continue;
        }
        RunLibreOfficeScripted({"fields", file.string()});
        std::filesystem::remove(file);
    }
}
BENCHMARK(BM_LibreOfficeUpdateAll)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace
