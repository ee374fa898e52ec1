// The Sections page without a window: which section it highlights and when it fills its list
// again, its links' hints, and the actions on sections and their headers and footers, read
// on small documents.

#include "panels/SectionPage.h"

#include "engine/layout/Box.h"
#include "engine/model/CompoundFragment.h"
#include "engine/model/Document.h"
#include "engine/model/DocumentFlags.h"
#include "engine/model/Field.h"
#include "engine/model/Paragraph.h"
#include "engine/ops/Operation.h"
#include "panels/PanelServices.h"
#include "panels/SectionDescription.h"
#include "tests/engine/EditFixture.h"
#include "tests/engine/RtfTestSupport.h"
#include "ui/MessageBox.h"

#include <gtest/gtest.h>

#include <sstream>

namespace vel::test {
namespace section_page_test {

// Fixture for calling the page's functions directly. What they ask the user lands in Box and what
// they ask of the program lands in Services, so a test can check both without a window.
// RtfReaderTest supplies Read, which turns RTF into a document.
class SectionPageTest : public RtfReaderTest {
protected:
    void SetUp() override {
        SetMessageBoxService(&Box);
        SetPanelServices(&Services);
    }
    void TearDown() override {
        // The two services were registered as pointers to members of this fixture, and gtest
        // destroys the fixture after each test. Clearing them here keeps the registration from
        // outliving what it points to.
        SetMessageBoxService(nullptr);
        SetPanelServices(nullptr);
    }

    // A document that records its operations as a document window's does.
    std::unique_ptr<TDoc> Doc(std::string_view body) {
        // The body is placed inside a minimal RTF group with one font, and the closing brace is
        // added here. A body must therefore balance its own braces and bring no header of its own.
        auto doc = Read(std::string(R"({\rtf1\ansi\deff0{\fonttbl{\f0 Arial;}})") +
                        std::string(body) + "}");
        doc->SetFlag(flHidden, false);
        doc->ViewMode = 0;
        // The tests index SectionsByPosition as soon as they have the document, so the ranges are
        // brought up to date before it is handed out.
        doc->UpdateSectionRanges();
        return doc;
    }
    static std::string Text(TDoc& doc, int32_t paragraph) {
        const TPar* p = doc.GetParagraph(paragraph);
        if (!p) return {};
        // The range stops one short of CharCount(), because the count includes the character that
        // ends the paragraph. For "One" the count is 4, and offsets 0 to 3 give just the three
        // letters. A paragraph that does not exist gives an empty string.
        std::string text =
            doc.GetRangeTextAnsi({{paragraph, 0, 0, 0}, {paragraph, p->CharCount() - 1, 0, 0}});
        return text;
    }
    // Refreshes the ranges before counting, so it is also the call to make after an edit or undo,
    // before SectionsByPosition is indexed again. One test calls it for the refresh alone and
    // ignores the number.
    static int32_t Sections(TDoc& doc) {
        doc.UpdateSectionRanges();
        return static_cast<int32_t>(doc.SectionsByPosition.size());
    }

