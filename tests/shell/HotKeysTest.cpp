/*
 * Drives the hot key manager from a key stroke to its effect, and from the user's changes to the
 * settings file and back. Most tests share a fixture whose command handlers only record ids and
 * parameters, so a test sends strokes and then compares what ran, what was shown and what was
 * typed. The symbol and style tests use an editable document instead, because they check text,
 * fonts and undo. The install tests change program-wide managers, so they save the slots first and
 * put them back at the end.
 */
#include "shell/HotKeys.h"

#include "core/Settings.h"
#include "core/SettingsStorage.h"
#include "engine/model/Document.h"
#include "engine/model/StyleSheet.h"
#include "shell/Command.h"
#include "shell/CommandParams.h"
#include "tests/core/ScratchHome.h"
#include "tests/engine/EditFixture.h"
#include "ui/KeyNames.h"

#include <gtest/gtest.h>

#include <any>
#include <memory>
#include <string>
#include <vector>

namespace vel {
namespace {

constexpr uint8_t S = hkShift, A = hkAlt, C = hkCtrl;

// Packs a key the way the manager stores it: modifiers, first key and second stroke from the
// lowest byte up. Ctrl is 4 and B is 0x42, so Ctrl+B becomes 0x4204, and Ctrl+K, Y becomes
// 0x594B04.
int32_t Code(uint8_t modifiers, uint8_t key, uint8_t second = 0) {
    return modifiers | key << 8 | second << 16;
}

// Writes each number as four bytes, lowest first, whatever the byte order of the machine. The cast
// to unsigned makes the shift well defined for negative numbers: -1 gives four FF bytes.
std::string Le32(std::initializer_list<int32_t> words) {
    std::string bytes;
    for (int32_t w : words)
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<char>(static_cast<uint32_t>(w) >> (8 * i) & 0xFF));
    return bytes;
}

// The program's default table, a command manager whose handlers record what ran, and an
// open document that takes input.
class HotKeyTest : public ::testing::Test {
protected:
    HotKeyTest() : keys(commands) {
        // A clock that stands still keeps results from depending on how fast the test runs.
        commands.Ticks = [] { return 1u; };
        // Covering each block of command ids lets any command in them run without its real effect.
        for (const TCommandBlockRange& block : CommandBlockRanges)
            commands.RegisterHandler({block.First, block.Last,
                                      [this](int32_t id) { ran.push_back(id); },
                                      [this](int32_t id, const std::any& param) {
                                          ran.push_back(id);
                                          // The pointer form of any_cast gives null for another
                                          // type, so a parameter of a different kind leaves only
                                          // the id behind.
                                          if (auto* p = std::any_cast<TFontNameParam>(&param))
                                              params.push_back(p->Name);
                                          if (auto* p = std::any_cast<TFontSizeParam>(&param))
                                              params.push_back(std::to_string(p->HalfPoints));
                                      }});
        keys.Environment.ViewReady = [this] { return viewReady; };
        keys.Environment.ShowUnavailable = [this](const std::string& t) { messages.push_back(t); };
        keys.Environment.InsertCharByCode = [this](const std::string& c) { typed.push_back(c); };
        // The command manager's document and the active document are set separately, and the tests
        // need both.
        PushCommandDocument(&doc);
        SetActiveDocument(&doc);
    }
    ~HotKeyTest() override {
        // The document is a member and is destroyed right after this body, so neither place may go
        // on pointing to it.
        SetActiveDocument(nullptr);
        PopCommandDocument();
    }

    // Declared before keys, which is constructed from it. Members are built in this order and
    // destroyed in reverse, so the command manager exists for as long as its user.
    TCommandManager commands;
    THotKeyManager keys;
    TDoc doc;
    // Read through the lambda at each call, so a test can change it between strokes.
    bool viewReady = true;
    std::vector<int32_t> ran;
    std::vector<std::string> params, messages, typed;
};

TEST_F(HotKeyTest, TheDefaultTableIsLoadedFromTheProgram) {
    ASSERT_EQ(keys.DefaultKeys.size(), 168u);
    EXPECT_TRUE(std::is_sorted(keys.DefaultCommands.begin(), keys.DefaultCommands.end()));
    // Sorting brings equal keys together for adjacent_find. It works on a copy because the order
    // of the table itself matters to other checks.
    std::vector<int32_t> sorted = keys.DefaultKeys;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end()) << "a key twice";
    for (int32_t prefix : {Code(C, 'K'), Code(C | S, 'K'), Code(S | A, 'K')})
        EXPECT_TRUE(keys.IsChordPrefix(prefix));
    EXPECT_FALSE(keys.IsChordPrefix(Code(C, 'B')));
    // Zero stands for no key and must not start a chord.
    EXPECT_FALSE(keys.IsChordPrefix(0));

