// Painting and the caret.
//
// Goals: one full A4 page of 12-point text (one-inch margins) painted at 100 % and 96 dpi
// into the view's image in at most 8 ms, the whole view painting path included (background,
// page, lines, tint, the copy to the window); the caret placed by LocatePosition at the end
// of a 1,500-page document that is already paginated in at most 0.1 ms. The floor beside the
// page is the canvas alone: the same words drawn line by line with one TextOut each.

#include "bench/EngineSetup.h"
#include "engine/layout/Box.h"
#include "engine/layout/DocView.h"
#include "engine/layout/Line.h"
#include "engine/layout/LineFormats.h"
#include "engine/model/Document.h"
#include "engine/model/Paragraph.h"
#include "platform/gdi/Canvas.h"
#include "ui/FontManager.h"
#include "ui/ServiceBitmap.h"
#include "ui/SharedManagers.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>

namespace {

using namespace vel;

constexpr int32_t kA4Width = 11906, kA4Height = 16838, kInch = 1440;

const char* const kVocabulary[] = {"a",      "quiet",  "river",   "runs",   "under",  "the",
                                   "old",    "stone",  "bridge",  "where",  "every",  "morning",
                                   "people", "gather", "to",      "watch",  "boats",  "and",
                                   "talk",   "about",  "weather", "prices", "of",     "bread",
                                   "while",  "gulls",  "circle",  "above",  "market", "roofs"};

// Paragraphs of 12-point Times New Roman text on A4 pages, the same every run.
std::unique_ptr<TDoc> MakeDocument(int32_t paragraphs) {
    EnsureLayoutReady();
    auto doc = std::make_unique<TDoc>();
    doc->DeleteParagraph(0);
    std::minstd_rand random(7);
    const int32_t times = FontManager()->TimesNewRomanIndex();
    for (int32_t i = 0; i < paragraphs; ++i) {
        TMemory run;
        AppendControlRecord(run, cfFont, times);
        AppendControlRecord(run, cfSize, 24);
        const int32_t words = 60 + static_cast<int32_t>(random() % 60);
        for (int32_t w = 0; w < words; ++w) {
            run.AppendString(kVocabulary[random() % std::size(kVocabulary)]);
            run.AppendString(w + 1 < words ? " " : ".");
        }
        AppendControlRecord(run, ccSpecialChar, scParagraphMark);
        TPar* p = doc->InsertParagraph(-1);
        p->RunBuffer = std::move(run);
        p->Format[paSpaceAfter] = 120;
        p->RebuildCompanion();
    }
    TPageSetup& setup = doc->Sections.front()->PageSetup;
    setup[psWidth] = kA4Width;
    setup[psHeight] = kA4Height;
    setup[psLeft] = setup[psRight] = setup[psTop] = setup[psBottom] = kInch;
    doc->UpdatePixelMetrics();
    return doc;
}

// A view exactly one A4 page (794 x 1123 pixels) and its gaps tall and wide.
struct TPageView {
    std::unique_ptr<TDoc> Doc = MakeDocument(12);
    TRecordingDocView View{794 + 20, 1123 + 20};
    TPageView() {
        // The main window keeps the off-screen surface 32 pixels larger than itself each way.
        if (TServiceBitmap* surface = ServiceBitmap();
            surface && (surface->Width < View.Width + 32 || surface->Height < View.Height + 32)) {
            surface->Width = std::max(surface->Width, View.Width + 32);
            surface->Height = std::max(surface->Height, View.Height + 32);
            surface->AllocateDIB();
            // The shared drawing context points into the surface just freed: hand it the
            // new one, as the main window does when it grows the surface.
            SetServiceBitmap(surface);
        }
        Doc->View = &View;
        Doc->PaginateAll();
        Doc->ScrollTo(0, 0);
    }
};

void BM_PaintA4Page(benchmark::State& state) {
    TPageView page;
    TDoc& doc = *page.Doc;
    doc.PaintView(nullptr, nullptr); // fonts and surfaces made
    for (auto _ : state)
        doc.PaintView(nullptr, nullptr);
    int32_t lines = 0;
    for (int32_t i = 0; i < doc.ParagraphCount(); ++i)
        if (const TPar* p = doc.GetParagraph(i); p && !p->Lines.empty() && p->Lines.front()->Box &&
                                                 p->Lines.front()->Box->Page == doc.Pages[0])
            lines += p->LineCount();
    state.counters["lines"] = lines;
    state.counters["goal_ms"] = 8;
}

// The floor: the first page's lines drawn as plain strings, one TextOut a line.
void BM_PaintA4PageFloor(benchmark::State& state) {
    TPageView page;
    TDoc& doc = *page.Doc;
    std::vector<std::pair<gdi::TPoint, std::u16string>> lines;
    int32_t y = 96;
    for (int32_t i = 0; i < doc.ParagraphCount() && y < 1123 - 96; ++i) {
        const TPar* p = doc.GetParagraph(i);
        const std::u16string text =
            doc.GetSpanTextW({{i, 0}, p->CharCount()}, 0); // the paragraph's characters
        for (const TLine* line : p->Lines) {
            if (y >= 1123 - 96) break;
            const auto from = static_cast<size_t>(std::min<int32_t>(line->FirstChar, text.size()));
            lines.push_back({{96, y}, text.substr(from, static_cast<size_t>(line->CharCount))});
            y += line->PixelHeight();
        }
    }
    auto canvas = gdi::TCanvas::CreateImage(794 + 20, 1123 + 20);
    TCharFormat format = DefaultCharFormat;
    format[cfFont] = FontManager()->TimesNewRomanIndex();
    format[cfSize] = 24;
    const TFormatFont font = doc.SelectFormatFont(format, sffZoomed);
    for (auto _ : state) {
        canvas->FillRect({0, 0, 794 + 20, 1123 + 20}, 0xFFFFFF);
        canvas->SetFont(font.Font->Handle);
        canvas->SetBkTransparent(true);
        for (const auto& [at, text] : lines)
            canvas->TextOut(at.X, at.Y, text);
        canvas->BeginDirectAccess(); // the drawing lands
        canvas->EndDirectAccess();
    }
    state.counters["lines"] = static_cast<double>(lines.size());
}

void BM_LocateCaretAtEnd(benchmark::State& state) {
    static std::unique_ptr<TDoc> doc = [] {
        auto d = MakeDocument(11200); // about 7.5 paragraphs a page
        d->PaginateAll();
        return d;
    }();
    const int32_t last = doc->ParagraphCount() - 1;
    const int32_t end = doc->GetParagraph(last)->CharCount();
    TDocPosition position{};
    for (auto _ : state) {
        position = {last, end, 0, 0};
        benchmark::DoNotOptimize(doc->LocatePosition(position, false));
    }
    state.counters["pages"] = static_cast<double>(doc->Pages.size());
    state.counters["page_found"] = position.Page + 1;
    state.counters["goal_ms"] = 0.1;
}

} // namespace

BENCHMARK(BM_PaintA4Page)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintA4PageFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LocateCaretAtEnd)->Unit(benchmark::kMicrosecond);
