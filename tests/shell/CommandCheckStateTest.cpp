/*
 * Checks whether commands show as checked, unchecked or mixed when TCommandManager::GetCheckState
 * is asked by id. The answers come from several sources: the global options, the mode of the main
 * form, the command document with its selection, and the Format Brush. A test about a document
 * first makes it the command document with WithDocument, then builds its contents, places the
 * selection with Select and reads the result with State. The global options and brush state are
 * shared by the process, so the fixture saves and restores them.
 */
#include "shell/Command.h"

#include "core/Settings.h"
#include "engine/model/AutoList.h"
#include "engine/model/CompoundFragment.h"
#include "engine/model/Document.h"
#include "engine/model/FormatBrush.h"
#include "engine/model/Section.h"
#include "tests/engine/SampleDocuments.h"

#include <gtest/gtest.h>

#include <functional>
#include <utility>

namespace vel {
namespace {

// A bulleted list and a multi-level numbered one. GCC 12 takes the inlined assignment of the
// bullet's level text for an overlapping copy (a known false -Wrestrict).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
std::pair<TAutoList*, TAutoList*> TwoLists(test::DocBuilder& b) {
    TAutoList* bullets = b.BulletList();
    TAutoList* numbers = b.NumberedList();
    // Kind 0 makes this the multi-level list, the sort for which the outline button 9322 can be
    // checked. The bullets keep the kind the builder gave them.
    numbers->KindByte = 0;
    return {bullets, numbers};
}
#pragma GCC diagnostic pop

// Starts without a command document, because one test needs to see the answers when there is none;
// the others call WithDocument.
class CheckStateTest : public ::testing::Test {
protected:
    CheckStateTest() : saved(Options()), brush(FormatBrushState()) {}
    ~CheckStateTest() override {
        Options() = saved;
        FormatBrushState() = brush;
        // Popping is tied to the flag, since a test that pushed nothing has nothing of its own to
        // take off the stack.
        if (pushed) PopCommandDocument();
    }
    void WithDocument() {
        PushCommandDocument(&doc);
        pushed = true;
    }
    TCheckState State(int32_t id) { return manager.GetCheckState(id); }
    // The characters from (p0, o0) up to (p1, o1) selected; only the caret there when the
    // two are the same.
    void Select(int32_t p0, int32_t o0, int32_t p1, int32_t o1) {
        // The caret stands at the end of the range, and is set before the format is refreshed
        // because a bare caret takes the format of its place.
        doc.Caret = {p1, o1, 0, 0};
        if (p0 == p1 && o0 == o1)
            doc.Selection->Clear();
        else
            doc.Selection->SetSingle(p0, o0, p1, o1);
        doc.UpdateSelectionFormat(); // as every change of the selection does
    }
    // A document of one paragraph made of the runs.
    void OneParagraph(const test::RunBuilder& run) {
        // A builder starts the document afresh, so a test may call this repeatedly and find the
        // new text in paragraph 0 each time.
        test::DocBuilder b(doc);
        b.Add(run);
        b.Finish();
    }
    // A document of paragraphs with the formats, each holding "text".
    void Paragraphs(std::initializer_list<TParFormat> formats) {
        test::DocBuilder b(doc);
        for (const TParFormat& f : formats)
            b.Para("text", &f);
        b.Finish();
    }

