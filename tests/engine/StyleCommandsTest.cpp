// Applying styles, replacing the style sheet, redefining a style from the selection and the
// format brush, run through Perform: what each changes, what it must leave alone, and that
// undo and redo give back the models before and after.

#include "tests/engine/FormattingFixture.h"

#include "engine/model/AutoList.h"
#include "engine/ops/UndoSteps.h"

namespace vel::test {
namespace {

// Adds two helpers to the formatting fixture: one applies a style to a single paragraph, the other
// builds a paragraph with a link in it. The tests set up styles and paragraphs, run an operation
// through Perform and read the result back with At(paragraph, offset). Where undo is checked, the
// ModelDump for ExpectUndoRedo has to be taken after the setup and before Perform. The format
// brush gets its input from FormatBrushState(), which a test fills before the call, not from
// parameters.
class StyleCommandsTest : public FormattingTest {
protected:
    // The range is empty, with both ends at the paragraph's start. The style still reaches the
    // whole paragraph, so no text needs to be selected.
    TPerformResult Apply(int32_t style, int32_t paragraph) {
        const TDocRange range{{paragraph, 0, 0, 0}, {paragraph, 0, 0, 0}};
        return doc.Perform(otApplyStyle, {nullptr, &range, &style});
    }
    // "See link here" as the first paragraph, "link" a hyperlink in red and underlined.
    void SeeLinkHere(RunBuilder start) {
        // Must be the first paragraph a test makes, as the link is set on paragraph 0. "See "
        // fills offsets 0 to 3, "link" 4 to 7 and " here" starts at 8, so offset 5 reads the link
        // and 10 the text after it.
        Para(start.Text("See ")
                 .Attr(cfColor, 0xFF0000)
                 .Attr(cfUnderline, 1)
                 .Text("link")
                 .Attr(cfColor, AUTOMATIC_COLOR)
                 .Attr(cfUnderline, 0)
                 .Text(" here")
                 .ParMark());
        Hyperlink(0, 4, 8, u"HYPERLINK \"http://example.com\"");
    }
};

// Bold varies within the paragraph, so a style that leaves it open keeps 0, 1, 0, while one that
// sets or clears it overrides all three words. The size is set by the style in each case and
// arrives everywhere.
TEST_F(StyleCommandsTest, ApplyingAStyleKeepsWhatVariesUnlessTheStyleSetsIt) {
    struct {
        const char* Name;
        int32_t StyleBold; // UNDEFINED_VALUE: the style leaves bold open
        int32_t Bold[3];   // "Plain", "bold", "text" afterwards
    } cases[] = {
        {"open", UNDEFINED_VALUE, {0, 1, 0}},
        {"set", 1, {1, 1, 1}},
        {"cleared", 0, {0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TCharFormat own = UndefinedCharFormat;
        own[cfBold] = c.StyleBold;
        own[cfSize] = 28;
        const int32_t style = AddStyle(c.Name, own);
        PartlyBold();
        // The cases share one document, so the paragraph just added is the last one, not number 0.
        const int32_t p = doc.ParagraphCount() - 1;
        const std::string before = ModelDump(doc);
        ASSERT_EQ(Apply(style, p), TPerformResult::Done);
        EXPECT_EQ(doc.GetParagraph(p)->Format[paStyle], style);
        for (int32_t k = 0; k < 3; ++k) {
            // Steps of 6 give offsets 1, 7 and 13, one inside each of the three words.
            EXPECT_EQ(At(p, k * 6 + 1)[cfBold], c.Bold[k]) << k;
            EXPECT_EQ(At(p, k * 6 + 1)[cfSize], 28) << k;
        }
        ExpectUndoRedo(before);
    }
}

// The style sets colour, underline, vertical position and language, so whatever keeps its old
// value was spared by the operation and not merely left open by the style.
TEST_F(StyleCommandsTest, ApplyingAStyleLeavesLinksNoteReferencesAndLanguage) {
    TCharFormat own = UndefinedCharFormat;
    own[cfColor] = 0x0000FF;
    own[cfUnderline] = 0;
    own[cfVertPos] = 2;
    own[cfLanguage] = 1033;
    const int32_t style = AddStyle("Loud", own);
    SeeLinkHere(In(Times()).Attr(cfLanguage, 1036));
    FootnotePara("Noted", "The note");
    TPar& noted = *doc.GetParagraph(1);
    // The raised position is written straight into the run buffer at offset 5, just after the five
    // letters of "Noted", where the reference mark stands. The controls are normalized before the
    // insertion, and the flag is cleared after it because the buffer has changed since.
    noted.NormalizeControls();
    InsertControlRecord(noted.RunBuffer, noted.BufferOffset(5), cfVertPos, 1);
    noted.Flags &= static_cast<uint16_t>(~pfNormalized);

    // The range stops at the very start of paragraph 1, yet that paragraph gets the style too.
    const TDocRange both{{0, 0, 0, 0}, {1, 0, 0, 0}};
    ASSERT_EQ(doc.Perform(otApplyStyle, {nullptr, &both, &style}), TPerformResult::Done);
    EXPECT_EQ(At(0, 0)[cfColor], 0x0000FF);
    EXPECT_EQ(At(0, 5)[cfColor], 0xFF0000); // the link keeps its look
    EXPECT_EQ(At(0, 5)[cfUnderline], 1);
    EXPECT_EQ(At(0, 10)[cfColor], 0x0000FF);
    // The reference mark stays raised (format queries take its edges from the text).
    EXPECT_EQ(DumpRunBuffer(doc, *doc.GetParagraph(1)),
              "<cf=FF0000> <vpos=2> \"Noted\" [start #2] <vpos=1> [note] [end #2] <vpos=2> [par]");
    EXPECT_EQ(At(0, 0)[cfLanguage], 1036);
}

// What the first style brought must not pass for the paragraph's own formatting: under "Plain",
// which sets nothing, colour and bold return to the defaults. Paragraph 0 is the harder case,
// since its link makes the colour vary, and varying formatting is otherwise kept. Paragraph 1 has
// no link and must end the same.
TEST_F(StyleCommandsTest, AnotherStyleTakesTheColourOfTheLastOneAlsoBesideALink) {
    TCharFormat loud = UndefinedCharFormat;
    loud[cfColor] = 0x0000FF;
    loud[cfBold] = 1;
    const int32_t alert = AddStyle("Alert", loud);
    const int32_t plain = AddStyle("Plain", UndefinedCharFormat);
    SeeLinkHere(In(Times()));
    Para(In(Times()).Text("See no link here").ParMark());
    for (int32_t p : {0, 1}) {
        SCOPED_TRACE(p);
        ASSERT_EQ(Apply(alert, p), TPerformResult::Done);
        EXPECT_EQ(At(p, 1)[cfColor], 0x0000FF);
        ASSERT_EQ(Apply(plain, p), TPerformResult::Done);
        for (int32_t offset : {1, 10}) {
            EXPECT_EQ(At(p, offset)[cfColor], DefaultCharFormat[cfColor]) << offset;
            EXPECT_EQ(At(p, offset)[cfBold], 0) << offset;
        }
    }
    EXPECT_EQ(At(0, 5)[cfColor], 0xFF0000); // the link keeps its look throughout
    EXPECT_EQ(At(0, 5)[cfUnderline], 1);
}

TEST_F(StyleCommandsTest, NewStyleSheetIsAppliedToTheParagraphsOfChangedStyles) {
    const int32_t style = AddStyle("Body", UndefinedCharFormat);
    Para(In(Times()).Attr(cfBold, 1).Text("Bold").Attr(cfBold, 0).Text(" body").ParMark(),
         Styled(style));
    Para("Other");
    Para("More body", Styled(style));
    doc.SetCaret(0, 0);
    const std::string before = ModelDump(doc);
    // The change is made on a copy of the style sheet, so the document's own sheet stays as it was
    // until Perform. ChangedStyles names the styles whose paragraphs are to be formatted again.
    // The operation receives the address of the unique_ptr and can take the contents, so info is
    // not read afterwards.
    std::unique_ptr<TFormatStyleListInfo> info = std::make_unique<TFormatStyleListInfo>();
    info->NewStyles = std::make_unique<TStyleList>(&doc);
    info->NewStyles->Assign(*doc.Styles);
    info->NewStyles->Get(style)->CharFormat[cfItalic] = 1;
    info->ChangedStyles = {style};
    ASSERT_EQ(doc.Perform(otFormatStyleList, {nullptr, nullptr, &info}), TPerformResult::Done);
    EXPECT_STREQ(UndoName(doc.UndoList.back()->NameCode), "format document styles");
    EXPECT_EQ(At(0, 1)[cfItalic], 1);
    EXPECT_EQ(At(0, 1)[cfBold], 1); // what the paragraph had of its own stays
    EXPECT_EQ(At(1, 1)[cfItalic], 0);
    EXPECT_EQ(At(2, 1)[cfItalic], 1);
    ExpectUndoRedo(before);
}

TEST_F(StyleCommandsTest, UpdatingAStyleFromTheSelection) {
    const int32_t body = AddStyle("Body", UndefinedCharFormat);
    const int32_t heading = AddStyle("Heading 1", UndefinedCharFormat, 1);
    Para(In(Times()).Attr(cfBold, 1).Text("Bold body").ParMark(), Styled(body));
    Para("Plain body", Styled(body));
    Para("Title", Styled(heading));
    Para("Other");

    // A selection of two styles: the message, and nothing recorded.
    Select(2, 0, 3, 2);
    EXPECT_EQ(doc.Perform(otUpdateStyle), TPerformResult::Nothing);
    ASSERT_EQ(box.Asked.size(), 1u);
    EXPECT_EQ(box.Asked[0].Text, "The \"update style\" operation can only be applied to a "
                                 "selection of paragraphs of the same style.");

    // The bold paragraph redefines its style; the other paragraph of the style follows.
    Select(0, 0, 0, 4);
    const std::string before = ModelDump(doc);
    ASSERT_EQ(doc.Perform(otUpdateStyle), TPerformResult::Done);
    EXPECT_STREQ(UndoName(doc.UndoList.back()->NameCode), "update style");
    EXPECT_EQ(doc.Styles->Get(body)->CharFormat[cfBold], 1);
    // The language of the selected text is not taken into the style.
    EXPECT_EQ(doc.Styles->Get(body)->CharFormat[cfLanguage], UNDEFINED_VALUE);
    EXPECT_EQ(At(1, 1)[cfBold], 1);
    EXPECT_EQ(At(3, 1)[cfBold], 0);
    // Leaves the document in the redone state, which the next check needs: only then does the
    // selection already match its style.
    ExpectUndoRedo(before);
    // Matching the style already, the selection records nothing.
    EXPECT_EQ(doc.Perform(otUpdateStyle), TPerformResult::Nothing);

    // A heading keeps its outline level.
    Select(2, 0, 2, 5);
    // Here the style's index is passed along, where the calls above give no parameters and leave
    // the style to the selection.
    int32_t style = heading;
    ASSERT_EQ(doc.Perform(otUpdateStyle, {&style}), TPerformResult::Done);
    EXPECT_EQ(doc.Styles->Get(heading)->ParFormat[paOutlineLevel], 0);
}

// A list that paragraphs of another style use as well is copied for the updated style; undo
// takes the copy out of the document again.
TEST_F(StyleCommandsTest, AListCopiedForAnUpdatedStyleGoesWithUndo) {
    const int32_t body = AddStyle("Body", UndefinedCharFormat);
    TAutoList* list = doc.AddList(std::make_unique<TAutoList>(&doc));
    TParFormat item = Styled(body);
    item[paList] = static_cast<int32_t>(list->Handle());
    item[paListLevel] = 0;
    item[paLeftIndent] = 1080;
    Para("Body item", item);
    // Only the style changes; list, level and indent stay in item, so both paragraphs share one
    // list. That sharing is what forces the copy.
    item[paStyle] = 0;
    Para("Normal item", item);
    Select(0, 0, 0, 4);
    // Counted before the operation, so that one more list afterwards and the same number after
    // undo show the copy coming and going.
    const size_t lists = doc.Lists.size();
    ExpectRoundTrip(otUpdateStyle, {});
    ASSERT_EQ(doc.Lists.size(), lists + 1);
    EXPECT_EQ(doc.Styles->Get(body)->ParFormat[paList],
              static_cast<int32_t>(doc.Lists.back()->Handle()))
        << "the style names its own copy";
    doc.Undo(true);
    EXPECT_EQ(doc.Lists.size(), lists);
}

// The brush holds two cells and the row four. Cells past the end of the brush take its last cell,
// giving widths 10, 20, 20, 20 and not 10, 20, 10, 20. If that last cell continues a vertical
// merge, its border and shading are not handed on, and cells 1 to 3 end with width 0 and automatic
// shading. The row's left edge follows only for kind 2, whole rows.
TEST_F(StyleCommandsTest, FormatBrushOverTableCells) {
    auto border = [](int32_t width) {
        TBorderRec b;
        b.Width = width;
        b.Style = 1;
        return b;
    };
    struct {
        const char* Name;
        uint8_t Kind;
        bool ContinuesMerge; // the second brush cell continues a vertical merge
        int32_t Widths[4];   // the cells' left border widths afterwards
        int32_t LeftEdge;
    } cases[] = {
        {"whole rows", 2, false, {10, 20, 20, 20}, 144},
        {"cells", 1, false, {10, 20, 20, 20}, 0},
        {"merged brush cell", 2, true, {10, 0, 0, 0}, 144},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TTableRow* row = Row({"a", "b", "c", "d"});
        // The row adds five paragraphs, one for each of its four cells and one more that ends it.
        // The index has to be taken before "after" is added, or it would be off by one.
        const int32_t first = doc.ParagraphCount() - 5;
        Para("after");
        TRowFormat brushRow;
        brushRow.CellCount = 2;
        brushRow.LeftEdge = 144;
        brushRow.Cells[0].Borders[bsLeft] = border(10);
        brushRow.Cells[1].Borders[bsLeft] = border(20);
        brushRow.Cells[1].Shading = 0x00FF00;
        if (c.ContinuesMerge) brushRow.Cells[1].Merged = 1;
        FormatBrushState().Rows = {brushRow};
        FormatBrushState().TableSelectionKind = c.Kind;
        Select(first, 0, first + 3, 1);
        const std::string before = ModelDump(doc);
        ASSERT_EQ(doc.Perform(otApplyFormatBrush), TPerformResult::Done);
        EXPECT_STREQ(UndoName(doc.UndoList.back()->NameCode), "format brush");
        for (int32_t cell = 0; cell < 4; ++cell)
            EXPECT_EQ(row->Format.Cells[static_cast<size_t>(cell)].Borders[bsLeft].Width,
                      c.Widths[cell])
                << cell;
        EXPECT_EQ(row->Format.Cells[3].Shading, c.ContinuesMerge ? AUTOMATIC_COLOR : 0x00FF00);
        EXPECT_EQ(row->Format.LeftEdge, c.LeftEdge);
        ExpectUndoRedo(before);
    }
}

// Bold is set in the brush as well, to show that a style name makes the operation ignore the
// brush's character format. A caret without a selection is enough for the paragraph to take the
// style.
TEST_F(StyleCommandsTest, FormatBrushWithAStyleAppliesOnlyThatStyle) {
    TCharFormat own = UndefinedCharFormat;
    own[cfItalic] = 1;
    const int32_t style = AddStyle("Quote", own);
    Para("Words");
    FormatBrushState().CharFormat[cfBold] = 1;
    FormatBrushState().StyleName = "Quote";
    doc.SetCaret(0, 2);
    ASSERT_EQ(doc.Perform(otApplyFormatBrush), TPerformResult::Done);
    EXPECT_EQ(doc.GetParagraph(0)->Format[paStyle], style);
    EXPECT_EQ(At(0, 1)[cfItalic], 1);
    EXPECT_EQ(At(0, 1)[cfBold], 0);
    // A style the document does not have applies nothing.
    FormatBrushState().StyleName = "Missing";
    // Bold is still in the brush, but an unknown style name does not fall back on it.
    EXPECT_EQ(doc.Perform(otApplyFormatBrush), TPerformResult::Nothing);
}

} // namespace
} // namespace vel::test
