// The Font dialog on a 300-page document (Qt's offscreen platform), run from its command with
// the whole text selected:
//
// - the dialog shown after the command: goal at most 30 ms;
// - the preview repainted after a change of the format (bold switched): goal at most 5 ms
//   (median);
// - its OK, making the whole text bold and 14-point as one undoable step: goal at most 50 ms.
//
// Before them, the Find window opened by its command on that document, the first time in the
// process (nothing else has been shown yet) and again once it has been freed: from the command
// to the window on the screen with its Find box ready, goal at most 100 ms.
//
// Printed beside them: LibreOffice setting the same character properties on its whole text,
// through its scripting interface.

#include "bench/EngineSetup.h"
#include "bench/LibreOfficeScripted.h"
#include "dialogs/gui/FindReplaceForm.h"
#include "dialogs/gui/FontFrmt.h"
#include "engine/model/Document.h"
#include "engine/writers/Save.h"
#include "engine/writers/SaveContext.h"
#include "shell/Command.h"
#include "shell/CommandSupport.h"
#include "shell/gui/FindCommands.h"
#include "shell/gui/FormatDialogCommands.h"
#include "ui/gui/DlgButtons.h"

#include <QApplication>
#include <QLabel>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace {

using namespace vel;
using Clock = std::chrono::steady_clock;

constexpr int32_t kPages = 300;
constexpr int32_t kFontCommand = 12000, kUndo = 3840;

std::unique_ptr<TDoc> LongDocument() {
    static constexpr std::string_view words[] = {"the",  "of",       "font",   "and",  "paragraph",
                                                 "bold", "a",        "dialog", "line", "is",
                                                 "to",   "document", "page",   "with"};
    return BuildWordDocument(kPages * 19 / 2, words, 2026);
}

double Milliseconds(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

constexpr int32_t kFindCommand = 3640;

void BM_FindWindowShown(benchmark::State& state) {
    std::unique_ptr<TDoc> doc = LongDocument();
    doc->SetFlag(flHidden, false);
    TCommandManager manager;
    InstallFindCommands(manager);
    PushCommandDocument(doc.get());
    std::vector<double> shown;
    for (auto _ : state) {
        const Clock::time_point started = Clock::now();
        manager.Execute(kFindCommand);
        QApplication::processEvents();
        shown.push_back(Milliseconds(Clock::now() - started));
        state.PauseTiming();
        if (TFindReplaceForm* form = FindReplaceForm()) form->hide();
        FreeFindReplaceForm();
        state.ResumeTiming();
    }
    PopCommandDocument();
    state.counters["first_ms"] = shown.front();
    state.counters["again_ms"] = Median({shown.begin() + 1, shown.end()});
    state.counters["goal_ms"] = 100;
}
BENCHMARK(BM_FindWindowShown)->Iterations(6)->Unit(benchmark::kMillisecond);

void BM_FontDialog(benchmark::State& state) {
    std::unique_ptr<TDoc> doc = LongDocument();
    doc->SetFlag(flHidden, false);
    doc->PaginateAll();
    const auto pages = static_cast<double>(doc->Pages.size());
    TCommandManager manager;
    RegisterFormatDialogCommands(manager);
    PushCommandDocument(doc.get());
    std::vector<double> shown, preview, ok;
    for (auto _ : state) {
        doc->SelectAll();
        Clock::time_point started, okClicked;
        // The first event the dialog's modal loop handles: it is on the screen.
        QTimer::singleShot(0, [&] {
            shown.push_back(Milliseconds(Clock::now() - started));
            auto* form = dynamic_cast<TFontFormatForm*>(QApplication::activeModalWidget());
            if (!form) return;
            for (int i = 0; i < 20; ++i) {
                const auto before = Clock::now();
                form->BChkBx->click();
                form->PreviewImg->repaint();
                preview.push_back(Milliseconds(Clock::now() - before));
            }
            form->BChkBx->setCheckState(Qt::Checked);
            form->FontSizeEdt->setText("14");
            okClicked = Clock::now();
            form->DlgButtons->Buttons[bkOK]->click();
        });
        started = Clock::now();
        manager.Execute(kFontCommand);
        ok.push_back(Milliseconds(Clock::now() - okClicked));
        state.PauseTiming();
        manager.Execute(kUndo);
        state.ResumeTiming();
    }
    PopCommandDocument();
    state.counters["pages"] = pages;
    state.counters["shown_ms"] = Median(shown);
    state.counters["shown_goal_ms"] = 30;
    state.counters["preview_median_ms"] = Median(preview);
    state.counters["preview_goal_ms"] = 5;
    state.counters["ok_whole_text_ms"] = Median(ok);
    state.counters["ok_goal_ms"] = 50;
}
BENCHMARK(BM_FontDialog)->Iterations(5)->Unit(benchmark::kMillisecond);

// LibreOffice makes the whole text of the same document bold and 14-point.
void BM_LibreOfficeWholeTextFont(benchmark::State& state) {
    std::unique_ptr<TDoc> doc = LongDocument();
    const std::filesystem::path file = std::filesystem::temp_directory_path() /
                                       ("velmoran-font-" + std::to_string(getpid()) + ".rtf");
    doc->FileName = file.string();
    TDocSavingOptions options;
    options.Range = doc->GetMainTextRange();
    if (doc->Save(options) != 0) {
        state.SkipWithError("the document was not saved");
        return;
    }
    for (auto _ : state)
        RunLibreOfficeScripted({"font", file.string()});
    std::filesystem::remove(file);
}
BENCHMARK(BM_LibreOfficeWholeTextFont)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};
    QApplication app(qtArgc, qtArgv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
