// The document window's gestures carried out on a document: extending the selection by
// characters and whole words, resizing a picture's outline, the cells beside a border, and
// characters typed by their code.

#include "docwindow/SelectionGestures.h"
#include "docwindow/CharByCode.h"

#include "core/Settings.h"
#include "engine/model/CompoundFragment.h"
#include "engine/model/TableRow.h"
#include "tests/engine/PageFixture.h"
#include "ui/MessageBox.h"

namespace vel {
namespace {

// Checks single gestures by their results: how far a selection reaches, the outline a dragged
// picture handle gives, the cells on either side of a table border, and how typed digits become a
// character. The fixture lays out one paragraph and puts caret and anchor at offset 1, inside
// "one", so a test only passes new pointer positions and reads back selection, caret and anchor.
// The edit flags are shared by the whole program, so they are saved before a test and restored
// after it. The resize, border and parsing tests need no document and run tables of cases.
class SelectionGestures : public test::PageTest {
public:
    void SetUp() override {
        PageTest::SetUp();
        saved_ = Options().Edit.EditFlags;
        // "one two three" on one line of a page wide enough.
        doc.Sections.front()->PageSetup[psWidth] = 8 * 1440;
        doc.UpdatePixelMetrics();
        par_ = Add(In(Times()).Text("one two three").ParMark());
        doc.PaginateAll();
        // Offset 1 lies inside "one" (0 to 3), so extending by characters and by words gives
        // different starts, 1 and 0.
        doc.SetCaret(par_->Index, 1, 0, 0);
        doc.SelectionAnchor = doc.Caret;
    }
    void TearDown() override {
        Options().Edit.EditFlags = saved_;
        doc.Selection->Clear();
        PageTest::TearDown();
    }
    // Needs a selection with at least one range. It compares offsets alone, which is enough while
    // both ends lie in the one paragraph.
    std::pair<int32_t, int32_t> Selected() const {
        const TDocRange& r = doc.Selection->GetItem(0);
        return {r.Start.Offset, r.End.Offset};
    }
    TDocPosition Pos(int32_t offset) const { return {par_->Index, offset, 0, 0}; }

