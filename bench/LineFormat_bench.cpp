// Line formatting of a 300-page body: about a million characters in three fonts, with tabs,
// kerning and 5 % of the characters outside the code page, broken into lines and aligned
// paragraph by paragraph (TPar::RebuildLines), interning of the line formats included; fonts
// are loaded before timing starts. Goal: 50 million characters per second without
// hyphenation, so that a 300-page document formats in under 20 ms. The run with automatic
// hyphenation is printed beside it.

#include "core/CharTables.h"
#include "engine/layout/HyphenationLookup.h"
#include "engine/layout/Line.h"
#include "engine/model/Document.h"
#include "engine/model/Paragraph.h"
#include "language/Hyphenation.h"
#include "ui/FontManager.h"
#include "ui/SharedManagers.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace vel;

// Only reported as a counter beside the measured rate; a slower run still completes and does not
// fail.
constexpr double kGoal = 50e6;       // characters per second
// 8.5 inches less two 1-inch margins is 6.5 inches, and 6.5 * 1440 = 9360.
constexpr int32_t kTextWidth = 9360; // twips: a Letter page with one-inch margins

// Entries must stay lowercase a to z, because TBody capitalizes a letter by subtracting 32.
const char* const kWords[] = {
    "the",
    "of",
    "and",
    "paragraph",
    "international",
    "hyphenation",
    "document",
    "layout",
    "a",
    "to",
    "in",
    "formatting",
    "characters",
    "processor",
    "is",
    "that",
    "typography",
    "with",
    "line",
    "breaking",
    "considerable",
    "for",
    "as",
    "measurement",
    "was",
    "on",
    "kerning",
    "justification",
    "it",
    "by",
    "approximately",
    "environment",
    "be",
    "this",
    "representation",
    "are",
    "page",
    "width",
    "from",
    "or",
    "responsibility",
    "at",
};
// Letters outside code page 1252: Greek and Cyrillic.
const char16_t kWide[] =
    u"\u03b1\u03b2\u03b3\u03b4\u03b5\u03b6\u03b7\u03b8\u03bb\u03bc\u03c0\u03c3\u03c4\u03c6\u03c9"
    u"\u0431\u0432\u0433\u0434\u0436\u0437\u043a\u043b\u043c\u043d\u043f\u0440\u0441\u0442";

// A linear congruential generator with a fixed seed, so that each run of the program formats the
// same text and its figures can be compared.
class TLcg {
public:
    // The state wraps modulo 2^32. The low bits of such a generator repeat after short periods, so
    // the lowest 8 are dropped before the remainder is taken. The result lies in 0 to range - 1,
    // and range must not be 0.
    uint32_t Next(uint32_t range) {
        state_ = state_ * 1664525u + 1013904223u;
        return (state_ >> 8) % range;
    }

private:
    uint32_t state_ = 12345;
};

void AppendRecord(TMemory& run, uint8_t code, int32_t value) {
    AppendControlRecord(run, code, value);
}

// The generated text and the document holding it. Building it is costly, so both benchmarks share
// the one instance that Body() keeps.
struct TBody {
    TDoc Document;
    int64_t Characters = 0;