    TOptions saved;
    TFormatBrushState brush;
    TCommandManager manager;
    TDoc doc;
    bool pushed = false;
};

TEST_F(CheckStateTest, OptionsAndModesDecideTheirToggles) {
    struct TCase {
        const char* Name;
        // Makes the one change the case is about, in the options or in the manager.
        std::function<void(TOptions&, TCommandManager&)> Set;
        // The second id guards against a rule that answers yes too freely. With NavObjType at 12,
        // for example, 4242 is checked and 4230 must not be.
        int32_t Checked, Unchecked;
    };
    const TCase cases[] = {
        {"editor mode", [](TOptions&, TCommandManager& m) { m.MainFormMode = mmMagnifyingGlass; },
         703, 700},
        {"Format Brush palette item", [](TOptions&, TCommandManager& m) { m.MainFormMode = 2; },
         15830, 701},
        {"spelling as you type", [](TOptions& o, TCommandManager&) { o.SpellcheckFlags2 = 0x80; },
         825, 828},
        {"browse object", [](TOptions& o, TCommandManager&) { o.Internal.NavObjType = 12; }, 4242,
         4230},
        {"bookmarks by location",
         [](TOptions& o, TCommandManager&) { o.Internal.InternalFlags = 0; }, 4535, 4534},
        {"index entries alphabetically",
         [](TOptions& o, TCommandManager&) { o.Internal.InternalFlags = 0x40000; }, 5315, 5316},
        {"instance highlighting on, previews off",
         [](TOptions& o, TCommandManager&) { o.Edit.EditFlags = 0x80000; }, 5800, 5803},
        {"exact instances", [](TOptions& o, TCommandManager&) { o.Edit.EditFlags = 0x20000; }, 5801,
         5802},
        {"special symbols", [](TOptions& o, TCommandManager&) { o.View.ViewFlags = 0x40; }, 6000,
         6020},
        {"toolbars hidden automatically",
         [](TOptions& o, TCommandManager&) { o.View.Toolbars = 2; }, 6072, 6071},
        {"classic toolbars", [](TOptions& o, TCommandManager&) { o.View.ToolbarStyle = 1; }, 6079,
         6078},
        {"vertical scroll bar only",
         [](TOptions& o, TCommandManager&) { o.NormalView.ScrollBars = 2; }, 6081, 6080},
        {"document bar on the left", [](TOptions& o, TCommandManager&) { o.View.DocBarAlign = 3; },
         6123, 6121},
        {"a switched-off Control Board page",
         [](TOptions& o, TCommandManager&) { o.View.DisabledControlBoardTabs = 1 << 4; }, 6475,
         6474},
        {"Control Board on the right",
         [](TOptions& o, TCommandManager&) { o.View.ControlBoardAlign = 4; }, 6506, 6505},
        {"document map depth", [](TOptions& o, TCommandManager&) { o.View.DocMap_Lvls = 8; }, 6528,
         6520},
        {"stacked side by side",
         [](TOptions& o, TCommandManager&) { o.Internal.InternalFlags = 0x80000; }, 90402, 90403},
        {"Full Screen",
         [](TOptions&, TCommandManager& m) { m.Environment.FullScreen = [] { return true; }; },
         7000, 90400},
    };
    for (const TCase& c : cases) {
        TOptions& o = Options();
        // Every case begins with the saved options and a new manager, so a setting from the case
        // before cannot decide the result.
        o = saved;
        TCommandManager m;
        c.Set(o, m);
        EXPECT_EQ(m.GetCheckState(c.Checked), csChecked) << c.Name;
        EXPECT_EQ(m.GetCheckState(c.Unchecked), csUnchecked) << c.Name;
    }
    EXPECT_EQ(State(800), csUnchecked) << "no rule";
}

TEST_F(CheckStateTest, WithoutADocumentFormatTogglesAreNeverMixed) {
    // No document has been pushed, so these commands have no format to read. They must still give
    // an answer, and it is unchecked, not mixed.
    for (int32_t id : {290, 875, 5350, 6174, 7200, 7300, 7340, 8100, 8101, 8120, 9080, 9180, 9270,
                       9320, 9322, 12120, 12160, 12180, 16190})
        EXPECT_EQ(State(id), csUnchecked) << id;
}

TEST_F(CheckStateTest, FontTogglesReadTheSelectionsFormat) {
    WithDocument();
    using test::RunBuilder;
    // An attribute holds for all text added after it until it is set again. Italic, the underline
    // and the vertical position therefore cover the whole paragraph, while bold covers only its
    // first four characters.
    OneParagraph(RunBuilder()
                     .Attr(cfItalic, 1)
                     .Attr(cfUnderline, 2) // words only
                     .Attr(cfVertPos, 2)
                     .Attr(cfBold, 1)
                     .Text("bold")
                     .Attr(cfBold, 0)
                     .Text(" plain")
                     .ParMark());
    Select(0, 0, 0, 10); // bold and regular text
    EXPECT_EQ(State(12120), csMixed);
    EXPECT_EQ(State(12140), csChecked);
    // An underline command answers to its own kind, not to underlining as such: value 2 checks
    // 12161 and leaves 12160 off, and value 27 below checks 12169.
    EXPECT_EQ(State(12160), csUnchecked) << "single underline only";
    EXPECT_EQ(State(12161), csChecked);
    EXPECT_EQ(State(12180), csUnchecked);
    EXPECT_EQ(State(12200), csChecked);
    EXPECT_EQ(State(12170), csUnchecked);
    Select(0, 0, 0, 4);
    EXPECT_EQ(State(12120), csChecked);
    // With nothing selected, the format at the caret decides: position 2 is inside "bold" and
    // position 6 inside " plain".
    Select(0, 2, 0, 2);
    EXPECT_EQ(State(12120), csChecked) << "the caret inside the bold word";
    Select(0, 6, 0, 6);
    EXPECT_EQ(State(12120), csUnchecked);

    OneParagraph(RunBuilder().Attr(cfUnderline, 27).Text("wave").ParMark());
    Select(0, 0, 0, 4);
    EXPECT_EQ(State(12169), csChecked);
    EXPECT_EQ(State(12160), csUnchecked);
    OneParagraph(RunBuilder().Text("none").ParMark());
    Select(0, 0, 0, 4);
    EXPECT_EQ(State(12169), csUnchecked);
    // Both letters are underlined, but in different ways, so the selection has no single underline
    // value and the button is neither on nor off.
    OneParagraph(
        RunBuilder().Attr(cfUnderline, 1).Text("a").Attr(cfUnderline, 3).Text("b").ParMark());
    Select(0, 0, 0, 2);
    EXPECT_EQ(State(12165), csMixed);
}

TEST_F(CheckStateTest, ParagraphTogglesReadTheSelectionsFormat) {
    WithDocument();
    TParFormat justified = DefaultParFormat;
    justified[paAlignment] = 3;
    justified[paKeepWithNext] = 1;
    justified[paContextualSpacing] = 1;
    justified[paLineSpacingMultiple] = 1;
    // With the multiple switched on, 240 stands for one line, so 360 means 1.5 lines and 480
    // further down means double spacing.
    justified[paLineSpacing] = 360;
    // Differs from the first paragraph in contextual spacing alone, so only that toggle, 9274, may
    // turn mixed while alignment, keep with next and line spacing stay checked.
    TParFormat spaced = justified;
    spaced[paContextualSpacing] = 0;
    Paragraphs({justified, spaced});
    Select(0, 0, 1, 2);
    EXPECT_EQ(State(9083), csChecked);
    EXPECT_EQ(State(9080), csUnchecked);
    EXPECT_EQ(State(9270), csChecked);
    EXPECT_EQ(State(9274), csMixed);
    EXPECT_EQ(State(9200), csChecked);
    Select(0, 0, 0, 2);
    EXPECT_EQ(State(9274), csChecked);

    TParFormat exact = justified;
    // The number is still 360, but without the multiple it is a fixed height, so none of the three
    // line spacing buttons may claim it.
    exact[paLineSpacingMultiple] = 0; // 1.5 lines written as an exact value
    TParFormat doubled = justified;
    doubled[paLineSpacing] = 480;
    doubled[paAlignment] = 0;
    Paragraphs({exact, justified, doubled});
    Select(0, 1, 0, 1);
    for (int32_t id : {9180, 9200, 9220})
        EXPECT_EQ(State(id), csUnchecked) << id;
    // The two paragraphs have spacings of 360 and 480 and alignments of 3 and 0. Nothing is common
    // to both, so the spacing and alignment buttons show mixed.
    Select(1, 0, 2, 3);
    EXPECT_EQ(State(9220), csMixed);
    EXPECT_EQ(State(9081), csMixed);
}

TEST_F(CheckStateTest, ListButtonsFollowTheListLevel) {
    WithDocument();
    test::DocBuilder b(doc);
    const auto [bullets, numbers] = TwoLists(b);
    // A null list gives handle 0, which is a paragraph outside any list. Levels count from 0.
    auto inList = [](const TAutoList* list, int32_t level) {
        TParFormat f = DefaultParFormat;
        f[paList] = list ? static_cast<int32_t>(list->Handle()) : 0;
        f[paListLevel] = level;
        return f;
    };
    // Paragraph 0 is plain, 1 is a bullet, and 2 and 3 are levels 0 and 1 of the numbered list;
    // the selections below refer to these indexes.
    for (const TParFormat& f :
         {inList(nullptr, 0), inList(bullets, 0), inList(numbers, 0), inList(numbers, 1)})
        b.Para("item", &f);
    b.Finish();

    Select(0, 1, 0, 1);
    EXPECT_EQ(State(9320), csUnchecked);
    EXPECT_EQ(State(9322), csUnchecked);
    Select(1, 1, 1, 1);
    EXPECT_EQ(State(9320), csChecked);
    EXPECT_EQ(State(9321), csUnchecked);
    EXPECT_EQ(State(9322), csUnchecked) << "a single-level list";
    Select(2, 1, 2, 1);
    EXPECT_EQ(State(9321), csChecked);
    EXPECT_EQ(State(9322), csChecked);
    Select(2, 0, 3, 2); // levels 0 and 1 of one list
    // The bullet button goes by list and level together, so two levels make it mixed even though
    // neither paragraph has a bullet.
    EXPECT_EQ(State(9320), csMixed);
    EXPECT_EQ(State(9322), csChecked) << "the level does not matter to the outline button";
    // Now two different lists are selected, a bulleted and a multi-level one, and the outline
    // button turns mixed as well.
    Select(1, 0, 2, 2);
    EXPECT_EQ(State(9322), csMixed);
}

TEST_F(CheckStateTest, TheFormatBrushShowsItsOwnFormatForItsCommands) {
    WithDocument();
    OneParagraph(test::RunBuilder().Text("plain").ParMark());
    Select(0, 1, 0, 1);
    // The document's text is not bold, so a checked bold button can come only from the brush.
    FormatBrushState().CharFormat[cfBold] = 1;
    FormatBrushState().ParFormat[paAlignment] = UNDEFINED_VALUE;
    manager.MainFormMode = mmFormatBrush;
    EXPECT_EQ(State(12120), csChecked);
    EXPECT_EQ(State(9082), csMixed) << "excluded from the brush";
    EXPECT_EQ(State(800), csUnchecked) << "not a brush command";
    // Back in the normal mode the same commands read the document again, although the brush still
    // holds its bold.
    manager.MainFormMode = mmNormal;
    EXPECT_EQ(State(12120), csUnchecked);
    EXPECT_EQ(State(9080), csChecked);
}

TEST_F(CheckStateTest, DocumentStateToggles) {
    WithDocument();
    // The views form a group: with mode 2, command 8102 is checked and 8101 is not.
    doc.ViewMode = 2;
    doc.Hyphenation.Automatic = 1;
    doc.SpotlightView = 1;
    EXPECT_EQ(State(8102), csChecked);
    EXPECT_EQ(State(8101), csUnchecked);
    EXPECT_EQ(State(875), csChecked);
    EXPECT_EQ(State(8120), csChecked);
    EXPECT_EQ(State(290), csUnchecked);

    // Zoom: the kind, and for kind 0 the percent too; 6175 and beyond never.
    doc.SetZoomAndMode(100, 0);
    EXPECT_EQ(State(6174), csChecked);
    // The kind is still 0, but the percent no longer matches the 100 that 6174 stands for.
    doc.SetZoomAndMode(120, 0);
    EXPECT_EQ(State(6174), csUnchecked);
    // For kind 3 the percent plays no part: 120 is the same as before, and 6172 is checked because
    // of the kind.
    doc.SetZoomAndMode(120, 3);
    EXPECT_EQ(State(6172), csChecked);
    EXPECT_EQ(State(6170), csUnchecked);
    EXPECT_EQ(State(6175), csUnchecked);
}

TEST_F(CheckStateTest, SameAsPreviousIsCheckedForAnInheritedHeader) {
    WithDocument();
    test::DocBuilder b(doc);
    b.Para("body");
    TField* header = b.HeaderFooter({"header"});
    b.Finish();
    EXPECT_EQ(State(7340), csUnchecked) << "no header edited";
    doc.EditedHeaderFooter = header;
    // The answer depends on the document passed in, so the main text counts as hidden for this
    // document alone.
    manager.Environment.MainTextHidden = [&](const TDoc& d) { return &d == &doc; };
    EXPECT_EQ(State(7200), csChecked);
    EXPECT_EQ(State(7300), csChecked);
    // The section has no header of its own in its slots, so the header being edited must be
    // inherited from an earlier one, and "same as previous" is checked. Putting it into the
    // section's slot below makes it the section's own and unchecks the command.
    doc.PageSections.assign(1, doc.Sections[0].get());
    EXPECT_EQ(State(7340), csChecked) << "the caret's section does not hold it";
    doc.Sections[0]->HeaderFooter[hfOddHeader] = header;
    EXPECT_EQ(State(7340), csUnchecked);
    doc.EditedHeaderFooter = nullptr;
}

TEST_F(CheckStateTest, HeaderRowsOfTheSelectedRowsAllSetNoneOrMixed) {
    WithDocument();
    // Handlers that do nothing cover all command blocks, so that 16190 counts as available and its
    // state comes from the rows.
    for (const TCommandBlockRange& block : CommandBlockRanges)
        manager.RegisterHandler({block.First, block.Last, [](int32_t) {}, {}});
    test::DocBuilder b(doc);
    TTableRow* first = b.Row({1000, 2000});
    b.Cells(first, {"a", "b"});
    TTableRow* second = b.Row({1000, 2000});
    b.Cells(second, {"c", "d"});
    b.Finish();
    first->Format.HeadingRow = 1;

    // Without a selection the row of the caret is the one that counts, and the first row is a
    // heading row.
    doc.Caret = {0, 0, 0, 0};
    EXPECT_EQ(State(16190), csChecked) << "the caret's row";
    doc.Selection->SetSingle(0, 0, 4, 1); // from the first row into the second
    EXPECT_EQ(State(16190), csMixed);
    // The hint explains the mixed state in words, as the button alone cannot say why it is neither
    // on nor off.
    EXPECT_NE(manager.GetCommandRichHint(16190).Text.find(
                  "^p^pThe table selection contains a mix of header rows and non-header rows."),
              std::string::npos);
    second->Format.HeadingRow = 1;
    EXPECT_EQ(State(16190), csChecked);
    first->Format.HeadingRow = second->Format.HeadingRow = 0;
    EXPECT_EQ(State(16190), csUnchecked);

    // Unavailable: never checked.
    first->Format.HeadingRow = 1;
    doc.Selection->Clear();
    // The caret is in a heading row again, which was enough for a check mark above. The refusing
    // rule takes precedence and the command shows unchecked.
    manager.SetEnablingRule(cbObjects, [this](int32_t) { return manager.Refuse(93); });
    EXPECT_EQ(State(16190), csUnchecked);
}

} // namespace
} // namespace vel
