// Typing without the window: characters through the text-input operation with their undo
// marks, typing into every range of a multiple selection as one undo step, characters
// outside the Basic Multilingual Plane in one piece, the keystroke sounds and their
// auto-repeat rule, and Tab and Backspace where the window decides them.

#include "docwindow/Typing.h"

#include "core/Settings.h"
#include "docwindow/DocFormServices.h"
#include "engine/model/AutoList.h"
#include "engine/model/CompoundFragment.h"
#include "engine/model/Paragraph.h"
#include "engine/model/SpellingLookup.h"
#include "engine/model/StyleSheet.h"
#include "engine/ops/AutoCorrect.h"
#include "engine/ops/Operation.h"
#include "tests/docwindow/WindowlessFormServices.h"
#include "tests/engine/EditFixture.h"
#include "ui/MessageBox.h"

#include <algorithm>
#include <cctype>
#include <set>
#include <string>
#include <utility>
#include <vector>

using namespace vel;

namespace {

// Records the sounds and commands typing asks for.
class TTypingServices : public test::TWindowlessFormServices {
public:
    std::set<int32_t> Sounds; // events that have a sound
    bool KeystrokeSounds = true;
    std::vector<std::pair<int32_t, bool>> Played; // event, no restart
    std::vector<int32_t> Warnings, Commands;
    std::set<int32_t> Enabled;
    bool Asynchronous = true;
    int32_t Suspended = 0;

