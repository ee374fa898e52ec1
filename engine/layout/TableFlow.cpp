// Flowing tables: one table box per page part, a cell box per cell and row in it and a
// row-end box after each row. Cells flow their own paragraphs as text; rows that may not
// split move on whole, vertically merged cells span their rows as one box, heading rows
// leave room at the top of every later part, and borders collapse where cells meet.

#include "engine/layout/Flow.h"

#include "engine/layout/Line.h"
#include "engine/model/DocHelpers.h"
#include "engine/model/Document.h"
#include "engine/model/Paragraph.h"
#include "engine/model/TableRow.h"

#include <algorithm>

namespace vel {

namespace {

bool IsDraft(const TDoc& doc) {
    return doc.ViewMode == 1 || doc.ViewMode == 2;
}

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

TFlow::TTableOutcome TFlow::FlowTable() {
    TDocRange tableRange;
    const std::vector<TTableRow*>* found = doc_.GetTableRows(range_.Start.Par, tableRange);
    if (!found || found->empty()) return TTableOutcome::Text; // table paragraphs without rows
    const std::vector<TTableRow*> rows = *found;
    const int32_t tableFirst = tableRange.Start.Par;
    const int32_t tableLast = tableRange.End.Par;
    const bool draft = IsDraft(doc_);

    Push(fcTable);
    const bool atTop = box_.IsAtColumnTop();
    auto* table = static_cast<TTableBox*>(NewChild(bkTable, bfTable));
    table->FirstParagraph = tableFirst;
    TTableBox* const outer = table_;
    table_ = table;

    std::vector<TCellBox*> previous; // the cells of the row before
    bool tableDone = false;
    if (TTableBox* part = FindPreviousTablePart(*table, tableFirst)) {
        previous = CollectLastRowCells(*part);
        // A part without cells to continue from: its rows must not be placed twice.
        tableDone = previous.empty();
    }
    TTableBox* startPart = nullptr;

    int32_t placedRows = 0; // rows placed in this part
    bool stopped = false, complete = false;
    std::vector<TCellBox*> current;
    int32_t lastRowFirst = tableFirst; // first paragraph of the last row tried
    while (!tableDone) {
        // Which row: the next one after a complete row, the same one while it continues.
        TTableRow* row = nullptr;
        TDocRange rowRange{};
        if (!previous.empty()) {
            ResolveTableBorders(rows, rows.front()->LayoutWidth);
            const int32_t n = MaxRowNumber(previous);
            int32_t previousEnd = INT32_MIN;
            TTableRow* previousRow = nullptr;
            for (const TCellBox* cell : previous) {
                previousEnd = std::max(previousEnd, cell->RowRange.End.Par);
                if (cell->Row && cell->Row->RowNumber == n) previousRow = cell->Row;
            }
            if (RowCellsComplete(previous, true)) {
                int32_t next = previousEnd + 1, number = n + 1;
                while (next <= tableLast && doc_.GetRowRange(next, rowRange)) {
                    const TPar* rowEnd = doc_.GetParagraph(rowRange.End.Par);
                    if (!rowEnd || !rowEnd->IsLaidOut()) break;
                    next = rowRange.End.Par + 1;
                    ++number;
                }
                if (next > tableLast) {
                    tableDone = true;
                    break;
                }
                row = doc_.GetTableRow(next);
                if (!row) {
                    tableDone = true;
                    break;
                }
                row->RowNumber = number;
                if (previous.front()->Parent == table) {
                    // The row above gets its final height.
                    int32_t bottom = INT32_MIN, rowTop = INT32_MAX;
                    for (const TCellBox* cell : previous)
                        if (!RunsPast(*cell, n)) {
                            bottom = std::max(bottom, cell->Bounds.Bottom);
                            rowTop = std::min(rowTop, cell->Bounds.Top);
                        }
                    if (bottom != INT32_MIN && previousRow)
                        bottom = std::max(
                            bottom, ClampedTwips(int64_t(rowTop) +
                                                 std::abs(int64_t(previousRow->Format.RowHeight))));
                    for (TCellBox* cell : previous)
                        if (!RunsPast(*cell, n) && bottom != INT32_MIN) {
                            cell->Bounds.Bottom = bottom;
                            cell->ApplyVerticalAlignment();
                        }
                    if ((table->Flags & bfTableStart) && placedRows == table->HeadingRows &&
                        bottom != INT32_MIN)
                        table->HeadingHeight = bottom;
                }
                MakePosition(rowRange.Start.Par, 0, range_.Start);
                BeginKeepChain();
            } else {
                row = previousRow;
                if (!row || !doc_.GetRowRange(previousEnd, rowRange)) {
                    tableDone = true;
                    break;
                }
            }
        } else {
            table->Flags |= bfTableStart;
            MakePosition(tableFirst, 0, range_.Start);
            BeginKeepChain();
            int32_t width =
                ClampedTwips(int64_t(table->Width()) - table->Padding.Left - table->Padding.Right);
            if (draft) {
                const TPageSetup& setup = doc_.GetSectionGroupStart(tableFirst)->PageSetup;
                width = ClampedTwips(int64_t(setup[psWidth]) - setup[psLeft] - setup[psRight]);
            }
            ResolveTableBorders(rows, width);
            table->HeadingRows = 0;
            table->HeadingEnd = tableFirst - 1;
            if (!draft) {
                int32_t at = tableFirst;
                for (const TTableRow* r : rows) {
                    TDocRange range;
                    if (!r->Format.HeadingRow || !doc_.GetRowRange(at, range)) break;
                    ++table->HeadingRows;
                    table->HeadingEnd = range.End.Par;
                    at = range.End.Par + 1;
                }
            }
            row = rows.front();
            row->RowNumber = 0;
            doc_.GetRowRange(tableFirst, rowRange);
        }
        lastRowFirst = rowRange.Start.Par;

        // The cell boxes of the row.
        row->LaidOutRange = rowRange;
        Push(fcRow);
        current.clear();
        std::vector<bool> carried; // a merged cell box of an earlier row of this part
        const int32_t rowEndPar = rowRange.End.Par;
        int32_t nextPar = rowRange.Start.Par;
        int32_t c = 0;
        const bool startsTable = (table->Flags & bfTableStart) != 0;
        if (placedRows == 0 && !startsTable && !startPart)
            startPart = FindTableStartPart(*table, tableFirst);
        auto place = [&](TCellBox& cell, const TCellRecord* record) {
            const TCellBox* left = current.empty() ? nullptr : current.back();
            cell.Bounds.Left =
                left ? left->Bounds.Right
                     : ClampedTwips(int64_t(table->Padding.Left) + row->Format.LeftEdge);
            cell.Bounds.Right = record
                                    ? ClampedTwips(int64_t(table->Padding.Left) + record->RightEdge)
                                    : cell.Bounds.Left;
            int32_t y = 0;
            if (placedRows > 0) {
                const int32_t n = MaxRowNumber(previous);
                for (auto it = previous.rbegin(); it != previous.rend(); ++it)
                    if (!RunsPast(**it, n)) {
                        y = (*it)->Bounds.Bottom;
                        break;
                    }
            } else if (!startsTable && startPart && startPart->HeadingHeight > 0) {
                table->HeadingRows = startPart->HeadingRows;
                table->HeadingHeight = startPart->HeadingHeight;
                table->HeadingEnd = startPart->HeadingEnd;
                y = table->HeadingHeight;
            } else if (!draft || startsTable) {
                y = BorderOf(row, cell.CellIndex, bsTop).CollapsedWidth / 2;
            }
            cell.Bounds.Top = cell.Bounds.Bottom = y;
        };
        while (nextPar < rowEndPar) {
            TDocRange cellRange;
            if (!doc_.GetCellRange(nextPar, cellRange)) break;
            if (cellRange.End.Par >= rowEndPar) {
                const TPar* lastCellPar = doc_.GetParagraph(rowEndPar - 1);
                MakePosition(rowEndPar - 1, lastCellPar ? lastCellPar->CharCount() : 0,
                             cellRange.End);
            }
            nextPar = cellRange.End.Par + 1;
            const TCellRecord* record = RecordOf(row, c);
            if (record && IsContinuation(*record)) {
                TCellBox* merged = nullptr;
                for (TCellBox* cell : previous)
                    if (const TCellRecord* r = cell->Cell();
                        r && EqualWithTolerance(r->RightEdge, record->RightEdge)) {
                        merged = cell;
                        break;
                    }
                if (merged) {
                    if (TPar* own = doc_.GetParagraph(cellRange.Start.Par))
                        own->MergedCellStart = merged->CellRange.Start.Par;
                    if (merged->Parent == table) {
                        AddHiddenCell(*table, cellRange.Start.Par, c, row, rowRange);
                        current.push_back(merged);
                        carried.push_back(true);
                    } else {
                        // The merged cell began on an earlier page: a box here continues it.
                        TCellBox* cell = NewCellBox(*table, bfArea | bfCell |
                                                                (placedRows == 0 ? bfFirstRow : 0));
                        cell->CellIndex = merged->CellIndex;
                        cell->CellRange = merged->CellRange;
                        cell->MergeLastRow = merged->MergeLastRow;
                        cell->Row = merged->Row;
                        cell->RowRange = merged->RowRange;
                        place(*cell, cell->Cell());
                        AddHiddenCell(*table, cellRange.Start.Par, c, row, rowRange);
                        current.push_back(cell);
                        carried.push_back(false);
                    }
                    ++c;
                    continue;
                }
            }
            TCellBox* cell =
                NewCellBox(*table, bfArea | bfCell | (placedRows == 0 ? bfFirstRow : 0));
            cell->CellIndex = c;
            cell->CellRange = cellRange;
            cell->Row = row;
            cell->RowRange = rowRange;
            if (record && record->Merged) {
                cell->MergeLastRow = row->RowNumber;
                if (record->MergeFirst) {
                    // Rows below with a continuation at the same edge belong to the merge.
                    auto it = std::find(rows.begin(), rows.end(), row);
                    for (it = it == rows.end() ? it : it + 1; it != rows.end(); ++it) {
                        const int32_t below = CellAtRightEdge(**it, record->RightEdge);
                        if (below < 0 ||
                            !IsContinuation((*it)->Format.Cells[static_cast<size_t>(below)]))
                            break;
                        ++cell->MergeLastRow;
                    }
                }
            }
            place(*cell, record);
            current.push_back(cell);
            carried.push_back(false);
            ++c;
        }

        // The row-end box, unless the row's end mark is placed already.
        TCellBox* rowEnd = nullptr;
        TPar* rowEndParagraph = doc_.GetParagraph(rowEndPar);
        if (rowEndParagraph && !rowEndParagraph->IsLaidOut()) {
            rowEnd = NewCellBox(*table, bfArea | bfCell | bfRowEnd);
            rowEnd->CellIndex = -1;
            MakeFragment(rowEndPar, 0, rowEndPar, 1, rowEnd->CellRange);
            rowEnd->Row = row;
            rowEnd->RowRange = rowRange;
            const int32_t lastIndex = row->CellCountClamped() - 1;
            const int32_t x =
                current.empty() ? ClampedTwips(int64_t(table->Padding.Left) + row->Format.LeftEdge)
                                : current.back()->Bounds.Right;
            rowEnd->Bounds.Left = rowEnd->Bounds.Right = x;
            rowEnd->Padding.Left =
                (lastIndex >= 0 ? BorderOf(row, lastIndex, bsRight).CollapsedWidth / 2 : 0) + 20;
            int32_t y = INT32_MIN;
            for (size_t k = current.size(); k-- > 0;)
                if (!carried[k]) {
                    y = current[k]->Bounds.Top;
                    break;
                }
            if (y == INT32_MIN) {
                // Every cell continues a merge from above: the mark stands beside the last one.
                for (const TCellBox* cell : current)
                    y = std::max(y, cell->Bounds.Top);
                if (y == INT32_MIN) y = 0;
                for (auto it = table->Children.rbegin(); it != table->Children.rend(); ++it)
                    if (*it != rowEnd && ((*it)->Flags & bfRowEnd)) {
                        if ((*it)->Bounds.Top == y)
                            rowEnd->Bounds.Left = rowEnd->Bounds.Right = (*it)->Bounds.Right;
                        break;
                    }
            }
            rowEnd->Bounds.Top = rowEnd->Bounds.Bottom = y;
        }

        // Fill the new cells.
        for (size_t k = 0; k < current.size() && !stopped; ++k) {
            if (carried[k]) continue;
            TCellBox& cell = *current[k];
            FillCellPadding(cell);
            if (!cell.Children.empty()) continue;
            TCellBox* before = nullptr;
            for (TCellBox* p : previous)
                if (p->CellRange.Start.Par == cell.CellRange.Start.Par) {
                    before = p;
                    break;
                }
            if (!before) cell.Flags |= bfCellStarts;
            if (before && before->IsEmpty()) continue;
            TDocRange range = cell.CellRange;
            if (before) AfterLastLine(*before, range.Start);
            if (cell.FlowParagraphs(range) & frPlacedNothing) stopped = true;
        }

        // A row that may not split is placed whole, unless it starts a part at the column
        // top (it could never be placed whole) or holds a vertical merge.
        if (!stopped && (row->Format.CantSplit || draft) && !(placedRows == 0 && atTop) &&
            !RowCellsComplete(current, false)) {
            bool merged = false;
            for (int32_t k = 0; k < row->CellCountClamped(); ++k)
                merged |= row->Format.Cells[static_cast<size_t>(k)].Merged != 0;
            if (!merged) stopped = true;
        }

        if (stopped) {
            RollBack(fcRow);
        } else {
            if (rowEnd) {
                const TCellBox* lastReal = nullptr;
                for (size_t k = current.size(); k-- > 0;)
                    if (!carried[k]) {
                        lastReal = current[k];
                        break;
                    }
                rowEnd->AvailableHeight = lastReal ? lastReal->HeightTwips() : 0;
                TDocRange range = rowEnd->CellRange;
                doc_.PushFlagOn(flForceGrowth);
                rowEnd->FlowParagraphs(range);
                doc_.PopFlag();
                int32_t mark = 0;
                if (!rowEndParagraph->Lines.empty()) {
                    const TLine* line = rowEndParagraph->Lines.front();
                    mark = line->Positions ? line->Positions[line->CharCount] : 0;
                }
                // Layout units into twips.
                mark = DocUnscaleY(doc_.ScreenPixelsToTwips(mark), nullptr);
                rowEnd->Bounds.Right =
                    ClampedTwips(int64_t(rowEnd->Bounds.Left) + rowEnd->Padding.Left +
                                 rowEnd->Padding.Right + MulDiv(mark, 110, 100));
                for (TBox* child : rowEnd->Children)
                    child->Bounds.Right = rowEnd->Width();
            }
            ++placedRows;
            MakePosition(rowEndPar + 1, 0, range_.Start);
        }
        Commit(fcRow);
        if (stopped) break;
        if (ChainOpen() && chainEnd_ < rowRange.Start.Par) Commit(fcKeepChain);
        if (!RowCellsComplete(current, true)) break;
        if (rowEndPar >= tableLast) {
            complete = true;
            break;
        }
        previous = current;
    }

    if (tableDone) {
        // Nothing of the table was left to place: it ended on an earlier page.
        RollBack(fcTable);
        MakePosition(tableLast + 1, 0, range_.Start);
        table_ = outer;
        return TTableOutcome::Continue;
    }

    EqualizeRowHeights(stopped ? previous : current, *table, placedRows);
    if (table->IsEmpty()) {
        RollBack(fcTable);
        if (chainAtTop_)
            Commit(fcKeepChain);
        else
            RollBack(fcKeepChain);
        table_ = outer;
        return TTableOutcome::StopNothing;
    }
    if (complete) {
        table->Flags |= bfTableComplete;
        MakePosition(tableLast + 1, 0, range_.Start);
        result_ = static_cast<uint8_t>((result_ & ~(frPartial | frRangeDone)) |
                                       (RangeEmpty(range_) ? frRangeDone : frPartial));
        FinishTableBox(*table, rows, doc_);
        if (ChainOpen() && chainEnd_ < range_.Start.Par) Commit(fcKeepChain);
        Commit(fcTable);
        table_ = outer;
        return TTableOutcome::Continue;
    }
    result_ |= frPartial;
    FinishTableBox(*table, rows, doc_);
    if (ChainOpen()) {
        if (stopped) {
            if (chainAtTop_) {
                Commit(fcKeepChain);
            } else {
                RollBack(fcKeepChain);
                // The chain began in this table: it may have taken every row back.
                if (!HasEntry(fcTable)) {
                    table_ = outer;
                    return TTableOutcome::StopNothing;
                }
                if (table->IsEmpty()) {
                    RollBack(fcTable);
                    table_ = outer;
                    return TTableOutcome::StopNothing;
                }
            }
        } else if (chainEnd_ + 1 < lastRowFirst) {
            Commit(fcKeepChain);
        }
    }
    Commit(fcTable);
    table_ = outer;
    return TTableOutcome::Stop;
}

} // namespace vel
