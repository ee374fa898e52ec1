#pragma once
// The tip shown while the vertical scroll thumb is dragged: which page the view would show
// at the track position and the path of headings that leads to it, so that the user knows
// where a release would land.

#include <cstdint>
#include <string>

namespace vel {

class TDoc;

// The longest a heading shows in the tip, in characters; longer ones end with "…".
inline constexpr int32_t kPageTipHeadingLength = 100;

struct TPageTip {
    int32_t Page = -1; // the page the view would show; -1 none
    // "Page %d" in print layout, then the headings one a line, each deeper one indented by
    // seven more spaces; lines are separated by "\r" and an empty line separates the page
    // from the headings. Empty: nothing to show.
    std::u16string Text;
};

// The tip for the vertical track position of a view of the height.
TPageTip BuildPageTip(TDoc& doc, int32_t trackPosition, int32_t viewHeight);

} // namespace vel
