// The right-click menu against a laid-out document: which sections it holds over plain
// text, a hyperlink, a footnote reference, a table cell, a bulleted paragraph and a word
// the spelling checker marked; how the sections are joined; and the spelling menu's plan.

#include "docwindow/ContextMenus.h"

#include "engine/model/AutoList.h"
#include "tests/docwindow/LaidOutRtf.h"

#include <memory>
#include <string>
#include <vector>

namespace vel {
namespace {

// Paragraphs: 0 plain text, 1 a hyperlink ("link" at 3..7), 2 a footnote reference after
// "note here", 3 and 4 the cells of a table row, 6 a paragraph put into a bulleted list.
constexpr const char* kDocument =
    "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}}\\fs24"
    "\\pard plain words here\\par"
    "\\pard go {\\field{\\*\\fldinst HYPERLINK \"http://example.com/\"}{\\fldrslt link}} now\\par"
    "\\pard note here{\\super\\chftn{\\footnote\\pard{\\super\\chftn} The note text.}}\\par"
    "\\trowd\\cellx2000\\cellx4000\\pard\\intbl cell one\\cell cell two\\cell\\row"
    "\\pard bullet item\\par"
    "\\pard the end\\par}";

// A spelling checker that marks one word of paragraph 0 ("plain", offsets 0..5).
class TFakeSpelling : public TSpellingMenuSource {
public:
    bool SpellsAsYouType() const override { return true; }
    bool UnderlinesMisspellings() const override { return true; }
    bool IsLanguageCheckable(int32_t) const override { return true; }
    // The answer depends on where the caret stands at the moment of the call, so a click has to
    // move the caret before the checker is asked. Offset and length name the first five characters
    // in whatever paragraph the caret is in; only Misspelt and Par vary.
    TCheckedWord CheckWordAtCaret(TDoc& doc) override {
        // Counting the calls lets a test tell "asked and accepted" from "not asked at all".
        ++Checks;
        TCheckedWord word;
        word.Par = doc.Caret.Par;
        word.Offset = 0;
        word.Length = 5;
        word.Language = 0x0409;
        // The bound is inclusive, so the caret just after the last letter of "plain" (offset 5)
        // still belongs to the word. A click on character 8, in "words", leaves the caret beyond
        // it and is accepted.
        word.Misspelt = doc.Caret.Par == 0 && doc.Caret.Offset <= 5;
        word.Suggestions = Suggestions;
        return word;
    }
    std::vector<std::string> UserDictionaries() const override { return Dictionaries; }
    std::vector<int32_t> RecentLanguages() const override { return Recent; }
    // Every language except 0x0409 gets a name with an ampersand in it, which makes the menu plan
    // show how it escapes captions.
    std::string LanguageName(int32_t language) const override {
        return language == 0x0409 ? "English (U.S.)" : "Salt & Pepper";
    }
    void RunMenuItem(int32_t, int32_t) override {}

    int32_t Checks = 0;
    std::vector<std::string> Suggestions{"plan", "plane", "plains"};
    // Dictionaries and Recent start empty; a test fills them before it asks for a plan.
    std::vector<std::string> Dictionaries;
    std::vector<int32_t> Recent;
};

// Gives each test a freshly read kDocument with paragraph 6 bulleted, and turns a character index
// into a click at the centre of that character.
class ContextMenus : public test::LaidOutRtfTest {
protected:
    // The bullet is added through the model after reading. Layout() has to come after the format
    // change, because the tests click at positions taken from the laid-out text.
    void SetUp() override {
        Read(kDocument);
        auto bullets = std::make_unique<TAutoList>(doc_.get());
        bullets->Levels[0].NumberFormat = 23;
        // Ownership of the list passes to the document here, so the handle below is taken from the
        // returned pointer, not from the moved-from one.
        const TAutoList* list = doc_->AddList(std::move(bullets));
        TPar& item = *doc_->GetParagraph(kBulletPar);
        item.Format[paList] = static_cast<int32_t>(list->Handle());
        item.Format[paListLevel] = 0;
        Layout();
    }
    // The source is registered by pointer and the fakes are locals of the test bodies, so by now a
    // fake is already gone. Clearing the pointer keeps the next test from reaching it, even when a
    // failed ASSERT ended the test early.
    void TearDown() override {
        SetSpellingMenuSource(nullptr);
        LaidOutRtfTest::TearDown();
    }

    // The decision receives the hit test as a callback and runs it against the real layout. The
    // call is not a pure query: it can move the caret and drop the selection in doc_.
    TRightClick RightClick(gdi::TPoint at) {
        TRightClickContext context;
        context.HitTest = [this, at] { return Hit(at); };
        return DecideRightClick(*doc_, context);
    }
    // Clicks on character i of a paragraph and returns the composed names. EXPECT is used because
    // the ASSERT macros need a function that returns void.
    std::vector<std::string> SectionsAt(int32_t paragraph, int32_t i) {
        const TRightClick click = RightClick(CharCentre(paragraph, i));
        EXPECT_EQ(click.Show, TRightClick::Sections);
        return ComposeContextMenuSections(click.Mask);
    }