    TPar* par_ = nullptr;
    uint32_t saved_ = 0;
};

TEST_F(SelectionGestures, ExtendsByCharactersOrWholeWords) {
    TSelectionGesture gesture;
    ExtendSelection(doc, gesture, Pos(5), false);
    EXPECT_EQ(Selected(), std::make_pair(1, 5));
    EXPECT_EQ(doc.Caret.Offset, 5);
    EXPECT_EQ(doc.SelectionAnchor.Offset, 1);

    Options().Edit.EditFlags |= 0x10; // select whole words
    // Offset 9 is inside "three" (8 to 13), so the end moves out to 13 while the start moves back
    // from 1 to 0.
    ExtendSelection(doc, gesture, Pos(9), false);
    EXPECT_EQ(Selected(), std::make_pair(0, 13)) << "from the anchor's word to the pointer's";
    EXPECT_EQ(doc.Caret.Offset, 13);
    // Back inside the anchor's word: characters again.
    ExtendSelection(doc, gesture, Pos(3), false);
    // The start returns from 0 to 1, so widening to whole words must not lose the offset where the
    // gesture began.
    EXPECT_EQ(Selected(), std::make_pair(1, 3));
    EXPECT_EQ(doc.SelectionAnchor.Offset, 1);
}

TEST_F(SelectionGestures, DoubleClickedWordStaysWholeBackwards) {
    // With the option off, whole words can come from the gesture's own unit alone.
    Options().Edit.EditFlags &= ~0x10u;
    TSelectionGesture gesture;
    gesture.SelectUnit = suWords;
    gesture.DoubleClickWord = {Pos(4), Pos(7)}; // "two"
    doc.SelectionAnchor = Pos(4);
    ExtendSelection(doc, gesture, Pos(1), false);
    // The pointer at 1 takes in "one" from 0. The end stays at 7 although the anchor is at 4, or
    // "two" would drop out of the selection.
    EXPECT_EQ(Selected(), std::make_pair(0, 7));
    EXPECT_EQ(doc.Caret.Offset, 0);
}

TEST(PictureResize, EdgesFollowWithinTheLimitsAndCornersKeepTheAspect) {
    TPictureResize r;
    r.Start = {100, 100, 300, 200}; // 200 x 100
    r.MinSize = {10, 5};            // 5 %
    r.MaxSize = {2000, 1000};       // 1000 %
    r.Aspect = 2;
    struct Case {
        const char* Name;
        uint8_t Handle;
        bool Lock;
        gdi::TPoint Point;
        gdi::TRect Expected;
    };
    // The expected values fix the handles: 5 moves the right edge, 7 the bottom, 6 the left and
    // bottom, 8 the right and bottom, 1 the left and top. With the lock, the outline grows to the
    // larger demand: 400 x 120 becomes 400 x 200, and 50 x 200 becomes 400 x 200.
    const Case cases[] = {
        {"right edge", 5, true, {400, 999}, {100, 100, 400, 200}},
        {"edge handles ignore the lock", 7, true, {0, 260}, {100, 100, 300, 260}},
        {"not below the minimum", 5, false, {50, 0}, {100, 100, 110, 200}},
        {"not beyond the maximum", 6, false, {-5000, 5000}, {-1700, 100, 300, 1100}},
        {"corner without the lock", 8, false, {500, 220}, {100, 100, 500, 220}},
        {"corner keeps 2:1 (too wide)", 8, true, {500, 220}, {100, 100, 500, 300}},
        {"corner keeps 2:1 (too tall)", 1, true, {250, 0}, {-100, 0, 300, 200}},
    };
    for (const Case& c : cases) {
        r.Handle = c.Handle;
        r.LockAspect = c.Lock;
        EXPECT_EQ(TrackPictureResize(r, c.Point), c.Expected) << c.Name;
    }
}

TEST(TableBorders, CellsBesideTheDraggedEdge) {
    TTableRow row;
    row.Format.LeftEdge = 0;
    row.Format.CellCount = 3;
    row.Format.Cells[0].RightEdge = 1000;
    row.Format.Cells[1].RightEdge = 2000;
    row.Format.Cells[2].RightEdge = 3000;
    struct Case {
        // A border 3 twips off an edge still matches it, one 4 twips off does not. -1 stands for
        // no cell on that side, as at the row's two ends.
        int32_t Border, Left, Right;
    } cases[] = {{-2, -1, 0}, {1003, 0, 1}, {1004, -1, -1}, {1998, 1, 2}, {3000, 2, -1}};
    for (const Case& c : cases) {
        // 7 is no expected result, so an output left unwritten shows up.
        int32_t left = 7, right = 7;
        FindCellsAtBorder(row, c.Border, left, right);
        EXPECT_EQ(left, c.Left) << c.Border;
        EXPECT_EQ(right, c.Right) << c.Border;
    }
}

TEST(CharByCode, TheTextChoosesTheTable) {
    struct Case {
        const char* Text;
        bool Valid;
        uint8_t Kind;
        char16_t Char;
        const char* Digits;
    };
    // One leading zero selects ANSI, two zeros or an X select Unicode, and a plain number up to
    // 255 is OEM. Digits are expected without the prefix and zeros even when the code is refused.
    const Case cases[] = {
        {"65", true, ckOem, u'A', "65"},
        {"130", true, ckOem, 0x00E9, "130"}, // é in the DOS table
        {"3", true, ckOem, 0x2665, "3"},     // the heart of code page 437
        {"0233", true, ckAnsi, 233, "233"},
        {"0173", true, ckAnsi, 173, "173"}, // a plain soft hyphen, not the optional one
        {"00937", true, ckUnicode, 937, "937"},
        {"X263A", true, ckUnicode, 0x263A, "263A"},
        {"x0041", true, ckUnicode, 0x41, "41"},
        {"937", true, ckUnicode, 937, "937"}, // 256 and up are Unicode anyway
        {"65534", false, 0, 0, "65534"},
        {"0065534", false, 0, 0, "65534"},
        {"031", false, 0, 0, "31"},
        {"0", false, 0, 0, ""},
        {"12a", false, 0, 0, "12a"},
        {"", false, 0, 0, ""},
        // Surrogates would corrupt every later save: refused.
        {"55296", false, 0, 0, "55296"},
        {"XDFFF", false, 0, 0, "DFFF"},
    };
    for (const Case& c : cases) {
        const TCharCode code = ParseCharCode(c.Text);
        EXPECT_EQ(code.Valid, c.Valid) << c.Text;
        EXPECT_EQ(code.Digits, c.Digits) << c.Text;
        // Kind and Char are placeholders in the refused cases, so they are not compared.
        if (!c.Valid) continue;
        EXPECT_EQ(code.Kind, c.Kind) << c.Text;
        EXPECT_EQ(code.Char, c.Char) << c.Text;
    }
}

class CharByCodeInsertion : public test::PageTest {};

TEST_F(CharByCodeInsertion, ACharacterNoFontHasIsToldWithTheDigitsTyped) {
    TRecordingMessageBox box;
    SetMessageBoxService(&box);
    Add(In(Times()).Text("x").ParMark());
    doc.PaginateAll();
    doc.SetCaret(0, 0, 0, 0);
    // A noncharacter: no font carries it.
    EXPECT_FALSE(InsertCharByCode(doc, "X00FDD0"));
    // The code parses, so the failure comes from the font search and is reported. The return value
    // is false in both calls; the number of boxes is what tells them apart.
    ASSERT_EQ(box.Asked.size(), 1u);
    EXPECT_EQ(box.Asked.front().Text,
              "Sorry but no font on your system has a character with code FDD0.");
    // An invalid code says nothing.
    EXPECT_FALSE(InsertCharByCode(doc, "XD800"));
    EXPECT_EQ(box.Asked.size(), 1u);
    // The box is local to this test, so the service must let go of it before it goes out of scope.
    SetMessageBoxService(nullptr);
}

} // namespace
} // namespace vel
