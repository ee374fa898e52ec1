#pragma once
// The command vocabulary. Every user action is a command: a 32-bit id that menus, toolbars,
// hot keys, hints and help all use. Ids come in blocks of 3000, each served by one family of
// handlers; ids of 200000 and above carry a parameter record. The named commands have their
// short names in the "COMMANDHINTS" string table and the toolbar and hot-key dialogs list
// them by the 30 categories of "COMMANDCATEGORIES" (both in resources/strings/). A few ids
// have no name: menus offer them with a caption of their own.

#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace vel {

// The handler blocks: the eight blocks of plain commands, in the order the executing routine
// tests them, then the six blocks of parameterised commands (200000 + 3000 n).
enum TCommandBlock : int32_t {
    cbNone = -1,
    cbFiles = 0,  // 100-2999: documents, files, printing, settings, editor modes, spelling
    cbEditing,    // 3000-5999: typing, clipboard, insertion, fields, notes, bookmarks, index
    cbView,       // 6000-8999: bars, rulers, zoom, Control Board, header/footer, view modes
    cbParagraph,  // 9000-11999: paragraph format, lists, styles
    cbFont,       // 12000-14999: font format, language
    cbObjects,    // 15000-17999: pictures, sections, Format Palette, tables
    cbWindows,    // 90000-92999: document windows, side by side
    cbHelp,       // 100000-102999: help, web pages, update check, about box
    cbParamFiles, // 200000-202999, and so on in steps of 3000 up to 217999
    cbParamEditing,
    cbParamView,
    cbParamParagraph,
    cbParamFont,
    cbParamObjects,
    COMMAND_BLOCK_COUNT
};

inline constexpr int32_t PLAIN_COMMAND_BLOCKS = cbParamFiles;
inline constexpr int32_t FIRST_PARAM_COMMAND = 200000;

struct TCommandBlockRange {
    int32_t First, Last; // inclusive
};
inline constexpr std::array<TCommandBlockRange, COMMAND_BLOCK_COUNT> CommandBlockRanges{{
    {100, 2999},
    {3000, 5999},
    {6000, 8999},
    {9000, 11999},
    {12000, 14999},
    {15000, 17999},
    {90000, 92999},
    {100000, 102999},
    {200000, 202999},
    {203000, 205999},
    {206000, 208999},
    {209000, 211999},
    {212000, 214999},
    {215000, 217999},
}};

// A run of command ids, inclusive.
struct TIdRange {
    int32_t First, Last;
};
bool InIdRanges(std::span<const TIdRange> ranges, int32_t id);

// The block an id falls in by exact range, or cbNone (ids between blocks have no handler).
TCommandBlock CommandBlockOf(int32_t id);

// Ids with a fixed meaning outside the handler blocks.
enum : int32_t {
    cmToolbarSeparator = 150100, // layout items of toolbar definitions, never run
    cmToolbarRowBreak = 150101,
    cmFirstSubMenuCaption = 150200, // 150200-150333: items that only open a sub-menu
    cmLastSubMenuCaption = 150333,
    cmFirstControlBoardPage = 150230, // names of the Control Board's ten pages
};

// Categories of the toolbar and hot-key dialogs: index 0..29, each with the id toolbar
// settings store it under and up to 65 commands (a full row has no terminating 0).
inline constexpr int32_t COMMAND_CATEGORY_COUNT = 30;
inline constexpr int32_t CATEGORY_SLOTS = 65;
// The pseudo-categories of the customisation dialogs follow the categories in the names
// table: "All Commands", "Fonts", "Font Sizes", "Font Colors", "Highlight Colors".
inline constexpr int32_t CATEGORY_NAME_COUNT = 35;

struct TCommandCategory {
    int32_t StoredId = 0;
    std::array<int32_t, CATEGORY_SLOTS> Commands{}; // ends at the first 0
};

// The category of an index 0..29 from "COMMANDCATEGORIES"; an empty category for any other
// index.
const TCommandCategory& CommandCategory(int32_t index);
// The display name of a category or pseudo-category (0..34; empty beyond). Names may hold a
// line break for two-line captions; oneLine gives a space instead.
std::string CommandCategoryName(int32_t index, bool oneLine);
// The index whose stored id matches, searched from 29 down to 0; 255 when none does.
uint8_t CategoryIndexOfStoredId(int32_t storedId);

// While the Format Brush is on, these commands change the format the brush carries instead
// of the document.
extern const std::array<int32_t, 43> FormatBrushCommands;
bool IsFormatBrushCommand(int32_t id);

// Ids that menus offer without a name in "COMMANDHINTS", with their captions. A null caption
// is one that changes at run time (the install target, the browse object, a date format) or
// an id no menu shows (700 ends an editor mode; 4537 and 5301 share the name of 4531 and
// 5300). Captions of menus in the resources are the menus' own; these serve the menus built
// at run time (recent documents, clipboard history, quick tables).
struct TUnnamedCommand {
    int32_t First, Last; // inclusive
    const char* Caption; // UTF-8, "&" marks the accelerator
};
std::span<const TUnnamedCommand> CommandsWithoutName();
// The fixed caption of an unnamed id (the first, for 5260 which has two), or "".
std::string UnnamedCommandCaption(int32_t id);

} // namespace vel
