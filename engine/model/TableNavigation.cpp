// TDoc: Tab and Shift+Tab in a table: from cell to cell, through the rows of vertically
// merged cells in order, and at the last cell the text of one more row.

#include "engine/model/CompoundFragment.h"
#include "engine/model/Document.h"
#include "engine/model/Paragraph.h"
#include "engine/model/RunBuffer.h"
#include "engine/model/TableQueries.h"
#include "engine/model/TableRow.h"

#include <algorithm>

namespace vel {

namespace {

bool IsMergeStart(const TDoc& doc, int32_t paragraph) {
    const TTableRow* row = doc.GetTableRow(paragraph);
    const int32_t cell = doc.GetCellIndex(paragraph);
    return row && cell >= 0 && cell < row->CellCountClamped() &&
           row->Format.Cells[static_cast<size_t>(cell)].MergeFirst;
}

// The first paragraph of the cell after (step 1) or before (step -1) the paragraph's,
// passing over row ends; -1 when the table has none.
int32_t NeighbourCell(const TDoc& doc, int32_t paragraph, int32_t step) {
    TDocRange cell, table;
    if (!doc.GetCellRange(paragraph, cell) || !doc.GetTableRange(paragraph, table)) return -1;
    for (;;) {
        const int32_t next = step > 0 ? cell.End.Par + 1 : cell.Start.Par - 1;
        if (next < table.Start.Par || next > table.End.Par) return -1;
        doc.GetCellRange(next, cell);
        if (!doc.IsRowEndParagraph(cell.Start.Par)) return cell.Start.Par;
    }
}

} // namespace

int32_t TDoc::BuildNewRowRuns(int32_t paragraph, TMemory& runs, std::unique_ptr<TTableRow>& row) {
    row.reset();
    const TTableRow* current = GetTableRow(paragraph);
    TDocRange cell;
    if (!current || !GetCellRange(paragraph, cell)) return 0;
    auto copy = std::make_unique<TTableRow>(this);
    copy->Format = current->Format;
    for (TCellRecord& record : copy->Format.Cells)
        record.MergeFirst = record.Merged = 0;

    // Every new cell is one empty paragraph in the character format at the start of the
    // current cell and the paragraph format of its first paragraph.
    TCharFormat charFormat;
    GetCharFormatAt(cell.Start, charFormat);
    const TParFormat& parFormat = Paragraphs[static_cast<size_t>(cell.Start.Par)]->Format;
    TMemory attributes;
    for (int32_t w = 0; w < CHAR_FORMAT_WORDS; ++w)
        if (charFormat[w] != DefaultCharFormat[w] && charFormat[w] != UNDEFINED_VALUE)
            AppendControlRecord(attributes, static_cast<uint8_t>(w), charFormat[w]);
    const int32_t cells = copy->CellCountClamped();
    for (int32_t c = 0; c < cells; ++c) {
        TMemory paragraphRuns;
        paragraphRuns.Append(attributes.Bytes(), attributes.Size);
        AppendControlRecord(paragraphRuns, ccCellEnd, 0);
        AppendTransferParagraph(runs,
                                {paragraphRuns.Bytes(), static_cast<size_t>(paragraphRuns.Size)},
                                true, &parFormat);
    }
    TMemory rowEnd;
    rowEnd.Append(attributes.Bytes(), attributes.Size);
    AppendControlRecord(rowEnd, ccRowEnd, static_cast<int32_t>(copy->Handle()));
    AppendTransferParagraph(runs, {rowEnd.Bytes(), static_cast<size_t>(rowEnd.Size)}, true,
                            &DefaultCellParFormat);
    row = std::move(copy);
    return cells + 1;
}

TCellMove TDoc::MoveToNextCell(int32_t paragraph) {
    TDocRange cell, table;
    if (!GetCellRange(paragraph, cell) || !GetTableRange(paragraph, table)) return TCellMove::None;
    // Back in the merged cell that the last Tab moved up to: go on from where it came from.
    if (IsMergeStart(*this, paragraph) && TabMergedCell.Par == cell.Start.Par &&
        TabMergedCell.Offset == cell.Start.Offset && GetParagraph(TabResumeParagraph)) {
        paragraph = TabResumeParagraph;
        GetCellRange(paragraph, cell);
    }
    TabMergedCell = {-1, 0};
    TabResumeParagraph = -1;

    int32_t target = NeighbourCell(*this, paragraph, 1);
    if (target < 0) {
        // The last cell of the table, or its last row end: the table grows by a row, which
        // only the text insertion step can put in with its undo.
        return TCellMove::RowNotAdded;
    }
    // A continuation shows nothing: the caret goes to the merged cell it belongs to, which
    // the next Tab leaves for the cell after the continuation.
    for (int32_t guard = ParagraphCount(); IsInMergedCell(target) && guard > 0; --guard) {
        const int32_t start = GetMergedCellStart(target);
        if (!IsInMergedCell(start)) {
            TDocRange startCell;
            GetCellRange(start, startCell);
            TabMergedCell = startCell.Start;
            TabResumeParagraph = target;
            target = start;
            break;
        }
        const int32_t next = NeighbourCell(*this, target, 1);
        if (next < 0) return TCellMove::RowNotAdded;
        target = next;
    }
    SelectCellContent(target);
    return TCellMove::Moved;
}

TCellMove TDoc::MoveToPreviousCell(int32_t paragraph) {
    TDocRange cell;
    if (!GetCellRange(paragraph, cell)) return TCellMove::None;
    TabMergedCell = {-1, 0};
    TabResumeParagraph = -1;
    int32_t target = NeighbourCell(*this, cell.Start.Par, -1);
    for (int32_t guard = ParagraphCount(); target >= 0 && IsInMergedCell(target) && guard > 0;
         --guard) {
        const int32_t start = GetMergedCellStart(target);
        target = IsInMergedCell(start) ? NeighbourCell(*this, target, -1) : start;
    }
    if (target < 0) return TCellMove::None;
    SelectCellContent(target);
    return TCellMove::Moved;
}

void TDoc::SelectCellContent(int32_t paragraph) {
    TDocRange cell;
    if (!GetCellRange(paragraph, cell)) return;
    PushFlagOn(flHideSelectionChanges);
    TDocPosition caret{cell.Start.Par, 0, 0, 0};
    if (IsBareCellRange(cell)) {
        ClearSelection(0);
        SelectionAnchor = caret;
    } else {
        // The content without the cell's end mark.
        SetSelection(cell.Start.Par, 0, cell.End.Par, cell.End.Offset - 1, 0);
        caret = {cell.End.Par, cell.End.Offset - 1, 0, 0};
    }
    PopFlag();
    // The cell may lie outside the view (Shift+Tab into the row above it): the caret is
    // located there and the view scrolls to it, then the view is painted again.
    SetCaret(caret.Par, caret.Offset, 0, 0);
    Repaint();
}

} // namespace vel
