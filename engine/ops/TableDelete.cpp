// Cells, rows and whole tables deleted. A cell taken out with "shift left" takes its width
// with it; with "shift up" the cells below it in its column move up one row and an empty
// cell is left at the bottom. A row whose every cell goes is deleted as a row.

#include "engine/model/CompoundFragment.h"
#include "engine/model/DocHelpers.h"
#include "engine/model/Document.h"
#include "engine/model/Paragraph.h"
#include "engine/ops/TableEdit.h"

#include <algorithm>
#include <map>
#include <set>

namespace vel {

namespace {

struct TCellRef {
    int32_t Row = 0;
    int32_t Cell = 0;
    auto operator<=>(const TCellRef&) const = default;
};

// The selected cells as row and cell indices; with merges, a merged cell brings the cells
// that continue it.
std::set<TCellRef> SelectedCells(const TDoc& doc, const TTableMap& map, bool withMerges) {
    std::set<TCellRef> cells;
    for (int32_t p : doc.GetSelectedCellStarts()) {
        const int32_t r = map.RowOf(p), c = map.CellOf(p);
        if (r < 0 || c >= static_cast<int32_t>(map.Rows[static_cast<size_t>(r)].Cells.size()))
            continue;
        cells.insert({r, c});
        if (!withMerges) continue;
        const TRowFormat& f = map.Rows[static_cast<size_t>(r)].Row->Format;
        if (c >= f.CellCount || !f.Cells[static_cast<size_t>(c)].MergeFirst) continue;
        const int32_t edge = f.Cells[static_cast<size_t>(c)].RightEdge;
        for (size_t below = static_cast<size_t>(r) + 1; below < map.Rows.size(); ++below) {
            const int32_t k = CellWithRightEdge(map.Rows[below].Row->Format, edge);
            if (k < 0 || !IsContinuation(map.Rows[below].Row->Format.Cells[static_cast<size_t>(k)]))
                break;
            cells.insert({static_cast<int32_t>(below), k});
        }
    }
    return cells;
}

std::set<int32_t> SelectedRows(const TDoc& doc, const TTableMap& map) {
    std::set<int32_t> rows;
    for (int32_t p : doc.GetSelectedCellStarts())
        if (const int32_t r = map.RowOf(p); r >= 0) rows.insert(r);
    return rows;
}

void DeleteCellShiftingLeft(TDoc& doc, const TRowMap& row, int32_t c) {
    TRowFormat f = row.Row->Format;
    const int32_t count = std::clamp(f.CellCount, 0, MAX_ROW_CELLS);
    if (c >= count) return;
    const int32_t width = f.Cells[static_cast<size_t>(c)].RightEdge - LeftEdgeOf(f, c);
    for (int32_t k = c; k + 1 < count; ++k) {
        f.Cells[static_cast<size_t>(k)] = f.Cells[static_cast<size_t>(k + 1)];
        f.Cells[static_cast<size_t>(k)].RightEdge -= width;
    }
    f.Cells[static_cast<size_t>(count - 1)] = {};
    f.CellCount = count - 1;
    doc.SetRowFormat(row.Row, row.First, f);
    const TCellPars& cell = row.Cells[static_cast<size_t>(c)];
    RemoveParagraphs(doc, cell.First, cell.Last);
}

// The cells below in the same column (left edge equal, right edge within the tolerance, not
// continuations) move up one row each; the lowest row keeps an empty cell.
void DeleteCellShiftingUp(TDoc& doc, const TTableMap& map, TCellRef at) {
    const TRowMap& row = map.Rows[static_cast<size_t>(at.Row)];
    const TRowFormat& f = row.Row->Format;
    const int32_t left = LeftEdgeOf(f, at.Cell),
                  right = f.Cells[static_cast<size_t>(at.Cell)].RightEdge;
    std::vector<TCellPars> chain{row.Cells[static_cast<size_t>(at.Cell)]};
    for (size_t r = static_cast<size_t>(at.Row) + 1; r < map.Rows.size(); ++r) {
        const TRowFormat& g = map.Rows[r].Row->Format;
        const int32_t k = CellWithRightEdge(g, right);
        if (k < 0 || k >= static_cast<int32_t>(map.Rows[r].Cells.size()) ||
            LeftEdgeOf(g, k) != left || IsContinuation(g.Cells[static_cast<size_t>(k)]))
            continue;
        chain.push_back(map.Rows[r].Cells[static_cast<size_t>(k)]);
    }
    const TCellPars top = chain.front();
    if (chain.size() == 1) {
        const TCharFormat cf = FormatAtStart(doc, top.First);
        const TParFormat pf = doc.GetParagraph(top.First)->Format;
        RemoveParagraphs(doc, top.First, top.Last);
        TMemory runs;
        AppendEmptyParagraph(runs, cf, pf, true);
        InsertParagraphs(doc, runs, 1, top.First);
        return;
    }
    // Each lower cell moves before the place of the one above (indices of the original
    // table: a move upwards leaves every paragraph after the moved block where it was).
    const TCellPars lowest = chain.back();
    const TCharFormat cf = FormatAtStart(doc, lowest.First);
    const TParFormat pf = doc.GetParagraph(lowest.First)->Format;
    for (size_t i = 1; i < chain.size(); ++i) {
        const int32_t destination = i == 1 ? top.First : chain[i - 1].Last + 1;
        doc.AddMoveParsStep(chain[i].First, chain[i].Last, destination, 1);
    }
    TMemory runs;
    AppendEmptyParagraph(runs, cf, pf, true);
    InsertParagraphs(doc, runs, 1, lowest.Last + 1);
    const int32_t moved = chain[1].Last - chain[1].First + 1;
    RemoveParagraphs(doc, top.First + moved, top.Last + moved);
}

} // namespace

void TDoc::DeleteTableCells(uint8_t kind) {
    const int32_t from = HasSelection() ? Selection->GetItem(0).Start.Par : Caret.Par;
    TTableMap map;
    if (kind > 3 || !MapTable(*this, from, map)) return;
    const int32_t tableFirst = map.First;
    PushFlagOn(flNoTableNormalize);
    PushFlagOn(flNormalizingTable);
    int32_t caret = tableFirst;
    if (kind == 3) {
        RemoveParagraphs(*this, map.First, map.Last);
    } else if (kind == 2 || IsOnlyRowEndsSelected()) {
        const std::set<int32_t> rows = SelectedRows(*this, map);
        for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
            const TRowMap& row = map.Rows[static_cast<size_t>(*it)];
            RemoveParagraphs(*this, row.First, row.End);
            caret = row.First;
        }
    } else {
        const std::set<TCellRef> cells = SelectedCells(*this, map, kind == 1);
        std::map<int32_t, int32_t> perRow;
        for (const TCellRef& c : cells)
            ++perRow[c.Row];
        int32_t lastDeletedRow = -1;
        for (auto it = cells.rbegin(); it != cells.rend(); ++it) {
            // Each step moves the paragraphs below it: the table is read again.
            TTableMap now;
            if (!MapTable(*this, tableFirst, now) ||
                it->Row >= static_cast<int32_t>(now.Rows.size()))
                break;
            const TRowMap& row = now.Rows[static_cast<size_t>(it->Row)];
            if (it->Cell >= static_cast<int32_t>(row.Cells.size())) continue;
            caret = row.Cells[static_cast<size_t>(it->Cell)].First;
            if (perRow[it->Row] >= static_cast<int32_t>(row.Cells.size())) {
                if (lastDeletedRow != it->Row) RemoveParagraphs(*this, row.First, row.End);
                lastDeletedRow = it->Row;
                caret = row.First;
            } else if (kind == 1) {
                DeleteCellShiftingLeft(*this, row, it->Cell);
            } else {
                DeleteCellShiftingUp(*this, now, *it);
            }
        }
    }
    PopFlag();
    PopFlag();
    ClearTableCache();
    if (kind != 3 && GetParagraph(tableFirst) && GetParagraph(tableFirst)->Format[paInTable])
        NormalizeTable(tableFirst);
    caret = std::clamp(caret, 0, ParagraphCount() - 1);
    if (IsInMergedCell(caret)) caret = GetMergedCellStart(caret);
    Caret = {caret, 0, 0, 0};
    GetPostActions().Caret = Caret;
    GetPostActions().Selection->Clear();
}

} // namespace vel
