/*
 * Computes a document window's parts in dependency order: the rulers and vertical bar are decided
 * first, the horizontal bar from the width they leave, then the bounds and the final view. Only
 * the client's right and bottom are read, so its origin must be 0, 0. The cascade is separate and
 * keeps its offset between calls.
 */
#include "docwindow/DocFormLayout.h"

#include <algorithm>

namespace vel {

gdi::TRect ComputeViewRect(const gdi::TRect& client, const TDocFormParts& shown,
                           const TDocFormMetrics& metrics, bool detached) {
    // A detached view renders for its caller: the parts around it take no room.
    const int32_t d = detached ? 0 : 1;
    const int32_t left = d * (shown.VerRuler ? metrics.VerRulerWidth : 0);
    const int32_t top = d * (shown.Ruler ? metrics.RulerHeight : 0);
    const int32_t width = client.Right - left - d * (shown.VerBar ? metrics.ScrollBarWidth : 0);
    const int32_t height = client.Bottom - top - d * (shown.HorBar ? metrics.ScrollBarHeight : 0);
    // Clamping keeps the view from turning inside out when the parts need more room than the
    // window has.
    return {left, top, left + std::max(0, width), top + std::max(0, height)};
}

TDocFormBounds ArrangeDocForm(const gdi::TRect& client, const TDocFormLayoutInput& input,
                              const TDocFormMetrics& metrics) {
    TDocFormBounds b;
    if (input.Customizing) {
        b.View = ComputeViewRect(client, b.Shown, metrics, input.Detached);
        return b;
    }
    const bool rulersAllowed = !input.FullScreen || input.RulersInFullScreen;
    const bool barsAllowed = !input.FullScreen || input.ScrollBarsInFullScreen;
    TDocFormParts& s = b.Shown;
    s.Ruler = input.RulerOption && input.ViewMode != 2 && rulersAllowed;
    s.VerRuler = input.VerRulerOption && input.ViewMode == 0 && rulersAllowed;
    s.VerBar = (input.ScrollBars & 2) != 0 && barsAllowed;
    s.NavPanel = s.VerBar;
    // A zoom that follows the window never needs the horizontal bar in print layout.
    const bool zoomFollowsWindow = input.ViewMode == 0 && input.ZoomMode != 0;
    if ((input.ScrollBars & 1) && barsAllowed && !zoomFollowsWindow) {
        // Measured while HorBar is still false. That bar takes height, not width, so one pass is
        // enough, but VerRuler and VerBar must already be set.
        const gdi::TRect view = ComputeViewRect(client, s, metrics, input.Detached);
        s.HorBar = view.Width() < input.ContentWidth;
    }

    const int32_t V = metrics.ScrollBarWidth, H = metrics.ScrollBarHeight;
    const int32_t hv = s.HorBar ? 1 : 0, vv = s.VerBar ? 1 : 0;
    if (s.HorBar) b.HorBar = {0, client.Bottom - H, client.Right - vv * V, client.Bottom};
    // The panel also covers the corner beside the horizontal bar. With default sizes and a client
    // height of 600 it is 64 high, and the vertical bar ends at 536.
    const int32_t panelHeight = 3 * metrics.ButtonHeight + hv * H;
    if (s.NavPanel)
        b.NavPanel = {client.Right - V, client.Bottom - panelHeight, client.Right, client.Bottom};
    if (s.VerBar) {
        int32_t bottom = client.Bottom;
        if (s.NavPanel)
            bottom = b.NavPanel.Top;
        else if (s.HorBar)
            bottom -= metrics.ButtonHeight;
        b.VerBar = {client.Right - V, 0, client.Right, std::max(0, bottom)};
    }
    if (s.Ruler) b.Ruler = {0, 0, client.Right - vv * V, metrics.RulerHeight};
    if (s.VerRuler) {
        const int32_t top = s.Ruler ? metrics.RulerHeight : 0;
        b.VerRuler = {0, top, metrics.VerRulerWidth, client.Bottom - hv * H};
    }
    b.View = ComputeViewRect(client, s, metrics, input.Detached);
    return b;
}

gdi::TRect TCascadePlacement::Next(int32_t areaWidth, int32_t areaHeight, int32_t step) {
    if (first_) {
        offset_ = {0, 0};
        first_ = false;
    } else {
        offset_.X += step;
        offset_.Y += step;
    }
    // Either direction running out resets both offsets. In an area 400 wide and amply high, a step
    // of 40 gives 0 to 160, then 0 again, since 200 + 200 reaches 400. The size stays the same, so
    // later windows extend past the area.
    if (offset_.X + 2 * 100 >= areaWidth || offset_.Y + 2 * 100 >= areaHeight) offset_ = {0, 0};
    return {offset_.X + 6, offset_.Y + 6, areaWidth - 12, areaHeight - 12};
}

} // namespace vel