    TBody() {
        EngineUnitInit();
        BuildCharacterTables();
        if (!FontManager()) CreateSharedManagers();
        // Leaves only generated paragraphs in the document, so that Characters covers all the text
        // FormatAll lays out.
        Document.DeleteParagraph(0);
        TFontManager& fm = *FontManager();
        const int32_t fonts[3] = {fm.TimesNewRomanIndex(), fm.ArialIndex(),
                                  fm.FindOrAddFont("Courier New", 0, false)};
        TLcg random;
        int64_t characters = 0;
        // The total is checked between paragraphs, so the body ends up past a million by less than
        // one paragraph.
        while (characters < 1'000'000) {
            TMemory run;
            int32_t font = fonts[random.Next(3)];
            AppendRecord(run, cfFont, font);
            AppendRecord(run, cfKerning, 16); // kerning from 8 points on
            AppendRecord(run, cfLanguage, 0x0409);
            AppendRecord(run, ccSpecialChar, scTab);
            // Starts at 1 for the tab just appended. Font, kerning and language records are not
            // counted, as they add no character.
            int32_t count = 1;
            // 300 to 999 characters; the last word may run past the target, since the length is
            // tested only between words.
            const int32_t length = 300 + static_cast<int32_t>(random.Next(700));
            while (count < length) {
                if (random.Next(12) == 0) {
                    font = fonts[random.Next(3)];
                    AppendRecord(run, cfFont, font);
                }
                if (random.Next(40) == 0) {
                    AppendRecord(run, ccSpecialChar, scTab);
                    ++count;
                }
                const std::string word = kWords[random.Next(std::size(kWords))];
                for (char c : word) {
                    if (random.Next(20) == 0) {
                        // The array's size includes the terminating null, hence the - 1: 30
                        // elements give indexes 0 to 28, all of them letters.
                        AppendRecord(run, ccWideChar, kWide[random.Next(std::size(kWide) - 1)]);
                    } else {
                        run.AppendByte(static_cast<uint8_t>(random.Next(15) == 0 ? c - 32 : c));
                    }
                    ++count;
                }
                // A comma replaces the space rather than preceding it, so about one word in ten
                // runs straight on into the next.
                run.AppendByte(random.Next(10) == 0 ? ',' : ' ');
                ++count;
            }
            AppendRecord(run, ccSpecialChar, scParagraphMark);
            TPar* p = Document.InsertParagraph(-1);
            p->RunBuffer = run;
            p->RebuildCompanion();
            p->Index = Document.ParagraphCount() - 1;
            // Takes the paragraph's own count, which needs the companion rebuilt above, instead of
            // the local estimate, which leaves out the paragraph mark.
            characters += p->CharCount();
        }
        Characters = characters;
        FormatAll(); // loads every font and kerning table before timing
    }

    int64_t FormatAll() {
        int64_t lines = 0;
        for (TPar* p : Document.Paragraphs) {
            p->RebuildLines(true, kTextWidth);
            lines += p->LineCount();
        }
        return lines;
    }
};

// Built on the first call, which Run makes before its timed loop, so generation never enters the
// figures.
TBody& Body() {
    static TBody body;
    return body;
}

void Run(benchmark::State& state, bool hyphenate) {
    TBody& body = Body();
    // The document is shared and keeps this setting from the previous run, so it is set in both
    // cases, not only when switching hyphenation on.
    body.Document.Hyphenation.Automatic = hyphenate ? 1 : 0;
    RegisterHyphenationLookup(hyphenate ? GetHyphManager() : nullptr);
    // An untimed pass in the chosen mode, so that work done only on first use, such as for
    // hyphenation, stays out of the loop.
    int64_t lines = body.FormatAll();
    for (auto _ : state)
        benchmark::DoNotOptimize(lines = body.FormatAll());
    // Each iteration formats the whole body, so a million characters in 20 ms shows as 50 million
    // items per second.
    state.SetItemsProcessed(state.iterations() * body.Characters);
    state.counters["characters"] = static_cast<double>(body.Characters);
    state.counters["lines"] = static_cast<double>(lines);
    state.counters["goal_chars_per_s"] = kGoal;
    state.SetLabel(hyphenate ? "items = characters, automatic hyphenation on (no goal)"
                             : "items = characters; goal 50M/s (20 ms for 300 pages)");
    // The registration outlives this function, so it is cleared for whatever formats lines next.
    RegisterHyphenationLookup(nullptr);
}

void BM_FormatLines300Pages(benchmark::State& state) {
    Run(state, false);
}
BENCHMARK(BM_FormatLines300Pages)->Unit(benchmark::kMillisecond);

void BM_FormatLines300PagesHyphenated(benchmark::State& state) {
    Run(state, true);
}
BENCHMARK(BM_FormatLines300PagesHyphenated)->Unit(benchmark::kMillisecond);

} // namespace
