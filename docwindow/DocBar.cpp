/*
 * Turns a bar size and a button count into button rectangles, and pointer positions back into
 * button indices, as plain arithmetic without a widget. ArrangeDocBar builds the layout that
 * ScrollDocBar and FindDropSlot read, so they need the same input that produced it. A scroll
 * result or a row count takes effect when it is fed into the next arrangement. The scaled metrics
 * are the one shared state; the arranging functions take theirs as an argument.
 */
#include "docwindow/DocBar.h"

#include "core/Units.h"

#include <algorithm>

namespace vel {

namespace {
TDocBarMetrics metrics;
}

const TDocBarMetrics& DocBarMetrics() {
    return metrics;
}

void ScaleDocBarMetrics(int32_t dotsPerInch) {
    if (dotsPerInch <= 0) dotsPerInch = 96;
    // Scaling starts from fresh design values, not from the current metrics, so repeated calls
    // don't compound: at 144 dots per inch a row is 39 pixels however often this runs.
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

// ---- arrangement ----

namespace {

// The first visible button kept within the buttons and, when asked, moved so that the
// active one shows among the `page` buttons from it.
int32_t BarFirstVisible(const TDocBarLayoutInput& in, int32_t page) {
    int32_t first = std::clamp(in.FirstVisible, 0, std::max(0, in.Count - page));
    if (in.ScrollToActive && in.Active >= 0 && in.Active < in.Count) {
        if (in.Active < first) first = in.Active;
        // The smallest scroll that reveals the active button: with a page of 6 from button 0 and
        // button 9 active, the first becomes 4 and 4 to 9 show.
        if (in.Active >= first + page) first = in.Active - page + 1;
    }
    return std::clamp(first, 0, std::max(0, in.Count - page));
}

void ArrangeAlongTop(const TDocBarLayoutInput& in, const TDocBarMetrics& m, TDocBarLayout& out) {
    const int32_t rows = std::clamp(in.Rows, 1, 5);
    const int32_t h = m.RowHeight, t = m.Inset + 1, arrow = m.ScrollArrowSize;
    out.Height = rows * h + m.Inset + t;
    // The count rounded up to full rows, at least one button a row: 7 buttons in 2 rows count as
    // 8. The width test then measures the fullest row.
    const int32_t n = std::max(rows, (in.Count + rows - 1) / rows * rows);
    int32_t width = 0, perRow = 1;
    if (n * m.ButtonWidth < (in.Width - 2 * m.Inset) * rows) {
        width = std::min(m.WidestButton, std::max(1, (in.Width - 4) / std::max(1, n / rows)));
        perRow = std::max(1, std::min(in.Count, (in.Width - 4) / width));
        // The width was capped, so a row may hold fewer buttons than there are; the row's spare
        // pixels are shared out. With 7 buttons, 2 rows and a bar of 1000, 6 go in a row and grow
        // from 160 to 166.
        if (perRow < in.Count) width = (in.Width - 4) / perRow;
        out.FirstVisible = 0;
    } else {
        // Integer division: narrow buttons start when ordinary ones would need three full bar
        // widths. For 30 buttons in one row of 800 pixels, 2404 / 800 is 3, so 12 narrow ones fit
        // between the arrows.
        const bool narrow = in.Width > 0 && (n / rows * m.ButtonWidth + 4) / in.Width >= 3;
        perRow = std::max(1, (in.Width - 4 - 2 * arrow) /
                                 (narrow ? m.NarrowButtonWidth : m.ButtonWidth));
        const int32_t shown = std::min(in.Count, rows * perRow);
        perRow = std::max(1, shown / rows);
        width = (in.Width - 2 * arrow - 4) / perRow;
        out.FirstVisible = BarFirstVisible(in, rows * perRow);
        out.Arrows = true;
        out.Back = {2, t, arrow, rows * h};
        out.Forward = {in.Width - 2 - arrow, t, arrow, rows * h};
        out.BackEnabled = out.FirstVisible > 0;
        out.ForwardEnabled = out.FirstVisible + rows * perRow < in.Count;
    }
    out.PerRow = perRow;
    out.ButtonWidth = width;
    // Unused rows stay at the top and the buttons move down: 5 buttons that fit one row of a
    // two-row bar give 1 empty row. FindDropSlot subtracts the same number.
    out.EmptyRows = std::max(0, rows * perRow - in.Count) / perRow;
    for (int32_t i = out.FirstVisible; i < std::min(in.Count, out.FirstVisible + rows * perRow);
         ++i) {
        const int32_t k = i - out.FirstVisible;
        out.Buttons[static_cast<size_t>(i)] = {(out.Arrows ? arrow : 0) + m.Inset +
                                                   (k % perRow) * width,
                                               (k / perRow + out.EmptyRows) * h + t, width, h};
    }
}

void ArrangeAlongSide(const TDocBarLayoutInput& in, const TDocBarMetrics& m, TDocBarLayout& out) {
    const int32_t h = m.RowHeight, t = m.Inset + 1, arrow = m.ScrollArrowSize;
    int32_t perColumn = 1, top = 0;
    if (in.Count * h + t + m.Inset < in.Height) {
        perColumn = std::max(1, (in.Height - t - m.Inset) / h);
        out.FirstVisible = 0;
    } else {
        const int32_t room = in.Height - t - 2 * arrow - m.Inset;
        perColumn = std::max(1, room / h);
        out.FirstVisible = BarFirstVisible(in, perColumn);
        out.Arrows = true;
        // Pixels that don't make a whole button are split between both ends. At height 300 the
        // room is 231, which holds 8 buttons with 23 left, so the top becomes 32 + 11 = 43.
        top = arrow + std::max(0, room % h) / 2;
        out.Back = {m.Inset, t, in.Width - 2 * m.Inset, top};
        const int32_t below = top + m.Inset + perColumn * h;
        out.Forward = {m.Inset, below, in.Width - 2 * m.Inset, std::max(0, in.Height - below)};
        out.BackEnabled = out.FirstVisible > 0;
        out.ForwardEnabled = out.FirstVisible + perColumn < in.Count;
    }
    // In this layout PerRow is the column's capacity, which may exceed the count; ScrollDocBar
    // uses it as the page.
    out.PerRow = perColumn;
    out.ButtonWidth = in.Width - 2 * m.Inset - (in.Position == dbpLeft ? 1 : 0);
    for (int32_t i = out.FirstVisible; i < std::min(in.Count, out.FirstVisible + perColumn); ++i)
        out.Buttons[static_cast<size_t>(i)] = {m.Inset, top + m.Inset + (i - out.FirstVisible) * h,
                                               out.ButtonWidth, h};
}

void ArrangeEmbedded(const TDocBarLayoutInput& in, TDocBarLayout& out) {
    const int32_t perRow = std::max(1, in.PerRow);
    const int32_t step = in.ToolButtonHeight + in.Spacing;
    out.PerRow = perRow;
    out.ButtonWidth = (in.Width - 2 * in.Spacing + 4) / perRow;
    const int32_t top = in.Overflow && in.ToolbarsOnTop ? 0 : in.Spacing - 2;
    for (int32_t i = 0; i < in.Count; ++i)
        out.Buttons[static_cast<size_t>(i)] = {(i % perRow) * out.ButtonWidth + in.Spacing - 2,
                                               top + (i / perRow) * step, out.ButtonWidth,
                                               in.ToolButtonHeight};
    const int32_t rows = (in.Count + perRow - 1) / perRow;
    out.More = in.Overflow && in.DocumentsBeyond > 0;
    if (out.More) out.MoreRect = {in.Spacing - 2, top + rows * step, in.Width, in.ToolButtonHeight};
    // The trailing 2 takes off the last row's default spacing: 3 rows of 22 with spacing 2 give
    // 70, the bottom of the last button. "More..." adds one step.
    out.Height = (rows + (out.More ? 1 : 0)) * step + top - 2;
}

} // namespace

TDocBarLayout ArrangeDocBar(const TDocBarLayoutInput& input, const TDocBarMetrics& m) {
    TDocBarLayout out;
    // Every button starts as an empty rectangle and the arrangers fill in just the visible ones.
    // Shown() depends on that zero width, and indexing by button on there being an entry for each.
    out.Buttons.assign(static_cast<size_t>(std::max(0, input.Count)), TDocBarRect{});
    switch (input.Position) {
    case dbpTop:
    case dbpBottom:
        ArrangeAlongTop(input, m, out);
        break;
    case dbpLeft:
    case dbpRight:
        ArrangeAlongSide(input, m, out);
        break;
    default:
        ArrangeEmbedded(input, out);
        break;
    }
    return out;
}

// Fills the bar first, then the overflow bar, and leaves the rest in Beyond, so the three parts
// add up to the count. With 20 documents, width 500 and one row beside the documents, 4 are shown;
// the 16 left double the overflow bar to 8 a row and 1000 pixels.
TEmbeddedDocBarSplit SplitEmbeddedDocBar(const TEmbeddedDocBarInput& in, const TDocBarMetrics& m) {
    TEmbeddedDocBarSplit out;
    const int32_t count = std::max(0, in.Count);
    out.PerRow = std::max(1, in.Width / std::max(1, m.EmbeddedColumn));
    out.Shown = std::min(std::max(1, in.Rows) * out.PerRow, count);
    const int32_t rest = count - out.Shown;
    out.OverflowPerRow = out.PerRow;
    out.OverflowWidth = in.Width;
    if (rest == 0) return out;
    // A narrow bar beside the documents gets a wider overflow bar when many are left.
    if (!in.ToolbarsOnTop && rest >= 2 * out.Shown && in.Width < in.ScreenWidth / 3) {
        out.OverflowPerRow *= 2;
        out.OverflowWidth *= 2;
    }
    const int32_t rowLimit = std::min(
        15, std::max(1, in.ScreenHeight / 2 / std::max(1, in.ToolButtonHeight + in.Spacing)));
    out.Overflow = std::min(rest, rowLimit * out.OverflowPerRow);
    out.Beyond = rest - out.Overflow;
    return out;
}

int32_t ScrollDocBar(const TDocBarLayoutInput& input, const TDocBarLayout& layout, int32_t tag) {
    const bool side = input.Position == dbpLeft || input.Position == dbpRight;
    const int32_t page = side ? layout.PerRow : std::clamp(input.Rows, 1, 5) * layout.PerRow;
    // The inner limit stops at the last full page, and the outer one handles fewer buttons than a
    // page. With 30 buttons and a page of 12, forward clicks go 0, 11, 18. A page of one still
    // moves by one.
    return std::max(0, std::min(input.Count - page,
                                std::max(0, layout.FirstVisible + tag * std::max(1, page - 1))));
}

std::u16string FitDocBarCaption(const std::u16string& name, int32_t buttonWidth,
                                const std::function<int32_t(std::u16string_view)>& textWidth,
                                const TDocBarMetrics& m) {
    if (textWidth(name) <= buttonWidth - m.CaptionRoom) return name;
    std::u16string cut = name;
    // The shortened text must leave more room than a full name because the dots are added after
    // measuring. If nothing fits, the caption is just the dots.
    while (!cut.empty() && textWidth(cut) > buttonWidth - m.ShorteningRoom) {
        cut.pop_back();
        // A high surrogate left at the end has just lost its low half, so it goes too.
        if (!cut.empty() && cut.back() >= 0xD800 && cut.back() <= 0xDBFF) cut.pop_back();
    }
    return cut + u"...";
}

TDocBarSlot FindDropSlot(const TDocBarLayoutInput& input, const TDocBarLayout& layout,
                         int32_t x, int32_t y, const TDocBarMetrics& m) {
    TDocBarSlot slot;
    const TDocBarRect client{0, 0, input.Width, input.Height};
    if (!client.Contains(x, y)) {
        // Just outside the bar there is no slot, but OffBar stays false until the point leaves
        // this wider rectangle.
        const TDocBarRect widened{-10, -10, input.Width + 20, input.Height + 20};
        slot.OffBar = !widened.Contains(x, y);
        return slot;
    }
    std::vector<int32_t> candidates;
    const bool side = input.Position == dbpLeft || input.Position == dbpRight;
    if (side) {
        for (int32_t i = 0; i < input.Count; ++i)
            if (layout.Shown(i)) candidates.push_back(i);
    } else {
        int32_t row = 0;
        if (input.Position == dbpEmbedded) {
            row = y / std::max(1, input.ToolButtonHeight + input.Spacing);
        } else {
            // The row is counted among the filled rows. Over an empty row it turns negative and
            // matches no button, so no slot is found.
            row = std::clamp((y - m.Inset) / m.RowHeight, 0, std::clamp(input.Rows, 1, 5) - 1) -
                  layout.EmptyRows;
        }
        for (int32_t i = 0; i < input.Count; ++i) {
            if (!layout.Shown(i)) continue;
            const int32_t k = i - (input.Position == dbpEmbedded ? 0 : layout.FirstVisible);
            if (k / std::max(1, layout.PerRow) == row) candidates.push_back(i);
        }
    }
    if (candidates.empty()) return slot;
    slot.Found = true;
    for (int32_t i : candidates) {
        const TDocBarRect& r = layout.Buttons[static_cast<size_t>(i)];
        // The first button whose middle lies beyond the pointer takes the drop before it. Past
        // every middle, the slot follows the last candidate and the mark stays at that row's end,
        // though the same index may begin the next row.
        if (side ? r.Y + r.Height / 2 > y : r.X + r.Width / 2 > x) {
            slot.Index = i;
            slot.MarkX = r.X;
            slot.MarkY = r.Y;
            return slot;
        }
    }
    const TDocBarRect& last = layout.Buttons[static_cast<size_t>(candidates.back())];
    slot.Index = candidates.back() + 1;
    slot.MarkX = side ? last.X : last.X + last.Width;
    slot.MarkY = side ? last.Y + last.Height : last.Y;
    return slot;
}

int32_t DocBarDropIndex(int32_t from, int32_t slot, bool sorted) {
    if (sorted || slot < 0 || slot == from || slot == from + 1) return -1;
    // The slot is counted with the dragged button still in place, so taking it out shifts later
    // slots down by one: from 2 to slot 5 gives 4, from 5 to slot 2 gives 2.
    return slot > from ? slot - 1 : slot;
}

int32_t DocBarRowsForDistance(int32_t distance, const TDocBarMetrics& m) {
    const int32_t h = std::max(1, m.RowHeight);
    const int32_t d = distance - 2 * m.Inset;
    // Rounds to the nearest row, halves away from zero: with default metrics a distance of 68
    // gives 2 rows and 69 gives 3.
    const int32_t rows = (d >= 0 ? d + h / 2 : d - h / 2) / h;
    return std::clamp(rows, 1, 5);
}

} // namespace vel
