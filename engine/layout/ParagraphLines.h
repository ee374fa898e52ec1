#pragma once
// What the layout keeps of a paragraph's lines while it breaks the paragraph again. The
// line-building methods of TPar (RebuildLines, BreakLines, FindLine ...) are defined in
// ParagraphLines.cpp.

#include <cstdint>

namespace vel {

class TBox;
class TLine;

// The placement of a line, kept while its paragraph is broken again.
struct TPaginatedLineInfo {
    explicit TPaginatedLineInfo(const TLine& line);
    void RestoreTo(TLine& line) const; // box, index in the box and top

    TBox* Box = nullptr;
    int32_t BoxIndex = 0;
    int32_t Top = 0;
    uint8_t Flags = 0;
    int32_t Height = 0;
    int32_t HeightTwips = 0;
    int32_t FirstChar = 0;
    int32_t CharCount = 0;
};

} // namespace vel
