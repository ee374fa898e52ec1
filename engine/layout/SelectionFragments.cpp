// The selection model: putting ranges in order, widening them to the cells, rows and blocks
// of tables, merging them, splitting them at cells and inverting them. These work on any
// fragment; the selection is one of them.

#include "engine/layout/SelectionSupport.h"
#include "engine/model/CompoundFragment.h"

#include <algorithm>
#include <climits>
#include <utility>

namespace vel {

// Puts ranges into the form the rest of the selection code relies on: ordered ends, sorted ranges,
// whole cells or rows where tables are touched. OrderRangeEnds repairs one range, and
// AdjustSelectionToTables runs it on each range of Selection, widens the result to cells or rows
// and ends with NormalizeFragment, which joins what reads as one. SplitFragmentAtCells works the
// other way and cuts ranges apart at cells, while InvertFragmentInRange turns a fragment into its
// gaps. An offset equal to ParLength stands after the end mark of its paragraph, so the same place
// can also be written as offset 0 of the next one; much of the code here settles on one of the
// two.
void TDoc::OrderRangeEnds(int32_t& startPar, int32_t& startOff, int32_t& endPar,
                          int32_t& endOff) const {
    const int32_t lastPar = ParagraphCount() - 1;
    if (lastPar < 0) {
        startPar = startOff = endPar = endOff = 0;
        return;
    }
    // Positions from outside (a restored selection, a stale range) are moved into the text.
    startPar = std::clamp(startPar, 0, lastPar);
    endPar = std::clamp(endPar, 0, lastPar);
    startOff = std::clamp(startOff, 0, ParLength(*this, startPar));
    endOff = std::clamp(endOff, 0, ParLength(*this, endPar));
    if (endPar < startPar) {
        std::swap(startPar, endPar);
        std::swap(startOff, endOff);
    } else if (endPar == startPar && endOff < startOff) {
        std::swap(startOff, endOff);
    }
    // A start after an end mark stands at the next paragraph, except after a cell's end,
    // which is the start of nothing else.
    if (startPar != lastPar && startOff == ParLength(*this, startPar) &&
        (!ParInTable(*this, startPar) || !EndsCell(*this, startPar))) {
        ++startPar;
        startOff = 0;
    }
    // An end at the very start of a paragraph takes nothing from it, so it moves back behind the
    // previous end mark: {5,0} becomes {4, length of 4}.
    if (endOff == 0 && endPar > 0 && !ParInTable(*this, endPar)) {
        --endPar;
        endOff = ParLength(*this, endPar);
    }
    // The two moves above can pass each other. From {3, length} to {4,0} the start becomes {4,0}
    // and the end {3, length}; the range then collapses to an empty one at {4,0}.
    if (endPar < startPar || (endPar == startPar && endOff < startOff)) {
        endPar = startPar;
        endOff = startOff;
    }
}

namespace {

// Two cells are the same when their ranges start at the same paragraph; a position outside a table
// has no cell and matches nothing.
bool SameCell(const TDoc& doc, const TDocPosition& a, const TDocPosition& b) {
    TDocRange ca, cb;
    return doc.GetCellRange(a.Par, ca) && doc.GetCellRange(b.Par, cb) &&
           ca.Start.Par == cb.Start.Par;
}

bool SameRow(const TDoc& doc, const TDocPosition& a, const TDocPosition& b) {
    TDocRange ra, rb;
    return doc.GetRowRange(a.Par, ra) && doc.GetRowRange(b.Par, rb) && ra.Start.Par == rb.Start.Par;
}

bool AtCellStart(const TDoc& doc, const TDocPosition& p) {
    TDocRange cell;
    return doc.GetCellRange(p.Par, cell) && SamePosition(cell.Start, p);
}

bool AtCellEnd(const TDoc& doc, const TDocPosition& p) {
    TDocRange cell;
    return doc.GetCellRange(p.Par, cell) && SamePosition(cell.End, p);
}

// Whole rows followed by whole rows (or by text after the table) may join.
bool JoinsAsRows(const TDoc& doc, const TDocRange& previous, const TDocRange& later) {
    if (ParInTable(doc, previous.End.Par)) {
        TDocRange row;
        doc.GetRowRange(previous.End.Par, row);
        // The earlier range must stop exactly at a row's end and reach back at least to that row's
        // start, otherwise it holds only part of the row.
        if (!SamePosition(previous.End, row.End) || ComparePositions(previous.Start, row.Start) > 0)
            return false;
    }
    if (!ParInTable(doc, later.Start.Par)) return true;
    TDocRange row;
    doc.GetRowRange(later.Start.Par, row);
    return SamePosition(later.Start, row.Start) && ComparePositions(later.End, row.End) >= 0;
}

// Parts of one cell, or a cell's start joined to a cell's end in one row.
bool JoinsAsCells(const TDoc& doc, const TDocRange& previous, const TDocRange& later) {
    for (const TDocPosition* p : {&previous.Start, &previous.End, &later.Start, &later.End})
        if (!ParInTable(doc, p->Par)) return false;
    // Two pieces whose starts share a cell and whose ends share a cell join even if neither covers
    // that cell.
    if (SameCell(doc, previous.Start, later.Start) && SameCell(doc, previous.End, later.End))
        return true;
    // Otherwise the joined range must run from the start of one cell to the end of another in the
    // same row, so that no cell is left half covered.
    return SameRow(doc, later.End, previous.Start) && AtCellStart(doc, previous.Start) &&
           AtCellEnd(doc, later.End);
}

} // namespace

// Works in three steps that depend on their order: ranges are widened to cells, then sorted and
// merged, then neighbours that meet at a paragraph end are joined. The joining step compares only
// adjacent items and so needs the sorted list.
void TDoc::NormalizeFragment(TCompoundFragment& fragment) const {
    // Selecting a cell-end mark selects its cell.
    for (int32_t i = fragment.GetCount() - 1; i >= 0; --i) {
        TDocRange& r = fragment.GetItem(i);
        const int32_t p = r.Start.Par;
        // Only a range within one paragraph that takes in the cell's end mark is widened. In a
        // cell of paragraphs 4 to 6, {6,2} to the end of 6 becomes {4,0} to the end of 6.
        if (p != r.End.Par || r.End.Offset != ParLength(*this, p) || !EndsCell(*this, p)) continue;
        TDocRange cell;
        if (GetCellRange(p, cell)) r.Start = {cell.Start.Par, 0, r.Start.Page, r.Start.Line};
    }
    fragment.Normalize();

    // Ranges that meet at a paragraph end join when they read as one.
    const bool tables = DocumentHasTables(*this);
    // Cells are joined in the first pass and rows in the second, so a run of cells that has grown
    // to a full row can still join the row beside it. Without tables one pass is enough.
    for (int32_t pass = 0; pass < (tables ? 2 : 1); ++pass) {
        // Going backwards lets a chain collapse in one pass: with three touching ranges, item 1
        // takes over item 2, then item 0 takes over item 1. Deleting i + 1 leaves the indexes
        // still to be visited unchanged.
        for (int32_t i = fragment.GetCount() - 2; i >= 0; --i) {
            TDocRange& previous = fragment.GetItem(i);
            const TDocRange& later = fragment.GetItem(i + 1);
            // Candidates must meet exactly: the earlier one includes its end mark, the later one
            // starts the very next paragraph, and both start in the same story.
            if (later.Start.Offset != 0 || later.Start.Par != previous.End.Par + 1 ||
                previous.End.Offset != ParLength(*this, previous.End.Par) ||
                GetStoryOfParagraph(previous.Start.Par) != GetStoryOfParagraph(later.Start.Par))
                continue;
            const bool join =
                !tables ||
                (!ParInTable(*this, previous.End.Par) && !ParInTable(*this, later.Start.Par)) ||
                (pass == 0 && JoinsAsCells(*this, previous, later)) ||
                (pass == 1 && JoinsAsRows(*this, previous, later));
            if (!join) continue;
            previous.End = later.End;
            fragment.Delete(i + 1);
        }
    }
}

void TDoc::AdjustSelectionToTables() {
    TCompoundFragment& selection = *Selection;
    if (selection.IsEmpty()) return;
    if (selection.GetCount() == 1 && ParInTable(*this, selection.GetItem(0).Start.Par)) {
        TDocRange table;
        if (GetTableRange(selection.GetItem(0).Start.Par, table) &&
            SameFragments(table, selection.GetItem(0)))
            return; // exactly one whole table stays one range
    }
    // Backwards, because a range may be deleted and replaced by cells appended at the tail; those
    // are finished and must not be visited again.
    for (int32_t i = selection.GetCount() - 1; i >= 0; --i) {
        TDocRange r = selection.GetItem(i);
        OrderRangeEnds(r.Start.Par, r.Start.Offset, r.End.Par, r.End.Offset);
        const bool startInTable = ParInTable(*this, r.Start.Par);
        const bool endInTable = ParInTable(*this, r.End.Par);
        TDocRange endCell;
        // A range that ends behind a cell's end mark and starts in that cell takes the whole cell,
        // even when it started in the middle of the text.
        if (endInTable && GetCellRange(r.End.Par, endCell) && SamePosition(r.End, endCell.End) &&
            r.Start.Par >= endCell.Start.Par)
            r.Start = {endCell.Start.Par, 0, r.Start.Page, r.Start.Line};
        // Ranges in one paragraph need no widening, and one with both ends outside tables already
        // covers any table between them completely.
        if (r.Start.Par == r.End.Par || (!startInTable && !endInTable)) {
            selection.GetItem(i) = r;
            continue;
        }
        TDocRange startTable, endTable, startCell;
        const bool sameTable =
            startInTable && endInTable && GetTableRange(r.Start.Par, startTable) &&
            GetTableRange(r.End.Par, endTable) && SameFragments(startTable, endTable);
        // With flSelectWholeRows set, a range across cells of one table skips the block and falls
        // through to the row widening below.
        if (!Flags[flSelectWholeRows] && sameTable) {
            GetCellRange(r.Start.Par, startCell);
            if (r.End.Par <= startCell.End.Par) {
                selection.GetItem(i) = r; // inside one cell
                continue;
            }
            // The block of cells between the two end cells' rows, as wide as both cells. Layout
            // fits the columns of a table to its page: the edges are read once it has.
            EnsureParagraphLaidOut(std::min(startTable.End.Par + 1, ParagraphCount() - 1));
            // The block spans the outer edges of both end cells, whichever way the selection was
            // drawn. A start cell from 200 to 300 and an end cell from 0 to 100 give a band from 0
            // to 300.
            int32_t startLeft = 0, startRight = 0, endLeft = 0, endRight = 0;
            GetCellEdges(startCell.Start.Par, startLeft, startRight);
            GetCellEdges(endCell.Start.Par, endLeft, endRight);
            TPooledFragment cells(CollectColumnCells(
                startTable, GetRowOrdinal(r.Start.Par), std::min(startLeft, endLeft),
                std::max(startRight, endRight), GetRowOrdinal(r.End.Par)));
            selection.Delete(i);
            if (!cells->IsEmpty()) selection.AppendFrom(*cells);
            continue;
        }
        // Into, out of or across tables: the touched rows whole.
        TDocRange row;
        // Each end is widened on its own, so an end in plain text stays where it is while the end
        // in a table moves to the edge of its row.
        if (startInTable && GetRowRange(r.Start.Par, row))
            r.Start = {row.Start.Par, 0, r.Start.Page, r.Start.Line};
        if (endInTable && GetRowRange(r.End.Par, row))
            r.End = {row.End.Par, row.End.Offset, r.End.Page, r.End.Line};
        selection.GetItem(i) = r;
    }
    // A block that yields no cells can leave no range at all; Clear brings back the form that
    // stands for nothing selected.
    if (selection.GetCount() == 0) selection.Clear();
    NormalizeFragment(selection);
}

// Each range is walked from its last paragraph towards its first, and cells are cut off its tail.
// With text in paragraph 2, a cell in 3 to 4 and a cell in 5, a range over all of them gives 5,
// then 3 to 4, and keeps 2.
void TDoc::SplitFragmentAtCells(TCompoundFragment& fragment) const {
    TPooledFragment side;
    side->SetCount(0);
    auto put = [&](const TDocPosition& start, const TDocPosition& end) {
        side->Insert(side->GetCount(), {start, end});
    };
    for (int32_t i = fragment.GetCount() - 1; i >= 0; --i) {
        TDocRange r = fragment.GetItem(i);
        for (int32_t p = std::min(r.End.Par, ParagraphCount() - 1); p > r.Start.Par;) {
            TDocRange cell;
            if (!ParInTable(*this, p) || !GetCellRange(p, cell)) {
                --p;
                continue;
            }
            const int32_t toStart = ComparePositions(cell.Start, r.Start);
            const bool cellEndsFirst = ComparePositions(cell.End, r.End) < 0;
            // A cell is cut out if it begins after the range does, or begins with it and ends
            // earlier. A range lying inside one cell stays whole.
            if (toStart > 0 || (toStart == 0 && cellEndsFirst)) {
                if (cellEndsFirst) {
                    // What follows the cell is put aside first, because r.End is then pulled back
                    // to the cell's end and the old end is lost.
                    put({cell.End.Par + 1, 0}, r.End);
                    r.End = cell.End;
                }
                put({cell.Start.Par, 0}, r.End);
                r.End = {cell.Start.Par, 0};
                if (r.End.Par > r.Start.Par)
                    r.End = {r.End.Par - 1, ParLength(*this, r.End.Par - 1)};
            }
            p = cell.Start.Par - 1;
        }
        fragment.GetItem(i) = r;
    }
    fragment.AppendFrom(*side);
    // Plain Normalize is used here, since NormalizeFragment would join neighbouring cells of a row
    // again.
    fragment.Normalize();
}

// Collects the stretches before, between and after the ranges, which must already be sorted. An
// empty fragment inverts to the whole bounds.
void TDoc::InvertFragmentInRange(TCompoundFragment& fragment, const TDocRange& bounds) const {
    TPooledFragment gaps;
    gaps->SetCount(0);
    auto gap = [&](const TDocPosition& from, const TDocPosition& to) {
        // Only what lies inside the bounds counts.
        TDocRange g{ComparePositions(from, bounds.Start) < 0 ? bounds.Start : from,
                    ComparePositions(to, bounds.End) > 0 ? bounds.End : to};
        gaps->Insert(gaps->GetCount(), g);
    };
    if (fragment.IsEmpty()) {
        gap(bounds.Start, bounds.End);
    } else {
        gap(bounds.Start, fragment.GetItem(0).Start);
        for (int32_t i = 0; i + 1 < fragment.GetCount(); ++i)
            gap(fragment.GetItem(i).End, fragment.GetItem(i + 1).Start);
        gap(fragment.GetItem(fragment.GetCount() - 1).End, bounds.End);
    }
    for (int32_t i = gaps->GetCount() - 1; i >= 0; --i) {
        // Ends taken over from the neighbouring ranges are moved off paragraph borders. With
        // paragraph 3 selected in bounds of 1 to 5, the gaps become 1 to the end of 2 and {4,0} to
        // the end of 5.
        TDocRange& g = gaps->GetItem(i);
        if (g.Start.Par < bounds.End.Par && g.Start.Offset == ParLength(*this, g.Start.Par))
            g.Start = {g.Start.Par + 1, 0};
        if (g.End.Offset == 0 && g.End.Par > bounds.Start.Par)
            g.End = {g.End.Par - 1, ParLength(*this, g.End.Par - 1)};
        // Two ranges that touch at a paragraph border leave a gap whose ends have crossed; it is
        // made empty and dropped below.
        if (ComparePositions(g.End, g.Start) < 0) g.End = g.Start;
        // The last remaining gap is kept even when empty, so the result has at least one item;
        // InvertSelection checks for exactly that case.
        if (IsFragmentEmpty(g) && gaps->GetCount() > 1) gaps->Delete(i);
    }
    fragment.Assign(*gaps);
}

// Normalizes copies, so both arguments keep their ranges and two fragments that cover the same
// text in differently cut pieces compare equal.
bool TDoc::SameNormalizedFragments(const TCompoundFragment& a, const TCompoundFragment& b) const {
    TPooledFragment x, y;
    x->Assign(a);
    y->Assign(b);
    NormalizeFragment(*x);
    NormalizeFragment(*y);
    return x->SameAs(*y);
}

} // namespace vel
