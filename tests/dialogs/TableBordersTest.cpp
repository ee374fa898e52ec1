// The border rules of "Table Properties" on row records alone: neighbours across merges,
// the effective border of each edge class, writing an inside line to both cells that share
// it, a partial border that stays off a longer neighbour edge, and the hints of the preview.
// Also the width arithmetic of the dialog where a damaged file gives absurd widths.

#include "dialogs/TableBorders.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace vel {
namespace {

// Rows given by their cells' right edges, all starting at 0.
std::vector<TRowFormat> Rows(std::initializer_list<std::initializer_list<int32_t>> rows) {
    std::vector<TRowFormat> out;
    for (const auto& edges : rows) {
        TRowFormat row;
        for (int32_t edge : edges)
            row.Cells[static_cast<size_t>(row.CellCount++)].RightEdge = edge;
        out.push_back(row);
    }
    return out;
}

const TBorderRec kHalfPoint{10, 1, AUTOMATIC_COLOR};

TEST(TableBorders, AnInsideLineBetweenTwoCellsGoesToBothSides) {
    std::vector<TRowFormat> rows = Rows({{1440, 2880}});
    const std::vector<TCellRef> both = {{0, 0}, {0, 1}};
    EXPECT_EQ(ComputeEdgeSlots(rows, both).Shape, 2) << "one row, two columns";
    EXPECT_EQ(ComputeEdgeSlots(rows, {{0, 0}}).Shape, 0);

    TBorderRequest request;
    request.SetMask = 1 << ecInsideV;
    request.Chosen = kHalfPoint;
    ApplyBorders(rows, both, request);
    EXPECT_EQ(rows[0].Cells[0].Borders[ecRight], kHalfPoint);
    EXPECT_EQ(rows[0].Cells[1].Borders[ecLeft], kHalfPoint);
    EXPECT_EQ(rows[0].Cells[0].Borders[ecLeft], TBorderRec{}) << "outer edges untouched";
    const TEdgeSlots slots = ComputeEdgeSlots(rows, both);
    EXPECT_EQ(slots.Slots[ecInsideV], kHalfPoint);
    EXPECT_EQ(slots.Slots[ecLeft].Style, kNoBorderStyle);
    EXPECT_EQ(slots.Slots[ecInsideH].Style, kBorderUnset);
}

TEST(TableBorders, APartialBorderStaysOffALongerNeighbourEdge) {
    // A row of one wide cell above a row of two cells; the lower left cell gets a top line.
    std::vector<TRowFormat> rows = Rows({{2880}, {1440, 2880}});
    TBorderRequest request;
    request.SetMask = 1 << ecTop;
    request.Chosen = kHalfPoint;
    ApplyBorders(rows, {{1, 0}}, request);
    EXPECT_EQ(rows[1].Cells[0].Borders[ecTop], kHalfPoint);
    EXPECT_EQ(rows[0].Cells[0].Borders[ecBottom], TBorderRec{}) << "the line covers half of it";

    // Removing clears both sides of the edge.
    rows[0].Cells[0].Borders[ecBottom] = kHalfPoint;
    request = {};
    request.RemoveMask = 1 << ecTop;
    ApplyBorders(rows, {{1, 0}}, request);
    EXPECT_EQ(rows[1].Cells[0].Borders[ecTop].Style, kNoBorderStyle);
    EXPECT_EQ(rows[0].Cells[0].Borders[ecBottom].Style, kNoBorderStyle);

    // With the whole table as scope every side is written.
    request = {};
    request.SetMask = kAllEdges;
    request.Chosen = kHalfPoint;
    request.WholeTable = true;
    const std::vector<TCellRef> all = AllCells(rows);
    ApplyBorders(rows, all, request);
    for (const TCellRef& ref : all)
        for (const TBorderRec& side :
             rows[static_cast<size_t>(ref.Row)].Cells[static_cast<size_t>(ref.Cell)].Borders)
            EXPECT_EQ(side, kHalfPoint);
}

TEST(TableBorders, PastingAllBordersChangesOnlyTheStoredOnes) {
    std::vector<TRowFormat> rows = Rows({{1440, 2880}});
    rows[0].Cells[0].Borders[ecRight] = rows[0].Cells[1].Borders[ecLeft] = kHalfPoint;
    const TBorderRec thick{60, 1, 0x0000FF};
    TBorderRequest request;
    request.SetMask = kAllEdges;
    request.FromClipboard = true;
    for (TBorderRec& record : request.Clipboard)
        record = {0, kBorderUnset, 0};
    request.Clipboard[ecTop] = thick;
    request.Clipboard[ecBottom] = NoBorder();
    ApplyBorders(rows, {{0, 0}, {0, 1}}, request);
    for (int32_t c = 0; c < 2; ++c) {
        EXPECT_EQ(rows[0].Cells[static_cast<size_t>(c)].Borders[ecTop], thick);
        EXPECT_EQ(rows[0].Cells[static_cast<size_t>(c)].Borders[ecBottom].Style, kNoBorderStyle);
    }
    EXPECT_EQ(rows[0].Cells[0].Borders[ecRight], kHalfPoint) << "inside record unset";
    EXPECT_EQ(rows[0].Cells[0].Borders[ecLeft], TBorderRec{}) << "left record unset";
}

TEST(TableBorders, AMergedCellHasTheCellsBesideItsWholeHeightAsNeighbours) {
    std::vector<TRowFormat> rows = Rows({{1440, 2880}, {1440, 2880}, {1440, 2880}});
    rows[0].Cells[0].Merged = rows[0].Cells[0].MergeFirst = 1;
    rows[1].Cells[0].Merged = 1;
    const std::vector<TCellRef> all = AllCells(rows);
    const std::vector<TCellNeighbors> sets = BuildCellNeighbors(rows, all);
    // Cell (0,0) spans rows 0-1: right neighbours (0,1) and (1,1), below it (2,0).
    EXPECT_EQ(sets[0].Sides[ecRight], (std::vector<int32_t>{1, 3}));
    EXPECT_EQ(sets[0].Sides[ecBottom], (std::vector<int32_t>{4}));
    EXPECT_EQ(sets[2].Flags, 0) << "a continuation has no set of its own";
}

TEST(TableBorders, KeptNeighboursFollowAChangedGeometry) {
    // Two rows of two cells; the dialog keeps the whole table's neighbours between clicks.
    std::vector<TRowFormat> rows = Rows({{1440, 2880}, {1440, 2880}});
    TTableNeighborCache cache;
    EXPECT_EQ(ComputeEdgeSlots(rows, AllCells(rows), &cache).Shape, 3);
    EXPECT_EQ(cache.Get(rows)[0].Sides[ecBottom], (std::vector<int32_t>{2}));

    // A width edit moves the upper left cell's edge: it no longer meets the cell below it on
    // the right, and (0,1) now lies over both lower cells.
    rows[0].Cells[0].RightEdge = 720;
    EXPECT_EQ(cache.Get(rows)[1].Sides[ecBottom], (std::vector<int32_t>{2, 3}));
    // A merge down the left column: (1,0) continues (0,0) and has no set of its own.
    rows[0].Cells[0].RightEdge = 1440;
    rows[0].Cells[0].Merged = rows[0].Cells[0].MergeFirst = 1;
    rows[1].Cells[0].Merged = 1;
    const TBorderRec red{60, 1, 0x0000FF};
    TBorderRequest request;
    request.SetMask = 1 << ecInsideV;
    request.Chosen = red;
    ApplyBorders(rows, AllCells(rows), request, &cache);
    EXPECT_EQ(rows[0].Cells[0].Borders[ecRight], red);
    EXPECT_EQ(rows[1].Cells[1].Borders[ecLeft], red) << "the merged cell faces both right cells";
    EXPECT_EQ(cache.Get(rows)[2].Flags, 0);
    EXPECT_EQ(ComputeEdgeSlots(rows, AllCells(rows), &cache).Slots[ecInsideV], red);
}

// Thirty rows of three, two and four cells, with merges down the first column (rows 10-14)
// and the third (rows 20-22), and sides of three kinds of line.
std::vector<TRowFormat> MixedTable() {
    std::vector<TRowFormat> rows;
    for (int32_t r = 0; r < 30; ++r) {
        // The merged rows keep the column edges that the merge follows.
        const bool merged = r >= 10 && r <= 14;
        const std::vector<TRowFormat> row = !merged && r % 7 == 3 ? Rows({{2880, 4320}})
                                            : !merged && r % 5 == 4
                                                ? Rows({{720, 1440, 2880, 4320}})
                                                : Rows({{1440, 2880, 4320}});
        rows.push_back(row[0]);
    }
    for (int32_t r = 10; r <= 14; ++r)
        rows[static_cast<size_t>(r)].Cells[0].Merged = 1;
    rows[10].Cells[0].MergeFirst = 1;
    for (int32_t r = 20; r <= 22; ++r)
        rows[static_cast<size_t>(r)].Cells[2].Merged = 1;
    rows[20].Cells[2].MergeFirst = 1;
    const TBorderRec kinds[] = {kHalfPoint, {60, 1, 0x0000FF}, NoBorder()};
    int32_t k = 0;
    for (TRowFormat& row : rows)
        for (int32_t c = 0; c < row.CellCount; ++c)
            for (TBorderRec& side : row.Cells[static_cast<size_t>(c)].Borders)
                side = kinds[(k++ * 7 / 3) % 3];
    return rows;
}

TEST(TableBorders, NeighboursWorkedOutAroundTheScopeAreTheWholeTables) {
    const std::vector<TRowFormat> rows = MixedTable();
    const std::vector<TCellRef> all = AllCells(rows);
    const std::vector<TCellNeighbors> whole = BuildCellNeighbors(rows, all);
    auto rowsOf = [&](int32_t first, int32_t last) {
        std::vector<TCellRef> cells;
        for (const TCellRef& ref : all)
            if (ref.Row >= first && ref.Row <= last) cells.push_back(ref);
        return cells;
    };
    struct Case {
        const char* Scope;
        std::vector<TCellRef> Targets;
        bool Partial; // fewer rows than the table are worked out
    };
    const Case cases[] = {
        {"caret in the first row", {{0, 1}}, true},
        {"caret beside a merge", {{12, 1}}, true},
        {"caret in a merged cell", {{20, 2}}, true},
        {"caret in the last row", {{29, 0}}, true},
        {"rows across a merge", rowsOf(8, 16), true},
        {"rows from the top", rowsOf(0, 4), true},
        {"whole table", all, false},
    };
    for (const Case& c : cases) {
        for (int32_t reach = 1; reach <= 2; ++reach) {
            TTableNeighborCache cache;
            TTableNeighbors window;
            const TTableNeighbors& sets = NeighborsAround(rows, c.Targets, reach, cache, window);
            EXPECT_EQ(sets.Sets.size() < all.size(), c.Partial) << c.Scope;
            // The cells that must be exact: the targets and, a step further, their neighbours.
            std::vector<size_t> exact;
            for (const TCellRef& ref : c.Targets)
                exact.push_back(static_cast<size_t>(std::find_if(all.begin(), all.end(),
                                                                 [&](const TCellRef& a) {
                                                                     return a.Row == ref.Row &&
                                                                            a.Cell == ref.Cell;
                                                                 }) -
                                                    all.begin()));
            if (reach == 2)
                for (size_t i = 0, n = exact.size(); i < n; ++i)
                    for (const TNeighborList& side : whole[exact[i]].Sides)
                        for (int32_t j : side)
                            exact.push_back(static_cast<size_t>(j));
            for (size_t i : exact) {
                ASSERT_GE(i, sets.First) << c.Scope << ", cell " << i;
                ASSERT_LT(i - sets.First, sets.Sets.size()) << c.Scope << ", cell " << i;
                EXPECT_EQ(sets[i].Flags, whole[i].Flags) << c.Scope << ", cell " << i;
                for (size_t d = 0; d < 4; ++d)
                    EXPECT_TRUE(std::equal(sets[i].Sides[d].begin(), sets[i].Sides[d].end(),
                                           whole[i].Sides[d].begin(), whole[i].Sides[d].end()))
                        << c.Scope << ", cell " << i << ", side " << d;
            }
        }
    }
}

TEST(TableBorders, HintsNameWidthAndColour) {
    struct Case {
        TBorderRec Slot;
        const char* Hint;
    };
    const Case cases[] = {
        {{0, kBorderMixed, 0}, "Mix of different border types"},
        {{0, kNoBorderStyle, AUTOMATIC_COLOR}, "No border"},
        {{10, 1, AUTOMATIC_COLOR}, "Width: 1/2 pt\rColor: Auto"},
        {{45, 1, AUTOMATIC_COLOR}, "Width: 2 1/4 pt\rColor: Auto"},
        {{60, 1, AUTOMATIC_COLOR}, "Width: 3 pt\rColor: Auto"},
        {{7, 1, AUTOMATIC_COLOR}, "Width: 0.35 pt\rColor: Auto"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BorderHint(c.Slot), c.Hint);
}

TEST(TableWidths, WideTablesAndMissingTextWidthsNeverOverflowOrDivideByZero) {
    std::vector<TRowFormat> rows = Rows({{150000, 300000}});
    int32_t tenths = 0, fiftieths = 0;
    ASSERT_TRUE(TableWidthTenths(GetTableWidth(rows), 9360, tenths));
    EXPECT_EQ(tenths, 32051); // 300000 * 1000 / 9360, past 32 bits midway
    ASSERT_TRUE(TablePercentFiftieths(GetTableWidth(rows), 9360, fiftieths));
    EXPECT_EQ(fiftieths, 160256);
    EXPECT_FALSE(TableWidthTenths(GetTableWidth(rows), 0, tenths));
    EXPECT_FALSE(ScaleTableToPercent(rows, 500, 0));
    EXPECT_EQ(rows[0].Cells[1].RightEdge, 300000) << "widths stay as they are";
    ScaleTableWidth(rows, 30000);
    EXPECT_EQ(rows[0].Cells[0].RightEdge, 15000);
    EXPECT_EQ(rows[0].Cells[1].RightEdge, 30000);
}

TEST(TableWidths, ScopeLabels) {
    EXPECT_EQ(ScopeLabel({0}, "Row", "rows"), "Row 1");
    EXPECT_EQ(ScopeLabel({1, 2, 3}, "Row", "rows"), "Rows 2-4");
    EXPECT_EQ(ScopeLabel({0, 2}, "Row", "rows"), "2 rows");
    EXPECT_EQ(ScopeLabel({0, 1}, "Column", "columns"), "Columns 1-2");
}

} // namespace
std::vector<TRowFormat> MixedTableX() { return MixedTable(); }
} // namespace vel
