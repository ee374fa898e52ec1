// Flowing paragraphs and lines into boxes.

#include "engine/layout/Box.h"

namespace vel {

uint8_t TBox::FlowParagraphs(TDocRange&) {
    // The flow of paragraphs into boxes is not built yet: nothing is placed, and the result
    // says so; the range stays as it was.
    return frPlacedNothing;
}

} // namespace vel
