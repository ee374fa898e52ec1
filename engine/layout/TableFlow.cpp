// Flowing tables: one table box per page part, a cell box per cell and row in it and a
// row-end box after each row. Cells flow their own paragraphs as text; rows that may not
// split move on whole, vertically merged cells span their rows as one box, heading rows
// leave room at the top of every later part, and borders collapse where cells meet.

#include "engine/layout/Flow.h"
#include "engine/layout/ViewGeometry.h"

#include "engine/layout/Line.h"
#include "engine/model/DocHelpers.h"
#include "engine/model/Document.h"
#include "engine/model/Paragraph.h"
#include "engine/model/TableRow.h"

#include <algorithm>

namespace vel {

namespace {

const TCellRecord* RecordOf(const TTableRow* row, int32_t cell) {
    if (!row || cell < 0 || cell >= row->CellCountClamped()) return nullptr;
    return &row->Format.Cells[static_cast<size_t>(cell)];
}

TBorderWidths& BorderOf(TTableRow* row, int32_t cell, int32_t side) {
    return row->BorderWidths[static_cast<size_t>(std::clamp(cell, 0, MAX_ROW_CELLS - 1))]
                            [static_cast<size_t>(side)];
}

int32_t LeftEdgeOf(const TTableRow& row, int32_t cell) {
    return cell == 0 ? row.Format.LeftEdge
                     : row.Format.Cells[static_cast<size_t>(cell - 1)].RightEdge;
}

bool IsContinuation(const TCellRecord& c) {
    return c.Merged && !c.MergeFirst;
}

// A merged cell box whose merge goes on below the given row.
bool RunsPast(const TCellBox& cell, int32_t rowNumber) {
    const TCellRecord* record = cell.Cell();
    return record && record->Merged && cell.MergeLastRow > rowNumber;
}

// The cell of a row whose right edge is the given one, within the tolerance.
int32_t CellAtRightEdge(const TTableRow& row, int32_t rightEdge) {
    for (int32_t c = 0; c < row.CellCountClamped(); ++c)
        if (EqualWithTolerance(row.Format.Cells[static_cast<size_t>(c)].RightEdge, rightEdge))
            return c;
    return -1;
}

// Paragraph index after the last line placed in a cell box, or -1 without one.
bool AfterLastLine(const TBox& box, TDocPosition& out) {
    const TLine* line = box.LastLine(0);
    if (!line || !line->Paragraph) return false;
    const TPar& p = *line->Paragraph;
    if (line->FirstChar + line->CharCount >= p.CharCount())
        MakePosition(p.Index + 1, 0, out);
    else
        MakePosition(p.Index, line->FirstChar + line->CharCount, out);
    return true;
}

} // namespace

// ---- rows and cells ----

int32_t MaxRowNumber(const std::vector<TCellBox*>& cells) {
    int32_t n = 0;
    for (const TCellBox* cell : cells)
        if (cell->Row) n = std::max(n, cell->Row->RowNumber);
    return n;
}

bool RowCellsComplete(const std::vector<TCellBox*>& cells, bool ignoreRunningMerges) {
    const int32_t n = MaxRowNumber(cells);
    std::vector<TCellBox*> checked;
    for (TCellBox* cell : cells) {
        if (ignoreRunningMerges && RunsPast(*cell, n)) continue;
        if (const TLine* line = cell->LastLine(0)) {
            const TPar* p = line->Paragraph;
            if (!p || p->Index != cell->CellRange.End.Par ||
                line->FirstChar + line->CharCount < p->CharCount())
                return false;
        }
        checked.push_back(cell);
    }
    for (TCellBox* cell : checked)
        cell->Flags |= bfCellComplete;
    return true;
}

void EqualizeRowHeights(const std::vector<TCellBox*>& cells, TTableBox& current,
                        int32_t rowsPlaced) {
    if (cells.empty() || cells.front()->Parent != &current) return;
    int32_t bottom = INT32_MIN;
    for (const TCellBox* cell : cells)
        bottom = std::max(bottom, cell->Bounds.Bottom);
    for (TCellBox* cell : cells) {
        cell->Bounds.Bottom = bottom;
        cell->ApplyVerticalAlignment();
    }
    if ((current.Flags & bfTableStart) && rowsPlaced == current.HeadingRows)
        current.HeadingHeight = bottom;
}

std::vector<TCellBox*> CollectLastRowCells(const TTableBox& part) {
    std::vector<TCellBox*> cells;
    int32_t bottom = INT32_MIN;
    for (auto it = part.Children.rbegin(); it != part.Children.rend(); ++it) {
        TBox* box = *it;
        if (box->Kind != bkCell || !box->IsRealCell()) continue;
        if (bottom == INT32_MIN) bottom = box->Bounds.Bottom;
        if (box->Bounds.Bottom == bottom) cells.push_back(static_cast<TCellBox*>(box));
    }
    std::reverse(cells.begin(), cells.end());
    return cells;
}

void ResolveTableBorders(const std::vector<TTableRow*>& rows, int32_t width) {
    bool changed = false;
    for (size_t k = 0; k < rows.size(); ++k) {
        TTableRow* previous = k > 0 ? rows[k - 1] : nullptr;
        TTableRow* next = k + 1 < rows.size() ? rows[k + 1] : nullptr;
        TTableRow& row = *rows[k];
        changed |= row.PrevRow != previous || row.NextRow != next || row.LayoutWidth != width ||
                   row.Dirty != 0;
        row.PrevRow = previous;
        row.NextRow = next;
    }
    if (!changed) return;
    FitTableColumns(rows, width, false);

    // Vertical edges: the widest border on an edge (edges within the tolerance are one) is
    // the collapsed width of every cell side on it.
    struct TEdge {
        int32_t X;
        int32_t Widest;
    };
    std::vector<TEdge> edges;
    auto edgeAt = [&](int32_t x) -> TEdge& {
        for (TEdge& e : edges)
            if (EqualWithTolerance(e.X, x)) return e;
        edges.push_back({x, 0});
        return edges.back();
    };
    auto sideWidth = [](const TBorderRec& b) {
        return b.Style == 255 || b.Style == 0 ? 0 : b.Width;
    };
    for (TTableRow* row : rows)
        for (int32_t c = 0; c < row->CellCountClamped(); ++c) {
            const TCellRecord& cell = row->Format.Cells[static_cast<size_t>(c)];
            if (IsContinuation(cell)) continue;
            const int32_t left = sideWidth(cell.Borders[bsLeft]);
            const int32_t right = sideWidth(cell.Borders[bsRight]);
            BorderOf(row, c, bsLeft).EffectiveWidth = left;
            BorderOf(row, c, bsRight).EffectiveWidth = right;
            TEdge& l = edgeAt(LeftEdgeOf(*row, c));
            l.Widest = std::max(l.Widest, left);
            TEdge& r = edgeAt(cell.RightEdge);
            r.Widest = std::max(r.Widest, right);
        }
    for (TTableRow* row : rows)
        for (int32_t c = 0; c < row->CellCountClamped(); ++c) {
            BorderOf(row, c, bsLeft).CollapsedWidth = edgeAt(LeftEdgeOf(*row, c)).Widest;
            BorderOf(row, c, bsRight).CollapsedWidth =
                edgeAt(row->Format.Cells[static_cast<size_t>(c)].RightEdge).Widest;
        }

    // Top and bottom: a merge shows its first cell's top and its last cell's bottom.
    auto topWidth = [](const TBorderRec& b) { return b.Style == 255 ? 0 : b.Width; };
    for (TTableRow* row : rows)
        for (int32_t c = 0; c < row->CellCountClamped(); ++c)
            BorderOf(row, c, bsTop).EffectiveWidth = -1;
    for (size_t k = 0; k < rows.size(); ++k) {
        TTableRow* row = rows[k];
        for (int32_t c = 0; c < row->CellCountClamped(); ++c) {
            const TCellRecord& cell = row->Format.Cells[static_cast<size_t>(c)];
            if (IsContinuation(cell) && BorderOf(row, c, bsTop).EffectiveWidth != -1) continue;
            BorderOf(row, c, bsTop).EffectiveWidth = topWidth(cell.Borders[bsTop]);
            BorderOf(row, c, bsBottom).EffectiveWidth = topWidth(cell.Borders[bsBottom]);
            if (!cell.MergeFirst) continue;
            TBorderWidths* lastBottom = nullptr;
            for (size_t m = k + 1; m < rows.size(); ++m) {
                const int32_t below = CellAtRightEdge(*rows[m], cell.RightEdge);
                if (below < 0 || !IsContinuation(rows[m]->Format.Cells[static_cast<size_t>(below)]))
                    break;
                BorderOf(rows[m], below, bsTop).EffectiveWidth = 0;
                BorderOf(rows[m], below, bsBottom).EffectiveWidth = 0;
                lastBottom = &BorderOf(rows[m], below, bsBottom);
            }
            if (lastBottom) lastBottom->EffectiveWidth = BorderOf(row, c, bsBottom).EffectiveWidth;
        }
    }
    for (size_t k = 0; k <= rows.size(); ++k) {
        TTableRow* upper = k > 0 ? rows[k - 1] : nullptr;
        TTableRow* lower = k < rows.size() ? rows[k] : nullptr;
        int32_t widest = 0;
        if (upper)
            for (int32_t c = 0; c < upper->CellCountClamped(); ++c)
                widest = std::max(widest, BorderOf(upper, c, bsBottom).EffectiveWidth);
        if (lower)
            for (int32_t c = 0; c < lower->CellCountClamped(); ++c)
                widest = std::max(widest, BorderOf(lower, c, bsTop).EffectiveWidth);
        if (upper)
            for (int32_t c = 0; c < upper->CellCountClamped(); ++c)
                BorderOf(upper, c, bsBottom).CollapsedWidth = widest;
        if (lower)
            for (int32_t c = 0; c < lower->CellCountClamped(); ++c)
                BorderOf(lower, c, bsTop).CollapsedWidth = widest;
    }
}

void FinishTableBox(TTableBox& table, const std::vector<TTableRow*>& rows, const TDoc& doc) {
    const bool draft = IsDraft(doc);
    const int32_t alignment = rows.empty() ? 0 : rows.front()->Format.Alignment;
    if (!rows.empty() && (alignment != 0 || draft)) {
        int32_t min = INT32_MAX, max = INT32_MIN;
        for (const TTableRow* row : rows) {
            min = std::min(min, row->Format.LeftEdge);
            const int32_t n = row->CellCountClamped();
            if (n > 0) max = std::max(max, row->Format.Cells[static_cast<size_t>(n - 1)].RightEdge);
        }
        if (max == INT32_MIN) max = min;
        int64_t w = int64_t(table.Width()) - table.Padding.Left - table.Padding.Right;
        if (doc.ViewMode == 1) {
            const TPageSetup& setup = doc.Sections.front()->PageSetup;
            w = int64_t(setup[psWidth]) - setup[psLeft] - setup[psRight];
        } else if (doc.ViewMode == 2) {
            w = doc.DraftTextWidth;
        }
        int32_t shift = 0;
        if (alignment == 1)
            shift = ClampedTwips((w + min - max) / 2 - min);
        else if (alignment != 0)
            shift = ClampedTwips(w - max);
        else
            shift = std::max(0, ClampedTwips(-int64_t(min)));
        int32_t leftmost = INT32_MAX;
        for (TBox* child : table.Children) {
            if (child->Flags & bfHiddenCell) continue;
            child->Bounds.Left = ClampedTwips(int64_t(child->Bounds.Left) + shift);
            child->Bounds.Right = ClampedTwips(int64_t(child->Bounds.Right) + shift);
            leftmost = std::min(leftmost, child->Bounds.Left);
        }
        if (draft && leftmost != INT32_MAX && leftmost < table.Padding.Left) {
            const int64_t d = int64_t(table.Padding.Left) - leftmost;
            for (TBox* child : table.Children) {
                if (child->Flags & bfHiddenCell) continue;
                child->Bounds.Left = ClampedTwips(child->Bounds.Left + d);
                child->Bounds.Right = ClampedTwips(child->Bounds.Right + d);
            }
        }
    }
    gdi::TRect bounds;
    bool any = false;
    for (const TBox* child : table.Children) {
        if (child->Kind != bkCell || !child->IsRealCell()) continue;
        const gdi::TRect& b = child->Bounds;
        if (!any) {
            bounds = b;
            any = true;
            continue;
        }
        bounds.Left = std::min(bounds.Left, b.Left);
        bounds.Top = std::min(bounds.Top, b.Top);
        bounds.Right = std::max(bounds.Right, b.Right);
        bounds.Bottom = std::max(bounds.Bottom, b.Bottom);
    }
    table.CellBounds = bounds;
}

// ---- the table branch of the flow ----

TCellBox* TFlow::NewCellBox(TTableBox& table, uint16_t flags) {
    auto* cell = static_cast<TCellBox*>(TBox::Allocate(&table, bkCell));
    cell->Flags = flags;
    cell->Area = table.Area;
    table.Children.push_back(cell);
    return cell;
}

void TFlow::FillCellPadding(TCellBox& cell) const {
    TTableRow* row = cell.Row;
    if (!row || cell.CellIndex < 0) return;
    const int32_t c = cell.CellIndex;
    cell.Padding = {row->CellPadding(c, bsLeft), row->CellPadding(c, bsTop),
                    row->CellPadding(c, bsRight), row->CellPadding(c, bsBottom)};
    cell.Padding.Top += BorderOf(row, c, bsTop).CollapsedWidth / 2;
    cell.Padding.Bottom += BorderOf(row, c, bsBottom).CollapsedWidth / 2;
    cell.Padding.Left = std::max(cell.Padding.Left, BorderOf(row, c, bsLeft).EffectiveWidth / 2);
    cell.Padding.Right = std::max(cell.Padding.Right, BorderOf(row, c, bsRight).EffectiveWidth / 2);
}

void TFlow::AddHiddenCell(TTableBox& table, int32_t paragraph, int32_t cellIndex, TTableRow* row,
                          const TDocRange& rowRange) {
    TPar* p = doc_.GetParagraph(paragraph);
    TDocRange range;
    if (!p || p->IsLaidOut() || !doc_.GetCellRange(paragraph, range)) return;
    TCellBox* hidden = NewCellBox(table, bfArea | bfCell | bfHiddenCell);
    hidden->CellIndex = cellIndex;
    hidden->CellRange = range;
    hidden->Row = row;
    hidden->RowRange = rowRange;
    hidden->AvailableHeight = 0;
    // Never shown; it is as wide as its column so that its lines break as the cell's would.
    if (RecordOf(row, cellIndex)) {
        hidden->Bounds.Left =
            ClampedTwips(int64_t(table.Padding.Left) + LeftEdgeOf(*row, cellIndex));
        hidden->Bounds.Right =
            ClampedTwips(int64_t(table.Padding.Left) +
                         row->Format.Cells[static_cast<size_t>(cellIndex)].RightEdge);
    }
    doc_.PushFlagOn(flForceGrowth);
    hidden->FlowParagraphs(range);
    doc_.PopFlag();
}

TTableBox* TFlow::FindPreviousTablePart(const TTableBox& table, int32_t firstParagraph) const {
    if (table.Area == akHeaderFooter) return nullptr;
    const TPar* first = doc_.GetParagraph(firstParagraph);
    if (!first || first->Lines.empty() || !first->Lines.front()->Box) return nullptr;
    const TBox* startPage = first->Lines.front()->Box->Page;
    for (auto page = doc_.Pages.rbegin(); page != doc_.Pages.rend(); ++page) {
        for (auto region = (*page)->Children.rbegin(); region != (*page)->Children.rend(); ++region)
            for (auto column = (*region)->Children.rbegin(); column != (*region)->Children.rend();
                 ++column)
                for (auto area = (*column)->Children.rbegin(); area != (*column)->Children.rend();
                     ++area)
                    for (auto box = (*area)->Children.rbegin(); box != (*area)->Children.rend();
                         ++box)
                        if ((*box)->Kind == bkTable && *box != &table &&
                            static_cast<TTableBox*>(*box)->FirstParagraph == firstParagraph)
                            return static_cast<TTableBox*>(*box);
        if (*page == startPage) break;
    }
    return nullptr;
}

TTableBox* TFlow::FindTableStartPart(const TTableBox& table, int32_t firstParagraph) const {
    const TPar* first = doc_.GetParagraph(firstParagraph);
    if (!first || first->Lines.empty() || !first->Lines.front()->Box) return nullptr;
    TBox* part = first->Lines.front()->Box->FindTableBox();
    return part && part != &table && (part->Flags & bfTableStart) ? static_cast<TTableBox*>(part)
                                                                  : nullptr;
}

namespace {

// The RowNumber of the last row a merged cell of the row spans: a merge that starts in the
// row takes the rows below with a continuation at the same edge.
int32_t MergeLastRowOf(const std::vector<TTableRow*>& rows, TTableRow* row,
                       const TCellRecord& record) {
    int32_t last = row->RowNumber;
    if (!record.MergeFirst) return last;
    auto it = std::find(rows.begin(), rows.end(), row);
    for (it = it == rows.end() ? it : it + 1; it != rows.end(); ++it) {
        const int32_t below = CellAtRightEdge(**it, record.RightEdge);
        if (below < 0 || !IsContinuation((*it)->Format.Cells[static_cast<size_t>(below)])) break;
        ++last;
    }
    return last;
}

// The top of a row-end box whose cells all continue merges from above: level with the
// lowest of them, and beside the part's last row-end mark when that one stands there too.
int32_t RowEndTopBesideMerges(const TTableBox& table, const std::vector<TCellBox*>& cells,
                              TCellBox& rowEnd) {
    int32_t y = INT32_MIN;
    for (const TCellBox* cell : cells)
        y = std::max(y, cell->Bounds.Top);
    if (y == INT32_MIN) y = 0;
    for (auto it = table.Children.rbegin(); it != table.Children.rend(); ++it)
        if (*it != &rowEnd && ((*it)->Flags & bfRowEnd)) {
            if ((*it)->Bounds.Top == y)
                rowEnd.Bounds.Left = rowEnd.Bounds.Right = (*it)->Bounds.Right;
            break;
        }
    return y;
}

} // namespace

// What the steps of one table part share: the table, the rows placed so far and the row
// being placed.
struct TFlow::TTablePart {
    const std::vector<TTableRow*>& Rows;
    int32_t TableFirst = 0;
    int32_t TableLast = 0;
    bool Draft = false;
    bool AtTop = false; // the part starts at the column top
    TTableBox* Table = nullptr;
    TTableBox* Outer = nullptr;      // the part flowed when this one began
    TTableBox* StartPart = nullptr;  // the part on an earlier page that starts the table
    std::vector<TCellBox*> Previous; // the cells of the row before
    std::vector<TCellBox*> Current;  // the cells of the row being placed
    int32_t PlacedRows = 0;          // rows placed in this part
    int32_t LastRowFirst = 0;        // first paragraph of the last row tried
    bool TableDone = false;          // no row of the table is left to place
    bool Stopped = false;            // the row being placed does not fit
    bool Complete = false;           // the table's last row is placed
    // The rows' borders are resolved: nothing edits the rows while the part flows, so they
    // stay so, and no later row of the part walks every row of the table again to learn it.
    bool BordersResolved = false;

