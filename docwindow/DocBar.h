#pragma once
// The pixel metrics of the document bar (the strip of buttons, one per open document),
// designed for 96 dots per inch and scaled once for the screen.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vel {

struct TDocBarMetrics {
    int32_t RowHeight = 26;        // a row of buttons (the button height)
    int32_t Inset = 2;             // around the rows; also widens a window's drag area
    int32_t MinWidth = 60;         // the bar on the left or right
    int32_t EmbeddedColumn = 120;  // width per button inside the tool band
    int32_t ButtonWidth = 80;
    int32_t NarrowButtonWidth = 60;
    int32_t WidestButton = 160;
    int32_t ScrollArrowSize = 32;
    int32_t CaptionRoom = 35;      // a name fits when the width less this holds it
    int32_t ShorteningRoom = 45;   // the same while a name is being shortened
};
const TDocBarMetrics& DocBarMetrics();
// Scales the design values to the screen (dots per inch / 96); 0 or less counts as 96.
void ScaleDocBarMetrics(int32_t dotsPerInch);

// ---- where the buttons go ----

// The bar's places: inside the tool band, or along an edge of the main window.
enum TDocBarPosition : int32_t {
    dbpEmbedded = 0,
    dbpTop = 1,
    dbpBottom = 2,
    dbpLeft = 3,
    dbpRight = 4,
};

struct TDocBarRect {
    int32_t X = 0, Y = 0, Width = 0, Height = 0;
    bool Contains(int32_t x, int32_t y) const {
        return x >= X && x < X + Width && y >= Y && y < Y + Height;
    }
    bool operator==(const TDocBarRect&) const = default;
};

struct TDocBarLayoutInput {
    int32_t Position = dbpTop;
    int32_t Width = 0, Height = 0; // the bar's client size
    int32_t Count = 0;             // its buttons
    int32_t Active = -1;           // the active document's button
    int32_t FirstVisible = 0;
    bool ScrollToActive = false;
    int32_t Rows = 1; // the "DocBarRows" setting (top and bottom), 1 to 5
    // Inside the tool band: buttons a row, the tool band's button height and spacing, and for
    // the overflow bar whether the toolbars are on top and how many documents are open
    // beyond this bar's and the main bar's buttons.
    int32_t PerRow = 1;
    int32_t ToolButtonHeight = 22, Spacing = 2;
    bool Overflow = false, ToolbarsOnTop = true;
    int32_t DocumentsBeyond = 0;
};

struct TDocBarLayout {
    std::vector<TDocBarRect> Buttons; // one a button; width 0 when hidden
    int32_t FirstVisible = 0;
    int32_t PerRow = 1; // buttons a row (a column in the left and right positions)
    int32_t ButtonWidth = 0;
    int32_t EmptyRows = 0;
    bool Arrows = false;
    TDocBarRect Back, Forward; // left and right, or up and down
    bool BackEnabled = false, ForwardEnabled = false;
    bool More = false;          // the overflow bar's "More..." button
    TDocBarRect MoreRect;
    int32_t Height = 0;         // the height the bar takes (top, bottom, embedded)
    bool Shown(int32_t i) const { return Buttons[static_cast<size_t>(i)].Width > 0; }
};

TDocBarLayout ArrangeDocBar(const TDocBarLayoutInput& input, const TDocBarMetrics& m);
// How the documents share the bar inside the tool band and its overflow bar below it.
struct TEmbeddedDocBarInput {
    int32_t Count = 0;     // open documents
    int32_t Width = 0;     // the bar's width (the tool band's slot less its border)
    int32_t Rows = 1;      // the rows the toolbar settings give the slot
    bool ToolbarsOnTop = true;
    int32_t ScreenWidth = 1920, ScreenHeight = 1080;
    int32_t ToolButtonHeight = 22, Spacing = 2;
};
struct TEmbeddedDocBarSplit {
    int32_t PerRow = 1;     // buttons a row in the bar
    int32_t Shown = 0;      // the first documents, in the bar
    int32_t Overflow = 0;   // the next ones, in the overflow bar
    int32_t OverflowPerRow = 1, OverflowWidth = 0;
    int32_t Beyond = 0;     // documents in neither (the overflow bar's "More..." reaches them)
};
TEmbeddedDocBarSplit SplitEmbeddedDocBar(const TEmbeddedDocBarInput& input,
                                         const TDocBarMetrics& m);

// An arrow's click: a page less one button further (tag -1 back, +1 forward).
int32_t ScrollDocBar(const TDocBarLayoutInput& input, const TDocBarLayout& layout, int32_t tag);

// The caption shown for a name on a button of the width: the name when it fits, else the name
// cut (never inside a character) until it fits with room to spare, then "...".
std::u16string FitDocBarCaption(const std::u16string& name, int32_t buttonWidth,
                                const std::function<int32_t(std::u16string_view)>& textWidth,
                                const TDocBarMetrics& m);

// Where a dragged button would go at a point of the bar.
struct TDocBarSlot {
    bool Found = false;
    int32_t Index = -1; // the button the dragged one goes before; the count for the end
    int32_t MarkX = 0, MarkY = 0;
    bool OffBar = false; // the point is more than 10 pixels outside the bar
};
TDocBarSlot FindDropSlot(const TDocBarLayoutInput& input, const TDocBarLayout& layout,
                         int32_t x, int32_t y, const TDocBarMetrics& m);
// The new index of the button dragged from `from` to the slot; -1 when nothing moves (its own
// place, the place after it, or sorted buttons).
int32_t DocBarDropIndex(int32_t from, int32_t slot, bool sorted);
// The rows a top or bottom bar takes when its inner edge is dragged to `distance` pixels from
// its outer edge: 1 to 5.
int32_t DocBarRowsForDistance(int32_t distance, const TDocBarMetrics& m);

} // namespace vel
