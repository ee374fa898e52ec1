/*
 * Reads and changes the borders of chosen table cells on copies of the rows, where an edge between
 * two cells is stored twice, once in each cell. BuildCellNeighbors finds which cells touch on
 * which side, and the rest builds on its sets. ComputeEdgeSlots sums up the present borders into
 * outer and inside slots; ApplyBorders writes new ones and carries them over to the facing sides.
 * Neighbours are named by their index in AllCells order, and a vertical merge is treated as one
 * block through GetMergedRowSpan. The sets depend on geometry alone, so a TTableNeighborCache can
 * keep them while borders change.
 */
#include "dialogs/TableBorders.h"

#include "engine/model/DocHelpers.h"
#include "ui/ColorManager.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>

namespace vel {

namespace {

// Indexed by side: a cell's left edge lies against the right edge of its neighbour, its top
// against a bottom.
constexpr int32_t kOpposite[4] = {ecRight, ecBottom, ecLeft, ecTop};

// Loops over a row take their bound from here, not from CellCount: a negative count gives 0 cells,
// and one too large stops at MAX_ROW_CELLS.
int32_t Cells(const TRowFormat& row) {
    return std::clamp(row.CellCount, 0, MAX_ROW_CELLS);
}

const TCellRecord& Cell(const std::vector<TRowFormat>& copies, const TCellRef& ref) {
    return copies[static_cast<size_t>(ref.Row)].Cells[static_cast<size_t>(ref.Cell)];
}
TCellRecord& Cell(std::vector<TRowFormat>& copies, const TCellRef& ref) {
    return copies[static_cast<size_t>(ref.Row)].Cells[static_cast<size_t>(ref.Cell)];
}

// Edges up to 3 twips apart count as one line: 1440 and 1443 match, 1440 and 1444 do not. The
// literal 3 in the other edge comparisons is the same tolerance, so they have to change together.
bool Near(int32_t a, int32_t b) {
    return std::abs(a - b) < 4;
}

// The continuation of a merge at that right edge in the row, or -1.
int32_t ContinuationAt(const TRowFormat& row, int32_t right) {
    // The right edge alone ties the rows of a merge together; the left edge is not compared.
    for (int32_t c = 0; c < Cells(row); ++c) {
        const TCellRecord& cell = row.Cells[static_cast<size_t>(c)];
        if (ContinuesMerge(cell) && std::abs(cell.RightEdge - right) <= 3) return c;
    }
    return -1;
}

// The extent of a cell together with its merge. The rows cover the merge even when a continuation
// is asked about, while Left and Right come from the asked cell's own row.
struct TMergedSpan {
    int32_t First = 0, Last = 0; // rows
    int32_t Left = 0, Right = 0; // twips
};

TMergedSpan SpanOf(const std::vector<TRowFormat>& copies, const TCellRef& ref) {
    TMergedSpan span;
    GetMergedRowSpan(copies, ref, span.First, span.Last);
    const TRowFormat& row = copies[static_cast<size_t>(ref.Row)];
    span.Left = CellLeft(row, ref.Cell);
    span.Right = row.Cells[static_cast<size_t>(ref.Cell)].RightEdge;
    return span;
}

// The index of a cell in AllCells' order: the cells of the rows before it, then its own.
class TCellIndex {
public:
    explicit TCellIndex(const std::vector<TRowFormat>& copies) {
        starts_.reserve(copies.size() + 1);
        size_t at = 0;
        for (const TRowFormat& row : copies) {
            starts_.push_back(at);
            at += static_cast<size_t>(Cells(row));
        }
        // One extra entry holds the total. Rows of 2, 0 and 3 cells give 0, 2, 2, 5.
        starts_.push_back(at);
    }
    size_t operator()(const TCellRef& ref) const {
        return starts_[static_cast<size_t>(ref.Row)] + static_cast<size_t>(ref.Cell);
    }
    size_t Count() const { return starts_.back(); }
    // The cell at that index.
    TCellRef Ref(size_t index) const {
        // Finds the last row starting at or before the index, leaving out the total at the end.
        // With starts 0, 2, 2 and index 2, upper_bound passes both twos, so the answer is cell 0
        // of the third row and the empty row is skipped. The index must be below Count().
        const auto row = std::upper_bound(starts_.begin(), starts_.end() - 1, index) - 1;
        return {static_cast<int32_t>(row - starts_.begin()), static_cast<int32_t>(index - *row)};
    }

private:
    std::vector<size_t> starts_;
};

// The cells are every cell of the table in AllCells order.
bool IsWholeTable(const std::vector<TRowFormat>& copies, const std::vector<TCellRef>& cells) {
    // The same cells in another order are refused, because the caller then uses the table's sets
    // by position in its own list.
    size_t i = 0;
    for (int32_t r = 0; r < static_cast<int32_t>(copies.size()); ++r)
        for (int32_t c = 0; c < Cells(copies[static_cast<size_t>(r)]); ++c, ++i)
            if (i >= cells.size() || cells[i].Row != r || cells[i].Cell != c) return false;
    return i == cells.size();
}

// What the neighbour sets depend on: the rows' cells, edges and merges.
void TableGeometry(const std::vector<TRowFormat>& copies, std::vector<int32_t>& out) {
    out.clear();
    for (const TRowFormat& row : copies) {
        // The count ahead of each row's values keeps the flat list unambiguous: equal lists mean
        // the same cells in the same rows. Borders are not part of it, so changing them leaves the
        // cache valid.
        out.push_back(Cells(row));
        out.push_back(row.LeftEdge);
        for (int32_t c = 0; c < Cells(row); ++c) {
            const TCellRecord& cell = row.Cells[static_cast<size_t>(c)];
            out.push_back(cell.RightEdge);
            out.push_back((cell.Merged ? 1 : 0) | (cell.MergeFirst ? 2 : 0));
        }
    }
}

} // namespace

const TTableNeighbors& TTableNeighborCache::Get(const std::vector<TRowFormat>& copies) {
    std::vector<int32_t> geometry;
    geometry.reserve(geometry_.size());
    TableGeometry(copies, geometry);
    // Geometry is compared by content, so callers need not report a change. The returned reference
    // points into the cache, and a later call with another geometry replaces what it refers to.
    if (!valid_ || geometry != geometry_) {
        sets_.Sets = BuildCellNeighbors(copies, AllCells(copies));
        geometry_ = std::move(geometry);
        valid_ = true;
    }
    return sets_;
}

// Builds the sets for a band of rows around the targets when that is less than the table. A reach
// of 1 makes the targets' own sets complete; 2 also completes those of their neighbours. The
// result refers to the cache or to window, so both must outlive its use.
const TTableNeighbors& NeighborsAround(const std::vector<TRowFormat>& copies,
                                       const std::vector<TCellRef>& targets, int32_t reach,
                                       TTableNeighborCache& cache, TTableNeighbors& window) {
    const int32_t rows = static_cast<int32_t>(copies.size());
    if (targets.empty() || rows == 0) return cache.Get(copies);
    // Targets from the first rows to the last take the whole table in any case.
    const auto [low, high] =
        std::minmax_element(targets.begin(), targets.end(),
                            [](const TCellRef& a, const TCellRef& b) { return a.Row < b.Row; });
    if (low->Row - reach <= 0 && high->Row + reach >= rows - 1) return cache.Get(copies);
    // A neighbour's rows overlap the rows around its cell, and a merge covers at most
    // `longest` more rows: each step of neighbours reaches that much further.
    int32_t longest = 0;
    // Merges are measured over the whole table, since one that holds no target can still reach
    // into the band.
    for (int32_t r = 0; r < rows; ++r) {
        const TRowFormat& row = copies[static_cast<size_t>(r)];
        for (int32_t c = 0; c < Cells(row); ++c) {
            const TCellRecord& cell = row.Cells[static_cast<size_t>(c)];
            if (!cell.Merged || !cell.MergeFirst) continue;
            int32_t first = 0, last = 0;
            GetMergedRowSpan(copies, {r, c}, first, last);
            longest = std::max(longest, last - first);
        }
    }
    int32_t from = rows, to = -1;
    for (const TCellRef& ref : targets) {
        int32_t first = 0, last = 0;
        GetMergedRowSpan(copies, ref, first, last);
        from = std::min(from, first);
        to = std::max(to, last);
    }
    // Computed in 64 bits so that a large reach or merge cannot overflow. A target in row 50 of
    // 200, with reach 2 and longest 3, gives a step of 2 * 4 = 8 and the band of rows 42 to 58.
    const int64_t step = static_cast<int64_t>(reach) * (1 + longest);
    from = static_cast<int32_t>(std::max<int64_t>(0, from - step));
    to = static_cast<int32_t>(std::min<int64_t>(rows - 1, to + step));
    if (from == 0 && to == rows - 1) return cache.Get(copies);
    std::vector<TCellRef> cells;
    for (int32_t r = from; r <= to; ++r)
        for (int32_t c = 0; c < Cells(copies[static_cast<size_t>(r)]); ++c)
            cells.push_back({r, c});
    // The sets are stored from the band's first cell on, but name neighbours by table index: when
    // the band starts at index 126, the neighbour at position 4 is recorded as 130.
    window.First = TCellIndex(copies)({from, 0});
    window.Sets = BuildCellNeighbors(copies, cells, static_cast<int32_t>(window.First));
    return window;
}

void GetMergedRowSpan(const std::vector<TRowFormat>& copies, const TCellRef& ref, int32_t& first,
                      int32_t& last) {
    first = last = ref.Row;
    const TCellRecord& cell = Cell(copies, ref);
    if (!cell.Merged) return;
    const int32_t right = cell.RightEdge;
    // A continuation walks up to the first cell of its merge.
    if (!cell.MergeFirst) {
        // Each row is compared with the edge of the asked cell, so small offsets do not add up.
        // For a merge over rows 2 to 4 asked about at row 3, the walk reaches row 2, sees
        // MergeFirst and stops; without that stop it could run on into another merge directly
        // above with the same edge.
        while (first > 0) {
            const TRowFormat& above = copies[static_cast<size_t>(first - 1)];
            int32_t found = -1;
            for (int32_t c = 0; c < Cells(above); ++c)
                if (above.Cells[static_cast<size_t>(c)].Merged &&
                    std::abs(above.Cells[static_cast<size_t>(c)].RightEdge - right) <= 3)
                    found = c;
            if (found < 0) break;
            --first;
            if (above.Cells[static_cast<size_t>(found)].MergeFirst) break;
        }
    }
    const int32_t rows = static_cast<int32_t>(copies.size());
    // Downwards only continuations count, so a new merge starting directly below is not taken in.
    while (last + 1 < rows && ContinuationAt(copies[static_cast<size_t>(last + 1)], right) >= 0)
        ++last;
}

std::vector<TCellRef> AllCells(const std::vector<TRowFormat>& copies) {
    std::vector<TCellRef> cells;
    for (int32_t r = 0; r < static_cast<int32_t>(copies.size()); ++r)
        for (int32_t c = 0; c < Cells(copies[static_cast<size_t>(r)]); ++c)
            cells.push_back({r, c});
    return cells;
}

// Result i belongs to cells[i]. Only cells of the list can become neighbours, which lets the same
// code answer for the whole table and for a selection alone. The spans are still measured on all
// the rows.
std::vector<TCellNeighbors> BuildCellNeighbors(const std::vector<TRowFormat>& copies,
                                               const std::vector<TCellRef>& cells,
                                               int32_t indexBase) {
    const int32_t rows = static_cast<int32_t>(copies.size());
    std::vector<TCellNeighbors> sets(cells.size());
    std::vector<TMergedSpan> spans(cells.size());
    std::vector<uint8_t> continues(cells.size());
    // The cells of the set that start in each row: byRow[rowStart[r]] to byRow[rowStart[r + 1]].
    std::vector<int32_t> rowStart(static_cast<size_t>(rows) + 1, 0);
    int32_t longest = 0; // the most rows a merge of the set covers
    for (size_t i = 0; i < cells.size(); ++i) {
        spans[i] = SpanOf(copies, cells[i]);
        continues[i] = ContinuesMerge(Cell(copies, cells[i])) ? 1 : 0;
        // Counted one place further on, so that the running sum turns rowStart[r] into the number
        // of listed cells before row r. Rows of 2 and 3 cells give 0, 2, 5.
        ++rowStart[static_cast<size_t>(cells[i].Row) + 1];
        longest = std::max(longest, spans[i].Last - spans[i].First);
    }
    for (size_t r = 0; r < static_cast<size_t>(rows); ++r)
        rowStart[r + 1] += rowStart[r];
    std::vector<int32_t> byRow(cells.size());
    {
        // The next free place in each row; filling in list order keeps the cells of a row in that
        // order.
        std::vector<int32_t> next(rowStart.begin(), rowStart.end() - 1);
        for (size_t i = 0; i < cells.size(); ++i)
            byRow[static_cast<size_t>(next[static_cast<size_t>(cells[i].Row)]++)] =
                static_cast<int32_t>(i);
    }
    for (size_t i = 0; i < cells.size(); ++i) {
        // A continuation gets an empty set, as the first cell of its merge answers for the whole
        // block. It can still be listed as a neighbour of cells above or below.
        if (continues[i]) continue;
        const TMergedSpan& c = spans[i];
        // The rows beside the cell, widened by the merges that may reach into them.
        const int32_t from = std::max(0, c.First - 1 - longest);
        // A merge ending just above the cell may begin `longest` rows higher: with First 5 and
        // longest 2 the search starts at row 2, where a merge over rows 2 to 4 has its first cell.
        // Below, the last continuation may lie equally far down.
        const int32_t to = std::min(rows - 1, c.Last + 1 + longest);
        for (int32_t k = rowStart[static_cast<size_t>(from)];
             k < rowStart[static_cast<size_t>(to) + 1]; ++k) {
            const int32_t j = byRow[static_cast<size_t>(k)];
            if (static_cast<size_t>(j) == i) continue;
            const TMergedSpan& d = spans[static_cast<size_t>(j)];
            const bool continuation = continues[static_cast<size_t>(j)] != 0;
            // Side neighbours share at least one row. Continuations are left out because the first
            // cell already carries the rows of the merge and would otherwise be joined by
            // duplicates of the same block.
            if (!continuation && d.First <= c.Last && c.First <= d.Last) {
                if (Near(d.Right, c.Left))
                    sets[i].Add(ecLeft, j + indexBase);
                else if (Near(c.Right, d.Left))
                    sets[i].Add(ecRight, j + indexBase);
            }
            // Neighbours above and below must overlap by more than 3 twips, so cells meeting at a
            // corner do not count: 0 to 1440 and 1438 to 2880 overlap by only 2. Continuations
            // stay in, so a border can reach each stored cell of a merge.
            if (d.Left < c.Right - 3 && c.Left < d.Right - 3) {
                if (d.Last + 1 == c.First)
                    sets[i].Add(ecTop, j + indexBase);
                else if (c.Last + 1 == d.First)
                    sets[i].Add(ecBottom, j + indexBase);
            }
        }
    }
    return sets;
}

TBorderRec NoBorder() {
    return {0, kNoBorderStyle, AUTOMATIC_COLOR};
}

// Brings the different forms of "no line" to one value, so that comparisons see no difference
// between them.
TBorderRec NormalBorder(const TBorderRec& border) {
    if (border.Style == 0 || border.Style == kNoBorderStyle || border.Width <= 0) return NoBorder();
    return border;
}

TEdgeSlots ComputeEdgeSlots(const std::vector<TRowFormat>& copies, const std::vector<TCellRef>& all,
                            TTableNeighborCache* cache) {
    TEdgeSlots out;
    std::vector<TCellRef> targets;
    targets.reserve(all.size());
    // With continuations dropped, positions in targets can differ from those in all; the loops
    // below count by targets.
    for (const TCellRef& ref : all)
        if (!ContinuesMerge(Cell(copies, ref))) targets.push_back(ref);
    // The whole table's sets serve as the target's own when the target is the whole table.
    TTableNeighborCache local;
    TTableNeighbors window;
    const TTableNeighbors& inTable =
        NeighborsAround(copies, targets, 1, cache ? *cache : local, window);
    std::vector<TCellNeighbors> ownSets;
    const bool whole = IsWholeTable(copies, targets);
    if (!whole) ownSets = BuildCellNeighbors(copies, targets);
    const std::vector<TCellNeighbors>& inSet = whole ? inTable.Sets : ownSets;
    uint8_t flags = 0;
    for (const TCellNeighbors& n : inSet)
        flags = static_cast<uint8_t>(flags | n.Flags);
    // Bits 1 and 3 are top and bottom, bits 0 and 2 left and right. A single cell gives shape 0,
    // two cells side by side 2, a block of 2 by 2 gives 3.
    const bool twoRows = (flags & 0x0A) != 0, twoColumns = (flags & 0x05) != 0;
    out.Shape = (twoRows ? 1 : 0) + (twoColumns ? 2 : 0);

    const TCellIndex index(copies);
    for (TBorderRec& slot : out.Slots)
        slot = {0, kBorderUnset, 0};
    // Folds one more border into a slot. False means the slot is mixed, which is final, so the
    // loop over facing cells can stop.
    auto merge = [](TBorderRec& slot, const TBorderRec& border) {
        if (slot.Style == kBorderMixed) return false;
        if (slot.Style == kBorderUnset) {
            slot = border;
        } else if (!(slot == border)) {
            slot = {0, kBorderMixed, 0};
            return false;
        }
        return true;
    };
    for (size_t t = 0; t < targets.size(); ++t) {
        const TCellRecord& cell = Cell(copies, targets[t]);
        const TCellNeighbors& m = inTable[index(targets[t])];
        for (int32_t side = 0; side < 4; ++side) {
            // Whether an edge is inside depends on the targets alone, while the facing border is
            // looked up in the table. For two chosen cells side by side, the edge between them
            // goes to ecInsideV and their tops go to ecTop, even with a row above them.
            const bool inside = (inSet[t].Flags >> side) & 1;
            const int32_t slotIndex =
                inside ? (side == ecTop || side == ecBottom ? ecInsideH : ecInsideV) : side;
            TBorderRec& slot = out.Slots[static_cast<size_t>(slotIndex)];
            const TBorderRec own = NormalBorder(cell.Borders[static_cast<size_t>(side)]);
            const TNeighborList& facing = m.Sides[static_cast<size_t>(side)];
            if (facing.empty()) {
                merge(slot, own);
                continue;
            }
            for (int32_t f : facing) {
                const TBorderRec other =
                    NormalBorder(Cell(copies, index.Ref(static_cast<size_t>(f)))
                                     .Borders[static_cast<size_t>(kOpposite[side])]);
                // The stronger of the two stored sides stands for the edge, so a border held only
                // by the neighbour is reported too.
                if (!merge(slot, CompareBorders(own, other) >= 0 ? own : other)) break;
            }
        }
    }
    return out;
}

namespace {

// Carries out one request on the row copies. inTargetSets_ goes by position in the targets and
// tells inside from outer edges; inTable_ goes by table index and finds the cells to update. The
// sets are asked for with reach 2 because Propagate also looks at what a neighbour faces. The
// arguments are kept by reference and must outlive the object.
class TBorderWriter {
public:
    TBorderWriter(std::vector<TRowFormat>& copies, const std::vector<TCellRef>& targets,
                  const TBorderRequest& request, TTableNeighborCache& cache)
        : copies_(copies), request_(request), targets_(targets), whole_(AllCells(copies)),
          index_(copies) {
        // Writing borders leaves the geometry as it is: the sets stay valid throughout.
        inTable_ = &NeighborsAround(copies, targets_, 2, cache, window_);
        const bool whole = targets_ == whole_;
        if (!whole) inTarget_ = BuildCellNeighbors(copies, targets_);
        inTargetSets_ = whole ? &inTable_->Sets : &inTarget_;
        isTarget_.assign(index_.Count(), false);
        for (const TCellRef& ref : targets_)
            isTarget_[index_(ref)] = true;
    }

