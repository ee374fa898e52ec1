/*
 * Pins the fixed command tables: the id blocks, the categories, the command names, the Format
 * Brush list and the captions of unnamed commands. The packed name table from the resources is the
 * yardstick for two tests that pull in opposite directions: an id listed in a category must have a
 * name there, and an id in the unnamed list must not. Giving a command a name therefore means
 * looking at both lists. No test here needs a document or a command manager.
 */
#include "shell/CommandData.h"

#include "ui/MenuResource.h"
#include "ui/Resources.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace vel {
namespace {

std::vector<TIdString> CommandNames() {
    std::vector<TIdString> names;
    LoadPackedStringTable(GetResourceData("COMMANDHINTS", "COMMANDHINTS"), names);
    return names;
}

bool HasName(const std::vector<TIdString>& names, int32_t id) {
    return std::any_of(names.begin(), names.end(), [id](const TIdString& n) { return n.Id == id; });
}

TEST(CommandData, IdsFallInBlocksByExactRange) {
    // Most pairs stand on either side of an edge, since both ends of a block belong to it: 2999 is
    // still Files and 3000 already Editing, while 92999 is Windows and 93000 is in no block.
    const std::pair<int32_t, TCommandBlock> cases[] = {
        {99, cbNone},           {100, cbFiles},           {2999, cbFiles},
        {3000, cbEditing},      {8999, cbView},           {9000, cbParagraph},
        {14999, cbFont},        {17999, cbObjects},       {18000, cbNone},
        {89999, cbNone},        {90000, cbWindows},       {92999, cbWindows},
        {93000, cbNone},        {100000, cbHelp},         {102999, cbHelp},
        {103000, cbNone},       {150100, cbNone},         {199999, cbNone},
        {200000, cbParamFiles}, {206100, cbParamView},    {209150, cbParamParagraph},
        {212200, cbParamFont},  {217999, cbParamObjects}, {218000, cbNone},
    };
    for (const auto& [id, block] : cases)
        EXPECT_EQ(CommandBlockOf(id), block) << id;
}

TEST(CommandData, EveryCategoryListsNamedCommandsUnderItsStoredId) {
    const std::vector<TIdString> names = CommandNames();
    // The exact count stops the test here if the table fails to load or a name is added without
    // updating it.
    ASSERT_EQ(names.size(), 532u);
    std::set<int32_t> storedIds;
    for (int32_t i = 0; i < COMMAND_CATEGORY_COUNT; ++i) {
        const TCommandCategory& category = CommandCategory(i);
        storedIds.insert(category.StoredId);
        for (int32_t id : category.Commands) {
            // A list shorter than the array ends at its first 0; a full one ends with the array.
            if (id == 0) break;
            // 660 may lack an entry because its text depends on the portable mode.
            EXPECT_TRUE(HasName(names, id) || id == 660) << "category " << i << ": " << id;
        }
    }
    EXPECT_EQ(storedIds.size(), 30u) << "the stored ids are distinct";
    EXPECT_EQ(CommandCategory(13).StoredId, 28);
    EXPECT_EQ(CommandCategory(21).StoredId, 29);
    EXPECT_EQ(CommandCategory(26).StoredId, 30);
    EXPECT_EQ(CommandCategory(29).StoredId, 27);

    // Edit fills all 65 slots and has no terminating 0.
    const auto& edit = CommandCategory(1).Commands;
    EXPECT_EQ(edit.front(), 3840);
    EXPECT_EQ(edit.back(), 3485);
    EXPECT_EQ(CommandCategory(7).Commands[0], 0) << "Custom 1 starts empty";
    EXPECT_EQ(CommandCategory(30).StoredId, 0);

    EXPECT_EQ(CategoryIndexOfStoredId(28), 13);
    EXPECT_EQ(CategoryIndexOfStoredId(1), 0);
    // 255 is the answer for a stored id that belongs to no category.
    EXPECT_EQ(CategoryIndexOfStoredId(31), 255);
}

TEST(CommandData, CategoryNamesOnOneOrTwoLines) {
    EXPECT_EQ(CommandCategoryName(12, false), "Table of\rContents");
    EXPECT_EQ(CommandCategoryName(12, true), "Table of Contents");
    EXPECT_EQ(CommandCategoryName(30, true), "All Commands");
    EXPECT_EQ(CommandCategoryName(34, true), "Highlight Colors");
    EXPECT_EQ(CommandCategoryName(35, true), "");
}

TEST(CommandData, TheFormatBrushTakesOverFortyThreeDistinctCommands) {
    const std::set<int32_t> ids(FormatBrushCommands.begin(), FormatBrushCommands.end());
    // A set drops duplicates, so equal sizes prove that no id is listed twice.
    EXPECT_EQ(ids.size(), FormatBrushCommands.size());
    for (int32_t id : {702, 12160, 12169, 12171, 212500, 209050})
        EXPECT_TRUE(IsFormatBrushCommand(id)) << id;
    for (int32_t id : {800, 9100, 209150})
        EXPECT_FALSE(IsFormatBrushCommand(id)) << id;
}

// Every unnamed id with a fixed caption is offered with that caption by a menu of the
// resources, except those of the menus built at run time.
TEST(CommandData, UnnamedCommandsKeepTheirMenuCaptions) {
    const std::vector<TIdString> names = CommandNames();
    std::set<std::pair<int32_t, std::string>> offered;
    // A named std::function is needed because the lambda calls itself for the submenus.
    std::function<void(const std::vector<TMenuEntry>&)> collect =
        [&](const std::vector<TMenuEntry>& entries) {
            for (const TMenuEntry& e : entries) {
                offered.insert({e.Command, e.Caption});
                collect(e.Children);
            }
        };
    for (const TBuiltInResource& r : BuiltInResources())
        if (std::string(r.Type) == "_MENU") collect(LoadMenuEntries(r.Name));

    const std::set<int32_t> builtAtRunTime = {340, 343, 355, 5260};
    for (const TUnnamedCommand& c : CommandsWithoutName()) {
        for (int32_t id = c.First; id <= c.Last; ++id)
            EXPECT_FALSE(HasName(names, id)) << id << " has a name";
        // Only the first id of a range is compared with the menus.
        if (!c.Caption || builtAtRunTime.count(c.First)) continue;
        EXPECT_TRUE(offered.count({c.First, c.Caption})) << c.First << " " << c.Caption;
    }
    EXPECT_EQ(UnnamedCommandCaption(3005), "Registered (\u00AE)");
    EXPECT_EQ(UnnamedCommandCaption(1050), "");
    EXPECT_EQ(UnnamedCommandCaption(100), "");
}

} // namespace
} // namespace vel
