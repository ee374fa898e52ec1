// The selection model: the invariants SetSelection keeps, the table rules, the Ctrl
// multiple selection, the fragment services and the queries.

#include "engine/layout/DocView.h"
#include "engine/model/CompoundFragment.h"
#include "engine/model/DocObject.h"
#include "engine/model/StyleSheet.h"
#include "tests/engine/TextFixture.h"

#include <algorithm>
#include <cstring>
#include <functional>

using namespace vel;
using namespace vel::test;

namespace {

// Positions are written as paragraph.offset and ranges as start-end. A paragraph's length counts
// its end mark, so the offset equal to the length lies after the mark.
class Selection : public TextTest {
protected:
    // 0 "one two" (8), 1 "three" (6), 2 "four five" (10), 3 "six" (4)
    void MakeBody() {
        for (const char* text : {"one two", "three", "four five", "six"})
            Body(text);
    }
    // 0 "before"; rows of cells a, b, c (1440 twips each) at 1-4, 5-8, 9-12, 13-16 (the
    // last of each the row-end paragraph); 17 "after". A cell is "xN" and its mark (3).
    void MakeTable() {
        Body("before");
        // Each row takes four paragraphs, three cells and the row end, so row n starts at
        // paragraph 4n - 3: row 2 has its cells at 5, 6 and 7 and its row end at 8.
        for (const char* n : {"1", "2", "3", "4"})
            Row({std::string("a") + n, std::string("b") + n, std::string("c") + n});
        Body("after");
    }
    // Hands the ends over as given, reversed or out of range, and returns the selection as the
    // document stored it, so the expected strings show the corrected ranges.
    std::string Select(int32_t sp, int32_t so, int32_t ep, int32_t eo, uint8_t flags = 0) {
        doc.SetSelection(sp, so, ep, eo, flags);
        return Selected();
    }
};

// The edge rules can cancel a range. From 1.6 to 2.0, the start moves on to 2.0 and the end moves
// back to 1.6; they have crossed, so nothing remains. At 3.4 there is no next paragraph for the
// start to go to, which also leaves nothing.
TEST_F(Selection, RangesAreOrderedClampedAndMovedOffParagraphEdges) {
    MakeBody();
    struct Case {
        int32_t sp, so, ep, eo;
        const char* expected;
    } cases[] = {
        {1, 6, 2, 0, "0.0-0.0"},    // after one end mark to before the next: nothing
        {2, 3, 1, 1, "1.1-2.3"},    // reversed
        {1, 99, 1, 2, "1.2-1.6"},   // offset beyond the paragraph
        {-5, 0, 99, 99, "0.0-3.4"}, // paragraphs beyond the document
        {0, 2, 1, 0, "0.2-0.8"},    // an end at offset 0 goes back to the end mark
        {0, 8, 2, 4, "1.0-2.4"},    // a start after an end mark goes to the next paragraph
        {3, 4, 3, 4, "0.0-0.0"},    // after the last end mark
    };
    for (const Case& c : cases)
        EXPECT_EQ(Select(c.sp, c.so, c.ep, c.eo), c.expected)
            << c.sp << "." << c.so << "-" << c.ep << "." << c.eo;

    Select(1, 6, 2, 0);
    EXPECT_FALSE(doc.HasSelection());
    // Comparing the bytes also checks the position words that the printed form leaves out.
    const TDocRange zero{};
    EXPECT_EQ(std::memcmp(&doc.Selection->GetItem(0), &zero, sizeof zero), 0)
        << "nothing selected is one range of all zero words";
}

TEST_F(Selection, TablesWidenRangesToCellsBlocksAndRows) {
    MakeTable();
    struct Case {
        int32_t sp, so, ep, eo;
        bool wholeRows;
        const char* expected;
    } cases[] = {
        // Up to a cell's end mark: the whole cell.
        {6, 1, 6, 3, false, "6.0-6.3"},
        // Inside one cell: unchanged.
        {6, 0, 6, 1, false, "6.0-6.1"},
        // Row 2 column b to row 4 column c: the block b..c of rows 2 to 4, a range per row.
        {6, 1, 15, 1, false, "6.0-7.3 10.0-11.3 14.0-15.3"},
        // The same drag with whole rows asked for.
        {6, 1, 15, 1, true, "5.0-16.1"},
        // From the text before the table into a cell: to the end of that cell's row.
        {0, 2, 6, 1, false, "0.2-8.1"},
        // From a cell out of the table: from the start of the cell's row.
        {2, 1, 17, 2, false, "1.0-17.2"},
        // Exactly the whole table stays one range.
        {1, 0, 16, 1, false, "1.0-16.1"},
    };
    for (const Case& c : cases) {
        // The flag has to be on while the selection is set, since that is when the range is
        // widened; popping it restores the former state for the next case.
        if (c.wholeRows) doc.PushFlagOn(flSelectWholeRows);
        EXPECT_EQ(Select(c.sp, c.so, c.ep, c.eo), c.expected)
            << c.sp << "." << c.so << "-" << c.ep << "." << c.eo;
        if (c.wholeRows) doc.PopFlag();
    }

    // A block needs whole cells: columns b and c over three rows qualify, while one letter inside
    // paragraph 6 does not.
    doc.SetSelection(6, 1, 15, 1, 0);
    EXPECT_TRUE(doc.IsCellBlockFragment(*doc.Selection));
    EXPECT_TRUE(doc.IsSelectionInOneTable());
    doc.SetSelection(6, 0, 6, 1, 0);
    EXPECT_FALSE(doc.IsCellBlockFragment(*doc.Selection)) << "part of one cell";
    // Paragraph 8 is the row end of row 2 and consists of its mark alone, so the range 0 to 1
    // covers all of it.
    doc.SetSelection(8, 0, 8, 1, 0);
    EXPECT_EQ(Selected(), "8.0-8.1");
    EXPECT_TRUE(doc.IsOnlyRowEndsSelected());
    EXPECT_TRUE(doc.IsAtTableRowEnd());
    doc.SetSelection(0, 0, 0, 3, 0);
    EXPECT_FALSE(doc.IsSelectionInOneTable());
}

TEST_F(Selection, CellBlocksAreTakenFromTheLaidOutTable) {
    MakeTable();
    // Paragraph 17 has no lines yet, so lines found after the selection is set must have been made
    // by that call.
    EXPECT_TRUE(doc.GetParagraph(17)->Lines.empty());
    doc.SetSelection(6, 1, 15, 1, 0);
    EXPECT_FALSE(doc.GetParagraph(17)->Lines.empty())
        << "the table and the paragraph after it are laid out before the edges are read";
}

// Ranges from outside (a restored selection, a range left behind by an edit) are moved into
// the document before anything reads them.
TEST_F(Selection, StaleRangesLandInsideTheDocument) {
    MakeTable();
    const TDocRange stale[] = {
        {{-4, -1}, {2, 1}}, {{15, 2}, {999, 999}}, {{999, 0}, {999, 5}}, {{3, 99}, {-2, -7}}};
    // Tests both ends against the document and their paragraph's length, where an offset just
    // after the end mark still counts as inside, and also requires start and end to be in order.
    auto inside = [&](const TCompoundFragment& f) {
        for (int32_t i = 0; i < f.GetCount(); ++i) {
            const TDocRange& r = f.GetItem(i);
            for (const TDocPosition* p : {&r.Start, &r.End})
                if (p->Par < 0 || p->Par >= doc.ParagraphCount() || p->Offset < 0 ||
                    p->Offset > Length(p->Par))
                    return false;
            if (ComparePositions(r.Start, r.End) > 0) return false;
        }
        return true;
    };
    for (const TDocRange& r : stale) {
        // The name is made from the raw range, so a failure shows what went in beside what came
        // out.
        const std::string name = Dump([&] {
            TCompoundFragment f;
            f.GetItem(0) = r;
            return f;
        }());
        // Each range enters by two ways: through SetSelection, which corrects its arguments, and
        // written straight into the stored selection, where AdjustSelectionToTables has to do the
        // correcting.
        doc.SetSelection(r.Start.Par, r.Start.Offset, r.End.Par, r.End.Offset, 0);
        EXPECT_TRUE(inside(*doc.Selection)) << name << " set: " << Selected();
        doc.Selection->GetItem(0) = r; // as undo puts a stored selection back
        doc.AdjustSelectionToTables();
        EXPECT_TRUE(inside(*doc.Selection)) << name << " adjusted: " << Selected();

        // The queries answer without reading outside the text.
        doc.RangeCutsTableRows(r);
        // Results are dropped because stale input has no meaningful answer; what matters is that
        // the calls return. They get the raw range, not the selection corrected above.
        doc.IsWholeWordRange(r);
        doc.RangeHasSpecialChars(r);
        doc.RangeIncludesNoteEnd(r);
        doc.IsSingleObjectRange(r);
        doc.GetRangeTextAnsi(r);
        doc.GetMultiParagraphTextW(r, 0);
        TCharFormat cf;
        doc.GetCommonCharFormat(nullptr, r, cf);
        TParFormat pf;
        doc.GetCommonParFormat(nullptr, r, pf);
        TCompoundFragment f;
        f.GetItem(0) = r;
        doc.SplitFragmentAtCells(f);
        doc.InvertFragmentInRange(f, r);
    }
}

TEST_F(Selection, RangesCuttingRows) {
    MakeTable();
    struct Case {
        TDocRange range;
        bool cuts;
    } cases[] = {
        {{{6, 0}, {6, 1}}, false},  // inside one cell
        {{{5, 0}, {8, 1}}, false},  // one whole row
        {{{6, 0}, {8, 1}}, true},   // starts after the row's start
        {{{0, 0}, {10, 3}}, true},  // ends before the row's end
        {{{0, 0}, {17, 2}}, false}, // around the table
    };
    // A range cuts rows when it reaches beyond one cell and takes part of a row. 0.0-10.3 takes
    // row 2 whole but stops in column b of row 3, whose row end is paragraph 12.
    for (const Case& c : cases)
        EXPECT_EQ(doc.RangeCutsTableRows(c.range), c.cuts) << Dump([&] {
            TCompoundFragment f;
            f.GetItem(0) = c.range;
            return f;
        }());
}

TEST_F(Selection, CtrlMultipleSelectionAddsToTheBase) {
    MakeBody();
    Select(0, 0, 0, 3);
    // Later ranges are added to this stored copy and not to the current selection, which is why
    // the range in paragraph 2 is gone once the one in paragraph 3 is added.
    doc.StoreSelectionBase();
    EXPECT_EQ(Select(2, 0, 2, 4, TDoc::ssAddToBase), "0.0-0.3 2.0-2.4");
    EXPECT_EQ(Select(3, 0, 3, 1, TDoc::ssAddToBase), "0.0-0.3 3.0-3.1")
        << "each added range replaces the last one added";
    EXPECT_FALSE(doc.IsSelectionContiguous());
    EXPECT_TRUE(doc.IsPositionSelected({3, 0}));
    EXPECT_FALSE(doc.IsPositionSelected({3, 1})) << "the end is not selected";
    EXPECT_EQ(Select(1, 0, 1, 2), "1.0-1.2");
    EXPECT_TRUE(doc.SelectionBase->IsEmpty()) << "a plain selection ends the gesture";
    EXPECT_TRUE(doc.HasSingleRangeSelection());
}

// The selection itself keeps the two cells as one range; the split is made in the base, so each
// cell stands there as a range of its own.
TEST_F(Selection, TheBaseOfAMultipleSelectionIsSplitAtCells) {
    MakeTable();
    EXPECT_EQ(Select(6, 0, 7, 3), "6.0-7.3");
    doc.StoreSelectionBase();
    EXPECT_EQ(Dump(*doc.SelectionBase), "6.0-6.3 7.0-7.3");
}

TEST_F(Selection, NeighbouringRangesMergeWithinAStory) {
    MakeBody();
    MoveToFootnotes(1);
    TCompoundFragment f;
    f.SetCount(4);
    f.GetItem(0) = {{0, 0}, {0, 8}};
    f.GetItem(1) = {{1, 0}, {1, 2}};
    f.GetItem(2) = {{2, 5}, {2, 10}};
    f.GetItem(3) = {{3, 0}, {3, 2}}; // in the footnotes
    // 0.8 lies after the end mark of paragraph 0, the same place as 1.0, so the first two ranges
    // join. 2.10 and 3.0 meet in the same way but belong to different stories and stay apart.
    // Between 1.2 and 2.5 there is unselected text.
    doc.NormalizeFragment(f);
    EXPECT_EQ(Dump(f), "0.0-1.2 2.5-2.10 3.0-3.2");

    doc.SetSelection(0, 0, 0, 2, 0);
    doc.StoreSelectionBase();
    // 255 stands for ranges in more than one story. One range in a footnote is enough for
    // IsSelectionInNotes, even with main text selected beside it.
    doc.SetSelection(3, 0, 3, 1, TDoc::ssAddToBase);
    EXPECT_EQ(doc.GetSelectionStory(), 255) << "main text and a footnote";
    EXPECT_TRUE(doc.IsSelectionInNotes());
    doc.SetSelection(0, 0, 0, 2, 0);
    EXPECT_EQ(doc.GetSelectionStory(), 0);
}

// With nothing selected, the clear must leave the find scope and the anchor alone; a caller may
// have set them without selecting anything yet.
TEST_F(Selection, ClearingNothingChangesNothing) {
    MakeBody();
    doc.SelectionAnchor = {2, 1};
    doc.FindScope = 1;
    doc.ClearSelection(0);
    EXPECT_EQ(doc.FindScope, 1);
    EXPECT_EQ(doc.SelectionAnchor.Par, 2);

    doc.SetSelection(1, 1, 1, 3, 0);
    doc.FindScope = 1;
    // The flag keeps FindScope through the clear. The selection set after the flag is popped has
    // no such protection and resets the scope to 0.
    doc.PushFlagOn(flFindSelecting);
    doc.ClearSelection(0);
    doc.PopFlag();
    EXPECT_FALSE(doc.HasSelection());
    EXPECT_EQ(doc.FindScope, 1) << "the find engine's own selections keep its state";
    doc.SetSelection(1, 1, 1, 3, 0);
    EXPECT_EQ(doc.FindScope, 0);
    EXPECT_EQ(doc.IdleCountPosition, INT32_MAX);
}

TEST_F(Selection, AnchorStaysWhileInsideAndGoesToTheNearerEnd) {
    MakeBody();
    doc.SetSelection(2, 1, 2, 3, 0);
    EXPECT_EQ(doc.SelectionAnchor.Offset, 1);
    // The start passed in is the anchor, 1, and the stored range becomes 0 to 1, so the anchor now
    // sits at its end and stays there. With 2 to 9 the old anchor lies outside, and the passed
    // start 2 replaces it.
    doc.SetSelection(2, 1, 2, 0, 0); // a drag from the anchor back before it
    EXPECT_EQ(doc.SelectionAnchor.Offset, 1);
    EXPECT_EQ(Selected(), "2.0-2.1");
    doc.SetSelection(2, 2, 2, 9, 0); // not inside: the start given
    EXPECT_EQ(doc.SelectionAnchor.Offset, 2);

    doc.SetSelection(2, 0, 2, 8, 0);
    // The range is 0 to 8, so its middle is 4. An anchor at 3 goes to the start and one at 5 to
    // the end; at 4 the distances are equal and the start wins.
    struct Case {
        int32_t anchor, fixed;
    } cases[] = {{4, 0}, {3, 0}, {5, 8}, {8, 8}};
    for (const Case& c : cases) {
        doc.SelectionAnchor = {2, c.anchor};
        doc.FixSelectionAnchor();
        EXPECT_EQ(doc.SelectionAnchor.Offset, c.fixed) << c.anchor;
    }
    doc.SelectionAnchor = {0, 1};
    doc.FixSelectionAnchor();
    EXPECT_EQ(doc.SelectionAnchor.Offset, 0) << "outside every range: the first start";
    EXPECT_EQ(doc.SelectionAnchor.Par, 2);
}

TEST_F(Selection, SelectAllAndInvertStayInTheCaretsStory) {
    MakeBody();
    // Moves paragraph 3 into the footnotes, which leaves paragraphs 0 to 2 as the main text and
    // gives both commands a border they must not cross.
    MoveToFootnotes(1);
    doc.Caret = {1, 2};
    doc.SelectAll();
    EXPECT_EQ(Selected(), "0.0-2.10");
    doc.SetSelection(1, 0, 1, 3, 0);
    // The part before 1.0 ends at 0.8, after the end mark, and not at offset 0 of paragraph 1; the
    // part after it runs from 1.3 to the end of the story.
    doc.InvertSelection();
    EXPECT_EQ(Selected(), "0.0-0.8 1.3-2.10");
    // The caret goes into the footnote paragraph before the clear, so the story to invert comes
    // from the caret when no range can name it.
    doc.Caret = {3, 1};
    doc.ClearSelection(0);
    doc.InvertSelection();
    EXPECT_EQ(Selected(), "3.0-3.4") << "nothing selected inverts to the whole story";
}

TEST_F(Selection, SelectionFormatIsCommonToTheRanges) {
    Para(In(Times()).Text("plain ").Attr(cfBold, 1).Text("bold"));
    doc.SetSelection(0, 0, 0, 4, 0);
    EXPECT_EQ(doc.SelectionCharFormat[cfBold], 0);
    // "plain " fills offsets 0 to 6 and bold starts at 6, so 3 to 8 takes in both kinds and the
    // common value becomes undefined.
    doc.SetSelection(0, 3, 0, 8, 0);
    EXPECT_EQ(doc.SelectionCharFormat[cfBold], UNDEFINED_VALUE);
    doc.SetSelection(0, 3, 0, 8, TDoc::ssKeepFormat);
    // With the selection gone, the format must be read at the caret; offset 8 lies inside the bold
    // word.
    doc.ClearSelection(0);
    doc.Caret = {0, 8};
    doc.UpdateSelectionFormat();
    EXPECT_EQ(doc.SelectionCharFormat[cfBold], 1) << "the caret's format";
}

// The second "cat" fills 13 to 16 and the last one 19 to 22. A word counts as whole when the
// characters next to both ends are not part of a word: the range 3 to 6 fails because letters
// touch it on both sides.
TEST_F(Selection, WholeWords) {
    const int32_t p = Body("concatenate (cat). cat");
    struct Case {
        int32_t start, end;
        bool whole;
    } cases[] = {
        {3, 6, false},   // "cat" inside "concatenate"
        {13, 16, true},  // "cat" between "(" and ")"
        {0, 11, true},   // from offset 0 only the end is looked at
        {19, 22, true},  // up to the end mark
        {19, 19, false}, // empty
    };
    for (const Case& c : cases)
        EXPECT_EQ(doc.IsWholeWordRange({{p, c.start}, {p, c.end}}), c.whole) << c.start;
}

TEST_F(Selection, ObjectsInTheSelection) {
    auto picture = std::make_unique<TDocPicture>(&doc);
    auto line = std::make_unique<TDocPicture>(&doc);
    // Property 915 is all that is set differently on the two objects, and it decides which kind
    // the object is collected as: mask 1 finds the one without it, mask 2 the one with it.
    line->SetProperty(915, 1);
    // The handles are read before the objects move into the document, because the local pointers
    // are empty afterwards.
    const THandle pictureHandle = picture->Handle(), lineHandle = line->Handle();
    doc.AddObject(std::move(picture));
    doc.AddObject(std::move(line));
    Para(In(Times()).Text("a").Rec(ccObject, int32_t(pictureHandle)).Text("b"));
    Para(In(Times()).Rec(ccObject, int32_t(lineHandle)));

    // An object takes one offset in the text: "a" is at 0, the picture at 1 and "b" at 2, so 1 to
    // 2 selects exactly the picture.
    doc.SetSelection(0, 1, 0, 2, 0);
    EXPECT_TRUE(doc.IsObjectSelected());
    EXPECT_EQ(doc.GetObjectAt({0, 1}), doc.Objects[0].get());
    EXPECT_EQ(doc.GetObjectAt({0, 0}), nullptr);

    doc.SetSelection(0, 0, 1, 2, 0);
    EXPECT_FALSE(doc.IsObjectSelected());
    std::vector<TDocObject*> list;
    TCompoundFragment where;
    // The last argument is a mask of kinds, and 3 asks for both. Each call replaces what the list
    // held, so the second result does not contain the first picture, and a call with nothing
    // selected empties the list. Either output may be null.
    EXPECT_EQ(doc.CollectSelectedObjects(&list, &where, 1), 1);
    EXPECT_EQ(list, std::vector<TDocObject*>{doc.Objects[0].get()});
    EXPECT_EQ(doc.CollectSelectedObjects(&list, nullptr, 2), 1);
    EXPECT_EQ(list, std::vector<TDocObject*>{doc.Objects[1].get()});
    EXPECT_EQ(doc.Objects[1]->ParagraphIndex, 1);
    EXPECT_EQ(doc.CollectSelectedObjects(nullptr, &where, 3), 2);
    EXPECT_EQ(Dump(where), "0.1-0.2 1.0-1.1");
    doc.ClearSelection(0);
    EXPECT_EQ(doc.CollectSelectedObjects(&list, nullptr, 3), 0);
    EXPECT_TRUE(list.empty());
}

TEST_F(Selection, NotesFieldsAndHeadings) {
    Body("main text");
    TField* bookmark = NewField(fkBookmark);
    // The mark records take no offset, so the bookmark runs from 1.2 over paragraph 2 to 3.2.
    Para(In(Times()).Text("ab").Start(bookmark->Handle()).Text("cd"));
    Body("middle");
    Para(In(Times()).Text("ef").End(bookmark->Handle()).Text("gh"));
    TField* first = NewField(fkNote);
    TField* second = NewField(fkNote);
    Para(In(Times()).Start(first->Handle()).Text("note one").ParMark().End(first->Handle()));
    Para(In(Times()).Start(second->Handle()).Text("two").ParMark().End(second->Handle()));
    MoveToFootnotes(2); // paragraphs 4 and 5

    std::vector<TField*> notes;
    doc.ListNotesOfStory(notes, 1);
    EXPECT_EQ(notes, (std::vector<TField*>{first, second}));
    // "note one" has eight letters and spaces, so offset 8 is its paragraph mark and 9 lies after
    // it. A range has to reach 9 to include the note's end.
    EXPECT_TRUE(doc.IsAtNoteEnd({4, 8})) << "the note's last character, its paragraph mark";
    EXPECT_FALSE(doc.IsAtNoteEnd({4, 7}));
    EXPECT_TRUE(doc.RangeIncludesNoteEnd({{4, 2}, {4, 9}}));
    EXPECT_FALSE(doc.RangeIncludesNoteEnd({{4, 0}, {4, 8}}));
    EXPECT_FALSE(doc.RangeIncludesNoteEnd({{0, 0}, {0, 9}})) << "main text only";

    // Crossing means holding one end of the field without the other: 1.0-1.3 takes in the start at
    // 1.2, and 2.2-3.4 takes in the end at 3.2.
    EXPECT_TRUE(doc.RangeCrossesMultiParagraphField({{1, 0}, {1, 3}}));
    EXPECT_TRUE(doc.RangeCrossesMultiParagraphField({{2, 2}, {3, 4}}));
    EXPECT_FALSE(doc.RangeCrossesMultiParagraphField({{2, 1}, {2, 3}})) << "inside it";
    EXPECT_FALSE(doc.RangeCrossesMultiParagraphField({{0, 0}, {0, 4}})) << "beside it";
    EXPECT_TRUE(doc.RangeHasSpecialChars({{0, 4}, {1, 1}})) << "an end mark";
    EXPECT_FALSE(doc.RangeHasSpecialChars({{0, 0}, {0, 4}}));

    // The order of adding matters: the heading becomes style 1, the index that paStyle is given
    // below.
    doc.Styles->Add(std::make_unique<TStyle>(doc.Styles.get())); // Normal
    auto heading = std::make_unique<TStyle>(doc.Styles.get());
    heading->BuiltInId = 1;
    doc.Styles->Add(std::move(heading));
    doc.Caret = {1, 0};
    EXPECT_FALSE(doc.SelectionHasHeading());
    doc.GetParagraph(2)->Format[paStyle] = 1;
    EXPECT_FALSE(doc.SelectionHasHeading()) << "the caret's paragraph only";
    // From 1.1 to 2.1 the selection touches paragraph 2, so a heading in any touched paragraph is
    // enough.
    doc.SetSelection(1, 1, 2, 1, 0);
    EXPECT_TRUE(doc.SelectionHasHeading());
}

TEST_F(Selection, RepaintCoversTheChangeOrTheWholeViewOverTableMarks) {
    MakeTable();
    // The cell "b2" has its end mark between offsets 2 and 3. Ending at 1 leaves the mark out and
    // a repaint of the range is enough; ending at 3 includes it.
    const TDocRange body{{0, 0}, {0, 3}}, cellText{{6, 0}, {6, 1}}, cellMark{{6, 0}, {6, 3}};
    EXPECT_EQ(doc.RepaintFragment(&body, nullptr), TRepaintScope::Fragment);
    EXPECT_EQ(doc.RepaintFragment(&cellText, nullptr), TRepaintScope::Fragment);
    EXPECT_EQ(doc.RepaintFragment(&cellMark, nullptr), TRepaintScope::WholeView);
    TCompoundFragment none;
    EXPECT_EQ(doc.RepaintFragment(nullptr, &none), TRepaintScope::None);

    doc.SetSelection(0, 0, 0, 4, 0);
    // The result counts the ends that differ from the current selection 0 to 4: the same range
    // gives 0, an end at 2 gives 1, and 1 to 6 differs at both ends and gives 2.
    EXPECT_EQ(doc.RepaintSelectionChange({{0, 0}, {0, 4}}), 0);
    EXPECT_EQ(doc.RepaintSelectionChange({{0, 0}, {0, 2}}), 1);
    EXPECT_EQ(doc.RepaintSelectionChange({{0, 1}, {0, 6}}), 2);
}

TEST_F(Selection, ChangesAskTheWindowForAnInterfaceUpdateAndARepaint) {
    MakeTable();
    TRecordingDocView view(600, 400);
    doc.View = &view;
    // A request in the log (a whole-view paint shows as the painted view presented).
    auto asked = [&](const std::string& request) {
        // An entry matches if it is the request itself or the request followed by a space and
        // details, so a longer word with the same beginning does not count.
        const bool found = std::any_of(view.Log.begin(), view.Log.end(), [&](const std::string& e) {
            return e == request || e.starts_with(request + " ");
        });
        // Emptying the log here makes each question cover just the calls made since the one
        // before.
        view.Log.clear();
        return found;
    };
    doc.ClearSelection(0);
    EXPECT_TRUE(view.Log.empty()) << "clearing nothing asks for nothing";
    doc.SetSelection(0, 0, 0, 3, 0);
    EXPECT_TRUE(asked("ui"));
    doc.SetSelection(0, 0, 0, 4, TDoc::ssNoUIUpdate);
    EXPECT_FALSE(asked("ui"));
    doc.SetSelection(6, 0, 6, 3, TDoc::ssNoUIUpdate);
    EXPECT_TRUE(asked("present")) << "a cell mark selected paints the whole view";
    doc.InvertSelection();
    // The order is checked too: the interface update comes first. The log has to be read before
    // asked() empties it.
    EXPECT_EQ(view.Log.front(), "ui");
    EXPECT_TRUE(asked("present"));
    // The view is a local and ends before the fixture's document, so the pointer must not outlast
    // this function.
    doc.View = nullptr;
}

// The side panels show the items at the caret again after any selection or caret change,
// except while a hover preview (flag 140) moves the selection for a moment.
TEST_F(Selection, ChangesForgetTheSidePanelsCurrentItems) {
    MakeBody();
    // Puts recognisable values in place before each change, because the change before it may have
    // cleared them.
    auto pick = [&] {
        doc.PanelItems = {7, 8, 9, 2};
        doc.FieldIndex.CurrentIndexEntry = 10;
    };
    // Demands that all five items are cleared, so one that is missed makes the first expectation
    // fail.
    auto forgotten = [&] {
        return doc.PanelItems.Bookmark == NO_HANDLE && doc.PanelItems.List == NO_HANDLE &&
               doc.PanelItems.Section == NO_HANDLE && doc.PanelItems.Style == -1 &&
               doc.FieldIndex.CurrentIndexEntry == NO_HANDLE;
    };
    // Three ways in, one that sets a selection and two that move the caret, each of which has to
    // clear the items.
    const std::function<void()> changes[] = {
        [&] { doc.SetSelection(0, 0, 0, 3, 0); },
        [&] {
            doc.SetCaretPosition({2, 1, 0, 0}, 0);
        },
        [&] { doc.SetCaret(1, 2, 0, 0); },
    };
    for (const auto& change : changes) {
        pick();
        change();
        EXPECT_TRUE(forgotten());
        pick();
        doc.PushFlagOn(flKeepPanelItems);
        change();
        doc.PopFlag();
        EXPECT_FALSE(forgotten()) << "kept by flag 140";
        // A false answer from forgotten() needs just one surviving item, so the bookmark is
        // checked by its value as well.
        EXPECT_EQ(doc.PanelItems.Bookmark, 7u);
    }
}

TEST_F(Selection, LockedSelectionIsSwappedInForPainting) {
    MakeBody();
    EXPECT_FALSE(doc.HasLockedSelection());
    TField* lock = NewField(fkLockedMark);
    auto& run = doc.GetParagraph(1)->RunBuffer;
    // The start record goes before all the text and the end record after the paragraph mark, so
    // the locked range is the whole of "three" with its mark, 1.0 to 1.6.
    InsertControlRecord(run, 0, ccMarkStart, static_cast<int32_t>(lock->Handle()));
    AppendControlRecord(run, ccMarkEnd, static_cast<int32_t>(lock->Handle()));
    // The run was edited directly, so the paragraph has to be told of its new content and the
    // field index marked dirty before the lock can be looked up.
    doc.GetParagraph(1)->ContentChanged();
    doc.FieldIndex.Dirty = true;
    EXPECT_TRUE(doc.HasLockedSelection());

    doc.SetSelection(0, 0, 0, 2, 0);
    // One call exchanges the two ranges, so a second one must follow to give the user's selection
    // back.
    doc.SwapSelectionWithLocked();
    EXPECT_EQ(Selected(), "1.0-1.6");
    doc.SwapSelectionWithLocked();
    EXPECT_EQ(Selected(), "0.0-0.2");
    doc.PushFlagOn(flOutput);
    EXPECT_FALSE(doc.HasLockedSelection()) << "not painted in a preview document";
    doc.PopFlag();
}

} // namespace
