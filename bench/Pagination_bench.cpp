// Pagination of long documents built in code: plain paragraphs in three fonts, a heading
// that keeps with the next paragraph every couple of pages, and a table of five rows every
// ten pages, on Letter pages with one-inch margins.
//
// Goals: 300 pages from scratch (line breaking included) in 40 ms, 1,500 pages in 200 ms;
// after typing one character on page 1 of the 1,500-page document, with a view of
// 1,000 × 800 pixels at 100 %, the re-layout of that paragraph plus pagination up to five
// pages after the last visible one in 1 ms, once where the paragraph keeps its line count
// and once where it gains a line. The keystroke meets the document laid out up to five pages
// after the view (to_end:0), or laid out to its end (to_end:1): then pagination also gives
// back the 1,490 pages after the edit, as it always starts again from the changed page.

#include "core/CharTables.h"
#include "engine/layout/DocView.h"
#include "engine/layout/Line.h"
#include "engine/model/Document.h"
#include "engine/model/Paragraph.h"
#include "engine/model/TableRow.h"
#include "ui/FontManager.h"
#include "ui/SharedManagers.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace vel;

const char* const kWords[] = {
    "the", "of",       "and",        "paragraph", "layout",     "a",      "to",
    "in",  "document", "is",         "that",      "with",       "line",   "pages",
    "for", "as",       "was",        "on",        "it",         "by",     "columns",
    "be",  "this",     "are",        "table",     "processing", "from",   "or",
    "at",  "measure",  "characters", "between",   "considered", "format", "view"};

// The same document every run.
struct TRandom {
    std::minstd_rand Engine{2024};
    uint32_t Next(uint32_t n) { return static_cast<uint32_t>(Engine() % n); }
};

void Record(TMemory& m, uint8_t code, int32_t value) {
    AppendControlRecord(m, code, value);
}

struct TBenchDocument {
    std::unique_ptr<TDoc> Doc;
    std::vector<std::unique_ptr<TTableRow>> Rows;
};

// About 9 paragraphs a page; pages = the wanted count within a few percent.
TBenchDocument BuildDocument(int32_t pages) {
    static const bool ready = [] {
        EngineUnitInit(0x0409);
        BuildCharacterTables();
        CreateSharedManagers();
        return true;
    }();
    (void)ready;
    TFontManager& fonts = *FontManager();
    const int32_t faces[3] = {fonts.TimesNewRomanIndex(), fonts.ArialIndex(),
                              fonts.FindOrAddFont("Courier New", 0, false)};
    TBenchDocument out;
    out.Doc = std::make_unique<TDoc>();
    TDoc& doc = *out.Doc;
    doc.DeleteParagraph(0);
    TRandom random;
    auto add = [&](TMemory&& run, const TParFormat& format) {
        TPar* p = doc.InsertParagraph(-1);
        p->RunBuffer = std::move(run);
        p->Format = format;
        p->RebuildCompanion();
    };
    TParFormat body = DefaultParFormat;
    body[paSpaceAfter] = 120;
    body[paWidowControl] = 1;
    TParFormat heading = DefaultParFormat;
    heading[paKeepWithNext] = 1;
    heading[paSpaceBefore] = 240;
    heading[paSpaceAfter] = 60;
    const int32_t paragraphs = pages * 9;
    for (int32_t i = 0; i < paragraphs; ++i) {
        if (i % 90 == 45) {
            // A table of five rows of four cells.
            for (int32_t r = 0; r < 5; ++r) {
                out.Rows.push_back(std::make_unique<TTableRow>(&doc));
                TTableRow& row = *out.Rows.back();
                row.Format.CellCount = 4;
                row.Format.CellPadding = {108, 0, 108, 0};
                for (int32_t c = 0; c < 4; ++c) {
                    row.Format.Cells[static_cast<size_t>(c)].RightEdge = 2340 * (c + 1);
                    for (auto& border : row.Format.Cells[static_cast<size_t>(c)].Borders)
                        border = {15, 1, 0};
                    TMemory cell;
                    Record(cell, cfFont, faces[1]);
                    Record(cell, cfSize, 20);
                    const int32_t words = 2 + static_cast<int32_t>(random.Next(8));
                    for (int32_t w = 0; w < words; ++w) {
                        cell.AppendString(kWords[random.Next(std::size(kWords))]);
                        if (w + 1 < words) cell.AppendString(" ");
                    }
                    Record(cell, ccCellEnd, 0);
                    add(std::move(cell), DefaultCellParFormat);
                }
                TMemory end;
                Record(end, ccRowEnd, static_cast<int32_t>(row.Handle()));
                add(std::move(end), DefaultCellParFormat);
            }
            continue;
        }
        TMemory run;
        if (i % 20 == 0) {
            Record(run, cfFont, faces[1]);
            Record(run, cfSize, 32);
            Record(run, cfBold, 1);
            for (int32_t w = 0; w < 4; ++w) {
                run.AppendString(kWords[random.Next(std::size(kWords))]);
                run.AppendString(" ");
            }
            Record(run, ccSpecialChar, scParagraphMark);
            add(std::move(run), heading);
            continue;
        }
        Record(run, cfFont, faces[i % 3 == 2 ? 2 : i % 3]);
        Record(run, cfSize, i % 3 == 2 ? 20 : 24);
        const int32_t words = 40 + static_cast<int32_t>(random.Next(60));
        for (int32_t w = 0; w < words; ++w) {
            run.AppendString(kWords[random.Next(std::size(kWords))]);
            run.AppendString(w + 1 < words ? " " : ".");
        }
        Record(run, ccSpecialChar, scParagraphMark);
        add(std::move(run), body);
    }
    TPageSetup& setup = doc.Sections.front()->PageSetup;
    setup[psWidth] = 12240;
    setup[psHeight] = 15840;
    setup[psLeft] = setup[psRight] = setup[psTop] = setup[psBottom] = 1440;
    doc.UpdatePixelMetrics();
    return out;
}

