#pragma once
// Where the parts of a document window go: which of the rulers, scroll bars and browse
// buttons show, their bounds in the client area, the view rectangle left for the pages, the
// cascade placement of new windows and the window's minimum size. Plain arithmetic over the
// inputs, so the window's layout rules are tested without a display.
//
// All lengths are pixels of the window's client area.

#include "platform/gdi/GdiTypes.h"

#include <cstdint>

namespace vel {

// The smallest a document window may be sized to.
inline constexpr int32_t kDocFormMinimumSize = 100;

// What decides which parts show.
struct TDocFormLayoutInput {
    bool RulerOption = false;    // the horizontal ruler is switched on
    bool VerRulerOption = false; // the vertical ruler is switched on
    uint8_t ScrollBars = 3;      // bit 0 horizontal, bit 1 vertical
    int32_t ViewMode = 0;        // 0 print layout, 1 draft, 2 draft wrapped to the window
    int32_t ZoomMode = 0;        // 0 a fixed percentage; others follow the window
    bool FullScreen = false;
    bool RulersInFullScreen = false;
    bool ScrollBarsInFullScreen = false;
    bool Customizing = false; // the toolbar customisation dialog is open: nothing shows
    bool Detached = false;    // the window only renders for a caller: parts take no room
    // The content's width in pixels: the largest page plus 20 in print layout; 1.8 left
    // margins plus the text width in the draft views.
    int32_t ContentWidth = 0;
};

// The sizes of the parts.
struct TDocFormMetrics {
    int32_t ScrollBarWidth = 16;  // of the vertical bar
    int32_t ScrollBarHeight = 16; // of the horizontal bar
    int32_t RulerHeight = 24;
    int32_t VerRulerWidth = 24;
    int32_t ButtonHeight = 16; // of one browse button
};

struct TDocFormParts {
    bool Ruler = false, VerRuler = false, HorBar = false, VerBar = false, NavPanel = false;
};

// The bounds of every part (an empty rectangle for a hidden one) and the view rectangle.
struct TDocFormBounds {
    TDocFormParts Shown;
    gdi::TRect Ruler, VerRuler, HorBar, VerBar, NavPanel;
    gdi::TRect View;
};

// The view rectangle of a client rectangle with the parts that show.
gdi::TRect ComputeViewRect(const gdi::TRect& client, const TDocFormParts& shown,
                           const TDocFormMetrics& metrics, bool detached);

// Which parts show and where, for the client rectangle.
TDocFormBounds ArrangeDocForm(const gdi::TRect& client, const TDocFormLayoutInput& input,
                              const TDocFormMetrics& metrics);

// The cascade of new windows in the document area: each new window stands one step further
// right and down, starting again at the corner when it would come within 200 pixels of the
// area's right or bottom edge.
class TCascadePlacement {
public:
    // The restored rectangle of the next new window in an area of that size; step is the
    // frame's height plus the caption button's.
    gdi::TRect Next(int32_t areaWidth, int32_t areaHeight, int32_t step);
    void Reset() { first_ = true; }

private:
    bool first_ = true;
    gdi::TPoint offset_;
};

} // namespace vel
