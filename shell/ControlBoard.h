#pragma once
// The Control Board's own arithmetic and state, without a window: its ten pages (names,
// selector commands, bottom-bar commands), which pages are switched on, its width and the
// rows of its page buttons. The window itself is shell/gui/ControlBoard.h.

#include "shell/ToolbarMetrics.h"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace vel {

struct TViewOptions;

inline constexpr int32_t CONTROL_BOARD_PAGES = 10;
inline constexpr int32_t CONTROL_BOARD_BAR_SLOTS = 7;
// The page buttons' commands are this plus the page number; their names are the commands'
// hints.
inline constexpr int32_t cmFirstBoardPageButton = 150230;
// Switching a page on or off: this plus the page number.
inline constexpr int32_t cmFirstBoardPageSwitch = 6470;
inline constexpr int32_t cmControlBoard = 6500;
inline constexpr int32_t cmControlBoardLeft = 6505, cmControlBoardRight = 6506;
inline constexpr int32_t cmControlBoardPreviews = 6510;
// The board's side as a window alignment (the "ControlBoardAlign" setting).
inline constexpr uint8_t BOARD_LEFT = 3, BOARD_RIGHT = 4;
// The "View" flag of the mouse-hover previews.
inline constexpr uint16_t vfBoardPreviews = 0x200;

// The page whose format picker stays on while it shows.
inline constexpr int32_t BOARD_FORMAT_PALETTE = 8;

struct TBoardPageInfo {
    const char* Name;
    // Its content fills the page; the other pages lay themselves out.
    bool FillsPage;
    // The bottom bar's commands in bar order; a row ends at its first 0.
    std::array<int32_t, CONTROL_BOARD_BAR_SLOTS> Commands;
};

const TBoardPageInfo& BoardPageInfo(int32_t page);
// The page's bottom-bar commands, up to the first empty slot.
std::vector<int32_t> BoardBarCommands(int32_t page);

// Room for the seven buttons of a bottom bar.
int32_t ControlBoardMinWidth(const TToolbarMetrics& metrics);
// The width a board is made with, and the most it may be dragged to: half the screen.
int32_t ControlBoardWidth(int32_t minWidth, int32_t extraWidth, int32_t screenWidth);

// ---- pages switched on and off (a set of page bits) ----
bool BoardPageOff(int32_t offPages, int32_t page);
// The lowest page that is on; 0 when none is.
int32_t FirstBoardPageOn(int32_t offPages);
// The page buttons' commands, for the pages that are on, in page order.
std::vector<int32_t> BoardPageButtons(int32_t offPages);

// Switches the page on or off in the options. Switching off the last page that is on
// switches the Headings page on again. Returns the page to select afterwards: the page
// switched on; the first page on when the current one went off; -1 when the current page
// stays.
int32_t ToggleBoardPage(TViewOptions& view, int32_t page);

// The rows of page buttons for a bar of the given width: as many buttons a row as fit, the
// rows filled evenly.
struct TButtonRows {
    int32_t PerRow = 0, Rows = 0;
    bool operator==(const TButtonRows&) const = default;
};
TButtonRows PageButtonRows(int32_t buttons, int32_t width, const TToolbarMetrics& metrics);
// The width the bar builds each row with.
int32_t PageButtonRowWidth(int32_t perRow, const TToolbarMetrics& metrics);
// How far a row whose buttons span left..right moves to stand in the middle of the bar.
int32_t CentringShift(int32_t barWidth, int32_t left, int32_t right);

} // namespace vel