    void Run() {
        const uint8_t mask = request_.RemoveMask | request_.SetMask;
        // A side can be written more than once and the last write stands, so the order matters:
        // cells from last to first, and in each cell the inside edges before the outer ones.
        for (size_t t = targets_.size(); t-- > 0;) {
            const TCellNeighbors& n = (*inTargetSets_)[t];
            const TCellNeighbors& m = (*inTable_)[index_(targets_[t])];
            for (int32_t e = ecInsideV; e >= ecLeft; --e) {
                if (!((mask >> e) & 1)) continue;
                TBorderRec border;
                if (!BorderFor(e, border)) continue;
                if (e <= ecBottom) {
                    // An outer edge is written only where no target lies beyond it: for two cells
                    // side by side, a left border goes to the left cell alone.
                    if ((n.Flags >> e) & 1) continue;
                    WriteWithNeighbours(targets_[t], m, e, border);
                } else {
                    // An inside edge is handled from both of its cells, as the bottom of one and
                    // the top of the other.
                    const int32_t a = e == ecInsideH ? ecTop : ecLeft;
                    const int32_t b = e == ecInsideH ? ecBottom : ecRight;
                    if ((n.Flags >> a) & 1) WriteWithNeighbours(targets_[t], m, a, border);
                    if ((n.Flags >> b) & 1) WriteWithNeighbours(targets_[t], m, b, border);
                }
            }
        }
    }

private:
    // Picks the border for one edge; false leaves the edge untouched. Removal wins when an edge is
    // in both masks. A chosen border is always written with style 1, whatever style the request
    // carries.
    bool BorderFor(int32_t e, TBorderRec& out) const {
        if ((request_.RemoveMask >> e) & 1) {
            out = NoBorder();
            return true;
        }
        if (request_.FromClipboard) {
            const TBorderRec& stored = request_.Clipboard[static_cast<size_t>(e)];
            if (stored.Style == kNoBorderStyle) {
                out = NoBorder();
                return true;
            }
            // Has to follow the test for kNoBorderStyle: other negative styles in the clipboard
            // hold no border to write.
            if (stored.Style < 0) return false;
            out = stored;
            return true;
        }
        out = request_.Chosen;
        out.Style = 1;
        return true;
    }

