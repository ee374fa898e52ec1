// The rulers of a real document window (Qt's offscreen platform) over a 300-page document
// with tables, two-column sections and tab stops, at 100 % and 200 %:
//
// - a caret move into a paragraph with other indents: the rulers' refresh and the repaint of
//   the horizontal ruler, goal at most 1 ms (median and 99th percentile);
// - a caret move that changes nothing on the rulers: their refresh, goal at most 20 µs, and
//   no paint at all;
// - one pointer step of an indent drag, from the event to the painted ruler, goal at most
//   1 ms.

#include "bench/EngineSetup.h"
#include "bench/gui/GuiBenchMain.h"
#include "core/Settings.h"
#include "docwindow/gui/DocForm.h"
#include "docwindow/gui/RulerControl.h"
#include "engine/model/Document.h"
#include "engine/model/StyleSheet.h"
#include "engine/readers/Load.h"
#include "engine/readers/rtf/RtfReader.h"
#include "platform/gdi/Canvas.h"

#include <QApplication>
#include <QMouseEvent>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace vel;

QApplication* application = nullptr;

// About nine paragraphs a page: indented paragraphs with tab stops, a three-cell table row
// after every fifth, and every tenth page a section of two columns.
std::string BuildRtf(int32_t pages) {
    static const char* const words[] = {"ruler", "indent", "tab",   "margin", "column",
                                        "the",   "of",     "table", "page",   "stop"};
    std::string rtf = R"({\rtf1\ansi\deff0{\fonttbl{\f0 Times New Roman;}}\fs24 )";
    uint32_t seed = 7;
    for (int32_t page = 0; page < pages; ++page) {
        if (page % 10 == 9) rtf += "\\sect\\sectd\\sbknone\\cols2\\colsx720 ";
        if (page % 10 == 0 && page > 0) rtf += "\\sect\\sectd\\sbknone\\cols1 ";
        for (int32_t k = 0; k < 10; ++k) {
            const int32_t indent = (k % 4) * 360;
            rtf += "\\pard\\li" + std::to_string(indent) + "\\fi" + std::to_string(k % 3 * 180) +
                   "\\tx" + std::to_string(1440 + k * 90) + "\\tqc\\tx4320 ";
            for (int32_t w = 0; w < 45; ++w) {
                seed = seed * 1103515245u + 12345u;
                rtf += words[(seed >> 16) % 10];
                rtf += ' ';
            }
            rtf += "\\par\n";
            if (k % 5 == 4)
                rtf += "\\trowd\\trgaph108\\cellx2880\\cellx5760\\cellx8640\\pard\\intbl a\\cell "
                       "b\\cell c\\cell\\row\n";
        }
    }
    return rtf + "}";
}

double Microseconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double, std::micro>(d).count();
}

struct TFigures {
    double Median = 0, P99 = 0;
};
TFigures Figures(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return {v[v.size() / 2], v[std::min(v.size() - 1, v.size() * 99 / 100)]};
}

void BM_Rulers(benchmark::State& state) {
    QApplication& app = *application;
    EnsureLayoutReady();
    InstallStyleManager();
    InstallRtfReader();
    Options().NormalView.Ruler = Options().NormalView.VerRuler = true;
    const std::string rtf = BuildRtf(340);
    auto doc = std::make_unique<TDoc>(false);
    TDocOpeningOptions options;
    options.Source = 1;
    options.Format = dfRTF;
    options.Data = std::span(reinterpret_cast<const uint8_t*>(rtf.data()), rtf.size());
    if (!doc->Load(options)) {
        state.SkipWithError("the document did not load");
        return;
    }
    auto form = std::make_unique<TDocForm>(*doc);
    form->resize(1000, 800);
    form->show();
    app.processEvents();
    doc->SetZoom(static_cast<int32_t>(state.range(0)));
    form->UpdateLayout();
    doc->PaginateAll();
    app.processEvents();
    TRulerControl& ruler = *form->Ruler;
    const int32_t paragraphs = doc->ParagraphCount();
    std::vector<double> changed, same, drag;
    int32_t paintsWhenSame = 0, refreshed = 0;
    for (auto _ : state) {
        for (int32_t i = 0; i < 400; ++i) {
            // Into the next body paragraph (other indents), then within it.
            const int32_t par = (i * 37) % std::max(1, paragraphs - 2);
            // The window posts the rulers' refresh; here it runs at once and the ruler is
            // painted the way its paint event paints it, so that the view's own painting
            // is not counted.
            doc->SetCaret(par, 0, -1, TDoc::cpClearSelection);
            const auto moved = std::chrono::steady_clock::now();
            if (ruler.Refresh()) {
                ++refreshed;
                auto canvas = gdi::TCanvas::CreateImage(ruler.width(), ruler.height());
                ruler.Control().Paint(*canvas);
            }
            changed.push_back(Microseconds(std::chrono::steady_clock::now() - moved));
            app.processEvents();
            doc->SetCaret(par, 1, -1, TDoc::cpClearSelection);
            const int32_t paints = ruler.PaintCount();
            const auto start = std::chrono::steady_clock::now();
            form->UpdateRulers(false);
            same.push_back(Microseconds(std::chrono::steady_clock::now() - start));
            paintsWhenSame += ruler.PaintCount() - paints;
        }
        // An indent drag: the left box pressed, then pointer steps of one pixel.
        doc->SetCaret(0, 0, -1, TDoc::cpClearSelection);
        form->UpdateRulers(false);
        app.processEvents();
        const TRuler& control = ruler.Control();
        const int32_t x = control.Geometry.TextZone.Left;
        const QPoint press(x, RulerMetrics().BandEnd + 2);
        QMouseEvent down(QEvent::MouseButtonPress, press, ruler.mapToGlobal(press), Qt::LeftButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&ruler, &down);
        for (int32_t step = 1; step <= 200; ++step) {
            const QPoint at(x + step, press.y());
            const auto start = std::chrono::steady_clock::now();
            QMouseEvent move(QEvent::MouseMove, at, ruler.mapToGlobal(at), Qt::NoButton,
                             Qt::LeftButton, Qt::AltModifier);
            QApplication::sendEvent(&ruler, &move);
            ruler.repaint(); // the ruler, and the guide line's pixels over the view
            drag.push_back(Microseconds(std::chrono::steady_clock::now() - start));
        }
        form->WMCancelMode();
    }
    const TFigures c = Figures(changed), s = Figures(same), d = Figures(drag);
    state.counters["pages"] = static_cast<double>(doc->Pages.size());
    state.counters["changed_median_ms"] = c.Median / 1000;
    state.counters["changed_p99_ms"] = c.P99 / 1000;
    state.counters["changed_goal_ms"] = 1;
    state.counters["changed_repainted"] = refreshed; // of 400 moves
    state.counters["same_median_us"] = s.Median;
    state.counters["same_p99_us"] = s.P99;
    state.counters["same_goal_us"] = 20;
    state.counters["same_paints"] = paintsWhenSame;
    state.counters["drag_step_median_ms"] = d.Median / 1000;
    state.counters["drag_step_p99_ms"] = d.P99 / 1000;
    state.counters["drag_goal_ms"] = 1;
    form.reset();
}

} // namespace

BENCHMARK(BM_Rulers)->Arg(100)->Arg(200)->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    return vel::bench::RunGuiBenchmarks(argc, argv, application);
}
