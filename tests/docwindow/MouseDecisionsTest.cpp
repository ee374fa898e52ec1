// What the left button does for the zones of a laid-out document: the press and double
// click decisions for the hits found at real points, the pointer shapes, the ranges of the
// line, paragraph and sentence units, column blocks that stay in the anchor's cell, text
// drops onto the dragged text, and the only addresses a link click may open.

#include "docwindow/MouseDecisions.h"
#include "docwindow/SelectionGestures.h"

#include "engine/layout/Box.h"
#include "engine/layout/Line.h"
#include "engine/model/AutoList.h"
#include "engine/model/CompoundFragment.h"
#include "engine/model/Field.h"
#include "tests/engine/PaintFixture.h"

namespace vel {
namespace {

// Checks mouse decisions against hits measured on a really laid-out document, so a wrong layout
// shows up here as well as a wrong decision. Build fills the document and must run before Mid,
// CellOrigin or Pos are given its paragraphs; Hit then turns a point into a hit record, and the
// decision functions receive that record with a context of keys, mode and selection. States that
// are awkward to reach by pointing are made by copying a measured hit and changing a few fields.
// The selection tests work on the shared document directly and read its selection back. The
// address tests at the end need no document.
class MouseDecisions : public test::PaintTest {
public:
    // Two paragraphs of text, a table row of two cells, a paragraph after it.
    void Build() {
        // Thirteen characters stand before the mark: "b" is at offset 1, the second sentence
        // begins at 7 and its full stop is at 12. The tests use these offsets as plain numbers, so
        // editing the text shifts what they point at.
        text_ = Add(In(Times(), 24).Text("ab cd. ef gh.").ParMark());
        // Offsets used later: "two" covers 4 to 7 and "three" covers 8 to 13, the end being the
        // offset after the last letter.
        long_ = Add(In(Times(), 24).Text("one two three four five six seven eight").ParMark());
        Row({2, 2}, 1440);
        after_ = Add(In(Times(), 24).Text("end").ParMark());
        // Points can be computed only from laid-out lines, so pagination and page arrangement come
        // after the last paragraph is added and before a test asks for a position.
        doc.PaginateAll();
        doc.ArrangePages();
        // The cells' paragraphs are found by counting on from long_, which holds only while the
        // row directly follows it. A paragraph added between the two would make both pointers name
        // the wrong text.
        cell1_ = doc.GetParagraph(long_->Index + 1);
        cell2_ = doc.GetParagraph(long_->Index + 2);
    }
    TDocHitInfo Hit(gdi::TPoint p) {
        TDocHitInfo info;
        HitTestDocument(doc, p, 0, {}, info);
        return info;
    }
    // Takes the middle between the left edges of characters i and i + 1, and the middle of the
    // line's height, so that rounding at a character's edge cannot move the hit to its neighbour.
    gdi::TPoint Mid(const TPar* p, int32_t i, int32_t line = 0) {
        const gdi::TRect r = LineRect(p, line);
        return {(CharX(p, i, line) + CharX(p, i + 1, line)) / 2, (r.Top + r.Bottom) / 2};
    }
    // Climbs from the box of the paragraph's first line to the enclosing cell. The result is used
    // without a check, so the paragraph must be laid out and stand in a table.
    gdi::TPoint CellOrigin(const TPar* p) {
        const TBox* cell = p->Lines.front()->Box->FindCellBox();
        return cell->LocalToGlobal({0, 0});
    }
    TDocPosition Pos(const TPar* p, int32_t offset) { return {p->Index, offset, 0, 0}; }

