// Table border, handle and picture drags over laid-out documents: the row records a release
// gives for each border mode, the limits that keep cells at 180 twips, row heights, the move
// and size handles, picture scales, and the one undo step a drag becomes.

#include "docwindow/TableDrags.h"

#include "core/Units.h"
#include "engine/model/DocHelpers.h"
#include "engine/model/DocObject.h"
#include "engine/ops/Operation.h"
#include "tests/engine/PaintFixture.h"

#include <optional>

namespace vel {
namespace {

// Drives table and picture drags from press to release and compares the resulting row formats,
// scales and undo steps. The helpers work in a fixed order: build rows, lay out the document, find
// a cell's box, hit its border, then start, track and compute the drag. Rows are shared through
// rows_, whose index is the row number the helpers take. Most table tests stop at the computed
// records and leave the document as it was, while those about undo finish the drag and let it
// change the document.
class TableDrags : public test::PaintTest {
public:
    void SetUp() override {
        PaintTest::SetUp();
        SetMeasurementUnit(muInch); // the snapping grid: 1/16 inch = 90 twips
    }

    // Rows of equal cells (twips wide) and a paragraph after the table.
    void Table(int32_t rows, int32_t cells, int32_t width) {
        for (int32_t r = 0; r < rows; ++r)
            Row(std::vector<int32_t>(static_cast<size_t>(cells), 1), width);
        Para(1);
    }
    // Takes one entry of lines per cell. Each cell becomes one paragraph and the row end another,
    // so a row fills cells + 1 paragraphs, which SelectCells relies on.
    TTableRow* Row(const std::vector<int32_t>& lines, int32_t width) {
        rows_.push_back(std::make_unique<TTableRow>(&doc));
        TTableRow* row = rows_.back().get();
        row->Format.CellCount = static_cast<int32_t>(lines.size());
        for (size_t c = 0; c < lines.size(); ++c) {
            // Right edges are positions from the row's origin, not widths: at 1440 twips they are
            // 1440, 2880 and 4320.
            row->Format.Cells[c].RightEdge = static_cast<int32_t>(c + 1) * width;
            Add(Words(lines[c]).Rec(ccCellEnd, 0), DefaultCellParFormat);
        }
        // The row end carries the row's handle, which ties these paragraphs to the TTableRow and
        // its format.
        Add(In(Times()).Rec(ccRowEnd, static_cast<int32_t>(row->Handle())), DefaultCellParFormat);
        return row;
    }
    // Must follow every change to the row formats and come before CellBox or BorderHit, which read
    // the laid-out boxes.
    void LayOut() {
        doc.PaginateAll();
        doc.ArrangePages();
    }