    void WriteWithNeighbours(const TCellRef& cell, const TCellNeighbors& m, int32_t side,
                             const TBorderRec& border) {
        // The cell's own side comes first, because Propagate reads the sides facing the neighbour,
        // this one among them, and must find the new border there.
        Cell(copies_, cell).Borders[static_cast<size_t>(side)] = border;
        for (int32_t j : m.Sides[static_cast<size_t>(side)])
            Propagate(whole_[static_cast<size_t>(j)], kOpposite[side], border);
    }

    // The neighbour's facing side takes the border when the edge it shares is covered by
    // target cells only, or when the border is weaker and weakens no cell facing it.
    void Propagate(const TCellRef& neighbour, int32_t side, const TBorderRec& border) {
        TBorderRec& target = Cell(copies_, neighbour).Borders[static_cast<size_t>(side)];
        if (request_.WholeTable) {
            target = border;
            return;
        }
        const TNeighborList& facing =
            (*inTable_)[index_(neighbour)].Sides[static_cast<size_t>(side)];
        // Also true for an empty list, so a continuation, which has no set of its own, takes the
        // border directly.
        bool covered = std::all_of(facing.begin(), facing.end(),
                                   [&](int32_t f) { return isTarget_[static_cast<size_t>(f)]; });
        if (covered && !facing.empty() && (side == ecTop || side == ecBottom)) {
            const TRowFormat& row = copies_[static_cast<size_t>(neighbour.Row)];
            int32_t left = INT32_MAX, right = INT32_MIN;
            for (int32_t f : facing) {
                const TCellRef& ref = whole_[static_cast<size_t>(f)];
                left = std::min(left, CellLeft(copies_[static_cast<size_t>(ref.Row)], ref.Cell));
                right = std::max(right, Cell(copies_, ref).RightEdge);
            }
            // At the ends of a row the neighbour may stick out past the cells facing it, and that
            // part of its edge belongs to no target. A neighbour from 0 to 2880 over a target from
            // 500 to 2880 is not covered, since 0 < 497.
            if (neighbour.Cell == 0 && CellLeft(row, 0) < left - 3) covered = false;
            if (neighbour.Cell == Cells(row) - 1 &&
                row.Cells[static_cast<size_t>(neighbour.Cell)].RightEdge > right + 3)
                covered = false;
        }
        if (covered) {
            target = border;
            return;
        }
        // On an edge only partly covered by targets, an equal or stronger border stays in the
        // target cell alone, so it does not spread along the rest of the neighbour's side.
        if (CompareBorders(NormalBorder(border), NormalBorder(target)) >= 0) return;
        for (int32_t f : facing) {
            const TBorderRec facingSide =
                NormalBorder(Cell(copies_, whole_[static_cast<size_t>(f)])
                                 .Borders[static_cast<size_t>(kOpposite[side])]);
            if (CompareBorders(facingSide, NormalBorder(border)) < 0) return;
        }
        target = border;
    }

