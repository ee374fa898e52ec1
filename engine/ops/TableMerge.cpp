// Merging a block of cells into one and splitting cells into a grid. Horizontal merges
// take cells out of their rows; vertical merges keep one cell per row and mark them, the
// top one as the start; the content of every merged cell ends up in the one that shows.

#include "engine/model/CompoundFragment.h"
#include "engine/model/DocHelpers.h"
#include "engine/model/Document.h"
#include "engine/model/Paragraph.h"
#include "engine/ops/TableEdit.h"

#include <algorithm>
#include <cmath>

namespace vel {

int32_t SharePerPart(int32_t part, int32_t items, int32_t parts);

namespace {

bool IsBareCell(const TDoc& doc, const TCellPars& cell) {
    return cell.First == cell.Last && IsEmptyParagraph(doc, cell.Last);
}

// Cells k0..k1 of one row become cell k0: empty cells go (the leftmost only when a cell
// with content follows), the others' cell marks become paragraph marks.
void JoinCellsOfRow(TDoc& doc, const TRowMap& row, int32_t k0, int32_t k1) {
    bool contentRight = false, keptRight = false;
    for (int32_t c = k1; c >= k0; --c) {
        const TCellPars& cell = row.Cells[static_cast<size_t>(c)];
        const bool bare = IsBareCell(doc, cell);
        if (bare && (c != k0 || contentRight)) {
            RemoveParagraphs(doc, cell.First, cell.Last);
            continue;
        }
        if (keptRight) SetParagraphEnd(doc, cell.Last, false);
        keptRight = true;
        contentRight = contentRight || !bare;
    }
}

// The content of the lower cell moves to the end of the top cell; the lower one keeps an
// empty paragraph.
void MoveContentUp(TDoc& doc, const TCellPars& top, const TCellPars& lower) {
    if (IsBareCell(doc, lower)) return;
    if (IsBareCell(doc, top)) {
        const int32_t count = lower.Last - lower.First + 1;
        doc.AddMoveParsStep(lower.First, lower.Last, top.First, 1);
        doc.AddMoveParsStep(top.First + count, top.First + count, lower.Last + 1, 1);
        return;
    }
    SetParagraphEnd(doc, top.Last, false);
    TMemory runs;
    AppendEmptyParagraph(runs, FormatAtStart(doc, lower.First),
                         doc.GetParagraph(lower.First)->Format, true);
    InsertParagraphs(doc, runs, 1, lower.First);
    doc.AddMoveParsStep(lower.First + 1, lower.Last + 1, top.Last + 1, 1);
}

// The first and last cell of a row inside the block's edges.
std::pair<int32_t, int32_t> BlockCells(const TRowFormat& f, const TMergeBlock& block) {
    const int32_t count = std::clamp(f.CellCount, 0, MAX_ROW_CELLS);
    int32_t k1 = CellWithRightEdge(f, block.Right);
    if (k1 < 0) k1 = count - 1;
    int32_t k0 = 0;
    while (k0 < k1 &&
           CompareWithTolerance(f.Cells[static_cast<size_t>(k0)].RightEdge, block.Left) <= 0)
        ++k0;
    return {k0, k1};
}

} // namespace

void TDoc::MergeCells() {
    const TMergeBlock block = GetMergeBlock();
    if (!block.Possible) return;
    const int32_t from = Selection->GetItem(0).Start.Par;
    TTableMap map;
    if (!MapTable(*this, from, map) || block.LastRow >= static_cast<int32_t>(map.Rows.size()))
        return;
    const int32_t tableFirst = map.First;
    PushFlagOn(flNormalizingTable);
    std::vector<TTableRow*> rows;
    std::vector<TRowFormat> formats;
    std::vector<int32_t> blockCell;
    for (int32_t r = block.FirstRow; r <= block.LastRow; ++r) {
        rows.push_back(map.Rows[static_cast<size_t>(r)].Row);
        formats.push_back(rows.back()->Format);
    }
    blockCell.resize(rows.size());
    for (int32_t r = block.LastRow; r >= block.FirstRow; --r) {
        const size_t i = static_cast<size_t>(r - block.FirstRow);
        TRowFormat& f = formats[i];
        const auto [k0, k1] = BlockCells(f, block);
        blockCell[i] = k0;
        if (k0 < k1) {
            JoinCellsOfRow(*this, map.Rows[static_cast<size_t>(r)], k0, k1);
            TCellRecord& kept = f.Cells[static_cast<size_t>(k0)];
            kept.RightEdge = f.Cells[static_cast<size_t>(k1)].RightEdge;
            if (r == block.FirstRow)
                kept.Borders[bsRight] = f.Cells[static_cast<size_t>(k1)].Borders[bsRight];
            const int32_t count = std::clamp(f.CellCount, 0, MAX_ROW_CELLS);
            for (int32_t c = k0 + 1; c + (k1 - k0) < count; ++c)
                f.Cells[static_cast<size_t>(c)] = f.Cells[static_cast<size_t>(c + k1 - k0)];
            for (int32_t c = count - (k1 - k0); c < count; ++c)
                f.Cells[static_cast<size_t>(c)] = {};
            f.CellCount = count - (k1 - k0);
        }
        TCellRecord& cell = f.Cells[static_cast<size_t>(k0)];
        cell.Merged = 1;
        cell.MergeFirst = r == block.FirstRow ? 1 : 0;
    }
    const TBorderRec bottom =
        formats.back().Cells[static_cast<size_t>(blockCell.back())].Borders[bsBottom];
    for (size_t i = 0; i + 1 < formats.size(); ++i)
        formats[i].Cells[static_cast<size_t>(blockCell[i])].Borders[bsBottom] = bottom;
    FormatRows(rows, formats, tableFirst);

    for (int32_t r = block.FirstRow + 1; r <= block.LastRow; ++r) {
        if (!MapTable(*this, tableFirst, map)) break;
        const TRowMap& top = map.Rows[static_cast<size_t>(block.FirstRow)];
        const TRowMap& lower = map.Rows[static_cast<size_t>(r)];
        const size_t i = static_cast<size_t>(r - block.FirstRow);
        if (static_cast<size_t>(blockCell[0]) >= top.Cells.size() ||
            static_cast<size_t>(blockCell[i]) >= lower.Cells.size())
            continue;
        MoveContentUp(*this, top.Cells[static_cast<size_t>(blockCell[0])],
                      lower.Cells[static_cast<size_t>(blockCell[i])]);
    }
    PopFlag();
    ClearTableCache();
    NormalizeTable(tableFirst);
    TPostActions& post = GetPostActions();
    post.Selection->Clear();
    if (MapTable(*this, tableFirst, map) &&
        block.FirstRow < static_cast<int32_t>(map.Rows.size())) {
        const TRowMap& top = map.Rows[static_cast<size_t>(block.FirstRow)];
        if (static_cast<size_t>(blockCell[0]) < top.Cells.size()) {
            const TCellPars& cell = top.Cells[static_cast<size_t>(blockCell[0])];
            post.Selection->SetSingle(cell.First, 0, cell.Last,
                                      GetParagraph(cell.Last)->CharCount() - 1);
            Caret = {cell.First, 0, 0, 0};
            post.Caret = Caret;
        }
    }
}

} // namespace vel