    struct TCase {
        int32_t Command;
        std::vector<int32_t> Keys;
    };
    // The order of the keys is checked too. Command 99 is not in the table and must give an empty
    // list, not an error.
    const TCase cases[] = {
        {180, {Code(C, 'S'), Code(0, 0x71)}},
        {3860, {Code(C, 'Y'), Code(C | S, 'Z'), Code(S | A, 0x08)}},
        {3280, {Code(C, 'K', 'Y')}},
        {6172, {Code(C | S, 'K', '1')}},
        {4120, {Code(A, 0x3D), Code(A, 0xBB)}},
        {100070, {Code(S, 0x70)}},
        {99, {}},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(keys.GetCommandKeys(c.Command), c.Keys) << c.Command;
    // The key text follows a tab. A caption whose command has no key comes back unchanged, without
    // a trailing tab.
    EXPECT_EQ(keys.AppendHotKeyToCaption(3280, "Delete line"), "Delete line\tCtrl+K, Y");
    EXPECT_EQ(keys.AppendHotKeyToCaption(99, "Nothing"), "Nothing");
}

TEST_F(HotKeyTest, KeyStrokesRunTheirCommandsWithChords) {
    struct TStroke {
        uint8_t Shift, Key;
    };
    struct TCase {
        const char* Name;
        std::vector<TStroke> Strokes;
        // 1 means the manager took the key, 0 that it is left for others to handle.
        std::vector<int32_t> Results; // of each stroke
        std::vector<int32_t> Ran;
        bool ViewReady = true;
    };
    // Ctrl+K returns 1 and waits for a second stroke. That stroke is matched by its key alone, so
    // Ctrl+K, Ctrl+Y works like Ctrl+K, Y, and pressing Shift by itself neither completes nor
    // cancels the wait. An unassigned second stroke still ends the chord: of the two Q strokes the
    // first is swallowed and the next returns 0, as a plain Q does.
    const TCase cases[] = {
        {"plain hot key", {{C, 'B'}}, {1}, {12120}},
        {"unbound key", {{0, 'Q'}}, {0}, {}},
        {"chord", {{C, 'K'}, {0, 'Y'}}, {1, 1}, {3280}},
        {"second stroke's modifiers ignored", {{C, 'K'}, {C, 'Y'}}, {1, 1}, {3280}},
        {"modifier keeps the chord pending", {{C, 'K'}, {S, 0x10}, {0, 'Y'}}, {1, 0, 1}, {3280}},
        {"unassigned chord swallowed", {{C, 'K'}, {0, 'Q'}, {0, 'Q'}}, {1, 1, 0}, {}},
        {"unassigned chord without a document", {{C, 'K'}, {0, 'Q'}}, {1, 0}, {}, false},
        {"other prefix", {{C | S, 'K'}, {0, '2'}}, {1, 1}, {6173}},
        {"keypad 5 without Num Lock", {{C, 0x0C}}, {1}, {3740}},
        {"alt and top-row digit", {{A, '1'}}, {1}, {90105}},
    };
    // The same manager serves each row, so a stroke left pending would make the next row's first
    // key the second half of a chord. The check of PendingKey at the end rules that out.
    for (const TCase& c : cases) {
        ran.clear();
        viewReady = c.ViewReady;
        std::vector<int32_t> results;
        for (const TStroke& s : c.Strokes)
            results.push_back(keys.ProcessKey(s.Shift, s.Key));
        EXPECT_EQ(results, c.Results) << c.Name;
        EXPECT_EQ(ran, c.Ran) << c.Name;
        EXPECT_EQ(keys.PendingKey, 0) << c.Name;
    }
}

TEST_F(HotKeyTest, UnavailableCommandsSayWhyExceptTheQuietOnes) {
    // Takes away the document the fixture supplied, which leaves these commands unable to run.
    PopCommandDocument();
    SetActiveDocument(nullptr);
    EXPECT_EQ(keys.ProcessKey(C, 'B'), 1) << "the key is taken even when its command cannot run";
    EXPECT_EQ(keys.ProcessKey(C, 'Z'), 1);
    EXPECT_TRUE(ran.empty());
    ASSERT_EQ(messages.size(), 1u) << "Undo is quiet";
    EXPECT_NE(messages[0].find("is currently unavailable because"), std::string::npos);
    // The fixture's destructor pops a document, so the one removed above has to be pushed back to
    // keep the two calls paired.
    PushCommandDocument(&doc);
}

TEST_F(HotKeyTest, AKeyWhoseCommandHasNoHandlerSaysItIsUnknown) {
    TCommandManager bare; // no handler for Ctrl+B's command
    THotKeyManager bareKeys(bare);
    bareKeys.Environment.ShowUnavailable = [this](const std::string& t) { messages.push_back(t); };
    EXPECT_EQ(bareKeys.ProcessKey(C, 'B'), 1);
    // A missing handler has its own message, without the explanation given for a command that is
    // merely unavailable.
    EXPECT_EQ(messages, (std::vector<std::string>{"Unknown command"}));
}

TEST_F(HotKeyTest, EscLeavesFullScreenAndF1OpensTheTooltipsHelp) {
    commands.Environment.FullScreen = [] { return true; };
    EXPECT_EQ(keys.CNKeyDown(VK_ESCAPE, 0), 1);
    EXPECT_EQ(ran, std::vector<int32_t>{7000});

    std::vector<int32_t> help;
    keys.Environment.ShowHelpTopic = [&](int32_t topic) { help.push_back(topic); };
    // While a help topic is set, F1 opens it. The first press uses the topic up, so the second
    // reaches command 100000, which F1 is bound to.
    keys.HintHelpContext = 12120;
    ran.clear();
    EXPECT_EQ(keys.ProcessKey(0, VK_F1), 1);
    EXPECT_EQ(help, std::vector<int32_t>{12120});
    EXPECT_TRUE(ran.empty()) << "F1's own command does not run";
    EXPECT_EQ(keys.ProcessKey(0, VK_F1), 1);
    EXPECT_EQ(ran, std::vector<int32_t>{100000}) << "the tooltip's help is asked once";
}

TEST_F(HotKeyTest, OverridesReplaceTheDefaultKeysNewestFirst) {
    // Ctrl+B moves from Bold to Italic; Underline loses all its keys.
    keys.RemoveKey(12120, Code(C, 'B'));
    keys.AddKey(12140, Code(C, 'B'));
    // An empty record means that the command has no keys at all. That differs from having no
    // record, which leaves the defaults in force.
    keys.StoreOverride(12160, {});
    EXPECT_EQ(keys.FindCommandByKey(Code(C, 'B')), 12140);
    EXPECT_EQ(keys.GetCommandKeys(12120), std::vector<int32_t>{});
    EXPECT_EQ(keys.FindCommandByKey(Code(C, 'U')), NoHotKeyCommand)
        << "a default key that the command's record dropped";
    EXPECT_EQ(keys.GetCommandKeys(12140), (std::vector<int32_t>{Code(C, 'I'), Code(C, 'B')}));
    // Three commands were changed, so there are three records, the latest in front.
    ASSERT_EQ(keys.Overrides.size(), 3u);
    EXPECT_EQ(keys.Overrides[0].Command, 12160);

    // Bold's record was empty after the removal, so it now holds this key alone and Ctrl+B does
    // not return.
    keys.AddKey(12120, Code(C | S, 'J'));
    EXPECT_EQ(keys.Overrides[0].Command, 12120) << "a changed record moves to the front";
    EXPECT_EQ(keys.Overrides.size(), 3u);
    // Without its record the command falls back to its default key.
    keys.DeleteOverride(12160);
    EXPECT_EQ(keys.FindCommandByKey(Code(C, 'U')), 12160);
    // Each record is written as the command, the number of keys and the keys themselves, and a
    // single 0 in place of a command ends the list.
    EXPECT_EQ(keys.OverridesValue(),
              Le32({12120, 1, Code(C | S, 'J'), 12140, 2, Code(C, 'I'), Code(C, 'B'), 0}));
}

TEST_F(HotKeyTest, UserKeysSurviveARealSettingsFile) {
    test::TScratchHome home;
    keys.AddKey(12140, Code(C | S | A, 'I'));
    // An empty record has to survive the file too. If it were lost, Ctrl+K, Y would find its
    // default command again after loading.
    keys.StoreOverride(3280, {});
    keys.AddComplexHotKey(0, "Liberation Serif", Code(C | A, 'L'));
    keys.AddComplexHotKey(0, "Liberation Sans", Code(C | A, 'M'));
    keys.AddComplexHotKey(1, "24", Code(C | A, '2'));
    // Values in the complex lists are stored as text. This one is the colour 0xFF000000 written as
    // a signed number.
    keys.AddComplexHotKey(2, "-16777216", Code(C | A, 'A'));
    keys.SymbolList = {"Symbol\t169\t" + std::to_string(Code(C | A, 'C'))};

    TOptionsHolder saver;
    TOptions saved;
    // The defaults go in first so that SaveTo only has to add the hot keys to options that are
    // already filled.
    saver.SetDefaults(saved);
    keys.SaveTo(saved);
    const std::string file = home.Root + "Velmoran.ini";
    saver.SaveToIniFile(saved, file);

    // A second holder reads the values from the file, so nothing can pass the test by staying in
    // the first one's memory.
    TOptionsHolder loader;
    loader.Env.ChangeCurrentFolder = false;
    loader.SetStorage(std::make_unique<TIniFile>(file, false));
    TOptions loaded;
    loader.LoadAll(loaded);
    THotKeyManager back(commands);
    back.Load(HotKeySettingsFromOptions(loaded));
    EXPECT_EQ(back.Overrides, keys.Overrides);
    EXPECT_EQ(back.ComplexLists, keys.ComplexLists);
    EXPECT_EQ(back.SymbolList, keys.SymbolList);
    EXPECT_EQ(back.FindCommandByKey(Code(C | S | A, 'I')), 12140);
    EXPECT_EQ(back.FindCommandByKey(Code(C, 'K', 'Y')), NoHotKeyCommand);
    // Sizes can be looked up by number with an empty text, although the list was given the string
    // "24".
    EXPECT_EQ(back.FindComplexHotKey(1, "", 24), Code(C | A, '2'));
    EXPECT_EQ(back.FindSymbolHotKey(169, "Symbol"), Code(C | A, 'C'));

    // Nothing stored: the defaults alone.
    THotKeyManager fresh(commands);
    TOptions empty;
    saver.SetDefaults(empty);
    fresh.Load(HotKeySettingsFromOptions(empty));
    EXPECT_TRUE(fresh.Overrides.empty());
    // With no records the stored value is only the terminator, four zero bytes.
    EXPECT_EQ(fresh.OverridesValue(), Le32({0}));
}

TEST(HotKeyOverridesTest, DamagedValuesKeepTheirGoodRecords) {
    // One record that gives command 12120 the key 0x4204, which is Ctrl+B.
    const std::string good = Le32({12120, 1, 0x4204});
    struct TCase {
        const char* Name;
        std::string Value;
        size_t Records;
    };
    // Reading stops at the first record that does not fit and keeps those before it. In the second
    // row the count promises five keys while only two numbers follow, so one record remains. The
    // parser does not search for the next good record, which is why a negative count at the front
    // leaves none. A count of 0x7FFFFFFF also has to be refused without its size in bytes
    // overflowing.
    const TCase cases[] = {
        {"intact", good + Le32({3280, 0, 0}), 2},
        {"count past the end", good + Le32({3280, 5, 0x4104, 0}), 1},
        {"huge count", good + Le32({3280, 0x7FFFFFFF, 0}), 1},
        {"negative count", Le32({3280, -1, 0}) + good, 0},
        {"cut inside a record header", good + Le32({3280}), 1},
        {"no terminator", good, 1},
        {"empty", "", 0},
        {"shorter than a terminator", "\1\2", 0},
    };
    for (const TCase& c : cases) {
        const auto records = THotKeyManager::ParseOverrides(c.Value);
        EXPECT_EQ(records.size(), c.Records) << c.Name;
        // In the rows that give any records, the good one comes first, so it must have come
        // through unchanged.
        if (!records.empty()) {
            EXPECT_EQ(records[0], (THotKeyOverride{12120, {0x4204}})) << c.Name;
        }
    }
    TCommandManager commands;
    THotKeyManager keys(commands);
    const std::string intact = good + Le32({3280, 0, 0});
    // The value includes an empty record for 3280, which has to be written back as well.
    keys.Load({intact, {}, {}});
    EXPECT_EQ(keys.OverridesValue(), intact) << "an intact value is kept byte for byte";
    keys.Load({good + Le32({3280, 5, 0x4104, 0}), {}, {}});
    EXPECT_EQ(keys.OverridesValue(), good + Le32({0})) << "a repaired value ends properly";
}

TEST(HotKeyReservedTest, CaretKeysAndWindowKeysCannotBeAssigned) {
    struct TCase {
        int32_t Code;
        bool Reserved;
    };
    // Caret keys are reserved with Ctrl or Shift, but Alt frees them: Alt+Home passes where
    // Ctrl+Home does not. In a chord either stroke can make the whole code reserved, and the
    // second is judged with the modifiers of the first.
    const TCase cases[] = {
        {Code(C, 0x24), true},      // Ctrl+Home
        {Code(S, VK_ESCAPE), true}, // Shift+Esc
        {Code(C | S, 0x25), true},  // Ctrl+Shift+Left
        {Code(A, 0x24), false},     // Alt+Home
        {Code(A, 0x73), true},      // Alt+F4
        {Code(A, 0x20), true},      // Alt+Space
        {Code(S, 0x79), true},      // Shift+F10
        {Code(C, 'K', 0x73), true}, // Ctrl+K, F4 tested as Ctrl+F4
        {Code(C, 'K', 0x75), true}, // Ctrl+K, F6 tested as Ctrl+F6
        {Code(C, 'K', 'Y'), false}, // Ctrl+K, Y
        {Code(C, 0x21, 'Y'), true}, // a caret key as the first stroke
        {Code(C, 0x74), false},     // Ctrl+F5
    };
    for (const TCase& c : cases)
        EXPECT_EQ(IsReservedHotKey(c.Code), c.Reserved) << std::hex << c.Code;
}

TEST_F(HotKeyTest, UnusedKeysLeaveOutWhatIsTaken) {
    // Gives away a key that would otherwise be free, to show that keys held by fonts count as
    // taken.
    keys.AddComplexHotKey(0, "Arial", Code(0, 0x7A)); // F11
    // Takes one chord for a symbol, which the list with chords below must leave out.
    keys.SymbolList = {"Symbol\t169\t" + std::to_string(Code(C, 'K', 'B'))};
    std::vector<int32_t> unused;
    keys.ListUnusedHotKeys(unused, false);
    // Without modifiers only F4 and F10 are free (F11 went to a font); letters and digits
    // without Ctrl type text.
    ASSERT_GE(unused.size(), 3u);
    // The list begins with the keys that have no modifiers, F4 (0x73) and F10 (0x79), and goes on
    // with the Ctrl keys.
    EXPECT_EQ(unused[0], Code(0, 0x73));
    EXPECT_EQ(unused[1], Code(0, 0x79));
    EXPECT_EQ(unused[2], Code(C, '3')) << "every Ctrl letter and Ctrl+0 to Ctrl+2 are taken";
    for (int32_t code : unused) {
        EXPECT_FALSE(IsReservedHotKey(code)) << std::hex << code;
        EXPECT_EQ(keys.FindCommandByKey(code), NoHotKeyCommand) << std::hex << code;
        // The bits from 16 up hold the second stroke, so 0 there means a one-stroke key.
        EXPECT_EQ(code >> 16, 0) << "no chords asked for";
    }
    EXPECT_EQ(std::count(unused.begin(), unused.end(), Code(S, 'A')), 0) << "Shift+A types";

    std::vector<int32_t> withChords;
    keys.ListUnusedHotKeys(withChords, true);
    // A count of 1 shows that the chord is offered, and offered only once. The next one is missing
    // because command 3280 has it by default.
    EXPECT_EQ(std::count(withChords.begin(), withChords.end(), Code(C, 'K', 'Q')), 1);
    EXPECT_EQ(std::count(withChords.begin(), withChords.end(), Code(C, 'K', 'Y')), 0);
    EXPECT_EQ(std::count(withChords.begin(), withChords.end(), Code(C, 'K', 'B')), 0)
        << "a symbol has it";
    EXPECT_EQ(std::count(withChords.begin(), withChords.end(), Code(C, 'K', 0x73)), 0)
        << "reserved as Ctrl+F4";
}

TEST_F(HotKeyTest, DocumentKeysRunSymbolsAndParameterisedCommands) {
    // Only the first line is well formed. The second has no tabs, the third has no font name, and
    // the last has character code 20, which is a control character.
    keys.SymbolList = {"Symbol\t169\t" + std::to_string(Code(C | A, 'C')), "bad line", "\t65\t100",
                       "Symbol\t20\t" + std::to_string(Code(C | A, 'E'))};
    keys.AddComplexHotKey(0, "Liberation Serif", Code(C | A, 'L'));
    keys.AddComplexHotKey(1, "24", Code(C | A, '2'));
    // A key that matches nothing makes the manager go through the whole list, and that is when the
    // three bad lines are dropped.
    EXPECT_EQ(keys.ProcessKey(C | A, 'Q'), 0);
    EXPECT_EQ(keys.SymbolList.size(), 1u) << "malformed lines go when a key walks over them";
    EXPECT_EQ(keys.ProcessKey(C | A, 'C'), 1);
    EXPECT_TRUE(keys.KeyConsumed);
    EXPECT_EQ(keys.ProcessKey(C | A, 'L'), 1);
    EXPECT_EQ(keys.ProcessKey(C | A, '2'), 1);
    // The symbol key is missing here because it inserts its character without running one of the
    // recorded commands.
    EXPECT_EQ(ran, (std::vector<int32_t>{FontNameCommand, FontSizeCommand}));
    EXPECT_EQ(params, (std::vector<std::string>{"Liberation Serif", "24"}));

    // These keys act on the document, so without a view that takes input the stroke is passed on
    // with 0.
    viewReady = false;
    ran.clear();
    EXPECT_EQ(keys.ProcessKey(C | A, 'L'), 0) << "only a window that takes input";
    EXPECT_TRUE(ran.empty());
}

// A symbol key on a document that keeps undo, as a window's document does.
class SymbolKeyTest : public test::EditTest {
protected:
    void SetUp() override {
        EditTest::SetUp();
        keys.Environment.ViewReady = [] { return true; };
        keys.SymbolList = {"Symbol\t169\t" + std::to_string(Code(C | A, 'C'))};
        SetActiveDocument(&doc);
        Para("ab");
        // The caret stands between a and b, so the inserted symbol has text on both sides.
        doc.SetCaret(0, 1);
    }
    void TearDown() override {
        // Done before the base class takes down its fixture, so that the active document is not
        // left pointing into it.
        SetActiveDocument(nullptr);
        EditTest::TearDown();
    }
    TCommandManager commands;
    THotKeyManager keys{commands};
};

TEST_F(SymbolKeyTest, TheKeyInsertsItsSymbolAndTypingGoesOnInTheFormerFont) {
    auto fontAt = [&](int32_t offset) {
        TCharFormat format{};
        doc.GetCharFormatAt({0, offset + 1, 0, 0}, format); // the character before offset + 1
        // A missing font becomes a readable name, so the check fails with a message instead of
        // dereferencing null.
        const TRegFont* font = FontManager()->GetRegFont(format[cfFont]);
        return font ? font->GetName() : std::string("<none>");
    };
    EXPECT_EQ(keys.ProcessKey(C | A, 'C'), 1);
    EXPECT_TRUE(keys.KeyConsumed);
    // The literal is split because b is a hexadecimal digit: written as one, the escape would take
    // it in and read \xA9b. The x in the later check is no such digit and needs no split.
    EXPECT_EQ(Story(), "a\xA9"
                       "b");
    EXPECT_EQ(fontAt(1), "Symbol");
    EXPECT_EQ(doc.Caret.Offset, 2);
    ASSERT_NE(doc.GetNewestOperation(), nullptr);
    EXPECT_EQ(doc.GetNewestOperation()->NameCode, unInsertSymbol);

    Type("x");
    EXPECT_EQ(Story(), "a\xA9xb");
    EXPECT_EQ(fontAt(2), "Times New Roman") << "not in the symbol's font";
    // The first undo removes the typed x, the second the symbol together with its font.
    doc.Undo(true);
    doc.Undo(true);
    EXPECT_EQ(Story(), "ab") << "the symbol is one undo step";
}

TEST_F(SymbolKeyTest, AStylesKeyAppliesItToTheCaretsParagraphAsOneStep) {
    Para("cd");
    ASSERT_NE(doc.Styles, nullptr);
    // The style's paragraph format must carry the style's own index. That equals the count before
    // the style is added, so it is read before ownership moves to the sheet.
    auto add = [&](const char* name, int32_t key) {
        auto style = std::make_unique<TStyle>(doc.Styles.get());
        style->Name = style->DisplayName = name;
        style->HotKey = key;
        const int32_t index = doc.Styles->Count();
        style->ParFormat[paStyle] = index;
        doc.Styles->Add(std::move(style));
        return index;
    };
    // A style in front makes sure that Quote gets an index above 0, so it cannot be confused with
    // the first style.
    if (doc.Styles->Count() == 0) add("Normal", 0);
    const int32_t quote = add("Quote", Code(C | A, 'Q'));
    doc.SetSelection(0, 0, 0, 0, 0);
    doc.SetCaret(1, 1);
    // Comparing the whole model after one undo shows that applying the style was a single step and
    // left nothing else changed.
    const std::string before = test::ModelDump(doc);
    EXPECT_EQ(keys.ProcessKey(C | A, 'Q'), 1);
    EXPECT_EQ(doc.GetParagraph(1)->Format[paStyle], quote);
    EXPECT_NE(doc.GetParagraph(0)->Format[paStyle], quote);
    doc.Undo(true);
    EXPECT_EQ(test::ModelDump(doc), before);
}

TEST_F(HotKeyTest, AltCodesTypeCharactersByNumber) {
    auto keyDowns = [&](std::initializer_list<uint8_t> strokes, bool numLock = true) {
        std::vector<int32_t> results;
        for (uint8_t key : strokes)
            results.push_back(keys.WMSysKeyDown(key, A, numLock));
        return results;
    };
    const uint8_t pad0 = VK_NUMPAD0;
    // The digits are collected as typed, with the leading zero, and handed over as text when Alt
    // is released.
    EXPECT_EQ(
        keyDowns({uint8_t(pad0 + 0), uint8_t(pad0 + 2), uint8_t(pad0 + 3), uint8_t(pad0 + 3)}),
        (std::vector<int32_t>{1, 1, 1, 1}));
    EXPECT_EQ(keys.HandleKeyUp('3'), 1) << "other key-ups are swallowed while a code is typed";
    // Releasing Alt ends the code, yet returns 0 so that the release itself is still handled as
    // usual.
    EXPECT_EQ(keys.HandleKeyUp(VK_MENU), 0);
    EXPECT_EQ(typed, std::vector<std::string>{"0233"});
    EXPECT_FALSE(keys.AltCodeActive);

    // X starts a hexadecimal code, in which letters such as E count as digits.
    EXPECT_EQ(keyDowns({'X', 'E', uint8_t(pad0 + 9)}), (std::vector<int32_t>{1, 1, 1}));
    EXPECT_EQ(keys.WMSysChar(u'e', A), 0) << "the letter was consumed by its key-down";
    keys.HandleKeyUp(VK_MENU);
    EXPECT_EQ(typed.back(), "XE9");

    // A top-row digit ends a code and is an ordinary Alt key; so are letters of a decimal code.
    typed.clear();
    // The 6 begins a code, but the top-row 1 abandons it and runs as Alt+1. Releasing Alt then has
    // nothing to type.
    EXPECT_EQ(keyDowns({uint8_t(pad0 + 6), '1'}), (std::vector<int32_t>{1, 1}));
    EXPECT_EQ(ran, std::vector<int32_t>{90105});
    keys.HandleKeyUp(VK_MENU);
    EXPECT_TRUE(typed.empty());

    // Without Num Lock the keypad keys are Alt + caret keys, not a code.
    ran.clear();
    // With Num Lock off, keypad 9 arrives as Page Up (0x21). Alt+Page Up has no command, so the
    // result is 0 and only the flag records the keypad key.
    EXPECT_EQ(keyDowns({0x21}, false), (std::vector<int32_t>{0}));
    EXPECT_TRUE(keys.AltNumPadKey);
    EXPECT_FALSE(keys.AltCodeActive);
    EXPECT_EQ(keyDowns({0x25}, false), (std::vector<int32_t>{1}));
    EXPECT_EQ(ran, std::vector<int32_t>{4546}) << "Alt+Left is Back";

    // No document, no code.
    SetActiveDocument(nullptr);
    EXPECT_EQ(keyDowns({uint8_t(pad0 + 1)}), (std::vector<int32_t>{0}));
    EXPECT_FALSE(keys.AltCodeActive);
}

TEST_F(HotKeyTest, SystemHotKeysAreRegisteredWithTheirFirstKey) {
    std::vector<std::string> log;
    keys.Environment.RegisterHotKey = [&](int32_t id, uint8_t m, uint8_t k) {
        log.push_back("+" + std::to_string(id) + ":" + std::to_string(m) + ":" + std::to_string(k));
        // Although the registration is refused, the id must be remembered, since the log below
        // expects it to be unregistered.
        return false; // refused: still remembered
    };
    keys.Environment.UnregisterHotKey = [&](int32_t id) {
        log.push_back("-" + std::to_string(id));
    };
    keys.RegisterSystemHotKeys(SystemHotKeyCommands);
    EXPECT_TRUE(log.empty()) << "845 has no key by default";
    // Only the first of the two keys is registered, so N (78) appears in the log and M does not.
    keys.AddKey(845, Code(C | A, 'N'));
    keys.AddKey(845, Code(C | A, 'M'));
    const int32_t ids[] = {845, 180};
    keys.RegisterSystemHotKeys(ids);
    keys.RegisterEscHotKey();
    keys.RegisterEscHotKey();
    keys.UnregisterSystemHotKeys();
    keys.UnregisterEscHotKey();
    // Entries read as id, modifiers and key: 845:6:78 is Ctrl+Alt+N. The commands are unregistered
    // in reverse order, and asking for Esc twice registers it once, under id 50.
    EXPECT_EQ(log, (std::vector<std::string>{"+845:6:78", "+180:4:83", "+50:0:27", "-180", "-845",
                                             "-50"}));
}

TEST(HotKeyInstallTest, TheCommandManagerNamesKeysFromTheManager) {
    // Installing replaces entries that the whole program shares, so the old ones are kept for the
    // end of the test.
    TShellManagers savedSlots = ShellManagers();
    auto savedLookup = GetCommandManager().Environment.FirstHotKey;
    InstallHotKeyManager();
    EXPECT_EQ(GetCommandManager().GetCommandHotKeyText(180), "Ctrl+S");
    EXPECT_EQ(GetCommandManager().GetCommandHotKeyText(3280), "Ctrl+K, Y");
    // The record replaces both default keys of the command, so F2 becomes the first and only one
    // to name.
    GetHotKeyManager()->StoreOverride(180, {Code(0, 0x71)});
    EXPECT_EQ(GetCommandManager().GetCommandHotKeyText(180), "F2");
    // Loading a value with just the terminator drops the record made above, and the default key is
    // named again.
    ShellManagers().LoadHotKeys({Le32({0}), {}, {}});
    EXPECT_EQ(GetCommandManager().GetCommandHotKeyText(180), "Ctrl+S");
    // The checks above do not stop the test when they fail, so these two lines are reached in that
    // case too.
    ShellManagers() = savedSlots;
    GetCommandManager().Environment.FirstHotKey = savedLookup;
}

TEST(HotKeyInstallTest, AStylesDescriptionNamesItsKey) {
    // Clears the function that names keys, so the first check does not depend on which tests ran
    // earlier.
    SetHotKeyTextFunc(nullptr);
    TStyle style(nullptr);
    style.HotKey = Code(C | A, '1');
    EXPECT_EQ(style.GetDescription(true).find("Hot key:"), std::string::npos) << "no namer yet";
    const TShellManagers savedSlots = ShellManagers();
    auto savedLookup = GetCommandManager().Environment.FirstHotKey;
    InstallHotKeyManager();
    // Installing the manager also supplies the naming function, so the same style now shows its
    // key.
    EXPECT_NE(style.GetDescription(true).find("Hot key: Ctrl+Alt+1"), std::string::npos)
        << style.GetDescription(true);
    // The key belongs only to the description asked for with true.
    EXPECT_EQ(style.GetDescription(false).find("Hot key:"), std::string::npos);
    SetHotKeyTextFunc(nullptr);
    ShellManagers() = savedSlots;
    GetCommandManager().Environment.FirstHotKey = savedLookup;
}

} // namespace
} // namespace vel