    std::vector<TRowFormat>& copies_;
    const TBorderRequest& request_;
    const std::vector<TCellRef>& targets_;
    std::vector<TCellRef> whole_;
    std::vector<TCellNeighbors> inTarget_;
    const std::vector<TCellNeighbors>* inTargetSets_ = nullptr;
    TTableNeighbors window_;
    const TTableNeighbors* inTable_ = nullptr; // the whole table's sets, where they are needed
    TCellIndex index_;
    std::vector<bool> isTarget_; // by index in whole_
};

} // namespace

void ApplyBorders(std::vector<TRowFormat>& copies, const std::vector<TCellRef>& targets,
                  const TBorderRequest& request, TTableNeighborCache* cache) {
    TTableNeighborCache local;
    TBorderWriter(copies, targets, request, cache ? *cache : local).Run();
}

std::string BorderHint(const TBorderRec& slot) {
    // Tested before NormalBorder, which would turn a mixed slot, stored with width 0, into "No
    // border".
    if (slot.Style == kBorderMixed) return "Mix of different border types";
    if (slot.Style == kBorderUnset || NormalBorder(slot).Style == kNoBorderStyle)
        return "No border";
    std::string width;
    // Widths are in twips, 20 to the point, so multiples of 5 are whole quarters and others are
    // shown as decimals: 12 gives "0.6".
    if (slot.Width % 5 != 0) {
        char text[32];
        std::snprintf(text, sizeof text, "%g", slot.Width * 0.05);
        width = text;
    } else {
        // 30 twips give whole 1 and quarter 2, shown as "1 1/2"; 15 give "3/4" with no leading
        // zero. The width is above 0 here, so the text cannot stay empty.
        const int32_t whole = slot.Width / 20, quarter = (slot.Width % 20) / 5;
        if (whole >= 1) width = std::to_string(whole);
        if (quarter != 0) {
            if (!width.empty()) width += ' ';
            width += quarter == 1 ? "1/4" : quarter == 2 ? "1/2" : "3/4";
        }
    }
    return "Width: " + width +
           " pt\rColor: " + TColorManager::GetColorName(static_cast<uint32_t>(slot.Color));
}

} // namespace vel
