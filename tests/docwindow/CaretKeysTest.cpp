// The caret keys on laid-out documents: where each key with Shift and Ctrl puts the caret
// and the selection, across lines, paragraphs, table cells, merged cells, columns and pages.

#include "docwindow/CaretKeys.h"

#include "engine/layout/Box.h"
#include "engine/layout/Line.h"
#include "engine/model/CompoundFragment.h"
#include "engine/model/TableRow.h"
#include "tests/engine/PaintFixture.h"

#include <string>
#include <vector>

using namespace vel;

namespace {

// The tests add paragraphs and tables, paginate them, place the caret with At and send keys with
// Press, which passes them to HandleCaretKey. Pagination has to come before the keys, because they
// move over laid-out lines and boxes. The key state is kept between presses, since it holds the
// goal column of the vertical keys, and At starts it afresh. Results are compared as a caret
// position and as a text that describes the selection. The modifiers are separate bits and can be
// combined.
constexpr uint8_t Shift = 1, Alt = 2, Ctrl = 4;

// A paragraph index and a character offset in it. The caret's line is left out, so tests that
// depend on it ask CaretLine.
struct TPos {
    int32_t Par, Offset;
    bool operator==(const TPos&) const = default;
};
// Lets a failed comparison print a position as "2.5".
std::ostream& operator<<(std::ostream& out, const TPos& p) {
    return out << p.Par << "." << p.Offset;
}

class CaretKeys : public test::PaintTest {
public:
    // The base fixture goes first. The client size then matches the painted view, which the page
    // keys and scrolling are measured against.
    void SetUp() override {
        test::PaintTest::SetUp();
        doc.ClientSize[0] = view_.Width;
        doc.ClientSize[1] = view_.Height;
    }

    // The caret at a place with nothing selected and no goal column.
    void At(TPos p, int32_t line = 0) {
        doc.Selection->Clear();
        doc.SetCaret(p.Par, p.Offset, line, TDoc::cpClearSelection);
        // The anchor follows the caret, so a later key with Shift extends from here and not from
        // where an earlier case left it.
        doc.SelectionAnchor = doc.Caret;
        state = {};
    }
    // Expects the key to be taken, not the caret to move: Left at the story's start is handled too
    // and stays where it is.
    TPos Press(uint8_t key, uint8_t modifiers = 0) {
        EXPECT_TRUE(HandleCaretKey(doc, state, key, modifiers, environment));
        return Caret();
    }
    TPos Caret() const { return {doc.Caret.Par, doc.Caret.Offset}; }
    // The selection as "start-end" per range, "" when nothing is selected.
    std::string Selected() const {
        // Two ranges would read "0.0-0.3 0.8-0.13".
        if (!doc.HasSelection()) return "";
        std::string text;
        for (int32_t i = 0; i < doc.Selection->GetCount(); ++i) {
            const TDocRange& r = doc.Selection->GetItem(i);
            if (!text.empty()) text += " ";
            text += std::to_string(r.Start.Par) + "." + std::to_string(r.Start.Offset) + "-" +
                    std::to_string(r.End.Par) + "." + std::to_string(r.End.Offset);
        }
        return text;
    }
    // Looks the line up by offset and by the caret's own line number, because the end of one line
    // and the start of the next can share an offset.
    TLine* CaretLine() const {
        const TPar* p = doc.GetParagraph(doc.Caret.Par);
        return p->FindLine(doc.Caret.Offset, doc.Caret.Line, false);
    }

