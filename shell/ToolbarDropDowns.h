#pragma once
// What the toolbar drop-downs offer and what a choice in them does, apart from their
// widgets (shell/gui/ToolbarDropDownMenus.*): the colour drop-downs' special button and
// selected colour, the underline kinds, the list galleries and the menus built from the
// program's menu resources.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace vel {

class TAutoList;
class TCommandManager;
class TDoc;

// Highlight, Font color, Underline color and Cell shading open a colour picker.
bool IsColorDropDownCommand(int32_t command);

struct TColorDropDownSetup {
    std::string Caption;      // the special button: "(None)" or "Auto"
    bool WindowSwatch = true; // its swatch: the window colour, else the automatic text colour
    uint32_t Selected = 0;    // the colour shown selected (0x80000000: none or mixed)
};
// What the picker of a colour command shows now (the Format Brush's colours in its mode).
TColorDropDownSetup ColorDropDownSetup(int32_t command);

// A colour picked in the drop-down of `command`: applied to the document, to the current
// colour or to the Format Brush, as the command does.
void ColorChosen(TCommandManager& manager, int32_t command, int32_t color);

// The underline kinds the Underline drop-down offers, in order.
inline constexpr std::array<int32_t, 18> UnderlineKinds = {0,  2,  1, 3,  6,  4,  20, 7,  23,
                                                           39, 55, 9, 25, 10, 26, 11, 27, 43};
// The kind checked in it: the Format Brush's in its mode, else the selection's (-1 mixed or
// no document).
int32_t CurrentUnderlineKind(const TCommandManager& manager);

// The list gallery entries of 9320 (bullets), 9321 (numbering), 9322 (outline lists).
bool IsGalleryCommand(int32_t command);
// The entry of the gallery the selection's list equals, -1 for none.
int32_t CurrentGalleryEntry(int32_t command);
// A gallery entry's caption: the labels of its first levels (one for a single-level list),
// each number place shown as the number 1 in its level's own numbering ("i.", "a)", "A.").
// The document, when there is one, speaks the language of its worded numbers.
std::u16string ListGalleryCaption(const TAutoList& list, const TDoc* doc);
// The label of one level of a gallery entry, as the caption shows it.
std::u16string ListGalleryLevelLabel(const TAutoList& list, int32_t level, const TDoc* doc);
// Runs the gallery command with the entry `index` of its kind (-1: no list) instead of the
// kind's default.
void ChooseGalleryEntry(TCommandManager& manager, int32_t command, int32_t index);

// The column presets of the Columns drop-down in menu order (two columns of four), with
// their captions; each is an index of ColumnPresets.
struct TColumnPresetItem {
    int32_t Preset;
    const char* Caption;
};
inline constexpr TColumnPresetItem ColumnPresetItems[8] = {
    {0, "1 column"},  {2, "3 columns"}, {4, "5 columns"}, {6, "Left"},
    {1, "2 columns"}, {3, "4 columns"}, {5, "6 columns"}, {7, "Right"}};
// Applies a preset to the default scope of the active document's column settings, in print
// layout view, keeping the selection's line between columns; false without a document.
bool ApplyColumnPreset(int32_t preset);

// The items of the date (3540) or time (3560) drop-down for the active document's typing
// language: the current date and time in each format, the command 4260 + the format's
// number, the language's default marked; empty without a document.
struct TDateTimeItem {
    std::string Caption;
    int32_t Command = 0;
    bool Default = false;
};
std::vector<TDateTimeItem> DateTimeDropDownItems(int32_t command);

// The items of the keyboard-layout drop-down (3960): every ordered pair of the layouts,
// grouped by source (a separator before each group with more than two layouts), the pair of
// the active layout and the one before it (the last for the first) marked. Empty with fewer
// than two layouts.
class TLayoutManager;
struct TLayoutPairItem {
    std::string Caption; // "source >>> target"
    int32_t Source = 0, Target = 0;
    bool Default = false;
    bool StartsGroup = false;
};
std::vector<TLayoutPairItem> KeyboardLayoutPairs(const TLayoutManager& layouts);

// The quick tables: the ".rtf", ".doc" and ".docx" files in the folder "Tables" of the
// clip library and its sub-folders, sorted by full name.
std::vector<std::string> QuickTableFiles(const std::string& clipLibraryFolder);

// A quick-table file and its modification time of day in milliseconds: the previews are
// made again when a name or a time differs from the last opening.
struct TQuickTableFile {
    std::string Name;
    int32_t TimeOfDay = 0;
    bool operator==(const TQuickTableFile&) const = default;
};
std::vector<TQuickTableFile> QuickTableList(const std::string& clipLibraryFolder);

// The columns of a long drop-down: rows per column (at most 12, and what the larger of the
// room below and above the button holds, less 6 pixels), columns, and items per column.
struct TDropDownColumns {
    int32_t Rows = 1, Columns = 1, PerColumn = 1;
};
TDropDownColumns ComputeDropDownColumns(int32_t items, int32_t itemHeight, int32_t roomBelow,
                                        int32_t roomAbove);

// How many of `files` quick tables the menu shows: all when they and "Edit Quick
// Tables..." fit the screen's columns of `columnWidth` pixels times `rows`; otherwise as many
// as leave room for "Edit Quick Tables..." and "More..." (`more` set).
int32_t QuickTablesShown(int32_t files, int32_t rows, int32_t screenWidth, int32_t columnWidth,
                         bool& more);

// The menu resource a drop-down is built from, nullptr when it has another builder.
const char* DropDownMenuResource(int32_t command);

} // namespace vel