namespace vel {
namespace {

// A symbol's key replaces its own line, appends one for a new symbol and deletes the line
// for no key; other symbols' lines and malformed lines stay.
TEST_F(HotKeyTest, SymbolKeysKeepOneLinePerSymbol) {
    keys.SymbolList = {"Arial\t945\t100", "bad line", "Arial\t946\t200"};
    struct Case {
        int32_t Code;
        const char* Font;
        int32_t Key;
        std::vector<std::string> Lines;
    };
    // The rows build on one another, since the list is not reset between them. Font and code
    // together identify a symbol, so Verdana 945 gets a line of its own beside Arial 945. In the
    // last row there is no line for Arial 947, and key 0 must not add one.
    const std::vector<Case> cases{
        {945, "Arial", 300, {"Arial\t945\t300", "bad line", "Arial\t946\t200"}},
        {945,
         "Verdana",
         400,
         {"Arial\t945\t300", "bad line", "Arial\t946\t200", "Verdana\t945\t400"}},
        {946, "Arial", 0, {"Arial\t945\t300", "bad line", "Verdana\t945\t400"}},
        {947, "Arial", 0, {"Arial\t945\t300", "bad line", "Verdana\t945\t400"}},
    };
    for (const Case& c : cases) {
        keys.StoreSymbolHotKey(c.Code, c.Font, c.Key);
        EXPECT_EQ(keys.SymbolList, c.Lines) << c.Code << " " << c.Font;
        // A symbol without a line gives 0, the same value that asks for its key to be removed.
        EXPECT_EQ(keys.FindSymbolHotKey(c.Code, c.Font), c.Key);
    }
}

} // namespace
} // namespace vel
