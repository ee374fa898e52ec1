#pragma once

#include "engine/model/Document.h"

#include <cstdint>

namespace vel {

// A command that moves the caret outside any operation (along notes, bookmarks or links, to
// the last edit) moves only the scroll position and the bars: the view is painted at its new
// place when the command ends.
class TJumpRepaint {
public:
    explicit TJumpRepaint(TDoc& doc, bool jump = true)
        : doc_(doc), jump_(jump), x_(doc.ScrollPos[0]), y_(doc.ScrollPos[1]) {}
    ~TJumpRepaint() {
        if (jump_ && (doc_.ScrollPos[0] != x_ || doc_.ScrollPos[1] != y_)) doc_.Repaint();
    }
    TJumpRepaint(const TJumpRepaint&) = delete;
    TJumpRepaint& operator=(const TJumpRepaint&) = delete;

private:
    TDoc& doc_;
    const bool jump_;
    const int32_t x_, y_;
};

} // namespace vel
