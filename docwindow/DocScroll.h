#pragma once
// The arithmetic of scrolling a document window: what a scroll-bar change asks of the
// document, the auto-scroll steps of a mouse gesture pressed against the view's edge, the
// hand tool's clamp and the magnifier's zoom step. No widget is involved, so each rule is
// tested with plain numbers and an injected clock.
//
// Points and rectangles are client pixels unless said otherwise; scroll positions are
// document (view) pixels.

#include "platform/gdi/GdiTypes.h"

#include <cstdint>
#include <functional>

namespace vel {

class TDoc;

// One auto-scroll step for a distance d past the edge: five ninths of it, rounded.
int32_t AutoScrollStep(int32_t distance);

// The allowed range of a table drag in document pixels (left, top, right, bottom).
struct TTableDragLimits {
    gdi::TRect Range;
    bool KeepY = false; // a table move, or a left or right border: no vertical scrolling
};

// What the stepping needs of the window at one tick.
struct TAutoScrollFrame {
    gdi::TRect Inner;     // the view rectangle shrunk by the edge band on every side
    gdi::TPoint Scroll;   // the current scroll position
    gdi::TPoint ViewSize; // width and height of the view rectangle
    bool TextDrag = false;
    // Milliseconds since the last real pointer move (text drags wait before scrolling).
    int64_t SinceLastMove = 0;
    const TTableDragLimits* TableDrag = nullptr;
};

// One step: the new scroll position (before clamping to the document) from the gesture's
// stored point, which moves outward by the same step so that scrolling speeds up while the
// pointer rests.
gdi::TPoint StepAutoScroll(const TAutoScrollFrame& frame, gdi::TPoint& point);

// The same for a ruler drag: the point is in ruler coordinates; a horizontal ruler scrolls
// across, a vertical one down or up while its dragged item lies near the end pressed
// against (itemNearEnd).
gdi::TPoint StepRulerAutoScroll(bool vertical, int32_t rulerLength, bool itemNearStart,
                                bool itemNearEnd, gdi::TPoint scroll, gdi::TPoint& point);

// Paces auto-scroll steps by elapsed time, whatever the timer's real rate: the steps are
// those of a timer ticking every kAutoScrollTickMs, so a timer that fires every millisecond
// does not race to the end of the document and a late one does not crawl.
class TAutoScrollClock {
public:
    static constexpr int64_t kAutoScrollTickMs = 16;
    // A late timer catches up at most this many steps at once.
    static constexpr int32_t kMaxStepsAtOnce = 4;

    // Milliseconds of a steady clock; empty: the system's.
    std::function<int64_t()> Clock;

    int64_t Now() const;
    void Start();
    // The steps due since the last call (0 when less than a tick has passed).
    int32_t StepsDue();

private:
    int64_t last_ = 0;
};

// The edge band of the view inside which a gesture scrolls: 10 pixels at 96 dpi.
inline constexpr int32_t kAutoScrollBand = 10;
// A scroll bar arrow moves the view one line of 16 pixels.
inline constexpr int32_t kSmallChange = 16;
// A text drag scrolls only once the pointer has rested this long.
inline constexpr int64_t kTextDragScrollDelayMs = 200;

// Vertical scroll-bar change: the page count to paginate to when the new position lies in
// the last tenth of the bar and pagination is not complete; 0 when nothing is to be done.
int32_t PaginationTargetForScroll(int32_t position, int32_t maximum, int32_t pageCount,
                                  bool complete);

// Hand tool: the scroll position for the pointer at (x, y) after panning began at start with
// the scroll position origin, kept inside the document (the desktop cannot always confine
// the pointer, so the scroll is clamped instead).
gdi::TPoint PanScrollPosition(gdi::TPoint origin, gdi::TPoint start, gdi::TPoint pointer,
                              gdi::TPoint viewSize, gdi::TPoint totalSize);

// The magnifier's zoom step in per cent: 10 with Ctrl, 100 with Shift, else 25.
int32_t MagnifierStep(bool control, bool shift);

// The record of the zoom-step command (206200).
struct TZoomStepParam {
    bool Enlarge = true;
    gdi::TPoint ViewPoint;     // the point to keep in place, relative to the view
    int32_t Page = 0;          // the page under it; 0x80000000 none
    gdi::TPoint DocumentPoint; // the point in document pixels (relative to the page)
    int32_t Step = 25;         // per cent
};

// The zoom-step command's work on a document: the new percentage (clamped to 10 to 500),
// zoom mode 0, and the view scrolled so that the document point under the view point stays
// there. False when the zoom did not change.
bool ApplyZoomStep(TDoc& doc, const TZoomStepParam& param);

} // namespace vel
