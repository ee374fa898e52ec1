// Character commands through the command manager on a 300-page document shown in a
// 1,000 × 800 view: Select All and Bold (the whole text formatted in one undoable
// operation, laid out again and the view painted), and Bold at a caret (only the typing
// format changes); and the update of every item of the main menu (the state, check mark
// and caption each item shows, as before its menu opens) with every headless command
// family registered.
//
// Goals: Select All + Bold with re-layout and repaint at most 30 ms; Bold at a caret under
// 1 ms; a full menu update under 2 ms. Printed beside them: LibreOffice running Select All
// and Bold on the same document (saved as RTF) through its scripting interface.

#include "bench/EngineSetup.h"
#include "bench/LibreOfficeScripted.h"
#include "core/Settings.h"
#include "engine/layout/DocView.h"
#include "engine/model/Document.h"
#include "engine/model/Paragraph.h"
#include "engine/ops/Operation.h"
#include "engine/writers/Save.h"
#include "shell/Command.h"
#include "shell/EditCommands.h"
#include "shell/FontCommands.h"
#include "shell/HelpCommands.h"
#include "shell/MenuBinding.h"
#include "shell/ModeCommands.h"
#include "shell/NavigationCommands.h"
#include "shell/ObjectCommands.h"
#include "shell/ParagraphCommands.h"
#include "shell/ParamCommands.h"
#include "shell/PasteCommands.h"
#include "shell/TableCommands.h"
#include "shell/ViewCommands.h"
#include "ui/MenuResource.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

using namespace vel;

constexpr int32_t kPages = 300;
constexpr int32_t kBold = 12120;

std::unique_ptr<TDoc> LongDocument() {
    static constexpr std::string_view words[] = {"the",  "of",   "format", "and", "bold",
                                                 "text", "a",    "letter", "is",  "to",
                                                 "page", "with", "command"};
    return BuildWordDocument(kPages * 19 / 2, words, 2024);
}

struct TCommandBench {
    TCommandBench() : doc(LongDocument()), view(1000, 800) {
        Options().Edit.EditFlags = 0x95BF;
        doc->View = &view;
        doc->SetFlag(flHidden, false);
        doc->ClientSize[0] = 1000;
        doc->ClientSize[1] = 800;
        doc->PaginateAll();
        doc->ScrollTo(0, 0);
        RegisterFontCommands(manager);
        PushCommandDocument(doc.get());
    }
    ~TCommandBench() { PopCommandDocument(); }
    // The whole view, as the window paints it after the command.
    void Paint() { doc->PaintView(nullptr, nullptr); }
    std::unique_ptr<TDoc> doc;
    TRecordingDocView view;
    TCommandManager manager;
};

double Milliseconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

void BM_SelectAllBold(benchmark::State& state) {
    TCommandBench bench;
    TDoc& doc = *bench.doc;
    const int32_t last = doc.StoryCounts[0] - 1;
    // After the command pagination goes on in the background from the view onwards.
    const double pages = static_cast<double>(doc.Pages.size());
    double worst = 0;
    for (auto _ : state) {
        doc.SetSelection(0, 0, last, doc.GetParagraph(last)->CharCount(), 0);
        const auto start = std::chrono::steady_clock::now();
        bench.manager.Execute(kBold);
        bench.Paint();
        worst = std::max(worst, Milliseconds(std::chrono::steady_clock::now() - start));
    }
    state.counters["pages"] = pages;
    state.counters["worst_ms"] = worst;
    state.counters["goal_ms"] = 30;
}
BENCHMARK(BM_SelectAllBold)->Iterations(10)->Unit(benchmark::kMillisecond);

void BM_LibreOfficeSelectAllBold(benchmark::State& state) {
    for (auto _ : state) {
        std::unique_ptr<TDoc> doc = LongDocument();
        const std::filesystem::path file = std::filesystem::temp_directory_path() /
                                           ("velmoran-bold-" + std::to_string(getpid()) + ".rtf");
        doc->FileName = file.string();
        TDocSavingOptions options;
        options.Range = doc->GetMainTextRange();
        options.Format = dfRTF;
        if (doc->Save(options) != 0) {
            state.SkipWithError("the document was not saved");
            continue;
        }
        RunLibreOfficeScripted({"bold", file.string(), "10"});
        std::filesystem::remove(file);
    }
}
BENCHMARK(BM_LibreOfficeSelectAllBold)->Iterations(1)->Unit(benchmark::kSecond);

void BM_BoldAtCaret(benchmark::State& state) {
    TCommandBench bench;
    TDoc& doc = *bench.doc;
    doc.SetCaret(doc.StoryCounts[0] / 2, 3);
    for (auto _ : state)
        bench.manager.Execute(kBold);
    state.counters["goal_ms"] = 1;
}
BENCHMARK(BM_BoldAtCaret)->Iterations(1000)->Unit(benchmark::kMicrosecond);

// Every item of the main menu with a command, and the caption it was bound with.
void CollectItems(const std::vector<TMenuEntry>& entries,
                  std::vector<std::pair<int32_t, std::string>>& out) {
    for (const TMenuEntry& entry : entries) {
        if (entry.Command != 0) out.emplace_back(entry.Command, entry.Caption);
        CollectItems(entry.Children, out);
    }
}

void BM_MainMenuUpdate(benchmark::State& state) {
    TCommandBench bench;
    TCommandManager& manager = bench.manager;
    RegisterEditCommands(manager);
    RegisterParagraphCommands(manager);
    RegisterViewCommands(manager);
    RegisterModeCommands(manager);
    RegisterNavigationCommands(manager);
    RegisterHelpCommands(manager);
    RegisterObjectCommands(manager);
    RegisterParamCommands(manager);
    RegisterPasteCommands(manager);
    RegisterTableCommands(manager);
    bench.doc->SetCaret(bench.doc->StoryCounts[0] / 2, 3);
    std::vector<std::pair<int32_t, std::string>> items;
    CollectItems(LoadMenuEntries("MAIN"), items);
    TMenuBinder binder(manager);
    int32_t enabled = 0;
    for (auto _ : state) {
        enabled = 0;
        for (const auto& [id, caption] : items)
            enabled += binder.Update(id, caption, true).Enabled ? 1 : 0;
        benchmark::DoNotOptimize(enabled);
    }
    state.counters["items"] = static_cast<double>(items.size());
    state.counters["enabled"] = enabled;
    state.counters["goal_ms"] = 2;
}
BENCHMARK(BM_MainMenuUpdate)->Unit(benchmark::kMillisecond);

} // namespace