void FromScratch(TDoc& doc) {
    doc.InvalidateAllLines();
    doc.ClearPages();
    doc.Pagination.Complete = false;
    doc.PaginateAll();
}

void Paginate(benchmark::State& state, int32_t pages, double goalMs) {
    TBenchDocument document = BuildDocument(pages);
    TDoc& doc = *document.Doc;
    FromScratch(doc); // fonts and pools warm
    for (auto _ : state)
        FromScratch(doc);
    state.counters["pages"] = static_cast<double>(doc.Pages.size());
    state.counters["goal_ms"] = goalMs;
}

void BM_Paginate300(benchmark::State& state) {
    Paginate(state, 300, 40);
}
void BM_Paginate1500(benchmark::State& state) {
    Paginate(state, 1500, 200);
}

// A 1,500-page document paginated to its end, shown in a 1,000 × 800 view at its top.
struct TEditedDocument {
    TBenchDocument Document;
    TRecordingDocView View{1000, 800};
};

TEditedDocument& Edited() {
    static TEditedDocument edited = [] {
        TEditedDocument e;
        e.Document = BuildDocument(1500);
        TDoc& doc = *e.Document.Doc;
        doc.View = &e.View;
        doc.PaginateAll();
        doc.ScrollTo(0, 0);
        return e;
    }();
    return edited;
}

// Types one character into the paragraph and lays out as an edit does; returns whether
// pagination had to run.
bool TypeAndRelayout(TDoc& doc, int32_t paragraph, int32_t offset, bool remove) {
    TPar& p = *doc.GetParagraph(paragraph);
    doc.PostActions.Reset();
    // As the editing engine types: the buffers change, the lines stay until re-layout.
    if (remove)
        p.RunBuffer.Delete(offset, 1);
    else
        p.RunBuffer.Insert("n", offset, 1);
    p.RebuildCompanion();
    doc.RelayoutParagraph(paragraph);
    const int32_t from = doc.PostActions.FirstPageToLayOut;
    if (from == UNDEFINED_VALUE) return false;
    doc.PostActions.FirstPageToLayOut = UNDEFINED_VALUE;
    doc.Paginate(from, doc.GetLastVisiblePage() + 5);
    return true;
}

// The byte offset in paragraph 1 (a body paragraph on page 1) where one more character
// keeps the paragraph's line count or, with addsLine, adds a line: for that, the paragraph's
// last line is first filled up to its last character.
int32_t PrepareEdit(TDoc& doc, bool addsLine) {
    TPar& p = *doc.GetParagraph(1);
    const int32_t end = p.RunBuffer.Size - RECORD_SIZE - 1; // before the final full stop
    auto lines = [&] {
        p.RebuildLines(true, 9360);
        return p.LineCount();
    };
    if (!addsLine) return end / 2;
    const int32_t before = lines();
    for (int32_t n = 0; n < 200; ++n) {
        p.RunBuffer.Insert("n", end, 1);
        p.RebuildCompanion();
        if (lines() > before) {
            p.RunBuffer.Delete(end, 1);
            p.RebuildCompanion();
            lines();
            return end;
        }
    }
    return -1;
}

// With paginatedToEnd, every keystroke meets the document paginated to its end (as background
// pagination leaves it), so that the pages after the edit are given back as well.
void Incremental(benchmark::State& state, bool addsLine, bool paginatedToEnd) {
    TEditedDocument& e = Edited();
    TDoc& doc = *e.Document.Doc;
    const int32_t paragraph = 1, offset = PrepareEdit(doc, addsLine);
    if (offset < 0) {
        state.SkipWithError("no such edit on page 1");
        return;
    }
    doc.Paginate(0, doc.GetLastVisiblePage() + 5);
    if (paginatedToEnd) doc.PaginateAll();
    int64_t paginated = 0;
    for (auto _ : state) {
        paginated += TypeAndRelayout(doc, paragraph, offset, false);
        state.PauseTiming();
        TypeAndRelayout(doc, paragraph, offset, true);
        if (paginatedToEnd) doc.PaginateAll();
        state.ResumeTiming();
    }
    state.counters["paginated"] =
        static_cast<double>(paginated) / static_cast<double>(state.iterations());
    state.counters["goal_ms"] = 1;
}

void BM_TypeKeepsLineCount(benchmark::State& state) {
    Incremental(state, false, state.range(0) != 0);
}
void BM_TypeAddsLine(benchmark::State& state) {
    Incremental(state, true, state.range(0) != 0);
}

} // namespace

BENCHMARK(BM_Paginate300)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Paginate1500)->Unit(benchmark::kMillisecond);
// Argument 1: the whole document is paginated before each keystroke; 0: the pages up to five
// after the visible ones.
BENCHMARK(BM_TypeKeepsLineCount)->Arg(0)->Arg(1)->ArgName("to_end")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TypeAddsLine)->Arg(0)->Arg(1)->ArgName("to_end")->Unit(benchmark::kMicrosecond);
