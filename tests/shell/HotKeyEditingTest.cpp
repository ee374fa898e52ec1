/*
 * Exercises the steps by which a user edits hot keys: find who holds a key, take it away, give it
 * to a command or to a font, size or colour, restore defaults, and list the result. The sequence
 * FindAssignedKeyOwner, TakeHotKeyFromOwner, AssignHotKey recurs, because the owner has to be
 * looked up while it still holds the key. Format palette keys live outside the key manager, behind
 * program-wide hooks that the fixture clears after each test.
 */
#include "shell/HotKeyEditing.h"

#include "shell/Command.h"
#include "ui/KeyNames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace vel {
namespace {

// Packs the modifiers into the low byte, the first key into the next and the second stroke into
// the third, with 0 for a one-stroke key.
int32_t KeyCode(uint8_t modifiers, uint8_t key, uint8_t second = 0) {
    return modifiers | key << 8 | second << 16;
}

// The program's default keys over a command manager with its names.
class HotKeyEditingTest : public ::testing::Test {
protected:
    HotKeyEditingTest() : keys(commands) { commands.LoadHintTables(); }
    // The hooks outlive a test, while the lambdas put into them refer to its local variables, so
    // they must go before another test runs.
    ~HotKeyEditingTest() override { FormatPaletteHotKeys() = {}; }
    // A command with exactly one default key, and another command with two.
    int32_t CommandWithKeys(size_t count, int32_t not_ = 0) {
        // The name must not be empty because the tests build expected messages from it. Passing
        // not_ keeps a second search from returning the first command again.
        for (int32_t id : keys.DefaultCommands)
            if (id != not_ && keys.GetDefaultKeys(id).size() == count && id < 200000 &&
                !commands.GetHint(id, false, true, false).empty())
                return id;
        // ADD_FAILURE records the failure without leaving the function, so a value still has to be
        // returned.
        ADD_FAILURE() << "no command with " << count << " keys";
        return 0;
    }
    TCommandManager commands;
    THotKeyManager keys;
};

TEST_F(HotKeyEditingTest, AKeyMovesFromACommandOnlyWhenTaken) {
    // The owner needs two keys so that one is left to check after the other is taken.
    const int32_t owner = CommandWithKeys(2);
    const int32_t target = CommandWithKeys(1, owner);
    // Copied before any change, so that later checks can compare with the default keys and their
    // order.
    const std::vector<int32_t> ownerKeys = keys.GetCommandKeys(owner);
    const int32_t key = ownerKeys[0];

    const TAssignedKeyOwner found = FindAssignedKeyOwner(keys, commands, key);
    EXPECT_EQ(found.Kind, hoCommand);
    EXPECT_EQ(found.Command, owner);
    EXPECT_EQ(ReassignHotKeyQuestion(HotKeyCodeToText(key), found.Name, "Target"),
              "The \"" + HotKeyCodeToText(key) + "\" hot key is already assigned to the \"" +
                  commands.GetHint(owner, false, true, false) +
                  "\" command.\rWould you like to reassign this hot key to the \"Target\" "
                  "command?");
    // The key leaves its old holder first. The found record describes the state before the change
    // and is of no use once the key has moved.
    TakeHotKeyFromOwner(keys, found, key);
    AssignHotKey(keys, {target}, key);
    EXPECT_EQ(keys.GetCommandKeys(owner), std::vector<int32_t>{ownerKeys[1]})
        << "the other key stays";
    // An added key goes to the end of the command's list.
    EXPECT_EQ(keys.GetCommandKeys(target).back(), key);
    EXPECT_EQ(keys.FindCommandByKey(key), target);

    // Restore takes the default key back from whoever holds it.
    RestoreHotKeys(keys, {owner});
    EXPECT_EQ(keys.GetCommandKeys(owner), ownerKeys);
    const std::vector<int32_t> targetKeys = keys.GetCommandKeys(target);
    EXPECT_EQ(std::count(targetKeys.begin(), targetKeys.end(), key), 0);
}

TEST_F(HotKeyEditingTest, AFontHasOneKeyAndAKeyOneFont) {
    const int32_t key = KeyCode(hkCtrl | hkShift, '1');
    // With command 0 the target is a value in one of the complex lists. The second field picks the
    // list, 0 for fonts, 1 for sizes and 2 for colours.
    const THotKeyTarget arial{0, 0, "Arial"}, verdana{0, 0, "Verdana"};
    AssignHotKey(keys, arial, key);
    EXPECT_EQ(HotKeyTargetKeys(keys, arial), std::vector<int32_t>{key});

    const TAssignedKeyOwner found = FindAssignedKeyOwner(keys, commands, key);
    ASSERT_EQ(found.Kind, hoComplex);
    EXPECT_EQ(found.Complex.Text, "Arial");
    TakeHotKeyFromOwner(keys, found, key);
    AssignHotKey(keys, verdana, key);
    EXPECT_TRUE(HotKeyTargetKeys(keys, arial).empty());
    EXPECT_EQ(HotKeyTargetKeys(keys, verdana), std::vector<int32_t>{key});

    // A second key replaces the first; Remove (Restore) leaves none.
    const int32_t other = KeyCode(hkCtrl | hkShift, '2');
    AssignHotKey(keys, verdana, other);
    EXPECT_EQ(HotKeyTargetKeys(keys, verdana), std::vector<int32_t>{other});
    RestoreHotKeys(keys, verdana);
    EXPECT_TRUE(HotKeyTargetKeys(keys, verdana).empty());

    // Sizes and colours are matched by value, colours up to 0xFF000000.
    const THotKeyTarget autoColour{0, 2, "", static_cast<int32_t>(0xFF000000u)};
    AssignHotKey(keys, autoColour, key);
    EXPECT_EQ(HotKeyTargetKeys(keys, autoColour), std::vector<int32_t>{key});
}

TEST_F(HotKeyEditingTest, ATwoStrokeKeyIsRefusedForTheSystemHotKeyCommand) {
    ASSERT_GE(keys.DefaultKeys.size(), 3u);
    const int32_t prefix = keys.DefaultKeys[0];
    // The first default key serves as a chord's first stroke, and B goes into the third byte as
    // its second.
    const int32_t twoStrokes = prefix | 'B' << 16;
    const std::string refusal = ChordRefusal(keys, {845}, twoStrokes, "Name");
    // Searching backwards from position 0 can only match at the start, so a result of 0 means the
    // text begins with this wording.
    EXPECT_EQ(refusal.rfind("The \"Name\" operation cannot be associated with\ra hot key "
                            "containing any of the following components:\r\r",
                            0),
              0u);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_NE(refusal.find(HotKeyCodeToText(keys.DefaultKeys[i])), std::string::npos);
    // An empty refusal means the key is allowed. Both conditions are needed to refuse: this case
    // lacks the second stroke, the next one lacks command 845.
    EXPECT_EQ(ChordRefusal(keys, {845}, KeyCode(hkCtrl, 'Q'), "Name"), "") << "one stroke";
    EXPECT_EQ(ChordRefusal(keys, {CommandWithKeys(1)}, twoStrokes, "Name"), "");
}

TEST_F(HotKeyEditingTest, CancelPutsBackSymbolAndPaletteKeysTakenMeanwhile) {
    std::vector<int32_t> unused;
    // Keys that nobody holds make sure the palette item and the symbol are the only owners found
    // later.
    keys.ListUnusedHotKeys(unused, false);
    ASSERT_GE(unused.size(), 2u);
    const int32_t paletteKey = unused[0], symbolKey = unused[1];
    // The position is the item number and 0 means no key, so only item 1 has one here.
    std::vector<int32_t> palette{0, paletteKey, 0};
    TFormatPaletteHotKeys& hooks = FormatPaletteHotKeys();
    hooks.Keys = [&] { return palette; };
    hooks.SetKeys = [&](const std::vector<int32_t>& keysNow) { palette = keysNow; };
    hooks.ItemName = [](int32_t item) { return "Style " + std::to_string(item); };
    keys.Environment.FormatPaletteItemOfKey = [&](int32_t code) {
        for (size_t i = 0; i < palette.size(); ++i)
            if (palette[i] == code) return static_cast<int32_t>(i);
        return -1;
    };
    // A symbol's key is kept as text: font name, character code and key code, separated by tabs.
    keys.SymbolList = {"Symbol\t65\t" + std::to_string(symbolKey)};
    const int32_t command = CommandWithKeys(1);
    // Has to be taken before the first change, since it is the state that Cancel returns to.
    const THotKeyBackup backup = BackUpHotKeys(keys);

    // Both values are copied into the list before the loop starts, so taking the palette key,
    // which changes palette[1], does not disturb the iteration.
    for (int32_t key : {palette[1], symbolKey}) {
        const TAssignedKeyOwner owner = FindAssignedKeyOwner(keys, commands, key);
        EXPECT_EQ(owner.Kind, key == symbolKey ? hoSymbol : hoPalette);
        EXPECT_EQ(owner.Name, key == symbolKey ? "'Symbol' symbol #65" : "Format Palette item (Style 1)");
        TakeHotKeyFromOwner(keys, owner, key);
        AssignHotKey(keys, {command}, key);
    }
    // A key for size 24 gives the complex lists something to be undone as well.
    AssignHotKey(keys, {0, 1, "", 24}, KeyCode(hkCtrl | hkShift, '3'));
    RestoreAllHotKeys(keys);
    EXPECT_TRUE(keys.SymbolList.empty());
    EXPECT_EQ(palette[1], 0);

    PutBackHotKeys(keys, backup);
    EXPECT_EQ(keys.SymbolList.size(), 1u);
    EXPECT_EQ(palette[1], paletteKey);
    // The command had no record of its own at backup time, so the keys it gained must leave none
    // behind.
    EXPECT_TRUE(keys.Overrides.empty());
    EXPECT_TRUE(keys.ComplexLists[1].empty());
}

TEST_F(HotKeyEditingTest, TheAssignedListIsSortedOnceAndMarksTheUsersKeys) {
    const int32_t command = CommandWithKeys(1);
    const int32_t mine = KeyCode(hkCtrl | hkAlt | hkShift, 'J');
    keys.AddKey(command, mine);
    AssignHotKey(keys, {0, 0, "Arial"}, KeyCode(hkCtrl | hkShift, '1'));
    const std::vector<TAssignedHotKey> lines = ListAssignedHotKeys(keys, commands);
    EXPECT_TRUE(std::is_sorted(lines.begin(), lines.end(),
                               [](const auto& a, const auto& b) { return a.Line < b.Line; }));
    // Sorting puts equal lines next to each other, so comparing neighbours finds every duplicate.
    for (size_t i = 1; i < lines.size(); ++i)
        EXPECT_NE(lines[i].Line, lines[i - 1].Line);
    const std::string name = commands.GetHint(command, false, true, false);
    int marked = 0;
    for (const TAssignedHotKey& line : lines) {
        if (line.Line == HotKeyCodeToText(mine) + "\t" + name) {
            EXPECT_TRUE(line.Mine);
            ++marked;
        } else if (line.Line ==
                   HotKeyCodeToText(keys.GetDefaultKeys(command)[0]) + "\t" + name) {
            EXPECT_FALSE(line.Mine) << "a default key";
            ++marked;
        }
    }
    // Without this count the test would pass even if neither line had been found.
    EXPECT_EQ(marked, 2);
}

} // namespace
} // namespace vel