    // Answers must be filled before the call that asks. Asked keeps growing through a test, so the
    // sizes checked later include the earlier questions. Services.Requests accumulates in the same
    // way.
    TRecordingMessageBox Box;
    TRecordingPanelServices Services;
};

// Each section holds one paragraph, so section and paragraph positions agree: "One" is 0, "Two" is
// 1 and "Three" is 2. Many expectations below use one number for both, which stops working if a
// section gains a paragraph.
constexpr char kThreeSections[] = R"(\pard One\sect\sectd\pard Two\sect\sectd\pard Three\par)";

TEST_F(SectionPageTest, TheRememberedSectionWinsElseTheCursorDecides) {
    struct Case {
        const char* name;
        int32_t remembered;  // index of the remembered section, -1 none, -2 a stale handle
        TDocRange selection; // empty: a caret at its start
        int32_t topIndex;    // remembered top row
        int32_t expected;    // highlighted position
        int32_t expectedTop;
    };
    // The plan is asked for with 2 as its fourth argument, and the expected top rows fit a list
    // two rows high. Highlighting row 2 from top row 0 moves the top to 1, so rows 1 and 2 show;
    // highlighting row 0 from top row 2 moves it back to 0. With nothing highlighted the top stays
    // where it was.
    const Case cases[] = {
        {"remembered", 0, {{2, 1, 0, 0}, {2, 1, 0, 0}}, 0, 0, 0},
        {"caret in the third section", -1, {{2, 1, 0, 0}, {2, 1, 0, 0}}, 0, 2, 1},
        {"caret above the top row", -1, {{0, 1, 0, 0}, {0, 1, 0, 0}}, 2, 0, 0},
        {"selection over two sections", -1, {{0, 1, 0, 0}, {1, 1, 0, 0}}, 0, -1, 0},
        {"a handle of another document", -2, {{1, 1, 0, 0}, {1, 1, 0, 0}}, 0, 1, 0},
    };
    // Lends a handle that belongs to no section of the document under test. It comes from section
    // 0 while that case's caret is in section 1, so the expected 1 can only come from the caret.
    auto other = Doc(kThreeSections);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto doc = Doc(kThreeSections);
        ASSERT_EQ(Sections(*doc), 3);
        TSectionPageState state;
        state.TopIndex = c.topIndex;
        if (c.remembered >= 0)
            doc->PanelItems.Section = doc->SectionsByPosition[c.remembered]->Handle();
        if (c.remembered == -2) doc->PanelItems.Section = other->SectionsByPosition[0]->Handle();
        // Rows whose selection stays in one paragraph are treated as carets: only the start is
        // used and the selection is cleared. A new row meant to select within a single paragraph
        // would not be set up as written.
        if (c.selection.Start.Par == c.selection.End.Par) {
            doc->SetCaret(c.selection.Start.Par, c.selection.Start.Offset);
            doc->Selection->Clear();
        } else {
            doc->Selection->SetSingle(c.selection.Start.Par, c.selection.Start.Offset,
                                      c.selection.End.Par, c.selection.End.Offset);
        }
        const TSectionPagePlan plan = PlanSectionsPage(*doc, state, {}, 2, 0);
        EXPECT_EQ(plan.Highlighted, c.expected);
        EXPECT_EQ(plan.TopIndex, c.expectedTop);
        EXPECT_TRUE(plan.Refill) << "an empty list is filled";
        ASSERT_EQ(plan.Items.size(), 3u);
        if (c.expected < 0) {
            // The hex escape ends at "<" because that is not a hex digit. If the text after it
            // began with a digit or a letter from a to f, that character would be read as part of
            // the escape.
            EXPECT_EQ(plan.Text, "\x0E<No section selected>");
        } else {
            std::string description;
            // The expected text comes from the description builder itself, called with the same
            // last argument as the plan. This row therefore checks that the plan describes the
            // right section, not how the description is worded.
            ASSERT_TRUE(BuildSectionDescription(description, *doc, c.expected, 0));
            EXPECT_EQ(plan.Text, description);
        }
    }
}

TEST_F(SectionPageTest, AListThatShowsTheSameIsLeftAloneAndARefreshWithNothingNewIsSkipped) {
    auto doc = Doc(kThreeSections);
    TSectionPageState state;
    doc->PanelItems.Section = doc->SectionsByPosition[1]->Handle();
    TSectionListShown shown;
    const TSectionPagePlan first = PlanSectionsPage(*doc, state, shown, 5, 0);
    // Copying the items, the selection and the top row from the first plan imitates a list that
    // has just been filled from it. Planning again must then find no difference, and changing the
    // selection alone must be enough to refill.
    shown.Items = first.Items;
    shown.Selected = first.Highlighted;
    shown.TopIndex = first.TopIndex;
    EXPECT_FALSE(PlanSectionsPage(*doc, state, shown, 5, 0).Refill);
    shown.Selected = 0;
    EXPECT_TRUE(PlanSectionsPage(*doc, state, shown, 5, 0).Refill) << "another item selected";

    const TSectionPageStamp stamp = SectionPageStamp(*doc, 0, 5);
    EXPECT_EQ(SectionPageStamp(*doc, 0, 5), stamp);
    // The stamp taken earlier is compared with one taken after the counter moves, so an edit alone
    // makes it differ. The last check takes both of its stamps after the change, leaving the
    // second argument as the only difference between them.
    ++doc->ChangeCounter; // an edit, as typing makes
    EXPECT_FALSE(SectionPageStamp(*doc, 0, 5) == stamp);
    EXPECT_FALSE(SectionPageStamp(*doc, 1, 5) == SectionPageStamp(*doc, 0, 5)) << "a group opened";
}

TEST_F(SectionPageTest, LinksHaveTheirHintsAndCursors) {
    // Ids 16 to 39 fit the pattern the later tests use, four actions for each header or footer
    // slot. For example 25 is 16 + 4 * 2 + 1, viewing a footer, and 39 is 16 + 4 * 5 + 3, deleting
    // one. Ids without a hint give an empty string.
    const std::pair<int32_t, const char*> hints[] = {
        {6, "Click to change break type"},
        {8, "Click to change column settings of highlighted section"},
        {9, "Click to change paper format of highlighted section"},
        {10, "Click to change page margins of highlighted section"},
        {15, "Click to change page numbering options of highlighted section"},
        {16, "Click to create header for highlighted section"},
        {25, "Click to view footer"},
        {34, "Click to create own header for highlighted section"},
        {39, "Click to delete footer"},
        {43, "Click to change the footnote/endnote options"},
        {46, "Click to highlight Section 3"},
        {3, ""},
        {40, ""},
    };
    for (const auto& [id, hint] : hints)
        EXPECT_EQ(SectionLinkHint(id), hint) << id;
    for (int32_t id : {0, 5, 11, 14, 40, 41})
        EXPECT_TRUE(SectionLinkSwitchesInPlace(id)) << id;
    for (int32_t id : {6, 10, 15, 16, 39, 42, 44})
        EXPECT_FALSE(SectionLinkSwitchesInPlace(id)) << id;
}

TEST_F(SectionPageTest, SwitchesApplyToTheSectionOnlyAsOneUndoStep) {
    auto doc = Doc(kThreeSections);
    const TSectionPageActions actions;
    // The second argument is the section's position, counted from zero. Both neighbours are
    // checked as well, since a switch that reached the whole document would still pass the first
    // expectation.
    RunSectionLink(*doc, 1, slDifferentFirstPage, 0, 0, actions);
    EXPECT_TRUE(doc->SectionsByPosition[1]->PageSetup.DifferentFirstPage());
    EXPECT_FALSE(doc->SectionsByPosition[0]->PageSetup.DifferentFirstPage());
    EXPECT_FALSE(doc->SectionsByPosition[2]->PageSetup.DifferentFirstPage());
    ASSERT_TRUE(doc->CanUndo());
    EXPECT_STREQ(UndoName(doc->GetNewestOperation()->NameCode), "format sections");
    doc->Undo(true);
    EXPECT_FALSE(doc->SectionsByPosition[1]->PageSetup.DifferentFirstPage());
    // A single Undo has to leave nothing more to undo, which shows that the switch was recorded as
    // one step.
    EXPECT_FALSE(doc->CanUndo());
}

TEST_F(SectionPageTest, LinksOfASectionThatIsGoneDoNothing) {
    auto doc = Doc(kThreeSections);
    int32_t updates = 0;
    TSectionPageActions actions;
    actions.RequestUpdate = [&] { ++updates; };
    // The list's item no longer resolves: the click only refreshes.
    RunSectionLink(*doc, -1, slDifferentFirstPage, 0, 0, actions);
    EXPECT_EQ(updates, 1);
    EXPECT_FALSE(doc->CanUndo());
    // A section link past the list is no link at all.
    RunSectionLink(*doc, 0, slSectionBase + 4, 0, 0, actions);
    EXPECT_EQ(doc->PanelItems.Section, NO_HANDLE);
    // Section links count from one, so slSectionBase + 3 remembers the section at position 2,
    // while + 4 would need a fourth section. The remembered section follows the link and not the
    // position 0 passed as the highlighted one.
    RunSectionLink(*doc, 0, slSectionBase + 3, 0, 0, actions);
    EXPECT_EQ(doc->PanelItems.Section, doc->SectionsByPosition[2]->Handle());
    EXPECT_TRUE(Services.Requests.empty());
}

TEST_F(SectionPageTest, PaperAndMarginsOpenTheDialogOnTheirPageAndCancelChangesNothing) {
    auto doc = Doc(kThreeSections);
    // The number recorded with the page setup request is the dialog page: 1 for paper, 0 for
    // margins. For the break menu the recorded numbers are the two coordinates passed to the link,
    // 10 and 20. Requests are compared in the order of the clicks.
    RunSectionLink(*doc, 2, slPaper, 0, 0, {});
    RunSectionLink(*doc, 2, slMargins, 0, 0, {});
    RunSectionLink(*doc, 2, slEndnoteOptions, 0, 0, {});
    RunSectionLink(*doc, 2, slBreakBefore, 10, 20, {});
    EXPECT_EQ(Services.Requests, (std::vector<std::string>{
                                     "EditSectionPageSetup 1", "EditSectionPageSetup 0",
                                     "EditSectionNoteSettings 2", "ShowSectionBreakMenu 10 20"}));
    EXPECT_FALSE(doc->CanUndo());
    // The break before the third section: the caret stands on it.
    EXPECT_EQ(doc->Caret.Par, doc->SectionsByPosition[2]->FirstParagraph - 1);
    // The break is the last character of the paragraph before the section. Here that is "Two",
    // with a count of 4, so the caret stands at offset 3 of paragraph 1. The remembered section is
    // still the one after the break.
    EXPECT_EQ(doc->Caret.Offset, doc->GetParagraph(doc->Caret.Par)->CharCount() - 1);
    EXPECT_EQ(doc->PanelItems.Section, doc->SectionsByPosition[2]->Handle());
}

TEST_F(SectionPageTest, AFirstPageHeaderAsksForTheSwitchFirstAndNoChangesNothing) {
    auto doc = Doc(kThreeSections);
    const int32_t paragraphs = doc->ParagraphCount();
    Box.Answers = {mrNo};
    // A header or footer link is built as the first id, plus four times the slot, plus the action.
    // The question names the section counted from one, so position 1 appears in it as Section 2.
    RunSectionLink(*doc, 1, slHeaderFooterFirst + 4 * hfFirstHeader + hfaCreate, 0, 0, {});
    ASSERT_EQ(Box.Asked.size(), 1u);
    EXPECT_EQ(Box.Asked[0].Text,
              "You need to activate \"Different header and footer on the first page of Section 2\" "
              "before a First Page header can be created.\r\rWould you like Velmoran to activate "
              "this option for you?");
    EXPECT_FALSE(doc->CanUndo());
    // A header's text is held in paragraphs of the document, so an unchanged count shows that none
    // was left behind after the No.
    EXPECT_EQ(doc->ParagraphCount(), paragraphs);
    EXPECT_EQ(doc->SectionsByPosition[1]->HeaderFooter[hfFirstHeader], nullptr);
}

TEST_F(SectionPageTest, CreatingTheFirstHeaderGivesTheFirstSectionAllSix) {
    auto doc = Doc(kThreeSections);
    // The last argument selects between a blank text (false) and a copy of an earlier section's
    // (true). Creating it in section 1 also fills the slots of section 0, but section 2 stays
    // untouched. A slot already in use gives nullptr.
    TField* made = CreateSectionHeaderFooter(*doc, 1, hfOddHeader, false);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(doc->SectionsByPosition[1]->HeaderFooter[hfOddHeader], made);
    for (TField* slot : doc->SectionsByPosition[0]->HeaderFooter)
        EXPECT_NE(slot, nullptr);
    EXPECT_EQ(doc->SectionsByPosition[2]->HeaderFooter[hfOddFooter], nullptr);
    EXPECT_EQ(CreateSectionHeaderFooter(*doc, 1, hfOddHeader, false), nullptr) << "not twice";
    // One step takes it all back.
    doc->Undo(true);
    for (TField* slot : doc->SectionsByPosition[0]->HeaderFooter)
        EXPECT_EQ(slot, nullptr);
    EXPECT_EQ(doc->SectionsByPosition[1]->HeaderFooter[hfOddHeader], nullptr);
}

TEST_F(SectionPageTest, UndoingACreatedFooterGivesBackTheStyleSheetAsItWas) {
    auto doc = Doc(kThreeSections);
    // Reads the names afresh on each call, in sheet order. Comparing the lists therefore catches a
    // style that moved as well as one that was added or lost.
    auto names = [&] {
        std::vector<std::string> out;
        for (int32_t i = 0; i < doc->Styles->Count(); ++i)
            out.push_back(doc->Styles->Get(i)->Name);
        return out;
    };
    const std::vector<std::string> before = names();
    ASSERT_LT(doc->Styles->IndexOfBuiltIn(32), 0) << "the fixture has no Footer style";
    ASSERT_NE(CreateSectionHeaderFooter(*doc, 1, hfOddFooter, false), nullptr);
    EXPECT_GE(doc->Styles->IndexOfBuiltIn(32), 0) << "the new footer takes the Footer style";
    doc->Undo(true);
    EXPECT_EQ(names(), before);
    EXPECT_FALSE(doc->CanUndo());
    doc->Redo();
    // Redo has to bring back the styles along with the footer, and built-in 31 is expected beside
    // 32 although only a footer was asked for.
    EXPECT_GE(doc->Styles->IndexOfBuiltIn(31), 0);
    EXPECT_GE(doc->Styles->IndexOfBuiltIn(32), 0);
}

TEST_F(SectionPageTest, CreateOwnCopiesTheNearestEarlierSectionsText) {
    auto doc = Doc(R"({\header \pard First head\par}\pard One\sect\sectd)"
                   R"({\header \pard Second head\par}\pard Two\sect\sectd\pard Three\par)");
    ASSERT_EQ(Sections(*doc), 3);
    // Sections 0 and 1 both have a header and section 2 has none. Finding "Second head" shows that
    // the search goes backwards from the section and stops at the first header it meets.
    TField* made = CreateSectionHeaderFooter(*doc, 2, hfOddHeader, true);
    ASSERT_NE(made, nullptr);
    TDocRange range;
    ASSERT_TRUE(doc->GetFieldRange(made, range));
    EXPECT_EQ(Text(*doc, range.Start.Par), "Second head");
    EXPECT_TRUE(Box.Asked.empty());
}

TEST_F(SectionPageTest, CreateOwnWhoseCopyCannotBeReadSaysSoAndChangesNothing) {
    auto doc = Doc(R"({\header \pard First head\par}\pard One\sect\sectd\pard Two\par)");
    ASSERT_EQ(Sections(*doc), 2);
    // The earlier section names a text the document no longer holds.
    TField* kept = doc->SectionsByPosition[0]->HeaderFooter[hfOddHeader];
    ASSERT_NE(kept, nullptr);
    TField stray(fkHeaderFooter, 0, doc.get());
    doc->SectionsByPosition[0]->HeaderFooter[hfOddHeader] = &stray;
    // Taken after the slot was redirected, so the comparison below covers only what the failed
    // call did and not the test's own preparation.
    const std::string before = ModelDump(*doc);
    const size_t undoSteps = doc->UndoList.size();

    EXPECT_EQ(CreateSectionHeaderFooter(*doc, 1, hfOddHeader, true), nullptr);
    ASSERT_EQ(Box.Asked.size(), 1u);
    EXPECT_NE(Box.Asked[0].Text.find("could not be copied"), std::string::npos);
    EXPECT_EQ(ModelDump(*doc), before);
    EXPECT_EQ(doc->UndoList.size(), undoSteps);
    EXPECT_EQ(doc->SectionsByPosition[1]->HeaderFooter[hfOddHeader], nullptr);
    for (int32_t slot = 0; slot < HEADER_FOOTER_SLOTS; ++slot) {
        if (slot == hfOddHeader) continue;
        EXPECT_EQ(doc->SectionsByPosition[0]->HeaderFooter[static_cast<size_t>(slot)], nullptr)
            << "the first section is not filled up either";
    }
    // Locals are destroyed in reverse order, so stray goes before doc. Giving the slot its real
    // field back keeps the document from holding a pointer to a dead object while it is itself
    // destroyed.
    doc->SectionsByPosition[0]->HeaderFooter[hfOddHeader] = kept;
}

// The document's text and sections, without its style sheet: making a header first makes
// sure the header and footer styles exist, and they stay.
std::string TextAndSectionsDump(TDoc& doc) {
    std::string out;
    std::istringstream lines(ModelDump(doc));
    // getline removes the line end, so it is put back on each line that is kept. Lines that begin
    // with "style " are dropped.
    for (std::string line; std::getline(lines, line);)
        if (!line.starts_with("style ")) out += line + "\n";
    return out;
}

TEST_F(SectionPageTest, AHeaderNoPageWouldShowLeavesNoTraceAndAnUnusedOneIsPreviewed) {
    // Odd and even pages told apart: section 1 has one odd page, and the even page after it
    // is section 2's, with its own even header. Section 3 follows a continuous break with a footer
    // of its own that no page shows.
    auto doc = Doc(R"(\pard One\sect\sectd{\headerl \pard Even 2\par}\pard Two\sect\sectd\sbknone)"
                   R"({\footer \pard Foot 3\par})"
                   R"(\pard Three\par)");
    ASSERT_EQ(Sections(*doc), 3);
    // The switch is set directly on the sections, which records no operation, so the undo checks
    // below see only what the links did. It must come before PaginateAll, because which header a
    // page shows depends on it.
    for (TSection* section : doc->SectionsByPosition)
        section->PageSetup.SetFlagByte(1, true);
    doc->PaginateAll();
    TSectionPageActions actions;
    const std::string before = TextAndSectionsDump(*doc);

    RunSectionLink(*doc, 0, slHeaderFooterFirst + 4 * hfEvenHeader + hfaCreate, 0, 0, actions);
    EXPECT_EQ(doc->EditedHeaderFooter, nullptr);
    ASSERT_EQ(Box.Asked.size(), 1u);
    EXPECT_EQ(Box.Asked[0].Text,
              "This Header cannot be created because currently no page of the required type "
              "belongs to Section 1.\rPlease create the required page type for Section 1, and "
              "try again.");
    EXPECT_EQ(TextAndSectionsDump(*doc), before);
    EXPECT_FALSE(doc->CanUndo());
    EXPECT_FALSE(doc->CanRedo()) << "not even in the redo list";
    Sections(*doc);
    for (TField* slot : doc->SectionsByPosition[0]->HeaderFooter)
        EXPECT_EQ(slot, nullptr) << "nor the blank ones made with it";
    EXPECT_EQ(doc->PanelItems.Section, doc->SectionsByPosition[0]->Handle());

    // The last section's own footer, which no page shows, is previewed at once: the break
    // before it is continuous, so there is nothing to ask.
    RunSectionLink(*doc, 2, slHeaderFooterFirst + 4 * hfOddFooter + hfaView, 0, 0, actions);
    EXPECT_EQ(Box.Asked.size(), 1u);
    EXPECT_EQ(Services.Requests, std::vector<std::string>{"PreviewSectionDocument"});
    EXPECT_EQ(TextAndSectionsDump(*doc), before);
}

TEST_F(SectionPageTest, ViewingATextNoPageShowsAsksBeforeThePreviewOrSaysWhyNot) {
    // Section 2 follows a page break; its first-page footer waits for the first-page switch
    // and its even header for odd and even pages, which are off.
    auto doc = Doc(R"(\pard One\sect\sectd{\footerf \pard First foot\par}{\headerl \pard\par})"
                   R"(\pard Two\par)");
    ASSERT_EQ(Sections(*doc), 2);
    TSectionPageActions actions;
    const int32_t viewFirstFooter = slHeaderFooterFirst + 4 * hfFirstFooter + hfaView;
    Box.Answers = {mrNo};
    RunSectionLink(*doc, 1, viewFirstFooter, 0, 0, actions);
    ASSERT_EQ(Box.Asked.size(), 1u);
    EXPECT_EQ(Box.Asked[0].OptionalIndex, 44);
    EXPECT_NE(Box.Asked[0].Text.find("Would you like to preview the contents of this footer in "
                                     "a separate window?"),
              std::string::npos);
    EXPECT_TRUE(Services.Requests.empty()) << "No previews nothing";
    // The same link is run again with the other answer. Its question is the second one in Asked
    // and leads to a single preview request.
    Box.Answers = {mrYes};
    RunSectionLink(*doc, 1, viewFirstFooter, 0, 0, actions);
    EXPECT_EQ(Services.Requests, std::vector<std::string>{"PreviewSectionDocument"});

    // A blank text has nothing to preview: the message only says why it cannot be shown.
    RunSectionLink(*doc, 1, slHeaderFooterFirst + 4 * hfEvenHeader + hfaView, 0, 0, actions);
    // Three entries: the No, the Yes and this message. The even header holds only an empty
    // paragraph, so no preview is offered, and the request count stays at the one from the Yes.
    ASSERT_EQ(Box.Asked.size(), 3u);
    EXPECT_EQ(Box.Asked[2].Text.find("Would you like"), std::string::npos);
    EXPECT_NE(Box.Asked[2].Text.find("Currently, none of the document pages use this header."),
              std::string::npos);
    EXPECT_EQ(Services.Requests.size(), 1u);
    EXPECT_FALSE(doc->CanUndo());
}

TEST_F(SectionPageTest, DeletingAHeaderEmptiesItsSlotAndRemovesItsText) {
    auto doc = Doc(R"(\pard One\sect\sectd{\header \pard Own head\par}\pard Two\par)");
    ASSERT_EQ(Sections(*doc), 2);
    const int32_t paragraphs = doc->ParagraphCount();
    ASSERT_NE(doc->SectionsByPosition[1]->HeaderFooter[hfOddHeader], nullptr);
    ASSERT_TRUE(DeleteSectionHeaderFooter(*doc, 1, hfOddHeader));
    EXPECT_EQ(doc->SectionsByPosition[1]->HeaderFooter[hfOddHeader], nullptr);
    // The header's text is a single paragraph kept among the document's own, so removing it lowers
    // the count by exactly one. A slot emptied without removing the text would leave the count
    // unchanged.
    EXPECT_EQ(doc->ParagraphCount(), paragraphs - 1);
    doc->Undo(true);
    EXPECT_NE(doc->SectionsByPosition[1]->HeaderFooter[hfOddHeader], nullptr);
    EXPECT_EQ(doc->ParagraphCount(), paragraphs);
}

TEST_F(SectionPageTest, PagesStopShowingADeletedHeaderAtOnce) {
    auto doc = Doc(R"(\pard One\sect\sectd{\header \pard Own head\par}\pard Two\par)");
    doc->SetFlag(flHidden, false);
    doc->PaginateAll();
    const TField* header = doc->SectionsByPosition[1]->HeaderFooter[hfOddHeader];
    // Compares addresses only, so it can still be asked about the header after that has been
    // deleted. Following the undo, the slot is read again instead of reusing the old pointer,
    // since the restored field need not be the same object.
    const auto shows = [&doc](const TField* text) {
        for (const TPage* page : doc->Pages)
            if (page->HeaderObject == text) return true;
        return false;
    };
    ASSERT_TRUE(shows(header));
    ASSERT_TRUE(DeleteSectionHeaderFooter(*doc, 1, hfOddHeader));
    EXPECT_FALSE(shows(header)) << "no page keeps the deleted text";
    doc->Undo(true);
    EXPECT_TRUE(shows(doc->SectionsByPosition[1]->HeaderFooter[hfOddHeader]));
}

TEST_F(SectionPageTest, DeletingTheLastSectionKeepsItsPageSettingsForTheNewLastOne) {
    auto doc = Doc(R"(\pard One\sect\sectd\pard Two\sect\sectd\landscape\pgwsxn15840\pghsxn12240)"
                   R"(\pard Three\par)");
    ASSERT_EQ(Sections(*doc), 3);
    const TPageSetup last = doc->SectionsByPosition[2]->PageSetup;
    ASSERT_EQ(last[psWidth], 15840);
    ASSERT_TRUE(DeleteSectionAt(*doc, 2));
    ASSERT_EQ(Sections(*doc), 2);
    // Section 1 was read without a page size of its own, so the width of 15840 twips, 11 inches,
    // can only have come from the deleted last section. Undo has to return both the text and these
    // settings in one step.
    EXPECT_EQ(doc->SectionsByPosition[1]->PageSetup[psWidth], 15840);
    EXPECT_EQ(Text(*doc, 0), "One");
    EXPECT_EQ(Text(*doc, 1), "Two");
    EXPECT_STREQ(UndoName(doc->GetNewestOperation()->NameCode), "delete text");
    doc->Undo(true);
    ASSERT_EQ(Sections(*doc), 3);
    EXPECT_EQ(Text(*doc, 2), "Three");
    EXPECT_EQ(doc->SectionsByPosition[2]->PageSetup[psWidth], 15840);
    EXPECT_FALSE(doc->CanUndo()) << "one step";
}

TEST_F(SectionPageTest, DeletingAMiddleSectionLeavesItsNeighbours) {
    auto doc = Doc(kThreeSections);
    ASSERT_TRUE(DeleteSectionAt(*doc, 1));
    ASSERT_EQ(Sections(*doc), 2);
    EXPECT_EQ(Text(*doc, 0), "One");
    // "Three" moves up from paragraph 2 to paragraph 1, because the deleted section takes its
    // paragraph and its break with it.
    EXPECT_EQ(Text(*doc, 1), "Three");
    EXPECT_FALSE(DeleteSectionAt(*doc, 5)) << "past the list";
    auto single = Doc(R"(\pard Only\par)");
    EXPECT_FALSE(DeleteSectionAt(*single, 0)) << "a document keeps one section";
}

TEST_F(SectionPageTest, FindingTheHeadersPageBuildsNoPagesBeyondTheSection) {
    // A one-page first section before a long second one.
    std::string body = R"({\header \pard Head\par}{\headerl \pard Even\par}\pard One\sect\sectd)";
    // Forty forced page breaks make the second section far longer than the search needs. That
    // gives the bound of 20 pages below its meaning: a search that laid out the whole document
    // would go past it.
    for (int32_t i = 0; i < 40; ++i)
        body += R"(\pard Page\page)";
    body += R"(\pard End\par)";
    auto doc = Doc(body);
    ASSERT_EQ(Sections(*doc), 2);
    TField* odd = doc->SectionsByPosition[0]->HeaderFooter[hfOddHeader];
    TField* even = doc->SectionsByPosition[0]->HeaderFooter[hfEvenHeader];
    ASSERT_TRUE(odd && even);
    // The result is a page index counted from zero, -1 when no page shows the text, or -2 when the
    // callback stopped the search. Callers must tell the two negative results apart. An empty
    // callback lets the search run to its end.
    EXPECT_EQ(FindHeaderFooterPage(*doc, 0, odd, {}), 0);
    // Without different odd and even pages no page shows the even header: the search stops
    // once the pages have passed the section.
    EXPECT_EQ(FindHeaderFooterPage(*doc, 0, even, {}), -1);
    EXPECT_FALSE(doc->Pagination.Complete);
    EXPECT_LT(doc->Pages.size(), 20u);
    // Esc stops it too.
    EXPECT_EQ(FindHeaderFooterPage(*doc, 1, even, [] { return true; }), -2);
}

TEST_F(SectionPageTest, GoingToSelectingAndMergingActOnTheHighlightedSection) {
    auto doc = Doc(kThreeSections);
    doc->SetCaret(1, 2);
    GoToSection(*doc, 1, true);
    EXPECT_EQ(doc->Caret.Par, 1);
    EXPECT_EQ(doc->Caret.Offset, 2) << "15660 keeps a caret inside the section";
    GoToSection(*doc, 1, false);
    EXPECT_EQ(doc->Caret.Offset, 0) << "15675 goes to its start";
    // With true the caret stays put only if it is already in the section. Here it is in section 1,
    // so it moves to section 2.
    GoToSection(*doc, 2, true);
    EXPECT_EQ(doc->Caret.Par, 2);

    SelectSection(*doc, 1);
    ASSERT_TRUE(doc->HasSelection());
    const TDocRange selected = doc->Selection->GetItem(0);
    EXPECT_EQ(selected.Start.Par, 1);
    EXPECT_EQ(selected.Start.Offset, 0);
    EXPECT_EQ(selected.End.Par, 1);
    // The selection runs to the full CharCount(), so it takes in the section's break as well,
    // unlike Text, which stops one short. For "Two" that is offsets 0 to 4. The caret ends up at
    // the start of the selection.
    EXPECT_EQ(selected.End.Offset, doc->GetParagraph(1)->CharCount());
    EXPECT_EQ(doc->Caret.Par, 1);
    EXPECT_EQ(doc->Caret.Offset, 0);

    // True merges with the section before and false with the one after. Section 0 then covers
    // paragraphs 0 and 1, and "Three" becomes position 1, the last, which is why the next merge
    // forward from position 1 is refused.
    ASSERT_TRUE(MergeSection(*doc, 1, true));
    EXPECT_EQ(Sections(*doc), 2);
    EXPECT_EQ(doc->SectionsByPosition[0]->LastParagraph, 1) << "One and Two in one section";
    EXPECT_FALSE(MergeSection(*doc, 1, false)) << "no section after the last";
    EXPECT_FALSE(MergeSection(*doc, 0, true)) << "none before the first";
}

} // namespace section_page_test
} // namespace vel::test
