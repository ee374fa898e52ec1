// Entering and leaving header/footer editing on a laid-out document: the missing header and
// footer texts appear as one undo step in the Header and Footer styles, the caret goes into
// the edited text (typing lands there) and comes back where it was.

#include "tests/engine/StyledEditFixture.h"

#include "engine/layout/Box.h"
#include "engine/model/StyleSheet.h"
#include "engine/readers/LoadServices.h"
#include "engine/readers/rtf/RtfReader.h"
#include "ui/Tabs.h"

namespace vel::test {
namespace {

class HeaderFooterModeTest : public StyledEditTest {
protected:
    void SetUp() override {
        EditTest::SetUp();
        doc.ViewMode = 0;
        ASSERT_NE(StyleManager(), nullptr);
        StyleManager()->EnsureNormalStyle(*doc.Styles);
        Para("First body line");
        Para("Second");
        doc.PaginateAll();
        doc.SetCaret(1, 3);
    }
    void TearDown() override {
        doc.EditedHeaderFooter = nullptr;
        doc.EditedPage = -1;
        EditTest::TearDown();
    }
    std::string StyleNameOf(int32_t paragraph) const {
        const TStyle* style = doc.Styles->Get(doc.GetParagraph(paragraph)->Format[paStyle]);
        return style ? style->Name : "<none>";
    }
};

TEST_F(HeaderFooterModeTest, EnteringCreatesTheSixTextsAsOneUndoStep) {
    const size_t undoBefore = doc.UndoList.size();
    doc.ToggleHeaderFooterMode(nullptr, 0);

    const TSection& section = *doc.GetSectionOfParagraph(0);
    ASSERT_EQ(doc.StoryCounts[3], 6);
    for (size_t k = 0; k < HEADER_FOOTER_SLOTS; ++k) {
        SCOPED_TRACE(k);
        TField* holder = section.HeaderFooter[k];
        ASSERT_NE(holder, nullptr);
        TDocRange range;
        ASSERT_TRUE(doc.GetFieldRange(holder, range));
        EXPECT_EQ(range.Start.Par, range.End.Par);
        EXPECT_EQ(doc.GetStoryOfParagraph(range.Start.Par), 3);
        EXPECT_EQ(Text(range.Start.Par), "\x02");
        const bool header = k == hfEvenHeader || k == hfOddHeader || k == hfFirstHeader;
        EXPECT_EQ(StyleNameOf(range.Start.Par), header ? "Header" : "Footer");
    }
    ASSERT_EQ(doc.UndoList.size(), undoBefore + 1);
    EXPECT_EQ(doc.UndoList.back()->NameCode, unHeaderFooter);

    // The page's header is edited, with the caret at its start.
    EXPECT_EQ(doc.EditedHeaderFooter, section.HeaderFooter[hfOddHeader]);
    EXPECT_EQ(doc.EditedPage, 0);
    EXPECT_EQ(doc.Pages.front()->HeaderObject, doc.EditedHeaderFooter);
    TDocRange edited;
    ASSERT_TRUE(doc.GetEditedHeaderFooterRange(edited));
    EXPECT_EQ(doc.Caret.Par, edited.Start.Par);
    EXPECT_EQ(doc.Caret.Offset, edited.Start.Offset);

    // Leaving, then undoing the creation, gives the document back as it was.
    doc.ToggleHeaderFooterMode(nullptr, -1);
    doc.Undo(true);
    EXPECT_EQ(doc.StoryCounts[3], 0);
    for (TField* holder : doc.GetSectionOfParagraph(0)->HeaderFooter)
        EXPECT_EQ(holder, nullptr);
}

TEST_F(HeaderFooterModeTest, TypingGoesIntoTheHeaderAndLeavingRestoresTheCaret) {
    doc.ToggleHeaderFooterMode(nullptr, 0);
    TDocRange edited;
    ASSERT_TRUE(doc.GetEditedHeaderFooterRange(edited));
    ASSERT_EQ(Type("Title"), TPerformResult::Done);
    EXPECT_EQ(Text(edited.Start.Par), "Title\x02");
    EXPECT_EQ(Story(), "First body line|Second");
    EXPECT_EQ(doc.Caret.Par, edited.Start.Par);
    EXPECT_EQ(doc.Caret.Offset, 5);

    doc.ToggleHeaderFooterMode(nullptr, -1);
    EXPECT_EQ(doc.EditedHeaderFooter, nullptr);
    EXPECT_EQ(doc.Caret.Par, 1);
    EXPECT_EQ(doc.Caret.Offset, 3);

    // Entering again creates nothing more and edits the same header; a caret given to the
    // leaving goes there.
    const size_t undoBefore = doc.UndoList.size();
    doc.ToggleHeaderFooterMode(nullptr, 0);
    EXPECT_EQ(doc.UndoList.size(), undoBefore);
    EXPECT_EQ(doc.StoryCounts[3], 6);
    ASSERT_TRUE(doc.GetEditedHeaderFooterRange(edited));
    EXPECT_EQ(Text(edited.Start.Par), "Title\x02");
    const TDocPosition there{0, 5, 0, 0};
    doc.ToggleHeaderFooterMode(nullptr, -1, &there);
    EXPECT_EQ(doc.Caret.Par, 0);
    EXPECT_EQ(doc.Caret.Offset, 5);
}

// Undo past the step that made the header and footer texts takes the edited header away: the
// editing ends with it, and the caret stays in the body, rather than the window staying in a
// header mode with nothing to edit.
TEST_F(HeaderFooterModeTest, UndoingTheCreationOfTheEditedHeaderEndsTheEditing) {
    doc.ToggleHeaderFooterMode(nullptr, 0);
    ASSERT_EQ(Type("Title"), TPerformResult::Done);
    doc.Undo(true); // the typing
    TDocRange edited;
    EXPECT_TRUE(doc.GetEditedHeaderFooterRange(edited)) << "the header is still edited";
    doc.Undo(true); // the creation of the texts
    ASSERT_EQ(doc.StoryCounts[3], 0);
    EXPECT_EQ(doc.EditedHeaderFooter, nullptr);
    EXPECT_EQ(doc.EditedPage, -1);
    EXPECT_EQ(doc.GetStoryOfParagraph(doc.Caret.Par), 0);
}

TEST_F(HeaderFooterModeTest, TheFooterBoxOfThePageEditsTheFooter) {
    doc.ToggleHeaderFooterMode(nullptr, 0);
    doc.ToggleHeaderFooterMode(nullptr, -1);
    const TPage& page = *doc.Pages.front();
    ASSERT_NE(page.FooterBox, nullptr);
    doc.ToggleHeaderFooterMode(page.FooterBox, 0);
    EXPECT_EQ(doc.EditedHeaderFooter, doc.GetSectionOfParagraph(0)->HeaderFooter[hfOddFooter]);
    // Another holder of the page becomes the edited one directly.
    doc.EnterHeaderFooterMode(doc.Pages.front()->HeaderObject, 0);
    EXPECT_EQ(doc.EditedHeaderFooter, doc.GetSectionOfParagraph(0)->HeaderFooter[hfOddHeader]);
}

TEST_F(HeaderFooterModeTest, ImportedHeaderAndFooterStylesTabToTheMiddleAndTheEnd) {
    TTabManager tabs;
    SetTabManager(&tabs);
    TPageSetup& page = doc.Sections.front()->PageSetup;
    page[psWidth] = 12240;
    page[psLeft] = page[psRight] = 1440; // text width 9360
    doc.EnsureHeaderFooterStyles();
    for (int32_t id : {31, 32}) {
        const TStyle* style = doc.Styles->Get(doc.Styles->IndexOfBuiltIn(id));
        ASSERT_NE(style, nullptr) << id;
        const TTabTable* table = tabs.Table(style->ParFormat[paTabs]);
        ASSERT_NE(table, nullptr) << id;
        ASSERT_EQ(table->Count(), 2);
        EXPECT_EQ(TabPosition((*table)[0]), 4680);
        EXPECT_EQ(TabAlignment((*table)[0]), taCenter);
        EXPECT_EQ(TabPosition((*table)[1]), 9360);
        EXPECT_EQ(TabAlignment((*table)[1]), taRight);
    }
    SetTabManager(nullptr);
}

// A template service that hands out one document as the template of every format.
class OneTemplate : public TRecordingLoadServices {
public:
    TDoc* OpenTemplate(const std::string&, bool& open) override {
        open = true;
        return Source;
    }
    TDoc* Source = nullptr;
};

// The user's own Header style comes from the template of the document's format; a style the
// template lacks comes from the built-in sheet.
TEST_F(HeaderFooterModeTest, HeaderAndFooterStylesComeFromTheTemplateFirst) {
    TDoc source(true);
    ASSERT_TRUE(LoadRtfFromMemory(source, "{\\rtf1\\ansi{\\stylesheet{\\s0 Normal;}"
                                          "{\\s31\\fs40\\i header;}}\\pard x\\par}")
                    .Ok());
    OneTemplate services;
    services.Source = &source;
    SetLoadServices(&services);
    doc.EnsureHeaderFooterStyles();
    SetLoadServices(nullptr);
    const TStyle* header = doc.Styles->Get(doc.Styles->IndexOfBuiltIn(31));
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->CharFormat[cfSize], 40);
    EXPECT_EQ(header->CharFormat[cfItalic], 1);
    EXPECT_NE(doc.Styles->Get(doc.Styles->IndexOfBuiltIn(32)), nullptr) << "the built-in Footer";
}

} // namespace
} // namespace vel::test
