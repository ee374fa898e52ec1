#pragma once
// The string-list picker without its window: its size and rows, the six scroll buttons of a
// long list, keys and type-ahead, and the memory that brings back the last position when
// the picker opens again on the same list.

#include "platform/gdi/GdiTypes.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace vel {

// The scroll buttons: first page, page up, line up (top row), line down, page down, last
// page (bottom row).
enum TBrowseButton : uint8_t {
    bbFirst = 0,
    bbPageUp,
    bbLineUp,
    bbLineDown,
    bbPageDown,
    bbLast,
    bbNone = 6
};

struct TBrowseListLayout {
    int32_t Width = 0, Height = 0;
    int32_t ItemHeight = 0;
    bool Scrollable = false;
    int32_t VisibleCount = 0;
    gdi::TRect ListRect;
    std::array<gdi::TRect, 6> ButtonRects{};
};

// widest, tallest: the items' largest text width and height in pixels; the monitor's size.
TBrowseListLayout LayoutBrowseList(int32_t count, int32_t widest, int32_t tallest,
                                   int32_t monitorWidth, int32_t monitorHeight);

// The picker's position to open with, kept from the last picker.
struct TBrowseListMemory {
    int32_t TopIndex = -1, CurrentIndex = -1;
    std::u16string TopText, CurrentText;
};

class TBrowseListModel {
public:
    TBrowseListModel(std::vector<std::u16string> items, int32_t visibleCount, uint32_t langId);

    const std::vector<std::u16string>& Items() const { return items_; }
    int32_t Count() const { return static_cast<int32_t>(items_.size()); }
    int32_t VisibleCount() const { return visible_; }
    int32_t TopIndex = 0, CurrentIndex = 0;
    std::u16string TypedText;

    // Opens where the memory says when its items are still where they were.
    void Restore(const TBrowseListMemory& memory);
    void Remember(TBrowseListMemory& memory) const;

    bool CanScroll(TBrowseButton button) const;
    // The top index the button scrolls to.
    int32_t ButtonTarget(TBrowseButton button) const;
    // True when the top index changed.
    bool Press(TBrowseButton button);
    // Makes the item current and scrolls it into view; false when it was current already.
    bool SetCurrent(int32_t index);
    // Page Up/Down, Home, End, Up, Down as the picker moves on them (index of the target).
    enum TMove { mvPageUp, mvPageDown, mvHome, mvEnd, mvUp, mvDown };
    int32_t MoveTarget(TMove move) const;

    // A typed character: false when no item begins with the typed text (which is then
    // cleared: the caller beeps).
    bool TypeChar(char16_t c);
    // The typed text no longer fits the current item: it is cleared.
    void CheckTypedText();

private:
    bool BeginsWith(int32_t index, const std::u16string& prefix) const;
    std::vector<std::u16string> items_;
    int32_t visible_;
    uint32_t langId_;
};

} // namespace vel