    // Must follow kDocument: a paragraph added or removed before the bullet item shifts this
    // index, and SetUp would then put the list on another paragraph.
    static constexpr int32_t kBulletPar = 6;
};

using Sections = std::vector<std::string>;

TEST_F(ContextMenus, SectionsFollowWhatLiesUnderThePointer) {
    struct Case {
        const char* Name;
        int32_t Par, Char;
        Sections Expected;
    };
    // An empty string is a separator. Char counts from 0 within the paragraph: in "go link now"
    // character 4 is the "i" of the link, and "note here" fills 0 to 8, which leaves the footnote
    // reference at 9.
    const Case cases[] = {
        {"plain text", 0, 2, {"CLIPBRD", "", "TXTFMT"}},
        {"a hyperlink", 1, 4, {"CLIPBRD", "", "TXTFMT", "", "HLINK"}},
        {"a footnote reference", 2, 9, {"CLIPBRD", "", "TXTFMT", "", "FOOTNOTE"}},
        {"a table cell", 3, 1, {"CLIPBRD", "", "TXTFMT", "", "TABLE"}},
        {"a bulleted paragraph", kBulletPar, 2, {"CLIPBRD", "", "TXTFMT", "", "BLIST"}},
    };
    for (const Case& c : cases) {
        // Clicks behave differently over a selection, so no case may inherit one.
        doc_->ClearSelection(0);
        EXPECT_EQ(SectionsAt(c.Par, c.Char), c.Expected) << c.Name;
    }
}

TEST_F(ContextMenus, RightClickOutsideTheSelectionMovesTheCaretThere) {
    doc_->SetSelection(0, 0, 0, 5, 0);
    // Without a selection to begin with, the check that the click removed it would prove nothing.
    ASSERT_TRUE(doc_->HasSelection());
    const TRightClick click = RightClick(CharCentre(1, 1));
    EXPECT_EQ(click.Show, TRightClick::Sections);
    EXPECT_FALSE(doc_->HasSelection());
    EXPECT_EQ(doc_->Caret.Par, 1);
    EXPECT_EQ(click.Pos.Par, 1);

    // Over the selection it stays, and the menu is about the selected text.
    doc_->SetSelection(0, 0, 0, 5, 0);
    // Character 2 lies inside the selected range 0 to 5, unlike the click above, which fell in
    // another paragraph.
    const TRightClick over = RightClick(CharCentre(0, 2));
    EXPECT_TRUE(doc_->HasSelection());
    EXPECT_EQ(ComposeContextMenuSections(over.Mask), (Sections{"CLIPBRD", "", "TXTFMT"}));
}

TEST_F(ContextMenus, MarkedWordOpensTheSpellingMenuInsteadOfTheSections) {
    TFakeSpelling spelling;
    SetSpellingMenuSource(&spelling);
    // The caret is moved to the click first, and the fake then finds it inside "plain".
    const TRightClick misspelt = RightClick(CharCentre(0, 2));
    EXPECT_EQ(misspelt.Show, TRightClick::Spelling);
    EXPECT_EQ(misspelt.Word.Length, 5);
    // A word the checker accepts gets the ordinary sections.
    const TRightClick correct = RightClick(CharCentre(0, 8));
    EXPECT_EQ(correct.Show, TRightClick::Sections);
    EXPECT_EQ(ComposeContextMenuSections(correct.Mask), (Sections{"CLIPBRD", "", "TXTFMT"}));
    // Without spelling as you type the checker is not even asked.
    SetSpellingMenuSource(nullptr);
    // The clicks above have already raised the counter, so it must start from zero again for the
    // check below to speak of the next click alone.
    spelling.Checks = 0;
    EXPECT_EQ(RightClick(CharCentre(0, 2)).Show, TRightClick::Sections);
    EXPECT_EQ(spelling.Checks, 0);
}

TEST_F(ContextMenus, NothingUnderThePointerOpensNoMenu) {
    EXPECT_EQ(RightClick({-500, -500}).Show, TRightClick::None);
}

TEST_F(ContextMenus, SectionsAreJoinedAndSeparatedInBitOrder) {
    struct Case {
        const char* Name;
        uint32_t Mask;
        Sections Expected;
    };
    // The masks are passed in directly, with no click involved. Whether a section gets a separator
    // depends on what stands before it: TOC follows HLINK directly but is set apart from CLIPBRD.
    const Case cases[] = {
        {"hyperlink after field: no separator",
         cmsClipboard | cmsField | cmsHyperlink,
         {"CLIPBRD", "", "FIELD", "HLINK"}},
        {"TOC after a hyperlink: no separator", cmsHyperlink | cmsToc, {"HLINK", "TOC"}},
        {"TOC alone gets its separator", cmsClipboard | cmsToc, {"CLIPBRD", "", "TOC"}},
        {"object and horizontal line", cmsObject | cmsHorizontalLine, {"OBJ", "", "HR"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ComposeContextMenuSections(c.Mask), c.Expected) << c.Name;

    // Every section at once needs more than ten entries: the list grows, nothing is lost.
    const Sections all = ComposeContextMenuSections((1u << kContextMenuSectionCount) - 1);
    // Separators are left out of the count, so it equals the number of mask bits only if each bit
    // produced one named entry.
    int32_t named = 0;
    for (const std::string& entry : all)
        named += entry.empty() ? 0 : 1;
    EXPECT_EQ(named, kContextMenuSectionCount);
    EXPECT_GT(all.size(), 10u);
    // The last entry is a section name, so no separator trails at the end.
    EXPECT_EQ(all.back(), "INDEX");
}

// One word is changed step by step and its flags pile up, so the later checks also show which flag
// wins over those set earlier.
TEST_F(ContextMenus, SpellingMenuPlanNamesItsMenuAndGeneratedItems) {
    TFakeSpelling spelling;
    spelling.Recent = {0x0407};
    spelling.Dictionaries = {"/home/u/.config/velmoran/Custom.dic", "/tmp/R&D.dic"};
    SetSpellingMenuSource(&spelling);
    TCheckedWord word = spelling.CheckWordAtCaret(*doc_);
    // Set by hand, because the fake's own verdict would depend on where the caret happens to be.
    word.Misspelt = true;
    const TDocPosition back{1, 4, 0, 0}; // inside the hyperlink
    TSpellingMenuPlan plan = PlanSpellingMenu(*doc_, word, back);
    EXPECT_EQ(plan.MenuName, "MSPLTWRD");
    EXPECT_EQ(plan.Suggestions, (std::vector<std::string>{"plan", "plane", "plains"}));
    // The entries are indexed below, so a wrong count has to stop the test here.
    ASSERT_EQ(plan.Languages.size(), 2u); // the recent one, then the word's own, checked
    // The ampersand is doubled because a single one in a menu caption marks the access key.
    EXPECT_EQ(plan.Languages[0].Caption, "Salt && Pepper");
    EXPECT_FALSE(plan.Languages[0].Checked);
    EXPECT_TRUE(plan.Languages[1].Checked);
    // A dictionary is shown by its file name without folder or extension, with ampersands doubled
    // as in the language names.
    EXPECT_EQ(plan.Dictionaries, (std::vector<std::string>{"Custom", "R&&D"}));
    // The sections come from the position passed in, not from the word in paragraph 0. The leading
    // empty entry sets them apart from the spelling items.
    EXPECT_EQ(plan.Sections, (Sections{"", "HLINK"}));
    EXPECT_EQ(doc_->Caret.Par, 1) << "the caret goes back to the position";

    word.Suggestions.clear();
    EXPECT_EQ(PlanSpellingMenu(*doc_, word, back).MenuName, "MSPLTWRD_NOSUGG");
    // Misspelt is still true, so the missing checker takes precedence over it.
    word.NoChecker = true;
    EXPECT_EQ(PlanSpellingMenu(*doc_, word, back).MenuName, "NOSPELLCHECKER");
    // NoChecker stays set as well, and the doubled word still decides the menu.
    word.Doubled = true;
    plan = PlanSpellingMenu(*doc_, word, {2, 9, 0, 0});
    EXPECT_EQ(plan.MenuName, "DBLDWRD");
    // Recent still holds a language, yet this menu offers none.
    EXPECT_TRUE(plan.Languages.empty());
    EXPECT_EQ(plan.Sections, (Sections{"", "FOOTNOTE"}));
    // Without any spelling tools the menu says there is no checker.
    SetSpellingMenuSource(nullptr);
    EXPECT_EQ(PlanSpellingMenu(*doc_, TCheckedWord{}, back).MenuName, "NOSPELLCHECKER");
}

TEST_F(ContextMenus, KeyboardMenuPutsTheCaretInsideTheSelection) {
    doc_->SetSelection(0, 0, 0, 5, 0);
    doc_->SetCaret(2, 1);
    PrepareKeyboardContextMenu(*doc_);
    EXPECT_EQ(doc_->Caret.Par, 0);
    // The selection ends at 5, so 4 puts the caret before the last selected character instead of
    // on the boundary, where it would no longer be inside.
    EXPECT_EQ(doc_->Caret.Offset, 4);
    EXPECT_TRUE(doc_->HasSelection());
}

} // namespace
} // namespace vel
