// Keys in a real document window (Qt's offscreen platform): 1,000 key events replayed into
// a 300-page document shown in a 1,000 × 800 window at 100 %, each timed from the event to
// the painted caret: the key's shortcut override and press go to the view, then the
// window's pending paints are carried out. The keys are mostly typed letters and spaces,
// with caret keys (Left, Right, Down, End, Shift+Left) between them, as a person writes.
//
// Goal: at most 2 ms per key at the 99th percentile. Printed beside it: the median, the
// slowest key, and the 99th percentile of the key's handling alone (before painting).
//
// Enter in the middle of the view, 30 times down the page: the time to the painted caret and
// the share of the view the window painted for it. Goal: only what moved is painted, the
// changed lines and the strip the lines below uncover, not the view down to its bottom; the
// lines below are moved on screen. Printed beside it, the share of the goal: the paragraph
// that Enter adds (its line and the space after it) over the view's height. The lines of the
// paragraph Enter splits are laid out anew and painted again, and the lines below that move
// a pixel further than the first (lines placed in twips round to pixels one by one) gain a
// pixel row each that is painted.

#include "bench/EngineSetup.h"
#include "bench/gui/GuiBenchMain.h"
#include "core/Settings.h"
#include "docwindow/gui/DocForm.h"
#include "engine/layout/Line.h"
#include "engine/model/Document.h"
#include "engine/model/Paragraph.h"
#include "engine/ops/Operation.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPaintEvent>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string_view>
#include <vector>

namespace {

using namespace vel;

constexpr int32_t kPages = 300;
constexpr int32_t kKeys = 1000;

// The application lives in main(), so that it goes before Qt's own statics at exit.
QApplication* application = nullptr;

struct TKey {
    int Key;
    Qt::KeyboardModifiers Modifiers;
    QString Text;
};

// The replayed keys: the sentence's characters, and every ninth key a caret key.
std::vector<TKey> Keys() {
    const std::string_view typed = "velmoran types this sentence one key at a time ";
    const TKey caretKeys[] = {{Qt::Key_Left, Qt::NoModifier, {}},
                              {Qt::Key_Right, Qt::NoModifier, {}},
                              {Qt::Key_Down, Qt::NoModifier, {}},
                              {Qt::Key_End, Qt::NoModifier, {}},
                              {Qt::Key_Left, Qt::ShiftModifier, {}}};
    std::vector<TKey> keys;
    for (int32_t k = 0; k < kKeys; ++k) {
        if (k % 9 == 8) {
            keys.push_back(caretKeys[(k / 9) % std::size(caretKeys)]);
            continue;
        }
        const char c = typed[static_cast<size_t>(k) % typed.size()];
        keys.push_back(
            {c == ' ' ? Qt::Key_Space : Qt::Key_A + (c - 'a'), Qt::NoModifier, QString(QChar(c))});
    }
    return keys;
}

double Milliseconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

void BM_KeysToPaintedCaret(benchmark::State& state) {
    QApplication& app = *application;
    Options().Edit.EditFlags = 0x95BF; // the editing options' defaults
    static constexpr std::string_view words[] = {"the",  "of",       "editing", "and",  "paragraph",
                                                 "undo", "a",        "typing",  "line", "is",
                                                 "to",   "document", "page",    "with"};
    std::unique_ptr<TDoc> doc = BuildWordDocument(kPages * 19 / 2, words, 2024);
    auto form = std::make_unique<TDocForm>(*doc);
    form->resize(1000, 800);
    form->show();
    app.processEvents();
    form->UpdateLayout();
    doc->PaginateAll();
    const double pages = static_cast<double>(doc->Pages.size());
    form->View()->setFocus();
    app.processEvents();

    const std::vector<TKey> keys = Keys();
    std::vector<double> times, handling;
    for (auto _ : state) {
        times.clear();
        handling.clear();
        doc->SetCaret(0, 0, 0, TDoc::cpClearSelection);
        app.processEvents();
        for (const TKey& key : keys) {
            const auto start = std::chrono::steady_clock::now();
            QKeyEvent override(QEvent::ShortcutOverride, key.Key, key.Modifiers, key.Text);
            QApplication::sendEvent(form->View(), &override);
            QKeyEvent press(QEvent::KeyPress, key.Key, key.Modifiers, key.Text);
            QApplication::sendEvent(form->View(), &press);
            const auto handled = std::chrono::steady_clock::now();
            // The paints the key asked for, the caret's among them.
            app.processEvents();
            const auto painted = std::chrono::steady_clock::now();
            times.push_back(Milliseconds(painted - start));
            handling.push_back(Milliseconds(handled - start));
            QKeyEvent release(QEvent::KeyRelease, key.Key, key.Modifiers, key.Text);
            QApplication::sendEvent(form->View(), &release);
        }
    }
    std::vector<double> sorted = times;
    std::sort(sorted.begin(), sorted.end());
    state.counters["pages"] = pages;
    state.counters["key_p99_ms"] = sorted[sorted.size() * 99 / 100];
    state.counters["goal_p99_ms"] = 2;
    state.counters["key_median_ms"] = sorted[sorted.size() / 2];
    state.counters["key_max_ms"] = sorted.back();
    // The part of it the key's own handling took, before painting.
    std::sort(handling.begin(), handling.end());
    state.counters["handling_p99_ms"] = handling[handling.size() * 99 / 100];
    form.reset();
}

// The pixels painted on a widget, and those of them in rows one pixel high: where a moved
// line lands a pixel further than the line above it (each line's pixel top is rounded from
// twips on its own), the row between them shows what neither band held before.
class TPaintedArea : public QObject {
public:
    int64_t Pixels = 0;
    int64_t RoundingRows = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            for (const QRect& r : static_cast<QPaintEvent*>(event)->region()) {
                Pixels += int64_t(r.width()) * r.height();
                if (r.height() == 1) RoundingRows += r.width();
            }
        return false;
    }
};

