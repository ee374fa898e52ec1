#include "docwindow/DocBar.h"

#include "core/Units.h"

namespace vel {

namespace {
TDocBarMetrics metrics;
}

const TDocBarMetrics& DocBarMetrics() {
    return metrics;
}

void ScaleDocBarMetrics(int32_t dotsPerInch) {
    if (dotsPerInch <= 0) dotsPerInch = 96;
    const TDocBarMetrics design;
    auto scale = [dotsPerInch](int32_t value) { return MulDiv(value, dotsPerInch, 96); };
    metrics.RowHeight = scale(design.RowHeight);
    metrics.Inset = scale(design.Inset);
    metrics.MinWidth = scale(design.MinWidth);
    metrics.EmbeddedColumn = scale(design.EmbeddedColumn);
    metrics.ButtonWidth = scale(design.ButtonWidth);
    metrics.NarrowButtonWidth = scale(design.NarrowButtonWidth);
    metrics.WidestButton = scale(design.WidestButton);
    metrics.ScrollArrowSize = scale(design.ScrollArrowSize);
    metrics.CaptionRoom = scale(design.CaptionRoom);
    metrics.ShorteningRoom = scale(design.ShorteningRoom);
}

} // namespace vel