    // Null until a test fills them. The test of line and paragraph units adds its own paragraphs
    // and sets only text_ and long_, so the cell pointers must not be used there.
    TPar *text_ = nullptr, *long_ = nullptr, *after_ = nullptr, *cell1_ = nullptr,
         *cell2_ = nullptr;
};

TEST_F(MouseDecisions, PressTakesTheActionOfItsZoneKeysAndClickCount) {
    Build();
    const gdi::TPoint letter = Mid(text_, 1);
    // Fourteen pixels left of the line, at the letter's height, so only the horizontal position
    // differs from the text hit. The assertion below confirms that the point really falls in the
    // margin.
    const gdi::TPoint margin{LineRect(text_).Left - 14, Mid(text_, 1).Y};
    // Three pixels inside the cell's left edge, before its text; the OnCellZone assertion below
    // guards this distance against a change of padding.
    const gdi::TPoint cellZone{CellOrigin(cell1_).X + 3, Mid(cell1_, 1).Y};
    // "ab" selected: the press on "b" lies on the selection.
    doc.SetSelection(text_->Index, 0, text_->Index, 2, 0);
    // The hit is taken while "ab" is selected, because the record keeps what was true when it was
    // made. After the selection is cleared, the same letter gives inText, a hit that is not over a
    // selection.
    const TDocHitInfo onSelection = Hit(letter);
    ASSERT_TRUE(onSelection.OverSelection);
    doc.ClearSelection(0);
    const TDocHitInfo inText = Hit(letter), inMargin = Hit(margin), inCell = Hit(cellZone);
    ASSERT_TRUE(inMargin.InLeftMargin);
    ASSERT_TRUE(inCell.OnCellZone);
    TDocHitInfo onUrl = inText;
    onUrl.OverUrl = true;
    TDocHitInfo border = inCell;
    border.BorderKind = 5;
    // Starts from the hit on the selection, so the handle case has OverSelection and OverObject
    // together, as a selected picture would.
    TDocHitInfo handle = onSelection;
    handle.OverObject = true;
    handle.Handle = 8;
    TDocHitInfo nothing;

    using A = TPressAction;
    // The hit is held by reference, so the records named in the table have to be locals that live
    // until the loop ends, and changing one afterwards would change its cases too.
    struct Case {
        const char* Name;
        const TDocHitInfo& Hit;
        uint8_t Keys;
        bool Triple, Selection, DragDrop;
        uint8_t Mode;
        A Expected;
    };
    // Many neighbouring rows differ in one input, which makes a failure easy to place. Ctrl on
    // inText, for instance, gives CtrlSentence with Selection false and CtrlAddRange with it true;
    // Ctrl in the margin turns from the story to one more line in the same way.
    const Case cases[] = {
        {"plain click in text", inText, 0, false, false, true, pmNormal, A::Text},
        {"Alt press starts a column block", inText, mkAlt, false, false, true, pmNormal,
         A::BlockStart},
        {"Shift extends", inText, mkShift, false, true, true, pmNormal, A::ShiftExtend},
        {"Ctrl without a selection: the sentence", inText, mkCtrl, false, false, true, pmNormal,
         A::CtrlSentence},
        {"Ctrl on an address opens it", onUrl, mkCtrl, false, false, true, pmNormal,
         A::CtrlOpenAddress},
        {"Ctrl with a selection adds a range", inText, mkCtrl, false, true, true, pmNormal,
         A::CtrlAddRange},
        {"margin: the line", inMargin, 0, false, false, true, pmNormal, A::MarginLine},
        {"margin triple click: the story", inMargin, 0, true, false, true, pmNormal,
         A::MarginStory},
        {"Ctrl in the margin without a selection: the story", inMargin, mkCtrl, false, false, true,
         pmNormal, A::CtrlMarginStory},
        {"Ctrl in the margin with a selection: a line more", inMargin, mkCtrl, false, true, true,
         pmNormal, A::CtrlMarginLine},
        {"on the selection: a drag may follow", onSelection, 0, false, true, true, pmNormal,
         A::DragPossible},
        {"on the selection without drag and drop", onSelection, 0, false, true, false, pmNormal,
         A::CaretOnSelection},
        {"triple click on the selection: the paragraph", onSelection, 0, true, true, true, pmNormal,
         A::SelectionParagraph},
        {"Ctrl triple click on the selection", onSelection, mkCtrl, true, true, true, pmNormal,
         A::CtrlParagraph},
        {"a selected picture's handle", handle, 0, false, true, true, pmNormal, A::PictureResize},
        {"cell zone: the cell", inCell, 0, false, false, true, pmNormal, A::ZoneCell},
        {"cell zone triple click: the table", inCell, 0, true, false, true, pmNormal, A::ZoneTable},
        {"Ctrl on a cell zone: an item of a multiple selection", inCell, mkCtrl, false, true, true,
         pmNormal, A::CtrlZoneItem},
        {"a cell border: a table drag", border, mkShift, false, false, true, pmNormal,
         A::TableDrag},
        {"the Highlight tool selects like the pointer", inText, 0, false, false, true, pmHighlight,
         A::Text},
        {"Easy Hand pans wherever it is", nothing, 0, false, false, true, pmEasyHand, A::Pan},
        {"the magnifier zooms", nothing, 0, false, false, true, pmMagnifier, A::ZoomIn},
        {"nothing under the pointer", nothing, 0, false, false, true, pmNormal, A::None},
    };
    for (const Case& c : cases) {
        // A fresh context for each row keeps keys, mode and selection of one case from leaking
        // into the next.
        TPressContext context;
        context.Mode = c.Mode;
        context.Keys = c.Keys;
        context.TripleClick = c.Triple;
        context.HasSelection = c.Selection;
        // The range count is derived from the flag so the two agree: one range when something is
        // selected, none otherwise.
        context.SelectionRanges = c.Selection ? 1 : 0;
        context.DragDropOption = c.DragDrop;
        const TPressDecision d = DecidePress(c.Hit, context);
        EXPECT_EQ(d.Action, c.Expected) << c.Name;
        // The sound is expected from the inputs instead of from a column of its own. A plain click
        // in text sounds; the same click with Alt or with the Highlight tool does not, nor do a
        // table drag, the cell and the table taken from a cell zone. Ctrl on a cell zone does
        // sound, since CtrlZoneItem is not among the exceptions.
        EXPECT_EQ(d.Sound, c.Hit.Pos.Par != kNoPosition && c.Mode == pmNormal && c.Keys != mkAlt &&
                               c.Expected != A::TableDrag && c.Expected != A::ZoneCell &&
                               c.Expected != A::ZoneTable)
            << c.Name;
    }

    // A link field with nothing selected is followed on release; with a selection it is not.
    TPressContext link;
    link.OnLinkField = true;
    EXPECT_TRUE(DecidePress(inText, link).LinkPending);
    link.HasSelection = true;
    EXPECT_FALSE(DecidePress(inText, link).LinkPending);
    link.HasSelection = false;
    // The table above expects CtrlSentence for the same hit and keys; OnLinkField alone turns the
    // action into plain Text.
    link.Keys = mkCtrl;
    EXPECT_EQ(DecidePress(inText, link).Action, A::Text) << "Ctrl on a link is no sentence";
}

TEST_F(MouseDecisions, DoubleClickByZone) {
    Build();
    const TDocHitInfo inText = Hit(Mid(text_, 1));
    const TDocHitInfo inMargin = Hit({LineRect(text_).Left - 14, Mid(text_, 1).Y});
    const TDocHitInfo inCell = Hit({CellOrigin(cell1_).X + 3, Mid(cell1_, 1).Y});
    TDocHitInfo gap;
    gap.InPageGap = true;
    TDocHitInfo outside;
    // The hits below store the addresses of these two fields, so the fields must stay alive as
    // long as the hits are used.
    TField reference(fkNoteReference), symbol(fkField, ftSymbol);
    TDocHitInfo onNote = inText, onSymbol = inText;
    onNote.NoteRef = &reference;
    onSymbol.Field = &symbol;
    using A = TDoubleClickAction;
    struct Case {
        const char* Name;
        const TDocHitInfo& Hit;
        uint8_t Keys;
        A Expected;
        bool Add;
    };
    // Add follows Ctrl and not the zone: it is true in the three rows that hold Ctrl. On a note
    // reference Ctrl also changes the action, from NoteReference to Word.
    const Case cases[] = {
        {"a word", inText, 0, A::Word, false},
        {"Ctrl adds the word", inText, mkCtrl, A::Word, true},
        {"Ctrl+Shift adds the word too", inText, mkCtrl | mkShift, A::Word, true},
        {"the margin: the paragraph", inMargin, 0, A::MarginParagraph, false},
        {"a cell zone: the row", inCell, 0, A::CellRow, false},
        {"a note reference: to the note", onNote, 0, A::NoteReference, false},
        {"Ctrl on a note reference: its word", onNote, mkCtrl, A::Word, true},
        {"a SYMBOL field", onSymbol, 0, A::SymbolField, false},
        {"between pages: the white space", gap, 0, A::ToggleWhiteSpace, false},
        {"outside the pages: page settings", outside, 0, A::PageSettings, false},
    };
    for (const Case& c : cases) {
        TDoubleClickContext context;
        context.Keys = c.Keys;
        const TDoubleClickDecision d = DecideDoubleClick(c.Hit, context);
        EXPECT_EQ(d.Action, c.Expected) << c.Name;
        EXPECT_EQ(d.Add, c.Add) << c.Name;
        EXPECT_TRUE(d.Sound) << c.Name;
    }
    TDoubleClickContext silent;
    silent.ClickSoundDisabled = true;
    EXPECT_FALSE(DecideDoubleClick(inText, silent).Sound) << "no double click without the click";
}

TEST_F(MouseDecisions, HoverPointerByZoneAndMode) {
    Build();
    const TDocHitInfo inText = Hit(Mid(text_, 1));
    const TDocHitInfo inMargin = Hit({LineRect(text_).Left - 14, Mid(text_, 1).Y});
    TDocHitInfo url = inText;
    url.OverUrl = true;
    TDocHitInfo bottom = inText, handle = inText, gap;
    bottom.BorderKind = 7;
    // Both flags are set because a resize handle belongs to an object that is selected; the handle
    // number then picks the direction of the sizing pointer.
    handle.OverSelection = handle.OverObject = true;
    handle.Handle = 3;
    gap.InPageGap = true;
    struct Case {
        const char* Name;
        const TDocHitInfo& Hit;
        uint8_t Mode, Keys;
        bool Italic;
        int32_t Expected;
    };
    // The tool takes precedence over the slant of the text: with Italic set, inText gives psItCar
    // in pmNormal but 26 in pmFontColor. The address needs Ctrl as well as OverUrl; without the
    // key it keeps the text pointer.
    const Case cases[] = {
        {"text", inText, pmNormal, 0, false, psNormCar},
        {"italic text", inText, pmNormal, 0, true, psItCar},
        {"text with the Font color tool, italic", inText, pmFontColor, 0, true, 26},
        {"the margin", inMargin, pmNormal, 0, false, psSelLine},
        {"the margin with the Format Brush", inMargin, pmFormatBrush, 0, false, psFBrSelLine},
        {"an address with Ctrl", url, pmNormal, mkCtrl, false, psFinger},
        {"an address without Ctrl", url, pmNormal, 0, false, psNormCar},
        {"a row's bottom border", bottom, pmNormal, 0, false, psHSplit},
        {"a picture's top-right handle", handle, pmNormal, 0, false, psSizeNESW},
        {"between pages", gap, pmNormal, 0, false, psHideWhiteSpace},
    };
    for (const Case& c : cases) {
        THoverContext context;
        context.Mode = c.Mode;
        context.Keys = c.Keys;
        context.Italic = c.Italic;
        EXPECT_EQ(HoverPointer(c.Hit, context), c.Expected) << c.Name;
    }
}

TEST_F(MouseDecisions, LineParagraphAndSentenceUnitsCoverWholeUnits) {
    // A paragraph narrower than its text: several lines.
    text_ = Add(In(Times(), 24).Text("ab cd. ef gh.").ParMark());
    long_ = Add(In(Times(), 24).Text("one two three four five six seven eight nine ten").ParMark());
    doc.PaginateAll();
    // Stops the test if the text fits on one line, since the second line is read right after this.
    ASSERT_GE(long_->LineCount(), 2);
    const TLine& first = *long_->Lines[0];
    const TLine& second = *long_->Lines[1];

    // Offset 1 lies inside the first line, so the range must widen both ways, back to 0 and on to
    // the offset after the line's last character.
    const TDocRange line = LineRangeAt(doc, Pos(long_, 1));
    EXPECT_EQ(line.Start.Offset, 0);
    EXPECT_EQ(line.End.Offset, first.CharCount);

    // Lines from the first line down to the second, the caret at the pointer line's end.
    const TUnitSelection lines =
        UnitSelection(doc, suLines, Pos(long_, 1), Pos(long_, second.FirstChar + 1));
    EXPECT_EQ(lines.Range.Start.Offset, 0);
    EXPECT_EQ(lines.Range.End.Offset, second.FirstChar + second.CharCount);
    EXPECT_EQ(lines.Caret.Offset, lines.Range.End.Offset);
    // Backwards by paragraphs: both paragraphs whole, the caret at the pointer's start.
    const TUnitSelection pars = UnitSelection(doc, suParagraphs, Pos(long_, 5), Pos(text_, 2));
    // The anchor is in long_ and the pointer in the earlier text_, yet the range is expected in
    // document order. The direction of the drag shows only in the caret.
    EXPECT_EQ(pars.Range.Start.Par, text_->Index);
    EXPECT_EQ(pars.Range.Start.Offset, 0);
    EXPECT_EQ(pars.Range.End.Par, long_->Index);
    EXPECT_EQ(pars.Range.End.Offset, long_->CharCount());
    EXPECT_EQ(pars.Caret.Offset, 0);
    EXPECT_EQ(pars.Caret.Par, text_->Index);
    // Sentences: from "ab cd." to "ef gh.".
    const TUnitSelection sentences = UnitSelection(doc, suSentences, Pos(text_, 1), Pos(text_, 8));
    // Offset 1 is in "ab cd." and offset 8 in "ef gh.", so the two sentences together must reach
    // from the paragraph's start over its thirteen characters. The end is checked as a minimum,
    // which leaves open whether the paragraph mark is taken too.
    EXPECT_EQ(sentences.Range.Start.Offset, 0);
    EXPECT_GE(sentences.Range.End.Offset, 13);
}

// A column block dragged from one cell into the next stays in the anchor's cell.
TEST_F(MouseDecisions, BlockSelectionStopsAtTheAnchorsCell) {
    Build();
    // Two paragraphs outside tables count as the same cell even with a table between them; one
    // inside and one outside, as in the last check, do not.
    EXPECT_TRUE(IsSameCellAsBlockAnchor(doc, text_->Index, after_->Index));
    EXPECT_FALSE(IsSameCellAsBlockAnchor(doc, cell1_->Index, cell2_->Index));
    EXPECT_FALSE(IsSameCellAsBlockAnchor(doc, text_->Index, cell1_->Index));

    TBlockSelection block;
    // A block begins with its four positions on the anchor, which is an empty block; extending it
    // compares this state with the next one.
    block.Anchor = block.Corner = block.First = block.Last = Pos(cell1_, 0);
    TBlockSelection next = block;
    next.AnchorX = 0;
    next.Corner = Pos(cell2_, 3);
    next.CornerX = 400;
    // The corner is put in the second cell on purpose. The call still succeeds, and the loop below
    // expects the resulting ranges to lie in the anchor's cell.
    ASSERT_TRUE(ExtendBlockSelection(doc, block, next));
    ASSERT_TRUE(doc.HasSelection());
    for (int32_t i = 0; i < doc.Selection->GetCount(); ++i)
        EXPECT_EQ(doc.Selection->GetItem(i).Start.Par, cell1_->Index);
    EXPECT_EQ(doc.Selection->BlockMark, 1);
    // The same arguments a second time give false, so the corner reached by the first call has
    // been kept and a repeated pointer position makes no new selection.
    EXPECT_FALSE(ExtendBlockSelection(doc, block, next)) << "the corner did not move";

    // Outside tables: a block over two paragraphs takes the same columns of both.
    TBlockSelection plain;
    plain.Anchor = plain.Corner = plain.First = plain.Last = Pos(text_, 0);
    TBlockSelection down = plain;
    // Horizontal positions of a block count from the left edge of the text, so the line's left is
    // taken off the document coordinate.
    down.AnchorX = CharX(text_, 0) - LineRect(text_).Left;
    down.Corner = Pos(after_, 2);
    // Measured after two characters of text_ although the corner is in after_: the column edge is
    // a distance, not an offset. It gives exactly "ab" in the top paragraph, hence the difference
    // of 2 below.
    down.CornerX = CharX(text_, 2) - LineRect(text_).Left;
    ASSERT_TRUE(ExtendBlockSelection(doc, plain, down));
    const TDocRange& top = doc.Selection->GetItem(0);
    EXPECT_EQ(top.Start.Par, text_->Index);
    EXPECT_EQ(top.End.Offset - top.Start.Offset, 2);
    EXPECT_EQ(doc.Selection->GetItem(doc.Selection->GetCount() - 1).Start.Par, after_->Index);
    doc.Selection->Clear();
}

TEST_F(MouseDecisions, DropOnTheDraggedTextIsAClick) {
    Build();
    doc.SetSelection(long_->Index, 4, long_->Index, 7, 0); // "two"
    struct Case {
        const char* Name;
        int32_t Offset;
        bool Copying;
        TDropOutcome Expected;
    };
    // Moving to either end of the dragged text, 4 or 7, would leave it where it is, so it
    // collapses. A copy at 4 would double the word and goes through, but at 5 it would land inside
    // the dragged text and collapses.
    const Case cases[] = {
        {"moving onto the start", 4, false, TDropOutcome::Collapse},
        {"moving onto the end", 7, false, TDropOutcome::Collapse},
        {"copying onto the start", 4, true, TDropOutcome::Move},
        {"copying inside", 5, true, TDropOutcome::Collapse},
        {"moving elsewhere", 12, false, TDropOutcome::Move},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DecideDrop(doc, Pos(long_, c.Offset), c.Copying, true), c.Expected) << c.Name;
    // The last argument is false here and true in the loop. With Copying it gives RemoveRange at
    // offset 12, where a real move gives Move.
    EXPECT_EQ(DecideDrop(doc, Pos(long_, 12), true, false), TDropOutcome::RemoveRange)
        << "a Ctrl+click that never dragged";
    // Moving a whole word with the smart option; copying drops the move flag.
    EXPECT_EQ(TextDropFlags(doc, false, true), 130 | 0x20 | 0x2000);
    // The call above expects 130 with bits 0x20 and 0x2000 added, 8354 in all; copying without the
    // smart option leaves the bare 130.
    EXPECT_EQ(TextDropFlags(doc, true, false), 130);
    // The drop point snaps to the nearer end of the word under it.
    EXPECT_EQ(SnapDropPoint(doc, Pos(long_, 9), true).Offset, 8) << "t|hree: its start";
    // "three" runs from 8 to 13. Offset 9 is one step from the start and four from the end, so it
    // snaps to 8; offset 12 is the reverse and snaps to 13. With the option off, 9 stays 9.
    EXPECT_EQ(SnapDropPoint(doc, Pos(long_, 12), true).Offset, 13) << "thre|e: its end";
    EXPECT_EQ(SnapDropPoint(doc, Pos(long_, 9), false).Offset, 9);
    doc.ClearSelection(0);
}

// A click on a list label selects the paragraph, its level or the whole list; Ctrl toggles
// one paragraph in or out of the list-paragraph selection.
TEST_F(MouseDecisions, ListLabelClicksSelectListParagraphs) {
    // The document takes over the definition through the moved pointer, so from then on the list
    // is reached by the pointer AddList returns, whose handle goes into the paragraphs.
    auto definition = std::make_unique<TAutoList>(&doc);
    definition->KindByte = 2; // multi-level
    const TAutoList* list = doc.AddList(std::move(definition));
    auto item = [&](int32_t level) {
        TParFormat f = DefaultParFormat;
        f[paList] = static_cast<int32_t>(list->Handle());
        f[paListLevel] = level;
        return Add(In(Times(), 24).Text("item").ParMark(), f);
    };
    TPar* a = item(0);
    TPar* b = item(1);
    TPar* c = item(0);
    Add(In(Times(), 24).Text("plain").ParMark());
    doc.PaginateAll();
    // A range that ends at offset 0 of a paragraph does not cover that paragraph: from (0, 0) to
    // (1, 0) only paragraph 0 is reported. HasSelection is tested before the selection is read, so
    // an empty one gives an empty list.
    auto selected = [&] { // the paragraphs the selection covers
        std::vector<int32_t> pars;
        for (int32_t i = 0; doc.HasSelection() && i < doc.Selection->GetCount(); ++i) {
            const TDocRange& r = doc.Selection->GetItem(i);
            for (int32_t p = r.Start.Par; p <= r.End.Par; ++p)
                if (p < r.End.Par || r.End.Offset > 0) pars.push_back(p);
        }
        return pars;
    };
    SelectListParagraphs(doc, Pos(a, 0), 1, kNoToggle);
    EXPECT_EQ(selected(), std::vector<int32_t>{a->Index});
    EXPECT_TRUE(doc.Flag(flListLabelsSelected));
    SelectListParagraphs(doc, Pos(c, 0), 1, c->Index);
    EXPECT_EQ(selected(), (std::vector<int32_t>{a->Index, c->Index})) << "toggled in";
    SelectListParagraphs(doc, Pos(a, 0), 1, a->Index);
    EXPECT_EQ(selected(), std::vector<int32_t>{c->Index}) << "toggled out";
    doc.ClearSelection(0);
    // Mode 2 takes a and c, both at level 0, and skips b at level 1 between them; mode 3 below
    // takes the three items. The plain paragraph after them must appear in neither.
    SelectListParagraphs(doc, Pos(a, 0), 2, kNoToggle);
    EXPECT_EQ(selected(), (std::vector<int32_t>{a->Index, c->Index})) << "the same level";
    doc.ClearSelection(0);
    SelectListParagraphs(doc, Pos(b, 0), 3, kNoToggle);
    EXPECT_EQ(selected(), (std::vector<int32_t>{a->Index, b->Index, c->Index})) << "the list";
    // The last one toggled out: nothing selected, the mode ends.
    doc.ClearSelection(0);
    SelectListParagraphs(doc, Pos(a, 0), 1, kNoToggle);
    // Makes sure the flag was on first, otherwise the check that toggling out ends the mode would
    // prove nothing.
    ASSERT_TRUE(doc.Flag(flListLabelsSelected));
    SelectListParagraphs(doc, Pos(a, 0), 1, a->Index);
    EXPECT_FALSE(doc.HasSelection());
    EXPECT_FALSE(doc.Flag(flListLabelsSelected));
}

TEST(LinkAddresses, OnlyWebAndMailAddressesOpen) {
    struct Case {
        const char* Text;
        const char* Expected; // nullptr: refused
    } cases[] = {
        {"http://example.com/a?b=c", "http://example.com/a?b=c"},
        {"HTTPS://example.com", "HTTPS://example.com"},
        {"mailto:someone@example.com", "mailto:someone@example.com"},
        {"www.example.com", "http://www.example.com"},
        {"someone@example.com", "mailto:someone@example.com"},
        {"file:///etc/passwd", nullptr},
        {"javascript:alert(1)", nullptr},
        {"/usr/bin/xterm", nullptr},
        {"./run.sh", nullptr},
        {"C:\\Windows\\calc.exe", nullptr},
        {"-e xterm", nullptr},
        {"--help", nullptr},
        {"smb://server/share", nullptr},
        {"http://", nullptr},
        {"http://a b", nullptr},
        {"script.sh", "http://script.sh"}, // a name with a dot is taken for a host
        {"", nullptr},
    };
    for (const Case& c : cases) {
        const std::optional<std::string> got = LinkAddressToOpen(c.Text);
        if (c.Expected) {
            // Stops before the value is read, because reading an empty optional is undefined.
            ASSERT_TRUE(got) << c.Text;
            EXPECT_EQ(*got, c.Expected);
        } else {
            EXPECT_FALSE(got) << c.Text;
        }
    }
}

TEST(LinkAddresses, HyperlinkFieldsNameAnAddressOrABookmark) {
    THyperlinkTarget web =
        ParseHyperlinkInstruction(u" HYPERLINK \"http://example.com\" \\o \"tip\"");
    EXPECT_EQ(web.Address, "http://example.com");
    EXPECT_TRUE(web.Bookmark.empty());
    // The \l switch makes the quoted text a bookmark, so the address stays empty. In the first
    // instruction the \o switch brings a tip, which must end up in neither of the two results.
    THyperlinkTarget local = ParseHyperlinkInstruction(u"HYPERLINK \\l \"Chapter2\"");
    EXPECT_TRUE(local.Address.empty());
    EXPECT_EQ(local.Bookmark, u"Chapter2");
    EXPECT_EQ(FieldBookmarkName(u" PAGEREF Table1 \\h "), u"Table1");
}

} // namespace
} // namespace vel