void BM_EnterPaintedArea(benchmark::State& state) {
    QApplication& app = *application;
    static constexpr std::string_view words[] = {"the",  "of", "editing", "and", "paragraph",
                                                 "undo", "a",  "line",    "is",  "page"};
    std::unique_ptr<TDoc> doc = BuildWordDocument(200, words, 2024);
    auto form = std::make_unique<TDocForm>(*doc);
    form->resize(1000, 800);
    form->show();
    app.processEvents();
    form->UpdateLayout();
    form->View()->setFocus();
    app.processEvents();
    const double view = double(form->View()->width()) * form->View()->height();
    std::vector<double> times, shares, goals, withoutRoundingRows;
    TPaintedArea painted;
    const auto top = [&](int32_t paragraph) {
        return LineOrigin(*doc, *doc->GetParagraph(paragraph)->Lines.front()).Y;
    };
    form->View()->installEventFilter(&painted);
    for (auto _ : state) {
        doc->SetCaret(2, 3, 0, TDoc::cpClearSelection);
        app.processEvents();
        for (int32_t k = 0; k < 30; ++k) {
            painted.Pixels = painted.RoundingRows = 0;
            const auto start = std::chrono::steady_clock::now();
            TMemory mark;
            mark.AppendString("\r");
            int32_t flags = 0;
            doc->Perform(otTypeText, {&mark, &flags});
            app.processEvents();
            times.push_back(Milliseconds(std::chrono::steady_clock::now() - start));
            shares.push_back(double(painted.Pixels) / view);
            withoutRoundingRows.push_back(double(painted.Pixels - painted.RoundingRows) / view);
            const int32_t added = top(doc->Caret.Par) - top(doc->Caret.Par - 1);
            goals.push_back(double(added) / form->View()->height());
        }
    }
    form->View()->removeEventFilter(&painted);
    std::sort(times.begin(), times.end());
    std::sort(shares.begin(), shares.end());
    std::sort(goals.begin(), goals.end());
    std::sort(withoutRoundingRows.begin(), withoutRoundingRows.end());
    state.counters["enter_median_ms"] = times[times.size() / 2];
    state.counters["painted_view_share_median"] = shares[shares.size() / 2];
    state.counters["goal_view_share"] = goals[goals.size() / 2];
    state.counters["painted_view_share_max"] = shares.back();
    // The same without the one-pixel rows, which a paint that is to equal a fresh one cannot
    // leave out: what is left is the new paragraph's band and the caret.
    state.counters["painted_but_rounding_rows_median"] =
        withoutRoundingRows[withoutRoundingRows.size() / 2];
    form.reset();
}

} // namespace

BENCHMARK(BM_EnterPaintedArea)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KeysToPaintedCaret)->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    return vel::bench::RunGuiBenchmarks(argc, argv, application);
}
