#include "engine/model/FormatBrush.h"

namespace vel {

// An empty brush carries nothing: every word undefined.
TFormatBrushState::TFormatBrushState() {
    CharFormat.W.fill(UNDEFINED_VALUE);
    ParFormat.W.fill(UNDEFINED_VALUE);
}

TFormatBrushState& FormatBrushState() {
    static TFormatBrushState state;
    return state;
}

} // namespace vel