    // The row being placed.
    TTableRow* Row = nullptr;
    TDocRange RowRange{};
    bool StartsTable = false;   // the part starts the table
    std::vector<bool> Carried;  // by Current: a merged cell box of an earlier row of this part
    TCellBox* RowEnd = nullptr; // its row-end box, unless the end mark is placed already
    TPar* RowEndParagraph = nullptr;
};

TFlow::TTableOutcome TFlow::FlowTable() {
    TDocRange tableRange;
    const std::vector<TTableRow*>* found = doc_.GetTableRows(range_.Start.Par, tableRange);
    if (!found || found->empty()) return TTableOutcome::Text; // table paragraphs without rows
    const std::vector<TTableRow*> rows = *found;
    TTablePart part{rows, tableRange.Start.Par, tableRange.End.Par, IsDraft(doc_)};
    part.LastRowFirst = part.TableFirst;

    OpenTablePart(part);
    int32_t placedEnd = -1;
    while (!part.TableDone) {
        if (!ChooseRow(part)) {
            part.TableDone = true;
            break;
        }
        // Each row placed moves on past the one before; a table that would give the same
        // row again ends here rather than be placed forever.
        if (part.PlacedRows > 0 && part.RowRange.Start.Par <= placedEnd) {
            part.Complete = true;
            break;
        }
        placedEnd = part.RowRange.End.Par;
        PlaceRowCells(part);
        AddRowEndBox(part);
        FillRowCells(part);
        if (!part.Stopped && RowMustMoveOn(part)) part.Stopped = true;
        CloseRow(part);
        if (part.Stopped) break;
        if (ChainOpen() && chainEnd_ < part.RowRange.Start.Par) Commit(fcKeepChain);
        if (!RowCellsComplete(part.Current, true)) break;
        if (part.RowRange.End.Par >= part.TableLast) {
            part.Complete = true;
            break;
        }
        // A row without cells leaves the row above as the one the next row goes below.
        if (!part.Current.empty()) part.Previous = part.Current;
    }
    const TTableOutcome outcome = CloseTablePart(part);
    table_ = part.Outer;
    return outcome;
}

// A checkpoint to take the whole part back, its table box, and the last row of the part on
// an earlier page that this one goes on from.
void TFlow::OpenTablePart(TTablePart& part) {
    Push(fcTable);
    part.AtTop = box_.IsAtColumnTop();
    part.Table = static_cast<TTableBox*>(NewChild(bkTable, bfTable));
    part.Table->FirstParagraph = part.TableFirst;
    part.Outer = table_;
    table_ = part.Table;
    if (TTableBox* before = FindPreviousTablePart(*part.Table, part.TableFirst)) {
        part.Previous = CollectLastRowCells(*before);
        // A part without cells to continue from: its rows must not be placed twice.
        part.TableDone = part.Previous.empty();
    }
}

// Which row: the first one when the part starts the table, the next one after a complete
// row, the same one while it continues. False when no row is left to place.
bool TFlow::ChooseRow(TTablePart& part) {
    const TDocRange placed = part.RowRange;
    const int32_t placedNumber = part.Row ? part.Row->RowNumber : -1;
    part.Row = nullptr;
    part.RowRange = {};
    if (part.Previous.empty()) {
        if (part.PlacedRows > 0) // the rows placed so far have no cells
            return ChooseNextRow(part, placedNumber, placed.End.Par, nullptr);
        StartTableRows(part);
        return true;
    }
    if (!part.BordersResolved) {
        ResolveTableBorders(part.Rows, part.Rows.front()->LayoutWidth);
        part.BordersResolved = true;
    }
    const int32_t n = MaxRowNumber(part.Previous);
    int32_t previousEnd = INT32_MIN;
    TTableRow* previousRow = nullptr;
    for (const TCellBox* cell : part.Previous) {
        previousEnd = std::max(previousEnd, cell->RowRange.End.Par);
        if (cell->Row && cell->Row->RowNumber == n) previousRow = cell->Row;
    }
    if (RowCellsComplete(part.Previous, true))
        return ChooseNextRow(part, n, previousEnd, previousRow);
    part.Row = previousRow;
    return part.Row && doc_.GetRowRange(previousEnd, part.RowRange);
}

// The part starts the table: the borders are resolved for its width, its heading rows
// counted (none in the draft views), and its first row comes next.
void TFlow::StartTableRows(TTablePart& part) {
    TTableBox& table = *part.Table;
    table.Flags |= bfTableStart;
    MakePosition(part.TableFirst, 0, range_.Start);
    BeginKeepChain();
    int32_t width = ClampedTwips(int64_t(table.Width()) - table.Padding.Left - table.Padding.Right);
    if (part.Draft) {
        const TPageSetup& setup = doc_.GetSectionGroupStart(part.TableFirst)->PageSetup;
        width = ClampedTwips(int64_t(setup[psWidth]) - setup[psLeft] - setup[psRight]);
    }
    ResolveTableBorders(part.Rows, width);
    part.BordersResolved = true;
    table.HeadingRows = 0;
    table.HeadingEnd = part.TableFirst - 1;
    if (!part.Draft) {
        int32_t at = part.TableFirst;
        for (const TTableRow* r : part.Rows) {
            TDocRange range;
            if (!r->Format.HeadingRow || !doc_.GetRowRange(at, range)) break;
            ++table.HeadingRows;
            table.HeadingEnd = range.End.Par;
            at = range.End.Par + 1;
        }
    }
    part.Row = part.Rows.front();
    part.Row->RowNumber = 0;
    doc_.GetRowRange(part.TableFirst, part.RowRange);
}

// The row above is complete: the next row is the first whose end mark is not placed yet.
// The row above gets its final height when it is in this part, and a keep chain may begin
// at the new row.
bool TFlow::ChooseNextRow(TTablePart& part, int32_t aboveNumber, int32_t aboveEnd,
                          const TTableRow* above) {
    int32_t next = aboveEnd + 1, number = aboveNumber + 1;
    while (next <= part.TableLast && doc_.GetRowRange(next, part.RowRange)) {
        const TPar* rowEnd = doc_.GetParagraph(part.RowRange.End.Par);
        if (!rowEnd || !rowEnd->IsLaidOut()) break;
        next = part.RowRange.End.Par + 1;
        ++number;
    }
    if (next > part.TableLast) return false;
    part.Row = doc_.GetTableRow(next);
    if (!part.Row) return false;
    part.Row->RowNumber = number;
    if (!part.Previous.empty() && part.Previous.front()->Parent == part.Table)
        SettleRowAbove(part, aboveNumber, above);
    MakePosition(part.RowRange.Start.Par, 0, range_.Start);
    BeginKeepChain();
    return true;
}

// The cells of the row above that end with it share its bottom: the lowest of them, or
// lower when the row's height asks for more. Merges that go on below keep growing.
void TFlow::SettleRowAbove(TTablePart& part, int32_t aboveNumber, const TTableRow* above) {
    int32_t bottom = INT32_MIN, rowTop = INT32_MAX;
    for (const TCellBox* cell : part.Previous)
        if (!RunsPast(*cell, aboveNumber)) {
            bottom = std::max(bottom, cell->Bounds.Bottom);
            rowTop = std::min(rowTop, cell->Bounds.Top);
        }
    if (bottom != INT32_MIN && above)
        bottom = std::max(
            bottom, ClampedTwips(int64_t(rowTop) + std::abs(int64_t(above->Format.RowHeight))));
    for (TCellBox* cell : part.Previous)
        if (!RunsPast(*cell, aboveNumber) && bottom != INT32_MIN) {
            cell->Bounds.Bottom = bottom;
            cell->ApplyVerticalAlignment();
        }
    TTableBox& table = *part.Table;
    if ((table.Flags & bfTableStart) && part.PlacedRows == table.HeadingRows && bottom != INT32_MIN)
        table.HeadingHeight = bottom;
}

// Opens the row's checkpoint and gives every cell of the row its box, from left to right.
void TFlow::PlaceRowCells(TTablePart& part) {
    TTableRow* row = part.Row;
    part.LastRowFirst = part.RowRange.Start.Par;
    row->LaidOutRange = part.RowRange;
    Push(fcRow);
    part.Current.clear();
    part.Carried.clear();
    const int32_t rowEndPar = part.RowRange.End.Par;
    int32_t nextPar = part.RowRange.Start.Par;
    int32_t c = 0;
    part.StartsTable = (part.Table->Flags & bfTableStart) != 0;
    if (part.PlacedRows == 0 && !part.StartsTable && !part.StartPart)
        part.StartPart = FindTableStartPart(*part.Table, part.TableFirst);
    while (nextPar < rowEndPar) {
        TDocRange cellRange;
        if (!doc_.GetCellRange(nextPar, cellRange)) break;
        if (cellRange.End.Par >= rowEndPar) {
            const TPar* lastCellPar = doc_.GetParagraph(rowEndPar - 1);
            MakePosition(rowEndPar - 1, lastCellPar ? lastCellPar->CharCount() : 0, cellRange.End);
        }
        nextPar = cellRange.End.Par + 1;
        const TCellRecord* record = RecordOf(row, c);
        if (!record || !IsContinuation(*record) || !ContinueMergedCell(part, cellRange, c, *record))
            AddRowCell(part, cellRange, c, record);
        ++c;
    }
}

// A cell that continues a vertical merge goes on in the merge's box: the box of the row
// above when it is in this part, or a new box here when the merge began on an earlier page.
// The cell's own paragraphs are laid out in a hidden box. False when no cell of the row above
// starts the merge.
bool TFlow::ContinueMergedCell(TTablePart& part, const TDocRange& cellRange, int32_t cellIndex,
                               const TCellRecord& record) {
    TCellBox* merged = nullptr;
    for (TCellBox* cell : part.Previous)
        if (const TCellRecord* r = cell->Cell();
            r && EqualWithTolerance(r->RightEdge, record.RightEdge)) {
            merged = cell;
            break;
        }
    if (!merged) return false;
    if (TPar* own = doc_.GetParagraph(cellRange.Start.Par))
        own->MergedCellStart = merged->CellRange.Start.Par;
    TTableBox& table = *part.Table;
    if (merged->Parent == &table) {
        AddHiddenCell(table, cellRange.Start.Par, cellIndex, part.Row, part.RowRange);
        part.Current.push_back(merged);
        part.Carried.push_back(true);
        return true;
    }
    TCellBox* cell = NewCellBox(table, bfArea | bfCell | (part.PlacedRows == 0 ? bfFirstRow : 0));
    cell->CellIndex = merged->CellIndex;
    cell->CellRange = merged->CellRange;
    cell->MergeLastRow = merged->MergeLastRow;
    cell->Row = merged->Row;
    cell->RowRange = merged->RowRange;
    PlaceCellBox(part, *cell, cell->Cell());
    AddHiddenCell(table, cellRange.Start.Par, cellIndex, part.Row, part.RowRange);
    part.Current.push_back(cell);
    part.Carried.push_back(false);
    return true;
}

// A new box for a cell of the row; a merged cell records the last row it spans.
void TFlow::AddRowCell(TTablePart& part, const TDocRange& cellRange, int32_t cellIndex,
                       const TCellRecord* record) {
    TCellBox* cell =
        NewCellBox(*part.Table, bfArea | bfCell | (part.PlacedRows == 0 ? bfFirstRow : 0));
    cell->CellIndex = cellIndex;
    cell->CellRange = cellRange;
    cell->Row = part.Row;
    cell->RowRange = part.RowRange;
    if (record && record->Merged) cell->MergeLastRow = MergeLastRowOf(part.Rows, part.Row, *record);
    PlaceCellBox(part, *cell, record);
    part.Current.push_back(cell);
    part.Carried.push_back(false);
}

// A cell box starts right of the cell before and below the row above (the last of its cells
// that ends with it). The first row of a part that continues a table leaves room for the
// heading rows; the first row of a table, half its top border.
void TFlow::PlaceCellBox(TTablePart& part, TCellBox& cell, const TCellRecord* record) {
    TTableBox& table = *part.Table;
    const TCellBox* left = part.Current.empty() ? nullptr : part.Current.back();
    cell.Bounds.Left = left ? left->Bounds.Right
                            : ClampedTwips(int64_t(table.Padding.Left) + part.Row->Format.LeftEdge);
    cell.Bounds.Right =
        record ? ClampedTwips(int64_t(table.Padding.Left) + record->RightEdge) : cell.Bounds.Left;
    int32_t y = 0;
    if (part.PlacedRows > 0) {
        const int32_t n = MaxRowNumber(part.Previous);
        for (auto it = part.Previous.rbegin(); it != part.Previous.rend(); ++it)
            if (!RunsPast(**it, n)) {
                y = (*it)->Bounds.Bottom;
                break;
            }
    } else if (!part.StartsTable && part.StartPart && part.StartPart->HeadingHeight > 0) {
        table.HeadingRows = part.StartPart->HeadingRows;
        table.HeadingHeight = part.StartPart->HeadingHeight;
        table.HeadingEnd = part.StartPart->HeadingEnd;
        y = table.HeadingHeight;
    } else if (!part.Draft || part.StartsTable) {
        y = BorderOf(part.Row, cell.CellIndex, bsTop).CollapsedWidth / 2;
    }
    cell.Bounds.Top = cell.Bounds.Bottom = y;
}

// The row-end box stands right of the row's last cell, level with the last cell that is new
// in this row; it is made only while the row's end mark is not placed yet.
void TFlow::AddRowEndBox(TTablePart& part) {
    TTableRow* row = part.Row;
    const int32_t rowEndPar = part.RowRange.End.Par;
    part.RowEnd = nullptr;
    part.RowEndParagraph = doc_.GetParagraph(rowEndPar);
    if (!part.RowEndParagraph || part.RowEndParagraph->IsLaidOut()) return;
    TTableBox& table = *part.Table;
    TCellBox* rowEnd = NewCellBox(table, bfArea | bfCell | bfRowEnd);
    part.RowEnd = rowEnd;
    rowEnd->CellIndex = -1;
    MakeFragment(rowEndPar, 0, rowEndPar, 1, rowEnd->CellRange);
    rowEnd->Row = row;
    rowEnd->RowRange = part.RowRange;
    const int32_t lastIndex = row->CellCountClamped() - 1;
    const int32_t x = part.Current.empty()
                          ? ClampedTwips(int64_t(table.Padding.Left) + row->Format.LeftEdge)
                          : part.Current.back()->Bounds.Right;
    rowEnd->Bounds.Left = rowEnd->Bounds.Right = x;
    rowEnd->Padding.Left =
        (lastIndex >= 0 ? BorderOf(row, lastIndex, bsRight).CollapsedWidth / 2 : 0) + 20;
    int32_t y = INT32_MIN;
    for (size_t k = part.Current.size(); k-- > 0;)
        if (!part.Carried[k]) {
            y = part.Current[k]->Bounds.Top;
            break;
        }
    if (y == INT32_MIN) y = RowEndTopBesideMerges(table, part.Current, *rowEnd);
    rowEnd->Bounds.Top = rowEnd->Bounds.Bottom = y;
}

// Flows the text of the row's new cells; a cell begun in the part before goes on after the
// last line placed there. A cell that places nothing stops the row.
void TFlow::FillRowCells(TTablePart& part) {
    for (size_t k = 0; k < part.Current.size() && !part.Stopped; ++k) {
        if (part.Carried[k]) continue;
        TCellBox& cell = *part.Current[k];
        FillCellPadding(cell);
        if (!cell.Children.empty()) continue;
        TCellBox* before = nullptr;
        for (TCellBox* p : part.Previous)
            if (p->CellRange.Start.Par == cell.CellRange.Start.Par) {
                before = p;
                break;
            }
        if (!before) cell.Flags |= bfCellStarts;
        if (before && before->IsEmpty()) continue;
        TDocRange range = cell.CellRange;
        if (before) AfterLastLine(*before, range.Start);
        if (cell.FlowParagraphs(range) & frPlacedNothing) part.Stopped = true;
    }
}

// A row that may not split is placed whole, unless it starts a part at the column top (it
// could never be placed whole) or holds a vertical merge.
bool TFlow::RowMustMoveOn(TTablePart& part) {
    const TTableRow& row = *part.Row;
    if (!(row.Format.CantSplit || part.Draft) || (part.PlacedRows == 0 && part.AtTop) ||
        RowCellsComplete(part.Current, false))
        return false;
    bool merged = false;
    for (int32_t k = 0; k < row.CellCountClamped(); ++k)
        merged |= row.Format.Cells[static_cast<size_t>(k)].Merged != 0;
    return !merged;
}

// A row that stopped is taken back; a placed row gets its end mark and the range moves on
// past it.
void TFlow::CloseRow(TTablePart& part) {
    if (part.Stopped) {
        RollBack(fcRow);
    } else {
        if (part.RowEnd) FlowRowEndMark(part);
        ++part.PlacedRows;
        MakePosition(part.RowRange.End.Par + 1, 0, range_.Start);
    }
    Commit(fcRow);
}

// The row's end mark goes into its row-end box, as tall as the row's last new cell and as
// wide as the mark with a little room.
void TFlow::FlowRowEndMark(TTablePart& part) {
    TCellBox& rowEnd = *part.RowEnd;
    const TCellBox* lastReal = nullptr;
    for (size_t k = part.Current.size(); k-- > 0;)
        if (!part.Carried[k]) {
            lastReal = part.Current[k];
            break;
        }
    rowEnd.AvailableHeight = lastReal ? lastReal->HeightTwips() : 0;
    TDocRange range = rowEnd.CellRange;
    doc_.PushFlagOn(flForceGrowth);
    rowEnd.FlowParagraphs(range);
    doc_.PopFlag();
    int32_t mark = 0;
    if (!part.RowEndParagraph->Lines.empty()) {
        const TLine* line = part.RowEndParagraph->Lines.front();
        mark = line->Positions ? line->Positions[line->CharCount] : 0;
    }
    // Layout units into twips.
    mark = DocUnscaleY(doc_.ScreenPixelsToTwips(mark), nullptr);
    rowEnd.Bounds.Right = ClampedTwips(int64_t(rowEnd.Bounds.Left) + rowEnd.Padding.Left +
                                       rowEnd.Padding.Right + MulDiv(mark, 110, 100));
    for (TBox* child : rowEnd.Children)
        child->Bounds.Right = rowEnd.Width();
}

// Ends the part once its rows are placed: a part with nothing in it is taken back, a complete
// table moves the range past its end, and a table that goes on leaves the rest of the range
// to the next page.
TFlow::TTableOutcome TFlow::CloseTablePart(TTablePart& part) {
    if (part.TableDone) {
        // Nothing of the table was left to place: it ended on an earlier page.
        RollBack(fcTable);
        MakePosition(part.TableLast + 1, 0, range_.Start);
        return TTableOutcome::Continue;
    }

    TTableBox& table = *part.Table;
    EqualizeRowHeights(part.Stopped ? part.Previous : part.Current, table, part.PlacedRows);
    if (table.IsEmpty()) {
        RollBack(fcTable);
        if (chainAtTop_)
            Commit(fcKeepChain);
        else
            RollBack(fcKeepChain);
        return TTableOutcome::StopNothing;
    }
    if (part.Complete) {
        table.Flags |= bfTableComplete;
        MakePosition(part.TableLast + 1, 0, range_.Start);
        result_ = static_cast<uint8_t>((result_ & ~(frPartial | frRangeDone)) |
                                       (RangeEmpty(range_) ? frRangeDone : frPartial));
        FinishTableBox(table, part.Rows, doc_);
        if (ChainOpen() && chainEnd_ < range_.Start.Par) Commit(fcKeepChain);
        Commit(fcTable);
        return TTableOutcome::Continue;
    }
    result_ |= frPartial;
    FinishTableBox(table, part.Rows, doc_);
    if (ChainOpen() && !SettleKeepChain(part)) return TTableOutcome::StopNothing;
    Commit(fcTable);
    return TTableOutcome::Stop;
}

// The keep chain open when a part ends before its table: it holds when it began at the
// column top or ends rows before the last one tried, and otherwise moves on with the rows
// it takes. False when taking it back left nothing of the part.
bool TFlow::SettleKeepChain(TTablePart& part) {
    if (!part.Stopped) {
        if (chainEnd_ + 1 < part.LastRowFirst) Commit(fcKeepChain);
        return true;
    }
    if (chainAtTop_) {
        Commit(fcKeepChain);
        return true;
    }
    RollBack(fcKeepChain);
    // The chain began in this table: it may have taken every row back.
    if (!HasEntry(fcTable)) return false;
    if (part.Table->IsEmpty()) {
        RollBack(fcTable);
        return false;
    }
    return true;
}

} // namespace vel
