/*
 * Holds the control board's page table and works out which pages are on, which buttons they show
 * and how wide the rows are. Pages are switched by a bit mask in which a set bit means off, so 5
 * hides pages 0 and 2. ToggleBoardPage alone changes state, namely the mask in the view options.
 */
#include "shell/ControlBoard.h"

#include "core/Settings.h"

#include <algorithm>

namespace vel {

namespace {

constexpr int32_t AllPages = (1 << CONTROL_BOARD_PAGES) - 1;

// The bookmark and index pages' first buttons are their own "New" commands (4537 runs as
// 4531, 5301 as 5300).
constexpr TBoardPageInfo Pages[CONTROL_BOARD_PAGES] = {
    {"Headings", true, {6582, 6583, 6570, 6571, 6575, 6580, 6581}},
    {"Bookmarks", true, {4537, 4532, 4533, 4536, 4534, 4535, 4530}},
    {"Index", true, {5301, 5305, 5310, 5303, 5315, 5316, 5320}},
    {"Sections", false, {15670, 15664, 15662, 15663, 15661, 0, 0}},
    {"Styles", false, {9600, 9601, 9610, 9609, 9625, 9615, 9620}},
    {"Lists", false, {9332, 9333, 9334, 9335, 9331, 9330, 0}},
    {"Reveal formatting", false, {17000, 17001, 17002, 17005, 0, 0, 0}},
    {"Selection", false, {5350, 5351, 5352, 5353, 5354, 5355, 0}},
    {"Format Palette", true, {15800, 706, 15810, 15820, 15835, 15830, 15825}},
    {"Clip Library", true, {5200, 5210, 5212, 5205, 5213, 5250, 5215}},
};

} // namespace

const TBoardPageInfo& BoardPageInfo(int32_t page) {
    return Pages[std::clamp(page, 0, CONTROL_BOARD_PAGES - 1)];
}

std::vector<int32_t> BoardBarCommands(int32_t page) {
    std::vector<int32_t> commands;
    for (int32_t command : BoardPageInfo(page).Commands) {
        // Unused slots at a row's end hold 0, so the first 0 ends the list.
        if (command == 0) break;
        commands.push_back(command);
    }
    return commands;
}

int32_t ControlBoardMinWidth(const TToolbarMetrics& metrics) {
    return CONTROL_BOARD_BAR_SLOTS * (metrics.ButtonStep + metrics.Gap) + metrics.Gap + 2;
}

int32_t ControlBoardWidth(int32_t minWidth, int32_t extraWidth, int32_t screenWidth) {
    // Half the screen is the upper limit, even over the minimum: on a screen 1000 wide, 300 plus
    // 400 gives 500.
    return std::min(screenWidth / 2, minWidth + std::max(0, extraWidth));
}

bool BoardPageOff(int32_t offPages, int32_t page) {
    return (offPages >> page & 1) != 0;
}

int32_t FirstBoardPageOn(int32_t offPages) {
    for (int32_t page = 0; page < CONTROL_BOARD_PAGES; ++page)
        if (!BoardPageOff(offPages, page)) return page;
    return 0;
}

std::vector<int32_t> BoardPageButtons(int32_t offPages) {
    std::vector<int32_t> commands;
    for (int32_t page = 0; page < CONTROL_BOARD_PAGES; ++page)
        if (!BoardPageOff(offPages, page)) commands.push_back(cmFirstBoardPageButton + page);
    return commands;
}

// Returns the page to show next, or -1 when the current one can stay. Switching off the last page
// left, say 3, turns page 0 back on, and 0 is returned if 3 was showing.
int32_t ToggleBoardPage(TViewOptions& view, int32_t page) {
    int32_t& off = view.DisabledControlBoardTabs;
    if (BoardPageOff(off, page)) {
        off &= ~(1 << page);
        return page;
    }
    off |= 1 << page;
    // At least one page always exists.
    if ((off & AllPages) == AllPages) off &= ~1;
    return BoardPageOff(off, view.ControlBoardTab) ? FirstBoardPageOn(off) : -1;
}

TButtonRows PageButtonRows(int32_t buttons, int32_t width, const TToolbarMetrics& metrics) {
    if (buttons <= 0) return {};
    const int32_t room =
        std::max(1, (width - metrics.Gap - 2) / (metrics.ButtonStep + metrics.Gap));
    const int32_t rows = (buttons + room - 1) / room;
    // The buttons are spread evenly: 10 with room for 7 need 2 rows and get 5 in each, rather than
    // 7 and 3.
    return {(buttons + rows - 1) / rows, rows};
}

int32_t PageButtonRowWidth(int32_t perRow, const TToolbarMetrics& metrics) {
    return perRow * (metrics.ButtonStep + metrics.Gap) + metrics.Gap + 2;
}

int32_t CentringShift(int32_t barWidth, int32_t left, int32_t right) {
    // Evens out the margins: content from 10 to 150 in a bar of 200 shifts by 20, leaving 30 on
    // both sides.
    return (barWidth - (right + left)) / 2;
}

} // namespace vel
