// Normalising run buffers and building their companion buffers over a 10,000-paragraph body
// of mixed text and control records, as loading and re-layout of a long document do.

#include "core/Memory.h"
#include "engine/model/Field.h"
#include "engine/model/Formats.h"
#include "engine/model/RunBuffer.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

using namespace vel;

namespace {

// Generates paragraphs of words and control records once, then measures two passes over them. One
// copies each raw paragraph into a work buffer, normalises it and builds its companion; the other
// builds companions straight from the raw buffers. Both share the same read-only body, and its
// total size turns their times into bytes per second. The fields are kept beside the paragraphs
// because mark records carry their handles.
struct TBody {
    std::vector<TMemory> Paragraphs;
    std::vector<std::unique_ptr<TField>> Fields;
    int64_t Bytes = 0;
};

const TBody& Body() {
    // Built on the first call and then shared by both benchmarks. The fixed seed gives the same
    // body in every run.
    static TBody body = [] {
        EngineUnitInit(0x0409);
        TBody b;
        std::mt19937 random(12345);
        auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
        static const char* words[] = {"the ",  "quick ", "brown ", "fox ",  "jumps ", "over ",
                                      "lazy ", "dogs, ", "and ",   "then ", "rests. "};
        for (int i = 0; i < 10; ++i)
            b.Fields.push_back(std::make_unique<TField>(i % 2 ? fkBookmark : fkField, 33));
        b.Paragraphs.resize(10000);
        for (TMemory& m : b.Paragraphs) {
            // Between 20 and 59 items per paragraph.
            int items = 20 + pick(40);
            for (int k = 0; k < items; ++k) {
                // Cases 0 to 4 each take about a tenth of the items; 5 to 9 fall to the default,
                // so about half are plain words.
                switch (pick(10)) {
                case 0: // a format change, sometimes redundant, sometimes overridden at once
                    AppendControlRecord(m, cfBold, pick(2));
                    if (pick(3) == 0) AppendControlRecord(m, cfBold, pick(2));
                    break;
                case 1:
                    // Four sizes, 20, 22, 24 and 26, so the same value often comes twice in a row.
                    AppendControlRecord(m, cfSize, 20 + 2 * pick(4));
                    break;
                case 2:
                    AppendControlRecord(m, ccSpecialChar, scTab);
                    break;
                case 3: {
                    const TField& f = *b.Fields[static_cast<size_t>(pick(10))];
                    // No record here sets cfItalic back to 0, so a second marked word in the same
                    // paragraph repeats a value already in force.
                    AppendControlRecord(m, cfItalic, 1);
                    // Both marks carry the handle of the same field and enclose one word, so the
                    // marked span is never empty.
                    AppendControlRecord(m, ccMarkStart, static_cast<int32_t>(f.Handle()));
                    m.AppendString(words[pick(11)]);
                    AppendControlRecord(m, ccMarkEnd, static_cast<int32_t>(f.Handle()));
                    break;
                }
                case 4:
                    AppendControlRecord(m, ccWideChar, 0x3B1 + pick(20));
                    break;
                default:
                    m.AppendString(words[pick(11)]);
                    break;
                }
            }
            AppendControlRecord(m, ccSpecialChar, scParagraphMark);
            AppendControlRecord(m, cfBold, 0); // trailing attributes go
            b.Bytes += m.Size;
        }
        return b;
    }();
    return body;
}

void NormalizeAndBuildCompanion(benchmark::State& state) {
    const TBody& body = Body();
    TMemory work, companion;
    for (auto _ : state) {
        for (const TMemory& raw : body.Paragraphs) {
            // Refilled from the raw paragraph because normalising works on the buffer it is given.
            // Without this, later iterations would measure input that is already normalised. The
            // refill is part of the measured time.
            work.SetData(raw.Data, raw.Size);
            // Passed by reference, so it starts at zero for each paragraph rather than carrying
            // bits over.
            uint16_t flags = 0;
            NormalizeRunBuffer(work, flags);
            companion.Clear();
            BuildCompanionBuffer(work.Bytes(), work.Size, companion);
            benchmark::DoNotOptimize(companion.Data);
        }
    }
    // Counts the raw bytes, not the normalised size, so both benchmarks report their rate over the
    // same amount.
    state.SetBytesProcessed(state.iterations() * body.Bytes);
}
BENCHMARK(NormalizeAndBuildCompanion)->Unit(benchmark::kMillisecond);

void BuildCompanionOnly(benchmark::State& state) {
    const TBody& body = Body();
    TMemory companion;
    for (auto _ : state) {
        for (const TMemory& raw : body.Paragraphs) {
            companion.Clear();
            // Works on the raw buffers, redundant records included. Subtracting this time from the
            // other benchmark's therefore gives only a rough cost of normalising, since the
            // companion input differs.
            BuildCompanionBuffer(raw.Bytes(), raw.Size, companion);
            benchmark::DoNotOptimize(companion.Data);
        }
    }
    state.SetBytesProcessed(state.iterations() * body.Bytes);
}
BENCHMARK(BuildCompanionOnly)->Unit(benchmark::kMillisecond);

} // namespace
