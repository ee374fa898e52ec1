/*
 * Answers lookups about command ids: the handler block an id belongs to, the dialog category that
 * lists it, whether the Format Brush takes it over, and the caption of ids that have no name of
 * their own. The categories are parsed from a packed string resource on first use and then kept
 * for the life of the program; the other tables are constants. CommandCategory is the
 * bounds-checked way to the parsed rows, and the search by stored id goes through it. An index or
 * id out of range gives an empty or sentinel result instead of an error.
 */
#include "shell/CommandData.h"

#include "core/ConstTables.h"
#include "ui/Resources.h"

#include <algorithm>
#include <charconv>
#include <string_view>

namespace vel {

namespace {

// A row of "COMMANDCATEGORIES": "storedId:id,id,...". A malformed row gives what was read
// before the fault; ids beyond the 65 slots are dropped.
TCommandCategory ParseCategory(std::string_view row) {
    TCommandCategory category;
    const size_t colon = row.find(':');
    // A row without a colon, such as an empty string, gives the default category: stored id 0 and
    // no commands.
    if (colon == std::string_view::npos) return category;
    int32_t storedId = 0;
    if (std::from_chars(row.data(), row.data() + colon, storedId).ec != std::errc())
        return category;
    category.StoredId = storedId;
    std::string_view ids = row.substr(colon + 1);
    size_t slot = 0;
    // "12:700,702" gives StoredId 12 with 700 and 702 in the first two slots; the remaining slots
    // keep their 0, which marks the end for readers.
    while (!ids.empty() && slot < category.Commands.size()) {
        const size_t comma = ids.find(',');
        const std::string_view item = ids.substr(0, comma);
        int32_t id = 0;
        const auto result = std::from_chars(item.data(), item.data() + item.size(), id);
        // The whole item must be a positive number, since a 0 in the middle would end the list
        // early for readers. "9080,90x,9100" therefore keeps 9080 alone.
        if (result.ec != std::errc() || result.ptr != item.data() + item.size() || id <= 0) break;
        category.Commands[slot++] = id;
        if (comma == std::string_view::npos) break;
        ids.remove_prefix(comma + 1);
    }
    return category;
}

const std::array<TCommandCategory, COMMAND_CATEGORY_COUNT>& Categories() {
    // The initialiser of a local static runs once, even when threads race to it, so references
    // handed out stay valid and unchanged.
    static const auto categories = [] {
        std::array<TCommandCategory, COMMAND_CATEGORY_COUNT> rows{};
        const std::span<const uint8_t> table =
            GetResourceData("COMMANDCATEGORIES", "COMMANDCATEGORIES");
        for (int32_t i = 0; i < COMMAND_CATEGORY_COUNT; ++i)
            rows[static_cast<size_t>(i)] = ParseCategory(LookupPackedStringTable(table, i));
        return rows;
    }();
    return categories;
}

constexpr TUnnamedCommand UnnamedCommands[] = {
    {340, 340, "Remove Obsolete"},
    {343, 343, "Remove All"},
    {345, 345, "Remove &Obsolete"},
    {346, 346, "Remove &All"},
    {349, 349, "Remove &Obsolete"},
    {350, 350, "Remove &All"},
    {355, 355, "Cl&ear Clipboard History"},
    {646, 646, "Customize &Toolbars..."},
    {660, 660, nullptr}, // "Install to removable drive" or "Install to PC" (GetHint)
    {700, 700, nullptr},
    {813, 813, "&Ignore All"},
    {814, 814, "Clear I&gnored Words"},
    {817, 817, "&Edit Dictionary"},
    {819, 819, "&More..."}, // "Add to AutoCo&rrect..." in the doubled-word menu
    {822, 822, "Spellc&heck Dialog..."},
    {825, 825, "Spellcheck As-You-&Type"},
    {828, 828, "&Underline Misspellings"},
    {831, 831, "&More Options..."},
    {840, 840, "Delete Dou&bled Word"},
    {1003, 1003, nullptr}, // new documents of the other format codes
    {1005, 1005, nullptr},
    {1007, 1099, nullptr},
    {1400, 1400, "Reset Writing Time/Speed for Active Document"},
    {1401, 1401, "Reset Writing Time/Speed for ALL Documents"},
    {3004, 3004, "Copyright (\u00A9)"},
    {3005, 3005, "Registered (\u00AE)"},
    {3006, 3006, "Trademark (\u2122)"},
    {3486, 3486, "Collect &Plain Text"},
    {3605, 3605, "Clipart &Gallery..."},
    {4225, 4226, nullptr}, // "Previous find" ... "Next table" (GetHint)
    {4260, 4300, nullptr}, // the date or time in the language's format id - 4260
    {4537, 4537, nullptr},
    {4900, 4900, "&Update"},
    {4910, 4910, "&Select"},
    {4915, 4915, "&Copy"},
    {4920, 4920, "Convert To &Text"},
    {4925, 4925, "&Delete"},
    {4930, 4930, "&Modify Properties"},
    {5260, 5260, "Edit Quick Tables..."},
    {5260, 5260, "More..."},
    {5301, 5301, nullptr},
    {5800, 5800, "&Highlight Instances of Selected Text"},
    {5801, 5801, "E&xact Match"},
    {5802, 5802, "The &Enter Key Selects Highlighted Instances"},
    {5803, 5803, "Mouse Hover &Previews"},
};

} // namespace

bool InIdRanges(std::span<const TIdRange> ranges, int32_t id) {
    return std::any_of(ranges.begin(), ranges.end(),
                       [id](const TIdRange& r) { return id >= r.First && id <= r.Last; });
}

TCommandBlock CommandBlockOf(int32_t id) {
    // The position in the table is the enum value, so the ranges must keep the order of
    // TCommandBlock. 9080 falls in the fourth range, index 3, which is cbParagraph; 18500 falls in
    // none.
    for (size_t i = 0; i < CommandBlockRanges.size(); ++i)
        if (id >= CommandBlockRanges[i].First && id <= CommandBlockRanges[i].Last)
            return static_cast<TCommandBlock>(i);
    return cbNone;
}

const TCommandCategory& CommandCategory(int32_t index) {
    // Static because the function returns a reference, which has to outlive the call.
    static const TCommandCategory none;
    if (index < 0 || index >= COMMAND_CATEGORY_COUNT) return none;
    return Categories()[static_cast<size_t>(index)];
}

std::string CommandCategoryName(int32_t index, bool oneLine) {
    if (index < 0 || index >= CATEGORY_NAME_COUNT) return {};
    std::string name = CommandCategories[index];
    if (oneLine) std::replace(name.begin(), name.end(), '\r', ' ');
    return name;
}

uint8_t CategoryIndexOfStoredId(int32_t storedId) {
    // Searching downwards lets the higher index win when two rows share a stored id. 255 cannot be
    // confused with a real index, as those end at 29.
    for (int32_t i = COMMAND_CATEGORY_COUNT - 1; i >= 0; --i)
        if (CommandCategory(i).StoredId == storedId) return static_cast<uint8_t>(i);
    return 255;
}

const std::array<int32_t, 43> FormatBrushCommands = {
    702,   9000,  9080,  9081,  9082,   9083,   9180,  9200,   9220,   9270,  9271,
    9272,  9273,  9274,  12000, 704,    705,    12120, 12140,  12160,  12161, 12162,
    12163, 12164, 12165, 12166, 12167,  12168,  12169, 12170,  12171,  12180, 12200,
    12210, 12215, 12520, 12150, 212100, 212200, 12285, 209050, 212400, 212500};

bool IsFormatBrushCommand(int32_t id) {
    // The list is not in numeric order, so it needs a linear search; a binary search would miss
    // entries.
    return std::find(FormatBrushCommands.begin(), FormatBrushCommands.end(), id) !=
           FormatBrushCommands.end();
}

std::span<const TUnnamedCommand> CommandsWithoutName() {
    return UnnamedCommands;
}

std::string UnnamedCommandCaption(int32_t id) {
    // The first matching row wins, so 5260 gives "Edit Quick Tables...". A null caption, as for
    // 660, returns the same empty string as an id that is not in the table.
    for (const TUnnamedCommand& c : UnnamedCommands)
        if (id >= c.First && id <= c.Last) return c.Caption ? c.Caption : "";
    return {};
}

} // namespace vel
