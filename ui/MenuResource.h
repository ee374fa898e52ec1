#pragma once
// Menus as the program carries them, below the GUI line: resources of type "_MENU" read into
// a tree of captions and command ids, which the GUI turns into its menus (ui/gui/Menus.h).
//
// "_MENU" bytes, read from the start to the end, per entry: the caption's length L (0..253),
// L bytes of caption (Windows-1252, "&" marks the accelerator, "-" is a separator), the
// command id (int32, little-endian; 0 for separators and plain sub-menu heads). A byte 0xFE
// opens the children of the entry just read; 0xFF closes them. The top level ends with the
// data. Two commands get their children from a resource of their own whatever the entries
// say: 3370 "Pa&ste Options" from "PASTEOPTIONS" and 16119 "Cell Alignment" from "CELLALIGN".

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vel {

struct TMenuEntry {
    std::string Caption; // UTF-8
    int32_t Command = 0;
    std::vector<TMenuEntry> Children;
    bool IsSeparator() const { return Caption == "-"; }
};

// The entries of a "_MENU" resource's bytes. Reading stops at an entry cut short by the end
// of the data; what was read until then is kept.
std::vector<TMenuEntry> ParseMenuResource(std::span<const uint8_t> data);
// The entries of the program's "_MENU" resource of that name; empty when there is none.
std::vector<TMenuEntry> LoadMenuEntries(std::string_view name);

// Commands that open a sub-menu loaded from a resource of their own.
inline constexpr int32_t kPasteOptionsCommand = 3370;
inline constexpr int32_t kCellAlignmentCommand = 16119;

// The display name of predefined page size `index` (0..35): the table marks the two
// dimensions with "^"; landscape swaps them ("A4 Sheet, 297 x 210 mm"). Empty for an index
// outside the table.
std::string GetPageSizeName(int32_t index, bool landscape);

} // namespace vel