    // Searches the box trees of all pages depth first and gives null when the cell has no box. The
    // first match is kept, so a later box of the same cell does not replace it.
    const TCellBox* CellBox(int32_t row, int32_t cell) const {
        const TCellBox* found = nullptr;
        // A local struct cannot use the method's variables, so it carries the row, the cell and a
        // reference to the result.
        struct TWalk {
            const TTableRow* Row;
            int32_t Cell;
            const TCellBox*& Found;
            void Visit(const TBox& box) {
                for (const TBox* child : box.Children) {
                    if (child->Kind == bkCell && child->IsRealCell()) {
                        const auto* c = static_cast<const TCellBox*>(child);
                        if (c->Row == Row && c->CellIndex == Cell && !Found) Found = c;
                    }
                    // Descends into matched cells as well, so boxes nested inside a cell are
                    // reached too.
                    Visit(*child);
                }
            }
        } walk{rows_[static_cast<size_t>(row)].get(), cell, found};
        for (const TPage* page : doc.Pages)
            walk.Visit(*page);
        return found;
    }
    // Converts the box's origin and adds the pixel size unchanged, which presumes that both
    // coordinate systems have the same scale.
    gdi::TRect Global(const TBox& box) const {
        const gdi::TPoint at = box.LocalToGlobal({0, 0});
        return {at.X, at.Y, at.X + box.PixelBounds.Width(), at.Y + box.PixelBounds.Height()};
    }
    // The hit test at a cell's right border (kind 5) or its bottom (kind 7); the press point.
    TDocHitInfo BorderHit(int32_t row, int32_t cell, uint8_t kind, gdi::TPoint& press) {
        const TCellBox* box = CellBox(row, cell);
        EXPECT_NE(box, nullptr);
        const gdi::TRect r = Global(*box);
        // Presses in the middle of the side, away from the corners, where a row border and a
        // column border would compete for the hit.
        press = kind == 7 ? gdi::TPoint{(r.Left + r.Right) / 2, r.Bottom}
                          : gdi::TPoint{r.Right, (r.Top + r.Bottom) / 2};
        TDocHitInfo hit;
        HitTestDocument(doc, press, 0, {}, hit);
        // Between two cells the hit names the left border of the right one: the same edge.
        if (kind == 7)
            EXPECT_EQ(hit.BorderKind, 7);
        else
            EXPECT_TRUE(hit.BorderKind == 4 || hit.BorderKind == 5) << int(hit.BorderKind);
        return hit;
    }
    // Performs a whole drag short of the release: travel is in pixels from the press, and the
    // records come back without being applied. Because the rows stay unchanged, a test can repeat
    // a drag with the same hit, as the merged cell test does.
    TTableDragRecords Drag(const TDocHitInfo& hit, gdi::TPoint press, gdi::TPoint travel,
                           bool shift, bool ctrl, TBorderDragState& drag) {
        EXPECT_TRUE(StartTableDrag(doc, hit, press, shift, ctrl, drag));
        TrackTableDrag(doc, drag, {press.X + travel.X, press.Y + travel.Y}, false);
        return ComputeTableDragRecords(doc, drag, shift, ctrl);
    }
    // Each table row's edges after the release: left edge, then each cell's right edge.
    std::vector<std::vector<int32_t>> EdgesAfter(const TBorderDragState& drag,
                                                 const TTableDragRecords& records) const {
        std::vector<std::vector<int32_t>> all;
        for (const auto& row : rows_) {
            TRowFormat f = row->Format;
            // Formats runs parallel to drag.Rows. A row outside the drag keeps its current format,
            // and so does every row when no formats were produced.
            for (size_t i = 0; i < drag.Rows.size() && i < records.Formats.size(); ++i)
                if (drag.Rows[i] == row.get()) f = records.Formats[i];
            std::vector<int32_t> e{f.LeftEdge};
            for (int32_t c = 0; c < f.CellCount; ++c)
                e.push_back(f.Cells[static_cast<size_t>(c)].RightEdge);
            all.push_back(e);
        }
        return all;
    }
    // The ranges of cells first..last of each given row (rows of `cells` cells).
    void SelectCells(std::initializer_list<int32_t> rows, int32_t cells, int32_t first,
                     int32_t last) {
        doc.Selection->SetCount(0);
        for (int32_t r : rows) {
            // A row takes cells + 1 paragraphs. With 4 cells, row 1 starts at paragraph 5, and
            // cells 1 to 2 give the range from the start of paragraph 6 to the start of paragraph
            // 8, the end being exclusive.
            const int32_t base = r * (cells + 1);
            doc.Selection->Insert(doc.Selection->GetCount(),
                                  {{base + first, 0, 0, 0}, {base + last + 1, 0, 0, 0}});
        }
    }
};

using Edges = std::vector<std::vector<int32_t>>;

// The table's rows are alike and nothing restricts the rows, so the same edges are expected in all
// three. A travel of 24 pixels is 360 twips, which takes a border from 1440 to 1800. Under Ctrl
// the two cells right of it then share 4320 - 1800 = 2520 twips, 1260 each, giving 3060. A travel
// of 200 pixels would reach 4440, but two cells of 180 must fit before 4320, so it stops at 3960.
TEST_F(TableDrags, ColumnBorderDragsGiveTheExpectedRowRecords) {
    // Three rows; the border right of cell `cell` of row 1 is dragged `dx` pixels (15 twips
    // each at 100 %).
    const struct {
        const char* Name;
        int32_t Cells, Width, Cell, Dx;
        bool Shift, Ctrl;
        std::optional<std::pair<int32_t, int32_t>> Selected; // cells of every row
        uint8_t Mode;
        std::vector<int32_t> Expected; // every row's edges
    } cases[] = {
        {"the border moves in every row",
         3,
         1440,
         0,
         24,
         false,
         false,
         {},
         bmPlain,
         {0, 1800, 2880, 4320}},
        {"it stops 180 twips before the next border",
         3,
         1440,
         0,
         120,
         false,
         false,
         {},
         bmPlain,
         {0, 2700, 2880, 4320}},
        {"and 180 twips after the one before",
         3,
         1440,
         0,
         -120,
         false,
         false,
         {},
         bmPlain,
         {0, 180, 2880, 4320}},
        {"Shift moves the cells right of it along",
         3,
         1440,
         0,
         24,
         true,
         false,
         {},
         bmShift,
         {0, 1800, 3240, 4680}},
        {"Ctrl rescales both sides inside the row",
         3,
         1440,
         0,
         24,
         false,
         true,
         {},
         bmDistribute,
         {0, 1800, 3060, 4320}},
        {"Ctrl keeps the narrowest shrinking cell at 180",
         3,
         1440,
         0,
         200,
         false,
         true,
         {},
         bmDistribute,
         {0, 3960, 4140, 4320}},
        {"Ctrl without a selection rescales all cells of each side",
         4,
         1080,
         1,
         24,
         false,
         true,
         {},
         bmDistribute,
         {0, 1260, 2520, 3420, 4320}},
        {"Ctrl over selected cells rescales only the selected columns",
         4,
         1080,
         1,
         24,
         false,
         true,
         std::pair{1, 2},
         bmSelectedSpans,
         {0, 1080, 2520, 3240, 4320}},
    };
    for (const auto& c : cases) {
        Table(3, c.Cells, c.Width);
        LayOut();
        // Selecting columns 1 and 2 confines the rescaling to them: the border between them goes
        // from 2160 to 2520, while 1080 and 3240 stay. The same drag without a selection also
        // moves those two.
        if (c.Selected) SelectCells({0, 1, 2}, c.Cells, c.Selected->first, c.Selected->second);
        gdi::TPoint press;
        const TDocHitInfo hit = BorderHit(1, c.Cell, 5, press);
        TBorderDragState drag;
        const TTableDragRecords records = Drag(hit, press, {c.Dx, 0}, c.Shift, c.Ctrl, drag);
        EXPECT_EQ(records.Mode, c.Mode) << c.Name;
        EXPECT_EQ(EdgesAfter(drag, records), Edges(3, c.Expected)) << c.Name;
        // Each case needs a document and rows of its own, since Table appends and row numbers
        // count from the first row added.
        TearDown();
        SetUp();
    }
}

TEST_F(TableDrags, ABlockOfCellsLimitsTheDragToItsRowsAndMergesRefuseDistribution) {
    // Cell 2 of rows 0 and 1 is one merged cell. With row 1's cells selected only row 1
    // takes part; Shift would resize the merged cell without its first row, so the drag acts
    // as a plain one.
    Table(3, 3, 1440);
    // Row 0 begins the merged cell and row 1 continues it, which is why only row 0 also gets
    // MergeFirst.
    rows_[0]->Format.Cells[2].Merged = rows_[0]->Format.Cells[2].MergeFirst = 1;
    rows_[1]->Format.Cells[2].Merged = 1;
    LayOut();
    // Covers the whole of row 1, which leaves the first row of the merge outside the drag.
    SelectCells({1}, 3, 0, 2);
    gdi::TPoint press;
    const TDocHitInfo hit = BorderHit(1, 0, 5, press);
    TBorderDragState drag;
    const TTableDragRecords records = Drag(hit, press, {24, 0}, true, false, drag);
    // 360 twips is the 24 pixels dragged. The refusal here explains the fallback to bmPlain in the
    // records, although Shift was held.
    EXPECT_FALSE(CanDistributeBorderDrag(doc, drag, bmShift, 360));
    EXPECT_EQ(records.Mode, bmPlain);
    EXPECT_EQ(EdgesAfter(drag, records),
              (Edges{{0, 1440, 2880, 4320}, {0, 1800, 2880, 4320}, {0, 1440, 2880, 4320}}));

    // Without the selection every row takes part and the merge lies inside the dragged rows.
    doc.Selection->Clear();
    // The first drag only computed records, so the layout and the hit still hold and nothing has
    // to be laid out again.
    const TTableDragRecords all = Drag(hit, press, {24, 0}, true, false, drag);
    EXPECT_EQ(all.Mode, bmShift);
    EXPECT_EQ(EdgesAfter(drag, all), Edges(3, {0, 1800, 3240, 4680}));
}

// The sign of RowHeight carries the kind: negative is exact, positive is at least, and 0 is
// automatic. A drag changes the amount and must keep the sign, so -720 dragged down by 360 twips
// becomes -1080, not -360.
TEST_F(TableDrags, RowBottomDragsKeepTheKindOfHeight) {
    const struct {
        const char* Name;
        int32_t Height; // the row's record before
        int32_t Dy;     // pixels, 15 twips each
        int32_t Expected;
    } cases[] = {
        {"an exact height stays exact", -720, 24, -1080},
        {"and shrinks upward", -720, -24, -360},
        {"an at-least height stays at-least", 720, 24, 1080},
        {"an automatic height dragged up stays automatic", 0, -6, 0},
    };
    for (const auto& c : cases) {
        Table(2, 2, 1440);
        rows_[0]->Format.RowHeight = c.Height;
        LayOut();
        gdi::TPoint press;
        const TDocHitInfo hit = BorderHit(0, 0, 7, press);
        TBorderDragState drag;
        const TTableDragRecords records = Drag(hit, press, {0, c.Dy}, false, false, drag);
        // A bottom border belongs to one row, so unlike a column border it takes in no other rows.
        ASSERT_EQ(drag.Rows.size(), 1u) << c.Name;
        EXPECT_EQ(drag.Rows.front(), rows_[0].get()) << c.Name;
        // A drag that changes nothing may give no formats at all; the row then keeps the height it
        // had.
        const int32_t after = records.Formats.empty() ? c.Height : records.Formats[0].RowHeight;
        EXPECT_EQ(after, c.Expected) << c.Name;
        TearDown();
        SetUp();
    }

    // Dragged down, an automatic row gets an at-least height on the grid below the pointer.
    Table(2, 2, 1440);
    LayOut();
    gdi::TPoint press;
    const TDocHitInfo hit = BorderHit(0, 0, 7, press);
    TBorderDragState drag;
    const TTableDragRecords records = Drag(hit, press, {0, 30}, false, false, drag);
    ASSERT_EQ(records.Formats.size(), 1u);
    // The automatic height depends on the font, so it is read from the layout. The 30 pixels are
    // 450 twips, and snapping to a 90-twip grid can take off less than 90, hence more than 360 is
    // left.
    const int32_t before = CellBox(0, 0)->HeightTwips();
    EXPECT_GT(records.Formats[0].RowHeight, before + 360);
    EXPECT_EQ(records.Formats[0].RowHeight % 90, 0);
}

// The move handle adds one distance to every edge; the size handle multiplies all widths by one
// factor. Three cells of 1080 end at 3240, so a move stops after 1080 twips, when the right edge
// reaches 4320. For sizing, -144 pixels is -2160 twips, half of 4320. With cells of 720, 2880 and
// 720 the narrowest reaches 180 at a quarter, so the widths become 180, 720 and 180.
TEST_F(TableDrags, MoveAndSizeHandles) {
    const struct {
        const char* Name;
        bool Size;
        int32_t Width, Dx;
        std::vector<int32_t> Expected;
    } cases[] = {
        {"the move handle shifts every edge", false, 1080, 24, {360, 1440, 2520, 3600}},
        {"but not past the text area's right edge", false, 1080, 400, {1080, 2160, 3240, 4320}},
        {"nor its left", false, 1080, -50, {0, 1080, 2160, 3240}},
        {"half the width halves every column", true, 1440, -144, {0, 720, 1440, 2160}},
        {"no cell goes below 180 twips", true, 1440, -400, {0, 180, 360, 540}},
        {"nor the narrowest of unequal ones", true, 0, -400, {0, 180, 900, 1080}},
    };
    for (const auto& c : cases) {
        Table(2, 3, c.Width ? c.Width : 1440);
        // A width of 0 marks the case with unequal cells. The edges are replaced before LayOut, so
        // the boxes already have the new widths.
        if (!c.Width) // cells of 720, 2880 and 720 twips
            for (const auto& row : rows_) {
                row->Format.Cells[0].RightEdge = 720;
                row->Format.Cells[1].RightEdge = 3600;
                row->Format.Cells[2].RightEdge = 4320;
            }
        LayOut();
        const TCellBox* first = CellBox(0, 0);
        ASSERT_NE(first, nullptr);
        // The hit is filled in by hand, so these cases test the drag itself and not how the
        // handles are found.
        TDocHitInfo hit;
        hit.Table = first->FindTableBox();
        (c.Size ? hit.OnTableSizeHandle : hit.OnTableMoveHandle) = true;
        const gdi::TRect table = Global(*hit.Table);
        // The press lies a few pixels outside the table, as on a handle. The expected edges follow
        // from the travel alone, so this offset must not enter the result.
        const gdi::TPoint press = c.Size ? gdi::TPoint{table.Right + 3, table.Bottom + 3}
                                         : gdi::TPoint{table.Left - 5, table.Top - 5};
        TBorderDragState drag;
        const TTableDragRecords records = Drag(hit, press, {c.Dx, 0}, false, false, drag);
        EXPECT_EQ(EdgesAfter(drag, records), Edges(2, c.Expected)) << c.Name;
        TearDown();
        SetUp();
    }
}

TEST_F(TableDrags, TheSizeHandleScalesRowHeightsKeepingTheirKind) {
    // Two rows of 720 twips, one exact and one at-least: 48 pixels more (720 twips) make the
    // table half as high again.
    Table(2, 3, 1440);
    rows_[0]->Format.RowHeight = -720;
    rows_[1]->Format.RowHeight = 720;
    LayOut();
    // Confirms the starting point: both rows really measure 720, so neither is taller because of
    // its text. Measured heights are positive for the exact row too.
    EXPECT_EQ(MeasureRowHeights(doc, {rows_[0].get(), rows_[1].get()}),
              (std::vector<int32_t>{720, 720}));
    TDocHitInfo hit;
    hit.Table = CellBox(0, 0)->FindTableBox();
    hit.OnTableSizeHandle = true;
    const gdi::TRect table = Global(*hit.Table);
    TBorderDragState drag;
    const TTableDragRecords records =
        Drag(hit, {table.Right, table.Bottom}, {0, 48}, false, false, drag);
    ASSERT_EQ(records.Formats.size(), 2u);
    // The table grows from 1440 to 2160 twips, a factor of 1.5, so both rows go from 720 to 1080
    // and keep their signs.
    EXPECT_EQ(records.Formats[0].RowHeight, -1080);
    EXPECT_EQ(records.Formats[1].RowHeight, 1080);
    EXPECT_EQ(records.Formats[1].Cells[2].RightEdge, 4320) << "the width stays";
}

TEST_F(TableDrags, AReleaseIsOneFormatTableStepThatUndoRestores) {
    doc.SetFlag(flHidden, false);
    Table(2, 3, 1440);
    LayOut();
    gdi::TPoint press;
    const TDocHitInfo hit = BorderHit(0, 1, 5, press);
    TBorderDragState drag;
    ASSERT_TRUE(StartTableDrag(doc, hit, press, false, false, drag));
    // A release where the press was changes nothing.
    EXPECT_EQ(FinishTableDrag(doc, drag, false, false), TPerformResult::Nothing);
    TrackTableDrag(doc, drag, {press.X - 24, press.Y}, false);
    // Counted after the empty release, so the one step expected below belongs to the real move.
    const size_t before = doc.UndoList.size();
    ASSERT_EQ(FinishTableDrag(doc, drag, false, false), TPerformResult::Done);
    ASSERT_EQ(doc.UndoList.size(), before + 1);
    EXPECT_STREQ(UndoName(doc.UndoList.back()->NameCode), "format table");
    // The press was in row 0, yet both rows change: 24 pixels left is 360 twips, from 2880 to
    // 2520. The undo must restore both in its single step.
    for (const auto& row : rows_)
        EXPECT_EQ(row->Format.Cells[1].RightEdge, 2520);
    doc.Undo(false);
    for (const auto& row : rows_)
        EXPECT_EQ(row->Format.Cells[1].RightEdge, 2880);
}

TEST_F(TableDrags, ColumnBordersSnapToTheGridOrANearerColumnEdge) {
    // Row 1's middle border lies 60 twips left of row 0's: dragging row 0's border near it
    // lands on it rather than on the 90-twip grid.
    Table(2, 3, 1440);
    rows_[1]->Format.Cells[1].RightEdge = 2820;
    // This edge is the one the drag below lands on: row 0's first border starts at 1440 and is
    // pulled towards 1200.
    rows_[1]->Format.Cells[0].RightEdge = 1200;
    LayOut();
    EXPECT_EQ(SnapRulerPosition(1000, kDragNone, nullptr, false), 990);
    EXPECT_EQ(SnapRulerPosition(1000, kDragNone, nullptr, true), 1000) << "Alt: no snapping";
    const std::vector<int32_t> grid{1200, 1440};
    // The grid point 1260 is only 10 twips away and 1200 is 50 away, yet the column edge wins
    // because it is within reach.
    EXPECT_EQ(SnapRulerPosition(1250, kDragNone, &grid, false), 1200) << "within 96 twips";
    // 1320 is 120 twips from both 1200 and 1440, too far for either, so it goes to the grid: 15 x
    // 90 = 1350.
    EXPECT_EQ(SnapRulerPosition(1320, 1440, &grid, false), 1350) << "nearer the grid";

    gdi::TPoint press;
    const TDocHitInfo hit = BorderHit(0, 0, 5, press);
    TBorderDragState drag;
    ASSERT_TRUE(StartTableDrag(doc, hit, press, false, false, drag));
    TrackTableDrag(doc, drag, {press.X - 14, press.Y}, false); // 1440 - 210 = 1230
    EXPECT_EQ(drag.Snapped[0], 1200);
    // Travel counts from the press, not from the previous call: 8 pixels are 120 twips off 1440,
    // whatever the earlier position was.
    TrackTableDrag(doc, drag, {press.X - 8, press.Y}, false); // 1320: the grid point 1350
    EXPECT_EQ(drag.Snapped[0], 1350);
}

// The outline is measured in pixels and the scale follows from its size against the 96 pixels at
// 100 %: 96 + 48 = 144 gives 150 %. With the lock, a corner pulled 96 pixels sideways doubles the
// height as well, while a side handle leaves it at 100 %. Dragging handle 1 by 300 pixels passes
// the opposite corner, and the outline stops at the lower limit instead of turning over.
TEST_F(TableDrags, PictureScalesFollowTheOutlineWithinFiveToAThousandPercent) {
    // A picture of one inch square (96 pixels at 100 %) at (100, 100).
    const struct {
        const char* Name;
        uint8_t Handle;
        gdi::TPoint Travel;
        bool Lock;
        int32_t ScaleX, ScaleY;
    } cases[] = {
        {"a corner doubles both sides", 8, {96, 96}, false, 200, 200},
        {"beyond ten times it stops at 1000 %", 8, {2000, 2000}, false, 1000, 1000},
        {"below 5 % it stops at 5 %", 1, {300, 300}, false, 5, 5},
        {"a side handle changes one side", 5, {48, 48}, false, 150, 100},
        {"a locked corner keeps the proportions", 8, {96, 0}, true, 200, 200},
        {"a locked side handle does not", 5, {48, 0}, true, 150, 100},
    };
    for (const auto& c : cases) {
        TDocObject picture(&doc);
        picture.Params.GoalWidth = picture.Params.GoalHeight = 1440;
        if (c.Lock) picture.Params.SetProperty(spFLockAspectRatio, 1);
        TDocHitInfo hit;
        hit.Object = &picture;
        hit.Handle = c.Handle;
        hit.ObjectRect = {100, 100, 196, 196};
        // Handle 8 is pressed 48 pixels above its corner. A travel of 96 must still give 192
        // pixels, or 200 %, so the outline follows the distance moved and not the pointer's own
        // position, which would give 150 % in height.
        const gdi::TPoint press{c.Handle == 1 ? 100 : 196, c.Handle == 1 ? 100 : 148};
        TPictureResizeState resize;
        ASSERT_TRUE(StartPictureResize(doc, hit, press, resize)) << c.Name;
        EXPECT_TRUE(TrackResizeOutline(resize, {press.X + c.Travel.X, press.Y + c.Travel.Y}));
        // Gives the new parameters as a copy to inspect; the release is tested separately below.
        const TDocObjFormatParams params = ResizedPictureParams(doc, resize);
        EXPECT_EQ(params.ScaleX, c.ScaleX) << c.Name;
        EXPECT_EQ(params.ScaleY, c.ScaleY) << c.Name;
        // The status text is checked in the one case that doubles both sides without the lock.
        if (c.Handle == 8 && !c.Lock && c.ScaleX == 200) {
            EXPECT_EQ(PictureSizeStatus(doc, resize),
                      "Picture size: 200% on width, 200% on height");
        }
    }
}

TEST_F(TableDrags, APictureResizeIsOneFormatPictureStep) {
    doc.SetFlag(flHidden, false);
    auto owned = std::make_unique<TDocPicture>(&doc);
    // Ownership passes to the document below, so this plain pointer is kept to read the scales
    // after the release and after the undo.
    TDocObject* picture = owned.get();
    picture->Params.GoalWidth = picture->Params.GoalHeight = 720; // 48 pixels
    // The lock is switched off explicitly, because with it a corner drag could not give two
    // different scales.
    picture->SetProperty(spFLockAspectRatio, 0);
    doc.AddObject(std::move(owned));
    // The object character carries the picture's handle, which places the picture in the text.
    Add(In(Times()).Text("n").Rec(ccObject, static_cast<int32_t>(picture->Handle())).ParMark());
    LayOut();
    TDocHitInfo hit;
    hit.Object = picture;
    hit.Handle = 8;
    hit.ObjectRect = {100, 100, 148, 148};
    TPictureResizeState resize;
    ASSERT_TRUE(StartPictureResize(doc, hit, {148, 148}, resize));
    EXPECT_EQ(FinishPictureResize(doc, resize), TPerformResult::Nothing) << "not moved";
    // The outline becomes 96 x 72 pixels from 48 x 48, hence 200 % and 150 %.
    TrackResizeOutline(resize, {196, 172});
    const size_t before = doc.UndoList.size();
    ASSERT_EQ(FinishPictureResize(doc, resize), TPerformResult::Done);
    ASSERT_EQ(doc.UndoList.size(), before + 1);
    EXPECT_STREQ(UndoName(doc.UndoList.back()->NameCode), "format picture");
    EXPECT_EQ(picture->Params.ScaleX, 200);
    EXPECT_EQ(picture->Params.ScaleY, 150);
    // Both scales were changed in one step, so a single undo has to bring back both.
    doc.Undo(false);
    EXPECT_EQ(picture->Params.ScaleX, 100);
    EXPECT_EQ(picture->Params.ScaleY, 100);
}

} // namespace
} // namespace vel
