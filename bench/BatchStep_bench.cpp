// One step of a batch conversion on a 50 MB text file to RTF: the longest time between two
// of its progress reports is how long Esc may wait for an answer. The goal is 100 ms or less
// (reports are asked for at most every 30 ms).

#include "bench/EngineSetup.h"
#include "core/StepProgress.h"
#include "engine/model/Document.h"
#include "engine/readers/Load.h"
#include "engine/writers/Save.h"
#include "output/BatchConvert.h"
#include "output/Epub.h"
#include "ui/MessageBox.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
constexpr double GoalMilliseconds = 100;

// A folder with src/long.txt of the given size, lines as logs have them.
fs::path MakeLongText(int64_t megabytes) {
    const fs::path root = fs::temp_directory_path() / ("velbatchbench-" + std::to_string(getpid()));
    fs::create_directories(root / "src");
    std::ofstream text(root / "src" / "long.txt", std::ios::binary);
    std::string line;
    for (int64_t written = 0, i = 0; written < (megabytes << 20); ++i) {
        line = "Line " + std::to_string(i) + " of a long plain text file, as logs are.\r\n";
        text << line;
        written += static_cast<int64_t>(line.size());
    }
    return root;
}

void BM_BatchStepOf50MBText(benchmark::State& state) {
    vel::EnsureLayoutReady();
    const fs::path root = MakeLongText(50);
    double longest = 0, seconds = 0;
    for (auto _ : state) {
        fs::remove_all(root / "out");
        vel::TBatchConversion batch;
        batch.SourceFolder = (root / "src").string();
        batch.TargetFolder = (root / "out").string();
        batch.Files = {(root / "src" / "long.txt").string()};
        batch.FormatIndex = vel::BatchFormatIndex("RTF");
        auto last = std::chrono::steady_clock::now();
        const auto start = last;
        vel::TStepProgressScope progress([&](int64_t, int64_t) {
            const auto now = std::chrono::steady_clock::now();
            const double gap = std::chrono::duration<double>(now - last).count();
            longest = std::max(longest, gap);
            last = now;
            return true;
        });
        batch.Step();
        const auto end = std::chrono::steady_clock::now();
        longest = std::max(longest, std::chrono::duration<double>(end - last).count());
        seconds += std::chrono::duration<double>(end - start).count();
        if (batch.Converted.size() != 1) state.SkipWithError(batch.Summary().c_str());
    }
    fs::remove_all(root);
    state.counters["longest_gap_ms"] = longest * 1000;
    state.counters["goal_at_most_ms"] = GoalMilliseconds;
    state.SetLabel("50 MB of text to RTF in " + std::to_string(seconds / state.iterations()) +
                   " s; longest wait for Esc " + std::to_string(longest * 1000) +
                   " ms, goal 100 ms or less");
}
BENCHMARK(BM_BatchStepOf50MBText)->Unit(benchmark::kMillisecond)->Iterations(1);

// The longest wait for Esc in each part of converting a 200 MB text file: a gap that spans
// two parts counts in the one where it ends.
class TGapsByPart {
public:
    TGapsByPart()
        : scope_([this](int64_t, int64_t) {
              Mark();
              return true;
          }) {}
    void Mark() {
        const auto now = std::chrono::steady_clock::now();
        double& longest = gaps_[part_];
        longest = std::max(longest, std::chrono::duration<double>(now - last_).count() * 1000);
        last_ = now;
    }
    // Ends the part running now and starts the next.
    void Next(const std::string& part) {
        Mark();
        part_ = part;
    }
    double Longest() const {
        double longest = 0;
        for (const auto& [part, gap] : gaps_)
            if (!part.empty()) longest = std::max(longest, gap);
        return longest;
    }
    std::string Summary() const {
        std::string text;
        for (const auto& [part, gap] : gaps_)
            if (!part.empty()) text += part + " " + std::to_string(static_cast<int>(gap)) + " ms; ";
        return text;
    }

private:
    std::map<std::string, double> gaps_;
    std::string part_;
    std::chrono::steady_clock::time_point last_ = std::chrono::steady_clock::now();
    vel::TStepProgressScope scope_;
};

// Arguments: the text's size in megabytes; 0 for RTF, 1 for EPUB (whose pages and book take
// far more memory, so it is measured on smaller texts).
void BM_PartsOfTextConversion(benchmark::State& state) {
    vel::EnsureLayoutReady();
    const int64_t megabytes = state.range(0);
    const bool book = state.range(1) != 0;
    const fs::path root = MakeLongText(megabytes);
    const std::string source = (root / "src" / "long.txt").string();
    TGapsByPart gaps;
    for (auto _ : state) {
        auto doc = std::make_unique<vel::TDoc>(true);
        doc->PushFlagOn(vel::flNoQuestions);
        vel::TDocOpeningOptions opening;
        opening.Source = 0;
        opening.Format = vel::dfDetect;
        opening.FileName = source;
        gaps.Next("load");
        if (!doc->Load(opening)) state.SkipWithError("the text did not load");
        doc->CloseFileHandle();
        gaps.Next("numbering");
        doc->RenumberLists();
        if (book) {
            gaps.Next("pages");
            doc->PaginateAll();
            gaps.Next("book");
            vel::TSaveDocAsEbook_Options meta;
            meta.Title = u"long";
            if (!vel::ExportEbook(*doc, (root / "long.epub").string(), meta).Written)
                state.SkipWithError("the book was not written");
        } else {
            gaps.Next("RTF");
            doc->FileName = (root / "long.rtf").string();
            doc->FormatCode = vel::BatchFormats()[vel::BatchFormatIndex("RTF")].Code;
            vel::TDocSavingOptions saving;
            saving.Range = doc->GetMainTextRange();
            saving.Format = doc->FormatCode;
            saving.OwnFileName = doc->FileName;
            if (doc->Save(saving) != 0) state.SkipWithError("the RTF was not written");
        }
        gaps.Next("freeing");
        vel::DiscardInSlices(std::move(doc));
        gaps.Next("");
    }
    fs::remove_all(root);
    state.counters["longest_gap_ms"] = gaps.Longest();
    state.counters["goal_at_most_ms"] = GoalMilliseconds;
    state.SetLabel(std::to_string(megabytes) + " MB of text to " + (book ? "EPUB" : "RTF") +
                   "; longest wait for Esc: " + gaps.Summary() + "goal 100 ms or less");
}
BENCHMARK(BM_PartsOfTextConversion)
    ->Args({200, 0})
    ->Args({20, 1})
    ->Args({50, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

} // namespace