    bool HasEventSound(int32_t event) override { return Sounds.count(event) != 0; }
    bool TypingSoundEnabled() override { return KeystrokeSounds; }
    bool PlayKeystrokeSound(int32_t event, bool noRestart) override {
        Played.emplace_back(event, noRestart);
        return false;
    }
    void PlayWarningSound(int32_t event) override { Warnings.push_back(event); }
    void PlaySoundEvent(int32_t event) override { Warnings.push_back(event); }
    bool SoundsAsynchronous() const override { return Asynchronous; }
    void SuspendSounds(bool suspend) override { Suspended += suspend ? 1 : -1; }
    bool IsCommandEnabled(int32_t id) override { return Enabled.count(id) != 0; }
    bool ExecuteCommand(int32_t id) override {
        Commands.push_back(id);
        return true;
    }
};

class Typing : public test::EditTest {
protected:
    void SetUp() override {
        EditTest::SetUp();
        SetDocFormServices(&services);
    }
    void TearDown() override {
        SetDocFormServices(nullptr);
        EditTest::TearDown();
    }
    // Types as the window does for a key: its virtual key first, then its text.
    bool Key(uint8_t virtualKey, std::u16string_view text) {
        state.LastChar = virtualKey;
        ++state.KeyDowns;
        const bool typed = TypeCharacters(doc, text, state);
        state.LastChar = 0;
        return typed;
    }
    std::u16string Wide(int32_t paragraph) {
        const TPar* p = doc.GetParagraph(paragraph);
        return doc.GetSpanTextW({{paragraph, 0, 0, 0}, p->CharCount() - 1}, 0);
    }
    TTypingServices services;
    TKeyboardState state;
};

TEST_F(Typing, EachCharacterIsOneTextInputThatUndoGroupsByWord) {
    Para("");
    doc.SetCaret(0, 0);
    for (char16_t c : std::u16string_view(u"ab cd")) {
        state.KeyDowns = 0;
        Key(c == ' ' ? 32 : static_cast<uint8_t>(c - 32), std::u16string(1, c));
    }
    EXPECT_EQ(Story(), "ab cd");
    ASSERT_EQ(doc.UndoList.size(), 5u);
    EXPECT_EQ(doc.UndoList[2]->SpaceTyping, 1);
    EXPECT_EQ(doc.UndoList[4]->WordTyping, 1);
    EXPECT_EQ(std::string(UndoName(doc.UndoList[4]->NameCode)), UndoName(unTextInput));
    doc.Undo(true);
    EXPECT_EQ(Story(), "ab") << "the last word goes back at once, with its space";
    // Control characters are keys, not text: they type nothing.
    EXPECT_FALSE(TypeCharacters(doc, u"\r\t\x7f", state));
    EXPECT_EQ(Story(), "ab");
}

TEST_F(Typing, CharacterOutsideTheBasicPlaneIsOneOperationAndNeverHalved) {
    Para("x");
    doc.SetCaret(0, 1);
    const size_t before = doc.UndoList.size();
    EXPECT_TRUE(TypeCharacters(doc, u"\U0001F600", state));
    EXPECT_EQ(doc.UndoList.size(), before + 1);
    EXPECT_EQ(Wide(0), u"x\U0001F600");
    // A lone half, as a broken input method might send, is dropped; a pair after it types.
    EXPECT_FALSE(TypeCharacters(doc, std::u16string(1, char16_t(0xD83D)), state));
    EXPECT_TRUE(TypeCharacters(doc, u"\xDE00\U0001F44D", state));
    EXPECT_EQ(Wide(0), u"x\U0001F600\U0001F44D");
    doc.Undo(true);
    EXPECT_EQ(Wide(0), u"x\U0001F600");
}

TEST_F(Typing, TypingOverThreeRangesReplacesEachAndUndoesAtOnce) {
    Para("one two three four");
    doc.Selection->SetSingle(0, 0, 0, 3);
    doc.Selection->Insert(1, {{0, 4, 0, 0}, {0, 7, 0, 0}});
    doc.Selection->Insert(2, {{0, 14, 0, 0}, {0, 18, 0, 0}});
    doc.Caret = {0, 18, 0, 0};
    doc.UpdateSelectionFormat();
    Key('X', u"x");
    EXPECT_EQ(Story(), "x x three x");
    Key('Y', u"y");
    EXPECT_EQ(Story(), "xy xy three xy") << "every range takes every keystroke";
    doc.Undo(true);
    EXPECT_EQ(Story(), "x x three x") << "one keystroke is one undo step";
    doc.Undo(true);
    EXPECT_EQ(Story(), "one two three four");
}

TEST_F(Typing, KeystrokeSoundsFollowTheKeyAndAHeldKeyDoesNotRestartIt) {
    const struct {
        int32_t Code, Event;
    } cases[] = {{'A', 12100}, {'z', 12125}, {'0', 12200}, {'9', 12209},
                 {96, 12200},  {' ', 12300}, {'.', 0},     {13, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(KeystrokeEvent(c.Code), c.Event) << c.Code;

    Para("");
    doc.SetCaret(0, 0);
    services.Sounds = {12100};
    Key('A', u"a"); // first press
    Key('A', u"a"); // auto-repeat: the key went down again without going up
    Key('B', u"b"); // no sound of its own: the default key sound
    state.KeyDowns = 0;
    Key('A', u"a");
    const std::vector<std::pair<int32_t, bool>> expected{
        {12100, false}, {12100, true}, {12000, false}, {12100, false}};
    EXPECT_EQ(services.Played, expected);

    services.Played.clear();
    services.KeystrokeSounds = false;
    Key('C', u"c");
    EXPECT_TRUE(services.Played.empty()) << "keystroke sounds switched off";
}

TEST_F(Typing, CapsLockWarnsAtTheNextCharacterOnly) {
    Para("");
    doc.SetCaret(0, 0);
    services.Sounds = {tsLockWarning};
    services.Asynchronous = false;
    state.NumLockDown = true;
    Key('A', u"a");
    EXPECT_TRUE(services.Warnings.empty()) << "Num Lock warns only for digits";
    state.CapsLockDown = true;
    Key('1', u"1");
    EXPECT_EQ(services.Warnings, std::vector<int32_t>{tsLockWarning});
    EXPECT_EQ(services.Suspended, 0) << "the keystroke sound was swallowed, then sounds resume";
    Key('2', u"2");
    EXPECT_EQ(services.Warnings.size(), 1u);
    EXPECT_EQ(Story(), "a12");
}

TEST_F(Typing, NearingTheEndOfALineSoundsAWarningInLeftAlignedText) {
    const std::string words = "Velmoran warns the typist who nears the end of the line";
    Para(words + " " + words + " " + words);
    TParFormat centred = DefaultParFormat;
    centred[paAlignment] = 1;
    Para(words + " " + words + " " + words, centred);
    services.Sounds = {tsEndOfLine};
    doc.EnsureParagraphLaidOut(0);
    ASSERT_GT(doc.GetParagraph(0)->LineCount(), 1);
    // Typing lays the line out again: its length is taken before.
    const int32_t firstLine = doc.GetParagraph(0)->Lines.front()->CharCount;
    const struct {
        int32_t Par, Offset;
        bool Warns;
    } cases[] = {
        {0, firstLine - 1, true}, // before the first line's last character
        {0, 2, false},            // far from the end
        {1, 2, false},            // centred text never warns
    };
    for (const auto& c : cases) {
        services.Warnings.clear();
        doc.SetCaret(c.Par, c.Offset, 0, TDoc::cpClearSelection);
        Key('Q', u"q");
        EXPECT_EQ(services.Warnings == std::vector<int32_t>{tsEndOfLine}, c.Warns) << c.Offset;
    }
}

TEST_F(Typing, TabMovesBetweenCellsAndListLevelsWhereTheOptionSaysSo) {
    Row({"a1", "b1"});
    Para("after");
    doc.SetCaret(0, 1);
    EXPECT_TRUE(HandleDocumentKey(doc, VkTab, 0));
    EXPECT_EQ(doc.Caret.Par, 1) << "the next cell";
    EXPECT_TRUE(HandleDocumentKey(doc, VkTab, kmShift));
    EXPECT_EQ(doc.HasSelection() ? doc.Selection->GetItem(0).Start.Par : doc.Caret.Par, 0)
        << "back to the first cell";
    EXPECT_FALSE(HandleDocumentKey(doc, VkTab, kmCtrl)) << "Ctrl+Tab is not the cells'";

    // Outside tables, at the start of an item: Backspace promotes, Tab demotes, when enabled.
    doc.SetCaret(3, 0, 0, TDoc::cpClearSelection);
    services.Enabled = {PromoteListItemCommand};
    EXPECT_TRUE(HandleDocumentKey(doc, VkBack, 0));
    EXPECT_TRUE(HandleDocumentKey(doc, VkTab, 0));
    EXPECT_TRUE(HandleDocumentKey(doc, VkTab, kmShift));
    EXPECT_EQ(services.Commands,
              (std::vector<int32_t>{PromoteListItemCommand, DemoteListItemCommand,
                                    PromoteListItemCommand}))
        << "Shift+Tab takes the item out a level, never in";
    EXPECT_FALSE(HandleDocumentKey(doc, VkTab, kmCtrl | kmShift)) << "Ctrl+Shift+Tab types a tab";
    doc.SetCaret(3, 2, 0, TDoc::cpClearSelection);
    EXPECT_FALSE(HandleDocumentKey(doc, VkTab, 0)) << "mid-paragraph Tab is the hot key's";
    doc.SetCaret(3, 0, 0, TDoc::cpClearSelection);
    Options().Edit.EditFlags &= ~0x400u;
    EXPECT_FALSE(HandleDocumentKey(doc, VkBack, 0)) << "option off";
}

// Backspace at the start of a list item takes the item out of its list; a list that its
// style gives cannot be taken off directly, and the user is told so and asked whether to
// edit the style's list instead.
TEST_F(Typing, BackspaceAtAStyleControlledListItemAsksFirst) {
    Options().Edit.EditFlags &= ~0x400u; // Tab and Backspace do not change list levels
    auto made = std::make_unique<TAutoList>(&doc);
    made->KindByte = 1;
    made->Levels[0].NumberFormat = 0;
    made->Levels[0].LevelText = std::u16string(1, u'\0') + u".";
    TAutoList* list = doc.AddList(std::move(made));
    doc.Styles->Clear();
    for (const char* name : {"Normal", "Numbered"}) {
        auto entry = std::make_unique<TStyle>(doc.Styles.get());
        entry->Name = entry->DisplayName = name;
        entry->ParFormat = UndefinedParFormat;
        doc.Styles->Add(std::move(entry));
    }
    doc.Styles->Get(1)->ParFormat[paList] = static_cast<int32_t>(list->Handle());
    const int32_t style = 1;
    TParFormat item = DefaultParFormat;
    item[paList] = static_cast<int32_t>(list->Handle());
    item[paListLevel] = 0;
    TParFormat styled = item;
    styled[paStyle] = style;
    Para("Direct", item);
    Para("Styled", styled);
    TRecordingMessageBox box;
    SetMessageBoxService(&box);
    box.Answers = {mrNo};

    doc.SetCaret(1, 0, 0, TDoc::cpClearSelection);
    doc.UpdateSelectionFormat();
    EXPECT_TRUE(HandleDocumentKey(doc, VkBack, 0));
    ASSERT_EQ(box.Asked.size(), 1u);
    EXPECT_NE(box.Asked[0].Text.find("style-controlled"), std::string::npos);
    EXPECT_EQ(doc.GetParagraph(1)->Format[paList], item[paList]) << "the item stays listed";

    doc.SetCaret(0, 0, 0, TDoc::cpClearSelection);
    doc.UpdateSelectionFormat();
    EXPECT_TRUE(HandleDocumentKey(doc, VkBack, 0));
    EXPECT_EQ(box.Asked.size(), 1u) << "a list given directly goes without a question";
    EXPECT_EQ(doc.GetParagraph(0)->Format[paList], 0);
    SetMessageBoxService(nullptr);
}

// Enter on a row's end mark adds a row below that row, made like it, with the caret in its
// first cell; in a cell Enter is left to the hot keys (a new paragraph).
TEST_F(Typing, EnterOnARowEndMarkAddsARowBelow) {
    Row({"a1", "b1"}); // paragraphs 0, 1 and the row end 2
    Row({"a2", "b2"}); // 3, 4, 5
    Para("after");
    const auto texts = [this] {
        std::vector<std::string> out;
        for (int32_t p = 0; p < doc.ParagraphCount(); ++p)
            out.push_back(Text(p));
        return out;
    };
    doc.SetCaret(0, 1);
    EXPECT_FALSE(HandleDocumentKey(doc, VkReturn, 0)) << "inside a cell";
    doc.SetCaret(2, 0);
    ASSERT_TRUE(HandleDocumentKey(doc, VkReturn, 0));
    EXPECT_EQ(doc.ParagraphCount(), 10);
    EXPECT_TRUE(doc.IsRowEndParagraph(5));
    EXPECT_EQ(doc.Caret.Par, 3) << "the new row's first cell";
    // Below the last row, with any modifier: the table ends with the new row.
    doc.SetCaret(8, 0);
    ASSERT_TRUE(HandleDocumentKey(doc, VkReturn, kmShift));
    EXPECT_EQ(doc.ParagraphCount(), 13);
    EXPECT_TRUE(doc.IsRowEndParagraph(11));
    const std::vector<std::string> now = texts();
    EXPECT_EQ(now[6].substr(0, 2), "a2");
    for (int32_t p : {3, 4, 9, 10})
        EXPECT_EQ(now[static_cast<size_t>(p)].size(), 1u) << "paragraph " << p << " is empty";
    EXPECT_EQ(now.back().substr(0, 5), "after");
    doc.Undo(true);
    doc.Undo(true);
    EXPECT_EQ(doc.ParagraphCount(), 7) << "each row is one undo step";
}

// With its option on, Enter selects every highlighted instance of the selected word; without
// it, or without instances highlighted, Enter is the hot keys' (it types over the word).
TEST_F(Typing, EnterSelectsTheHighlightedInstancesOnlyWithItsOption) {
    Para("word one word two word");
    const auto highlight = [this] {
        Select(0, 0, 0, 4);
        if (!doc.Instances) doc.Instances = TCompoundFragment::Allocate();
        doc.Instances->SetSingle(0, 0, 0, 4);
        doc.Instances->Insert(1, {{0, 9, 0, 0}, {0, 13, 0, 0}});
        doc.Instances->Insert(2, {{0, 18, 0, 0}, {0, 22, 0, 0}});
        doc.InstanceState = -2;
        doc.InstanceCount = 3;
        ASSERT_TRUE(doc.HasInstanceHighlights());
    };
    Options().Edit.EditFlags &= ~efEnterSelectsInstances;
    highlight();
    EXPECT_FALSE(HandleDocumentKey(doc, VkReturn, 0)) << "option off";
    Options().Edit.EditFlags |= efEnterSelectsInstances;
    doc.InstanceState = -1;
    EXPECT_FALSE(HandleDocumentKey(doc, VkReturn, 0)) << "nothing highlighted";
    highlight();
    EXPECT_TRUE(HandleDocumentKey(doc, VkReturn, 0));
    EXPECT_EQ(doc.Selection->GetCount(), 3);
    EXPECT_EQ(doc.InstanceState, -1);
    EXPECT_EQ(Text(0).substr(0, 22), "word one word two word") << "nothing typed";
    Options().Edit.EditFlags &= ~efEnterSelectsInstances;
}

} // namespace

namespace {

// Spelling that knows every word but "teh": words are runs of letters.
class TTehLookup : public TSpellingLookup {
public:
    std::vector<std::string> Checked;
    int32_t ChangeCounter() const override { return 1; }
    int32_t CheckerCount() const override { return 1; }
    bool HasChecker(int32_t) const override { return true; }
    bool CheckWord(int32_t, std::string_view word) const override { return word != "teh"; }
    std::string WordKey(int32_t, std::string_view word) const override { return std::string(word); }
    bool FindWord(TDoc& doc, int32_t paragraph, int32_t offset, int32_t& start,
                  int32_t& length) override {
        const TPar* par = doc.GetParagraph(paragraph);
        const auto letter = [par](int32_t at) {
            return at >= 0 && at < par->CharCount() && std::isalpha(par->Companion.Bytes()[at]);
        };
        if (!par || !letter(offset)) return false;
        start = offset;
        while (letter(start - 1))
            --start;
        int32_t end = offset;
        while (letter(end))
            ++end;
        length = end - start;
        return true;
    }
    bool CheckSpan(TDoc& doc, int32_t paragraph, int32_t start, int32_t end) override {
        TPar* par = doc.GetParagraph(paragraph);
        const std::string word(reinterpret_cast<const char*>(par->Companion.Bytes()) + start,
                               static_cast<size_t>(end - start));
        Checked.push_back(word);
        if (CheckWord(0, word)) return false;
        par->AddSpellMark(start, end, 255);
        return true;
    }
};

} // namespace

TEST_F(Typing, ASeparatorChecksTheWordItEndsAndAMisspeltOneSounds) {
    const uint16_t spelling = Options().SpellcheckFlags2;
    const auto autocorrect = Options().AutocorrectFlags;
    Options().SpellcheckFlags2 |= 0x80; // spelling as you type
    Options().AutocorrectFlags &= ~acsAsYouType;
    TTehLookup lookup;
    RegisterSpellingLookup(&lookup);
    Para("");
    doc.SetCaret(0, 0);
    for (char16_t c : std::u16string_view(u"the teh, "))
        Key(static_cast<uint8_t>(c), std::u16string(1, c));
    EXPECT_EQ(lookup.Checked, (std::vector<std::string>{"the", "teh"}))
        << "each word once, when a separator ends it";
    EXPECT_EQ(std::count(services.Warnings.begin(), services.Warnings.end(), 2180), 1);
    RegisterSpellingLookup(nullptr);
    Options().SpellcheckFlags2 = spelling;
    Options().AutocorrectFlags = autocorrect;
}
