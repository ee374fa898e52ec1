// TDoc::GetMergeBlock: whether the selected cells form one rectangle that merges into a
// single cell. The merge command and its menu item ask the same question, so the item is
// never offered for a selection the command would refuse.

#include "engine/model/CompoundFragment.h"
#include "engine/model/DocHelpers.h"
#include "engine/model/Document.h"
#include "engine/model/Paragraph.h"
#include "engine/model/TableRow.h"

#include <algorithm>
#include <map>
#include <utility>

namespace vel {

namespace {

constexpr uint8_t kNotSeveralCells = 49;
constexpr uint8_t kOnlyRowEnds = 8;
constexpr uint8_t kNotABlock = 50;

// The last paragraph a range reaches into.
int32_t LastParagraphOf(const TDocRange& r) {
    return r.End.Offset == 0 && r.End.Par > r.Start.Par ? r.End.Par - 1 : r.End.Par;
}

using TIntervals = std::map<int32_t, std::vector<std::pair<int32_t, int32_t>>>;

// Every interval of a row joins the next, and the row spans what the first row spans.
bool FormsBlock(TIntervals& rows) {
    int32_t left = 0, right = 0;
    bool first = true;
    for (auto& [row, list] : rows) {
        std::sort(list.begin(), list.end());
        for (size_t i = 1; i < list.size(); ++i)
            if (!EqualWithTolerance(list[i].first, list[i - 1].second)) return false;
        if (first) {
            left = list.front().first;
            right = list.back().second;
            first = false;
        } else if (!EqualWithTolerance(list.front().first, left) ||
                   !EqualWithTolerance(list.back().second, right)) {
            return false;
        }
    }
    return !first;
}

} // namespace

TMergeBlock TDoc::GetMergeBlock() const {
    TMergeBlock block;
    block.Reason = kNotSeveralCells;
    if (!HasSelection()) return block;
    TDocRange firstTable, lastTable;
    if (!GetTableRange(Selection->GetItem(0).Start.Par, firstTable) ||
        !GetTableRange(LastParagraphOf(Selection->GetItem(Selection->GetCount() - 1)), lastTable) ||
        ComparePositions(firstTable.Start, lastTable.Start) != 0)
        return block;
    TPooledFragment split(SplitFragmentsAtRows(*Selection));
    if (split->GetCount() == 0 || split->IsEmpty()) {
        block.Reason = kOnlyRowEnds;
        return block;
    }
    TDocRange firstCell;
    if (!GetCellRange(split->GetItem(0).Start.Par, firstCell)) return block;
    bool oneCell = true;
    for (int32_t i = 0; i < split->GetCount() && oneCell; ++i) {
        const TDocRange& r = split->GetItem(i);
        oneCell = r.Start.Par >= firstCell.Start.Par && LastParagraphOf(r) <= firstCell.End.Par;
    }
    if (oneCell) return block;

    block.Reason = kNotABlock;
    TIntervals rows;
    int32_t lastRow = -1;
    for (int32_t i = 0; i < split->GetCount(); ++i) {
        const TDocRange& r = split->GetItem(i);
        for (int32_t p = r.Start.Par; p <= LastParagraphOf(r); ++p) {
            TDocRange cell;
            if (!GetCellRange(p, cell)) return block;
            p = cell.End.Par;
            if (IsRowEndParagraph(p) || IsInMergedCell(p)) continue;
            const int32_t row = GetRowOrdinal(p);
            if (lastRow >= 0 && row > lastRow + 1) return block;
            int32_t left = 0, right = 0;
            GetCellEdges(p, left, right);
            const int32_t spans = static_cast<int32_t>(GetMergedCellContinuations(p).size());
            for (int32_t k = 0; k <= spans; ++k)
                rows[row + k].push_back({left, right});
            lastRow = std::max(lastRow, row + spans);
        }
    }
    if (rows.empty()) return block;
    // Rows must follow each other without a gap.
    int32_t expected = rows.begin()->first;
    for (const auto& [row, list] : rows)
        if (row != expected++) return block;
    if (!FormsBlock(rows)) return block;
    block.Possible = true;
    block.Reason = 0;
    block.Left = rows.begin()->second.front().first;
    block.Right = rows.begin()->second.back().second;
    block.FirstRow = rows.begin()->first;
    block.LastRow = rows.rbegin()->first;
    return block;
}

} // namespace vel
