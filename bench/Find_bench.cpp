// Find and replace on a 1,500-page document (about 14,000 paragraphs of 40 to 100 words):
// a word that occurs only on the last page found from the first page; 10,000 occurrences of
// a word replaced as one undoable Replace All (the undo record included); and the
// pathological patterns "(a@)@b" and "*a*a*a*b" over a paragraph of 1 MB of "a".
//
// Goals: the word on the last page in at most 20 ms; the 10,000 replacements in at most
// 100 ms; each pathological pattern ends within 1 s (found nothing, or stopped as too
// complex). Printed beside them: LibreOffice's search and replace-all of the same text,
// saved as RTF, through its scripting interface.

#include "bench/EngineSetup.h"
#include "bench/LibreOfficeScripted.h"
#include "core/ConstTables.h"
#include "core/Languages.h"
#include "core/Settings.h"
#include "dialogs/find/FindMatcher.h"
#include "dialogs/find/FindReplace.h"
#include "engine/model/Document.h"
#include "engine/model/Paragraph.h"
#include "engine/ops/Perform.h"
#include "engine/writers/Save.h"
#include "ui/MessageBox.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <unistd.h>

namespace {

using namespace vel;

constexpr int32_t kPages = 1500;

std::unique_ptr<TDoc> LongDocument() {
    static constexpr std::string_view words[] = {"the",  "of",       "editing", "and",  "paragraph",
                                                 "undo", "a",        "typing",  "line", "is",
                                                 "to",   "document", "page",    "with"};
    return BuildWordDocument(kPages * 19 / 2, words, 2024);
}

void AppendWord(TDoc& doc, int32_t paragraph, std::string_view word) {
    TPar* p = doc.GetParagraph(paragraph);
    p->NormalizeControls();
    TMemory text;
    text.AppendString(std::string(" ") + std::string(word));
    const int32_t at = p->BufferOffset(p->CharCount() - 1);
    p->RunBuffer.Insert(text.Bytes(), at, text.Size);
    p->ContentChanged();
    p->RebuildCompanion();
    p->Flags &= static_cast<uint16_t>(~pfWideTextValid);
}

void BM_FindWordOnLastPage(benchmark::State& state) {
    std::unique_ptr<TDoc> doc = LongDocument();
    AppendWord(*doc, doc->StoryCounts[0] - 1, "Velmoran");
    TFindPatterns patterns;
    patterns.CompileFind(u"Velmoran", false, {});
    TDocMatcher matcher(*doc, patterns);
    TSearchRequest request;
    for (auto _ : state) {
        TFindResult found;
        matcher.FindFrom({0, 0, 0, 0}, {0, 0, 0, 0}, request, found);
        if (!found.Found) state.SkipWithError("not found");
    }
    state.counters["goal_ms"] = 20;
}
BENCHMARK(BM_FindWordOnLastPage)->Unit(benchmark::kMillisecond);

void BM_ReplaceTenThousand(benchmark::State& state) {
    Options().Edit.EditFlags = 0x95BF;
    MessageBoxesSuppressed = 1;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<TDoc> doc = LongDocument();
        for (int32_t i = 0; i < 10000; ++i)
            AppendWord(*doc, i % doc->StoryCounts[0], "zebra");
        doc->SetFlag(flHidden, false);
        doc->SetCaret(0, 0);
        TFindEngine engine;
        engine.FindText = u"zebra";
        engine.ReplaceText = u"horse";
        state.ResumeTiming();
        const int32_t count = engine.RunAll(*doc, true);
        if (count != 10000) state.SkipWithError("not every occurrence was replaced");
    }
    MessageBoxesSuppressed = 0;
    state.counters["goal_ms"] = 100;
}
BENCHMARK(BM_ReplaceTenThousand)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_LibreOfficeFindAndReplace(benchmark::State& state) {
    for (auto _ : state) {
        std::unique_ptr<TDoc> doc = LongDocument();
        AppendWord(*doc, doc->StoryCounts[0] - 1, "Velmoran");
        for (int32_t i = 0; i < 10000; ++i)
            AppendWord(*doc, i % doc->StoryCounts[0], "zebra");
        const std::filesystem::path file = std::filesystem::temp_directory_path() /
                                           ("velmoran-find-" + std::to_string(getpid()) + ".rtf");
        doc->FileName = file.string();
        TDocSavingOptions options;
        options.Range = doc->GetMainTextRange();
        options.Format = dfRTF;
        if (doc->Save(options) != 0) {
            state.SkipWithError("the document was not saved");
            continue;
        }
        RunLibreOfficeScripted({"find", file.string(), "Velmoran", "zebra", "horse"});
        std::filesystem::remove(file);
    }
}
BENCHMARK(BM_LibreOfficeFindAndReplace)->Unit(benchmark::kSecond)->Iterations(1);

void BM_PathologicalPattern(benchmark::State& state) {
    EnsureLayoutReady();
    TDoc doc;
    TPar* p = doc.GetParagraph(0);
    p->RunBuffer.Clear();
    p->RunBuffer.AppendString(std::string(1 << 20, 'a'));
    AppendControlRecord(p->RunBuffer, ccSpecialChar, scParagraphMark);
    p->RebuildCompanion();
    const char16_t* pattern = state.range(0) == 0 ? u"(a@)@b" : u"*a*a*a*b";
    TFindPatterns patterns;
    patterns.CompileFind(pattern, true, {});
    TDocMatcher matcher(doc, patterns);
    TSearchRequest request;
    request.Options = foWildcards;
    for (auto _ : state) {
        TFindResult found;
        const TSearchEnd end = matcher.FindFrom({0, 0, 0, 0}, {0, 0, 0, 0}, request, found);
        state.counters["too_complex"] = end == TSearchEnd::TooComplex ? 1 : 0;
    }
    state.counters["goal_ms"] = 1000;
}
BENCHMARK(BM_PathologicalPattern)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
