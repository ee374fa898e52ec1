/*
 * Turns scrolling and zooming gestures into plain position arithmetic, with ApplyZoomStep alone
 * acting on a document. The two auto-scroll steppers share AutoScrollStep and alter the caller's
 * stored point along with the position they return. TAutoScrollClock supplies the number of steps
 * that are due, measured from its last accounted time. The positions from the steppers are not yet
 * limited to the document, while panning and zooming limit theirs here.
 */
#include "docwindow/DocScroll.h"

#include "engine/model/Document.h"

#include <algorithm>
#include <chrono>

namespace vel {

int32_t AutoScrollStep(int32_t distance) {
    // round(d x 5 / 9) with halves up, for the non-negative distances the callers give.
    return static_cast<int32_t>((int64_t{distance} * 10 + 9) / 18);
}

gdi::TPoint StepAutoScroll(const TAutoScrollFrame& frame, gdi::TPoint& point) {
    gdi::TPoint scroll = frame.Scroll;
    if (frame.TextDrag && frame.SinceLastMove < kTextDragScrollDelayMs) return scroll;
    const gdi::TRect& r = frame.Inner;
    // Moving the stored point by the same step widens its distance for the next tick: 18 pixels
    // past the edge scrolls 10, then 28 past scrolls 16.
    auto move = [](int32_t& position, int32_t& pointer, int32_t step) {
        position += step;
        pointer += step;
    };
    if (point.X <= r.Left) {
        const int32_t s = AutoScrollStep(r.Left - point.X);
        move(scroll.X, point.X, -s);
    }
    if (point.Y <= r.Top) {
        const int32_t s = AutoScrollStep(r.Top - point.Y);
        move(scroll.Y, point.Y, -s);
    }
    if (point.X >= r.Right) {
        const int32_t s = AutoScrollStep(point.X - r.Right);
        move(scroll.X, point.X, s);
    }
    if (point.Y >= r.Bottom) {
        const int32_t s = AutoScrollStep(point.Y - r.Bottom);
        move(scroll.Y, point.Y, s);
    }
    if (const TTableDragLimits* t = frame.TableDrag) {
        // The view never runs far past what the drag may reach.
        const int32_t x0 = frame.Scroll.X, y0 = frame.Scroll.Y;
        // Including the starting position in both bounds keeps the lower one from exceeding the
        // upper, which std::clamp requires, and avoids a jump back when the view already lies
        // outside the range.
        scroll.X = std::clamp(scroll.X, std::min(x0, t->Range.Left - 20),
                              std::max(x0, t->Range.Right - frame.ViewSize.X + 20));
        scroll.Y = std::clamp(scroll.Y, std::min(y0, t->Range.Top - 50),
                              std::max(y0, t->Range.Bottom - frame.ViewSize.Y + 50));
        if (t->KeepY) scroll.Y = y0;
    }
    return scroll;
}

gdi::TPoint StepRulerAutoScroll(bool vertical, int32_t rulerLength, bool itemNearStart,
                                bool itemNearEnd, gdi::TPoint scroll, gdi::TPoint& point) {
    if (!vertical) {
        if (point.X < 0) {
            const int32_t s = AutoScrollStep(-point.X);
            scroll.X -= s;
            point.X -= s;
        } else if (point.X >= rulerLength) {
            const int32_t s = AutoScrollStep(point.X - rulerLength);
            scroll.X += s;
            point.X += s;
        }
        return scroll;
    }
    if (point.Y < 0 && itemNearStart) {
        const int32_t s = AutoScrollStep(-point.Y);
        scroll.Y -= s;
        point.Y -= s;
    } else if (point.Y >= rulerLength && itemNearEnd) {
        const int32_t s = AutoScrollStep(point.Y - rulerLength);
        scroll.Y += s;
        point.Y += s;
    }
    return scroll;
}

int64_t TAutoScrollClock::Now() const {
    if (Clock) return Clock();
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void TAutoScrollClock::Start() {
    // Call this when a gesture begins; otherwise the first StepsDue measures from last_ = 0 or
    // from an earlier gesture.
    last_ = Now();
}

int32_t TAutoScrollClock::StepsDue() {
    const int64_t now = Now();
    const int64_t elapsed = now - last_;
    if (elapsed < kAutoScrollTickMs) return 0;
    const int64_t steps = elapsed / kAutoScrollTickMs;
    // The remainder carries over, so the pace is exact whatever the timer's rate.
    last_ += steps * kAutoScrollTickMs;
    // After a long stall the backlog is dropped: 100 ms makes 6 steps due, 4 are returned and
    // counting restarts at now. Below the cap, 40 ms gives 2 steps and leaves 8 ms for the next
    // call.
    if (steps > kMaxStepsAtOnce) {
        last_ = now;
        return kMaxStepsAtOnce;
    }
    return static_cast<int32_t>(steps);
}

int32_t PaginationTargetForScroll(int32_t position, int32_t maximum, int32_t pageCount,
                                  bool complete) {
    if (complete) return 0;
    const int64_t threshold = int64_t{maximum} * 9 / 10;
    if (position <= threshold) return 0;
    // Asks for a quarter more pages, rounded down: with a maximum of 1000, position 901 and 10
    // pages give 12.
    return pageCount + pageCount / 4;
}

gdi::TPoint PanScrollPosition(gdi::TPoint origin, gdi::TPoint start, gdi::TPoint pointer,
                              gdi::TPoint viewSize, gdi::TPoint totalSize) {
    auto clamp = [](int32_t v, int32_t view, int32_t total) {
        // The outer max comes last so that a document smaller than the view, where total - view is
        // negative, ends at 0.
        return std::max(0, std::min(v, total - view));
    };
    return {clamp(origin.X + start.X - pointer.X, viewSize.X, totalSize.X),
            clamp(origin.Y + start.Y - pointer.Y, viewSize.Y, totalSize.Y)};
}

int32_t MagnifierStep(bool control, bool shift) {
    // Ctrl wins when both keys are held.
    if (control) return 10;
    if (shift) return 100;
    return 25;
}

bool ApplyZoomStep(TDoc& doc, const TZoomStepParam& param) {
    const int32_t old = doc.Zoom;
    // A negative step counts as 0, so it leaves the zoom unchanged and the call returns false.
    const int32_t step = std::max(0, param.Step);
    const int32_t wanted = std::clamp(param.Enlarge ? old + step : old - step, 10, 500);
    if (wanted == old) return false;
    doc.ZoomMode = 0;
    doc.SetZoom(wanted);
    // The zoom is read back because the scaling below must use the value the document really
    // holds, which need not be the one requested.
    const int32_t now = doc.Zoom;
    if (now == old) return false;
    doc.ArrangePages();
    // The document point under the view point stays where it was.
    auto scale = [&](int32_t v) { return static_cast<int32_t>(int64_t{v} * now / old); };
    gdi::TPoint target;
    if (param.Page != static_cast<int32_t>(0x80000000) && param.Page >= 0) {
        // The page rectangle is read after ArrangePages, so the scaled offset is added to the
        // page's place at the new zoom.
        const gdi::TRect page = doc.GetPageRect(param.Page);
        target = {page.Left + scale(param.DocumentPoint.X),
                  page.Top + scale(param.DocumentPoint.Y)};
    } else {
        target = {scale(param.DocumentPoint.X), scale(param.DocumentPoint.Y)};
    }
    // Going from 100 to 125 per cent, a document point at 400 scales to 500; with the view point
    // at 150 the scroll becomes 350.
    int32_t x = target.X - param.ViewPoint.X, y = target.Y - param.ViewPoint.Y;
    // The surface ends with the pages laid out so far: lay out as far as the view will reach.
    while (!doc.Pagination.Complete && y + doc.ClientSize[1] > doc.ViewSize[1]) {
        const int32_t count = static_cast<int32_t>(doc.Pages.size());
        doc.Paginate(count, count);
        doc.ArrangePages();
        // Without this exit the loop would never end if pagination stopped adding pages while
        // still incomplete.
        if (static_cast<int32_t>(doc.Pages.size()) == count) break;
    }
    doc.ClampScrollPosition(x, y);
    doc.ScrollPos[0] = x;
    doc.ScrollPos[1] = y;
    doc.ArrangePages(); // the scroll bars take the new position
    doc.UpdateCaretCoordinates();
    doc.Repaint();
    return true;
}

} // namespace vel
