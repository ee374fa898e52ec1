/*
 * Computes a list picker's geometry and tracks its position. LayoutBrowseList turns item count,
 * text size and monitor size into rectangles and a number of visible rows; TBrowseListModel takes
 * such a number and maintains TopIndex and CurrentIndex. ButtonTarget and MoveTarget merely
 * compute an index. Press moves the page and leaves the current item alone, while SetCurrent,
 * which TypeChar also uses, moves the page when the current item would fall outside it.
 */
#include "ui/BrowseList.h"

#include "platform/text/Locale.h"

#include <algorithm>

namespace vel {

namespace {

gdi::TRect At(int32_t x, int32_t y, int32_t width, int32_t height) {
    return {x, y, x + width, y + height};
}

} // namespace

// The list may fill three quarters of the monitor's height before it scrolls. Height 768 and text
// height 13 give 19-pixel rows and a limit of 576: 30 items need exactly 576 and fit, 31 need 595
// and scroll, with 28 rows left between the button rows.
TBrowseListLayout LayoutBrowseList(int32_t count, int32_t widest, int32_t tallest,
                                   int32_t monitorWidth, int32_t monitorHeight) {
    TBrowseListLayout l;
    const int32_t W = std::min(monitorWidth * 2 / 3, widest);
    l.ItemHeight = std::max(1, tallest + 6);
    const int32_t ih = l.ItemHeight;
    // 64-bit, because a huge count times the row height could overflow before the comparison.
    const int64_t listHeight = int64_t(count) * ih + 6;
    l.Scrollable = monitorHeight * 3 / 4 < listHeight;
    if (l.Scrollable) {
        // Two rows fewer than fit: the button rows take one item height each.
        const int32_t rows = std::max(3, (monitorHeight * 3 / 4 - 6) / ih);
        l.VisibleCount = rows - 2;
        l.Height = rows * ih + 6;
        l.ButtonRects[bbFirst] = At(3, 3, ih, ih);
        l.ButtonRects[bbPageUp] = At(3 + ih, 3, ih, ih);
        l.ButtonRects[bbLineUp] = At(3 + 2 * ih, 3, W + 40 - 6 - 2 * ih, ih);
        const int32_t bottom = l.Height - ih - 3;
        l.ButtonRects[bbLineDown] = At(3, bottom, W - 2 * ih + 34, ih);
        l.ButtonRects[bbPageDown] = At(l.ButtonRects[bbLineDown].Right, bottom, ih, ih);
        l.ButtonRects[bbLast] = At(l.ButtonRects[bbPageDown].Right, bottom, ih, ih);
        l.ListRect = At(3, ih + 3, W + 34, l.VisibleCount * ih);
    } else {
        l.VisibleCount = count;
        l.Height = count * ih + 6;
        l.ListRect = At(3, 3, W + 34, count * ih);
    }
    l.Width = W + 40;
    return l;
}

// items_ must be initialised before visible_, which is clamped to its size; the lower bound stays
// 1 even for an empty list.
TBrowseListModel::TBrowseListModel(std::vector<std::u16string> items, int32_t visibleCount,
                                   uint32_t langId)
    : items_(std::move(items)),
      visible_(std::clamp(visibleCount, 1, std::max(1, static_cast<int32_t>(items_.size())))),
      langId_(langId) {}

// Top and current are checked separately. A current item off the page is put on its last row where
// possible: with 5 visible, top 0 and current 12, the top becomes 8.
void TBrowseListModel::Restore(const TBrowseListMemory& m) {
    TopIndex = 0;
    if (m.TopIndex >= 0 && m.TopIndex + visible_ <= Count() && items_[m.TopIndex] == m.TopText)
        TopIndex = m.TopIndex;
    CurrentIndex = TopIndex;
    if (m.CurrentIndex >= 0 && m.CurrentIndex < Count() && items_[m.CurrentIndex] == m.CurrentText)
        CurrentIndex = m.CurrentIndex;
    // a remembered item outside the remembered page is brought into view
    if (CurrentIndex < TopIndex || CurrentIndex >= TopIndex + visible_)
        TopIndex = std::clamp(CurrentIndex - visible_ + 1, 0, std::max(0, Count() - visible_));
}

void TBrowseListModel::Remember(TBrowseListMemory& m) const {
    if (items_.empty()) return;
    m.TopIndex = TopIndex;
    m.TopText = items_[TopIndex];
    m.CurrentIndex = CurrentIndex;
    m.CurrentText = items_[CurrentIndex];
}

// Relies on the enum order: values up to bbLineUp scroll up, the rest up to bbLast scroll down.
bool TBrowseListModel::CanScroll(TBrowseButton button) const {
    if (button <= bbLineUp) return TopIndex > 0;
    return button <= bbLast && TopIndex + visible_ < Count();
}

// A page step keeps one row in sight: 10 visible rows of 25 go from top 0 to 9, then to 15, the
// last full page.
int32_t TBrowseListModel::ButtonTarget(TBrowseButton button) const {
    const int32_t last = std::max(0, Count() - visible_);
    switch (button) {
    case bbFirst:
        return 0;
    case bbPageUp:
        return std::max(0, TopIndex - visible_ + 1);
    case bbLineUp:
        return std::max(0, TopIndex - 1);
    case bbLineDown:
        return std::min(last, TopIndex + 1);
    case bbPageDown:
        return std::min(last, TopIndex + visible_ - 1);
    case bbLast:
        return last;
    default:
        return TopIndex;
    }
}

bool TBrowseListModel::Press(TBrowseButton button) {
    const int32_t top = ButtonTarget(button);
    if (top == TopIndex) return false;
    TopIndex = top;
    return true;
}

bool TBrowseListModel::SetCurrent(int32_t index) {
    if (index == CurrentIndex || index < 0 || index >= Count()) return false;
    CurrentIndex = index;
    if (index < TopIndex) TopIndex = index;
    if (index >= TopIndex + visible_) TopIndex = index - visible_ + 1;
    return true;
}

// An empty list makes last -1, a target that SetCurrent refuses.
int32_t TBrowseListModel::MoveTarget(TMove move) const {
    const int32_t i = CurrentIndex, last = Count() - 1;
    switch (move) {
    case mvPageUp:
        return std::max(0, i - visible_ + 1);
    case mvPageDown:
        return std::min(last, i + visible_ - 1);
    case mvHome:
        return 0;
    case mvEnd:
        return last;
    case mvUp:
        return std::max(0, i - 1);
    case mvDown:
        return std::min(last, i + 1);
    }
    return i;
}

bool TBrowseListModel::BeginsWith(int32_t index, const std::u16string& prefix) const {
    const std::u16string& item = items_[index];
    if (item.size() < prefix.size()) return false;
    return LocaleCompare(langId_, std::u16string_view(item).substr(0, prefix.size()), prefix,
                         true) == 0;
}

// The current item is tried first, so further typing stays on it even when an earlier item matches
// too.
bool TBrowseListModel::TypeChar(char16_t c) {
    TypedText += c;
    if (CurrentIndex < Count() && BeginsWith(CurrentIndex, TypedText)) return true;
    for (int32_t i = 0; i < Count(); ++i)
        if (BeginsWith(i, TypedText)) {
            SetCurrent(i);
            return true;
        }
    TypedText.clear();
    return false;
}

void TBrowseListModel::CheckTypedText() {
    if (!TypedText.empty() && !BeginsWith(CurrentIndex, TypedText)) TypedText.clear();
}

} // namespace vel