    // Lives through all presses of a test, so a run of vertical keys keeps its goal column.
    TCaretKeyState state;
    // Its Execute callback is not set by the fixture; only the page key test sets it.
    TCaretKeyEnvironment environment;
};

struct TKeyCase {
    const char* Name;
    TPos From;
    // Pressed one after another with no reset between them, so a case can select first and then
    // collapse.
    std::vector<std::pair<uint8_t, uint8_t>> Keys; // key, modifiers
    TPos To;
    std::string Selection;
};

// All cases share one layout, but each begins with At, so their order doesn't matter.
void RunCases(CaretKeys& t, std::initializer_list<TKeyCase> cases) {
    for (const TKeyCase& c : cases) {
        t.At(c.From);
        for (auto [key, modifiers] : c.Keys)
            t.Press(key, modifiers);
        EXPECT_EQ(t.Caret(), c.To) << c.Name;
        EXPECT_EQ(t.Selected(), c.Selection) << c.Name;
    }
}

TEST_F(CaretKeys, CharactersWordsLinesAndStories) {
    Add(In(Times()).Text("alpha beta").ParMark()); // 0: length 11, the mark at 10
    Add(In(Times()).Text("gamma").ParMark());      // 1
    // "a" and "b" are at 0 and 1, the break at 2, "c" and "d" at 3 and 4, and the mark at 5. The
    // second line therefore starts at 3.
    Add(In(Times()).Text("ab").Special(scLineBreak).Text("cd").ParMark()); // 2: break at 2
    doc.PaginateAll();
    // A plain key stops before a paragraph's mark, while Shift may take the mark as well: Ctrl+End
    // gives 2.5, but with Shift 2.6. The same holds for Shift+Right from 0.9, which goes to 0.10
    // and then to 0.11 before the next paragraph.
    RunCases(*this,
             {
                 {"right", {0, 0}, {{VkRight, 0}}, {0, 1}, ""},
                 {"right from the mark goes on", {0, 10}, {{VkRight, 0}}, {1, 0}, ""},
                 {"left into the previous paragraph", {1, 0}, {{VkLeft, 0}}, {0, 10}, ""},
                 {"left at the story's start", {0, 0}, {{VkLeft, 0}}, {0, 0}, ""},
                 {"right at the story's end", {2, 5}, {{VkRight, 0}}, {2, 5}, ""},
                 {"ctrl+right by word", {0, 0}, {{VkRight, Ctrl}}, {0, 6}, ""},
                 {"ctrl+left by word", {0, 8}, {{VkLeft, Ctrl}}, {0, 6}, ""},
                 {"home", {0, 8}, {{VkHome, 0}}, {0, 0}, ""},
                 {"end stops before the mark", {0, 2}, {{VkEnd, 0}}, {0, 10}, ""},
                 {"end stops before a line break", {2, 1}, {{VkEnd, 0}}, {2, 2}, ""},
                 {"home on the line after a break", {2, 4}, {{VkHome, 0}}, {2, 3}, ""},
                 {"ctrl+home", {2, 4}, {{VkHome, Ctrl}}, {0, 0}, ""},
                 {"ctrl+end", {0, 4}, {{VkEnd, Ctrl}}, {2, 5}, ""}, // the end shows: no scrolling
                 {"ctrl+up to the paragraph's start", {1, 3}, {{VkUp, Ctrl}}, {1, 0}, ""},
                 {"ctrl+up from a start", {1, 0}, {{VkUp, Ctrl}}, {0, 0}, ""},
                 {"ctrl+down", {0, 3}, {{VkDown, Ctrl}}, {1, 0}, ""},
                 {"ctrl+down in the last paragraph", {2, 1}, {{VkDown, Ctrl}}, {2, 5}, ""},
                 // Shift+Right at a paragraph's end takes its mark first, then the next character.
                 {"shift+right over the mark",
                  {0, 9},
                  {{VkRight, Shift}, {VkRight, Shift}},
                  {0, 11},
                  "0.9-0.11"},
                 {"shift+right into the next paragraph",
                  {0, 10},
                  {{VkRight, Shift}, {VkRight, Shift}},
                  {1, 1},
                  "0.10-1.1"},
                 {"shift+left back over the boundary",
                  {1, 1},
                  {{VkLeft, Shift}, {VkLeft, Shift}},
                  {0, 10},
                  "0.10-1.1"},
                 {"shift+ctrl+right", {0, 0}, {{VkRight, Shift | Ctrl}}, {0, 6}, "0.0-0.6"},
                 {"shift+home", {0, 8}, {{VkHome, Shift}}, {0, 0}, "0.0-0.8"},
                 {"shift+ctrl+end", {1, 2}, {{VkEnd, Shift | Ctrl}}, {2, 6}, "1.2-2.6"},
                 {"left collapses a selection to its start",
                  {0, 2},
                  {{VkRight, Shift}, {VkRight, Shift}, {VkLeft, 0}},
                  {0, 2},
                  ""},
                 {"right collapses it to its end",
                  {0, 4},
                  {{VkLeft, Shift}, {VkLeft, Shift}, {VkRight, 0}},
                  {0, 4},
                  ""},
             });
    EXPECT_EQ(doc.ScrollPos[1], 0);
    // Called directly, since Press expects true. False tells the caller that the key was not
    // taken.
    EXPECT_FALSE(HandleCaretKey(doc, state, VkLeft, Alt)) << "Alt combinations are hot keys";
    EXPECT_FALSE(HandleCaretKey(doc, state, 0x2E, 0));
}

TEST_F(CaretKeys, TheGoalColumnSurvivesVerticalKeysOnly) {
    // All lines are built from the same words, so equal offsets stand in the same column. Offset
    // 20 is the start of the fifth word.
    Add(In(Times()).Text("nnnn nnnn nnnn nnnn nnnn").ParMark()); // 0: one long line
    Add(In(Times()).Text("nn").ParMark());                       // 1: a short one
    Add(In(Times()).Text("nnnn nnnn nnnn nnnn nnnn").ParMark()); // 2
    doc.PaginateAll();
    At({0, 20});
    EXPECT_EQ(Press(VkDown), (TPos{1, 2})) << "the short line's end, before its mark";
    EXPECT_EQ(Press(VkDown), (TPos{2, 20})) << "back in the goal column";
    EXPECT_EQ(Press(VkUp), (TPos{1, 2}));
    EXPECT_EQ(Press(VkUp), (TPos{0, 20}));
    EXPECT_EQ(Press(VkUp), (TPos{0, 20})) << "nothing above the first line";
    // Moves the caret to 0.19, and a sideways move also drops the old goal column of 20.
    Press(VkLeft);
    Press(VkDown);
    EXPECT_EQ(Press(VkDown), (TPos{2, 19})) << "Left took a new goal column";
    // A caret moved by something else than a key (a command, a jump) takes a new one too.
    At({0, 20});
    Press(VkDown);
    // The state is deliberately not reset here: the next key has to notice by itself that the
    // caret is no longer where the last key put it.
    doc.SetCaret(1, 1, 0, TDoc::cpClearSelection);
    EXPECT_EQ(Press(VkDown), (TPos{2, 1})) << "the column of the moved caret";

    // Shift+Down extends in the text's own order and keeps the column too.
    At({0, 20});
    Press(VkDown, Shift);
    EXPECT_EQ(Selected(), "0.20-1.3") << "extending may pass the short line's mark";
    Press(VkDown, Shift);
    EXPECT_EQ(Caret(), (TPos{2, 20}));
    EXPECT_EQ(Selected(), "0.20-2.20");
    // Two steps up retrace 2.20, 1.3 and 0.20, which is the anchor, so the selection is empty
    // again.
    Press(VkUp, Shift);
    Press(VkUp, Shift);
    EXPECT_EQ(Selected(), "") << "back at the anchor";
    // On the first line a plain Up stayed at 0.20 above, but with Shift it extends to the start of
    // the story.
    Press(VkUp, Shift);
    EXPECT_EQ(Selected(), "0.0-0.20") << "from the first line to the story's start";
}

TEST_F(CaretKeys, TwoRangesCollapseOrExtendAroundTheAnchor) {
    Add(In(Times()).Text("one two three four").ParMark());
    doc.PaginateAll();
    // Selects "one" at 0-3 and "three" at 8-13, with the anchor and the caret on the second range.
    // It is called before each key because the key before has changed the selection.
    auto select = [&] {
        doc.Selection->SetSingle(0, 0, 0, 3);
        doc.Selection->Insert(1, TDocRange{{0, 8, 0, 0}, {0, 13, 0, 0}});
        doc.SelectionAnchor = {0, 8, 0, 0};
        doc.SetCaretPosition({0, 13, 0, 0}, 0);
        state = {};
    };
    select();
    EXPECT_EQ(Press(VkLeft), (TPos{0, 0})) << "the first range's start";
    EXPECT_EQ(Selected(), "");
    select();
    EXPECT_EQ(Press(VkRight), (TPos{0, 13})) << "the last range's end";
    select();
    // The second range shrinks from 13 to 12 at the caret's end, and the first one is dropped.
    Press(VkLeft, Shift);
    EXPECT_EQ(Caret(), (TPos{0, 12})) << "the range that holds the anchor goes on";
    EXPECT_EQ(Selected(), "0.8-0.12");
}

// Two rows of two cells between two paragraphs:
//   0 "nnnn"
//   row 1: 1 (two lines) | 2 (one line) | 3 row end
//   row 2: 4             | 5            | 6 row end
//   7 "nnnn"
class CaretKeysInTables : public CaretKeys {
public:
    void SetUp() override {
        CaretKeys::SetUp();
        Add(Words(1).ParMark());
        // The numbers are the lines of each cell: the first cell gets two, so Up and Down also
        // have a line to cross inside a cell.
        Row({2, 1});
        Row({1, 1});
        Add(Words(1).ParMark());
        // Comes last, after all paragraphs and rows are in, because the layout is made from them.
        doc.PaginateAll();
    }
};

TEST_F(CaretKeysInTables, UpAndDownFollowTheCellsColumns) {
    // Cell 1 holds "nnnn nnnn" on two lines: the second line starts at 5 and the cell's end mark
    // is at 9. Up from 4.0 therefore lands on 1.5, the nearest line above, and Left from 2.0 on
    // 1.9. A row end stands to the right of the text, so Down from the last one reaches the end of
    // the line below, 7.4.
    RunCases(*this,
             {
                 {"up into the cell above", {5, 0}, {{VkUp, 0}}, {2, 0}, ""},
                 {"up into the last line of the cell above", {4, 0}, {{VkUp, 0}}, {1, 5}, ""},
                 {"up out of the first row, at the goal column", {2, 0}, {{VkUp, 0}}, {0, 4}, ""},
                 {"up out of the first row's first cell", {1, 0}, {{VkUp, 0}}, {0, 0}, ""},
                 {"down into the first row's cell", {0, 0}, {{VkDown, 0}}, {1, 0}, ""},
                 {"down within a cell", {1, 0}, {{VkDown, 0}}, {1, 5}, ""},
                 {"down into the next row's cell", {1, 0}, {{VkDown, 0}, {VkDown, 0}}, {4, 0}, ""},
                 {"down from a row end to the next", {3, 0}, {{VkDown, 0}}, {6, 0}, ""},
                 {"down from the last row end", {6, 0}, {{VkDown, 0}}, {7, 4}, ""},
                 {"right through a row end", {2, 4}, {{VkRight, 0}, {VkRight, 0}}, {4, 0}, ""},
                 {"left into the cell before", {2, 0}, {{VkLeft, 0}}, {1, 9}, ""},
             });
    // Down from the line above the table never lands on a row-end mark, whatever the
    // goal column.
    At({0, 4});
    Press(VkDown);
    EXPECT_LT(Caret().Par, 3);
}

TEST_F(CaretKeysInTables, ShiftGrowsABlockOfCellsByRows) {
    // The first row's two cells as a block, anchored in its first cell.
    doc.Selection->SetSingle(1, 0, 2, doc.GetParagraph(2)->CharCount());
    doc.SelectionAnchor = {1, 0, 0, 0};
    doc.SetCaretPosition({2, doc.GetParagraph(2)->CharCount(), 0, 0}, 0);
    ASSERT_TRUE(doc.IsCellBlockFragment(*doc.Selection));
    // The caret goes from cell 2 to cell 5 straight below it, and the block grows to both rows.
    Press(VkDown, Shift);
    EXPECT_EQ(Caret().Par, 5) << Selected();
    TDocRange bounds;
    doc.Selection->GetBounds(bounds);
    EXPECT_EQ(bounds.Start.Par, 1);
    EXPECT_GE(bounds.End.Par, 5) << "the row below joined";
    EXPECT_TRUE(doc.IsCellBlockFragment(*doc.Selection));
    // No row is left below, so the caret leaves for paragraph 7, while the selection still starts
    // in cell 1.
    Press(VkDown, Shift);
    EXPECT_EQ(Caret().Par, 7) << "past the last row the selection leaves the table";
    EXPECT_EQ(doc.Selection->GetItem(0).Start.Par, 1);
    // Going back up has to return into the table and not stay in the paragraph below it.
    Press(VkUp, Shift);
    EXPECT_LT(Caret().Par, 7);
}

TEST_F(CaretKeys, MergedContinuationsAreNeverEntered) {
    Add(Words(1).ParMark());
    TTableRow* first = Row({1, 1});
    // Merged together with MergeFirst starts a vertical merge; Merged alone continues it. Both are
    // set before pagination so that the layout takes them into account.
    first->Format.Cells[0].Merged = first->Format.Cells[0].MergeFirst = 1;
    TTableRow* second = Row({1, 1});
    second->Format.Cells[0].Merged = 1; // continues the cell above
    Add(Words(1).ParMark());
    doc.PaginateAll();
    // 0; row 1: 1 | 2 | 3; row 2: 4 (continuation) | 5 | 6; 7
    ASSERT_TRUE(doc.IsInMergedCell(4));
    // Straight below cell 1 lies the continuation, so Down has to land somewhere else.
    At({1, 0});
    Press(VkDown);
    EXPECT_NE(Caret().Par, 4);
    At({3, 0});
    // From the row end at 3, the next paragraph in the text is 4, which is passed over in favour
    // of 5.
    EXPECT_EQ(Press(VkRight), (TPos{5, 0})) << "over the continuation cell";
    At({5, 0});
    // The paragraph before 5 is the continuation. Its content belongs to cell 1, so the caret goes
    // to the end of that cell's text and not to the row end at 3.
    EXPECT_EQ(Press(VkLeft), (TPos{1, 4})) << "into the merged cell's first cell";
    At({7, 0});
    Press(VkUp);
    EXPECT_NE(Caret().Par, 4);
    At({2, 0});
    EXPECT_EQ(Press(VkDown, Ctrl), (TPos{3, 0}));
    // Ctrl+Down goes by paragraphs and stops at the row end, but from there it skips 4.
    EXPECT_EQ(Press(VkDown, Ctrl), (TPos{5, 0})) << "ctrl+down passes the continuation";
}

TEST_F(CaretKeys, ColumnsAndPagesAreCrossedAsTheyShow) {
    // A two-column section long enough to fill both columns of a page and go on.
    EndSection(60, 2, 2);
    Add(Words(1).ParMark());
    doc.PaginateAll();
    // With one page only, the step from the first column to the next page below couldn't be
    // tested.
    ASSERT_GE(doc.Pages.size(), 2u);
    const TPar* p = doc.GetParagraph(0);
    // The last line of the first column: the next line stands in another column box.
    int32_t last = -1;
    // Compares each line with the next one; the bound leaves out the last line, which has no
    // successor. If all lines were in one box, last would stay -1 and the assertion below would
    // stop the test.
    for (int32_t i = 0; i + 1 < p->LineCount(); ++i)
        if (p->Lines[size_t(i)]->Box != p->Lines[size_t(i + 1)]->Box) {
            last = i;
            break;
        }
    ASSERT_GE(last, 0);

    const TLine* bottom = p->Lines[size_t(last)];
    // The change of box has to be a change of column within one page, not a page break.
    ASSERT_EQ(bottom->Box->Page, p->Lines[size_t(last + 1)]->Box->Page) << "two columns";
    // The line is given with the offset, because a line's first offset can also be the end of the
    // line before.
    At({0, bottom->FirstChar}, last);
    ASSERT_EQ(CaretLine(), bottom);
    Press(VkDown);
    EXPECT_NE(CaretLine()->Box->Page, bottom->Box->Page)
        << "the second column's top is above: the nearest line below is on the next page";
    // The goal column is still kept from the Down before, so the caret returns to the very offset
    // it left.
    Press(VkUp);
    EXPECT_EQ(Caret(), (TPos{0, bottom->FirstChar})) << "and back";

    // Down keeps going through every line of the document to its end.
    At({0, 0});
    // No caret can have this position, so the loop runs at least once. It ends when a press no
    // longer moves the caret, and the limit of 200 stops it if the caret should go round in
    // circles.
    TPos before{-1, -1};
    int32_t presses = 0;
    while (Caret() != before && presses < 200) {
        before = Caret();
        Press(VkDown);
        ++presses;
    }
    EXPECT_EQ(Caret().Par, 1) << "the paragraph after the section";
}

TEST_F(CaretKeys, PageKeysMoveByAScreenAndStopAtTheStoryEnds) {
    // Paragraphs 0 to 39, each with its mark at 4, so the last caret position is 39.4.
    for (int i = 0; i < 40; ++i)
        Add(In(Times()).Text("line").ParMark());
    doc.PaginateAll();
    At({0, 2});
    EXPECT_EQ(Press(VkPageUp), (TPos{0, 0})) << "at the top: the story's start";
    At({0, 2});
    // The caret's height before paging. The view is at the top, so this is also its height on the
    // screen.
    const int32_t before = doc.CaretState.Y;
    Press(VkPageDown);
    EXPECT_GT(Caret().Par, 5);
    // A page key scrolls by nine tenths of the view, which leaves a strip of the old screen
    // visible.
    EXPECT_EQ(doc.ScrollPos[1], view_.Height * 9 / 10);
    // Taking off the scroll position gives the height on the screen. It may differ a little
    // because the caret has to land on a line.
    EXPECT_NEAR(doc.CaretState.Y - doc.ScrollPos[1], before, 30)
        << "the caret keeps its place on the screen";
    const TPos down = Caret();
    Press(VkPageUp);
    EXPECT_LT(Caret().Par, down.Par);
    EXPECT_EQ(doc.ScrollPos[1], 0);

    At({20, 1});
    doc.ScrollToY(doc.ViewSize[1]);
    // The view is already at the bottom and can't scroll on, so the key moves the caret to the end
    // instead.
    EXPECT_EQ(Press(VkPageDown), (TPos{39, 4})) << "at the bottom: the story's end";

    At({0, 0});
    EXPECT_EQ(Press(VkEnd, Ctrl), (TPos{39, 4}));
    EXPECT_GT(doc.ScrollPos[1], 0) << "the view jumped to the end";
    EXPECT_TRUE(doc.IsCaretVisible());
    EXPECT_EQ(Press(VkHome, Ctrl), (TPos{0, 0}));
    EXPECT_EQ(doc.ScrollPos[1], 0);

    std::vector<int32_t> ran;
    // Records the commands instead of running them. It returns true, so Press sees the key as
    // handled.
    environment.Execute = [&](int32_t command) {
        ran.push_back(command);
        return true;
    };
    Press(VkPageDown, Ctrl);
    Press(VkPageUp, Ctrl);
    // In the order pressed: 4226 for Page Down and 4225 for Page Up. With Ctrl the keys are passed
    // on as commands.
    EXPECT_EQ(ran, (std::vector<int32_t>{4226, 4225})) << "ctrl browses";
}

} // namespace
