// The paste modes that work on tables and blocks: new rows, new columns, cells over cells,
// cell contents, cyclic filling of selected cells, cell blocks, each range of a multiple
// selection and column blocks.

#include "engine/layout/Line.h"
#include "engine/model/Document.h"
#include "engine/model/Paragraph.h"
#include "engine/model/RunBuffer.h"
#include "engine/model/TableRow.h"
#include "engine/ops/EditHelpers.h"
#include "engine/ops/InsDelOperation.h"
#include "engine/ops/Paste.h"
#include "engine/ops/PasteRun.h"
#include "engine/ops/UndoSteps.h"
#include "ui/MessageBox.h"

#include <algorithm>
#include <map>

namespace vel {

namespace {

// The companion text has one byte per character, and its last byte is the paragraph's end mark,
// which tells a cell end or row end from other paragraphs. A missing or empty paragraph gives 0,
// so callers may pass a number without checking it first.
uint8_t LastCompanion(const TDoc& doc, int32_t paragraph) {
    const TPar* p = doc.GetParagraph(paragraph);
    if (!p || p->CharCount() == 0) return 0;
    return static_cast<uint8_t>(p->Companion.View().back());
}

// Each paragraph of the scratch document marked as a table paragraph.
void MarkInTable(TDoc& scratch) {
    for (int32_t i = 0; i < scratch.StoryCounts[0]; ++i)
        scratch.GetParagraph(i)->Format[paInTable] = 1;
}

// The cell's right edge kept, everything else taken from the clip's cell.
TCellRecord CellTakingRecord(const TCellRecord& clip, const TCellRecord& target) {
    // Keeping the edge lets a cell take new formatting without moving its neighbours: a clip edge
    // of 1200 over a target edge of 2000 leaves 2000.
    TCellRecord record = clip;
    record.RightEdge = target.RightEdge;
    return record;
}

// Splits every paragraph at its tabs: each tab becomes a paragraph break.
void SplitAtTabs(TDoc& scratch) {
    // Going from the last paragraph back keeps the numbers still to be visited valid, since new
    // paragraphs go in at i + 1, behind the loop.
    for (int32_t i = scratch.StoryCounts[0] - 1; i >= 0; --i) {
        TPar* p = scratch.GetParagraph(i);
        // Each round cuts at the last tab left, so the part moved out has no tabs of its own. A
        // paragraph of a, b and c separated by tabs first becomes "a tab b" and "c", then "a", "b"
        // and "c".
        for (;;) {
            const std::string_view text = p->Companion.View();
            // The search leaves out the final character, which is the paragraph's end mark; an
            // empty text is searched as empty.
            const size_t tab = text.substr(0, text.empty() ? 0 : text.size() - 1).rfind(scTab);
            if (tab == std::string_view::npos) break;
            const int32_t byte = ByteOfChar(*p, static_cast<int32_t>(tab));
            // The format in force at the tab is written ahead of the moved text, because the
            // records that set it stay in the first part. Skipping RECORD_SIZE bytes drops the
            // record of the tab itself.
            TCharFormat format;
            FormatAtByte(*p, byte, format);
            TMemory tail;
            AppendFormatRecords(tail, format);
            tail.Append(p->RunBuffer.Bytes() + byte + RECORD_SIZE,
                        p->RunBuffer.Size - byte - RECORD_SIZE);
            // The cut must come after the tail is copied. The old end mark left with the tail, so
            // the first part needs a new one.
            p->RunBuffer.SetSize(byte);
            AppendControlRecord(p->RunBuffer, ccSpecialChar, scParagraphMark);
            // The next round searches the companion text again, so it has to match the shortened
            // run buffer by then.
            p->Flags &= static_cast<uint16_t>(~pfNormalized);
            p->RebuildCompanion();
            p->ContentChanged();
            TPar* q = scratch.InsertParagraph(i + 1);
            q->Format = p->Format;
            q->RunBuffer = tail;
            q->RebuildCompanion();
            q->ContentChanged();
        }
    }
    // The insertions moved later paragraphs, so the stored numbers are set again to the real
    // positions, over the whole document and not just its first story.
    for (int32_t i = 0; i < scratch.ParagraphCount(); ++i)
        scratch.GetParagraph(i)->Index = i;
}

} // namespace

// Rows are collected in one pass by their end marks: a cell end closes the cell begun at
// cellStart, and a row end closes the row. A row whose end mark lies after `last` is not returned.
// Paragraphs 0 to 4 with the marks cell, paragraph, cell, cell, row give the cells 0-0, 1-2 and
// 3-3 and RowEnd 4.
std::vector<TRowCells> ScanTableRows(const TDoc& doc, int32_t first, int32_t last) {
    std::vector<TRowCells> rows;
    TRowCells row;
    int32_t cellStart = -1;
    for (int32_t i = std::max(0, first); i <= last && i < doc.ParagraphCount(); ++i) {
        const uint8_t end = LastCompanion(doc, i);
        if (end == scRowEnd) {
            row.RowEnd = i;
            row.Row = doc.GetTableRow(i);
            rows.push_back(std::move(row));
            row = TRowCells{};
            cellStart = -1;
            continue;
        }
        // A paragraph outside a table cannot be part of a cell, so a cell begun before it is
        // forgotten.
        if (!doc.GetTableRow(i)) {
            cellStart = -1;
            continue;
        }
        // A cell may have several paragraphs; its start is noted once and kept until the cell's
        // end mark.
        if (cellStart < 0) cellStart = i;
        if (end == scCellEnd) {
            row.Cells.push_back({cellStart, i});
            cellStart = -1;
        }
    }
    return rows;
}

std::vector<TRowCells> TPasteRun::ClipRows() const {
    return ScanTableRows(*Scratch, 0, Scratch->StoryCounts[0] - 1);
}

// Two steps: the clip's paragraphs become held runs with the styles, lists and objects they use,
// then the runs go into the document. When the import fails nothing is inserted and `at` comes
// back unchanged. The insertion adds paragraphs, so numbers of later paragraphs that a caller
// holds are out of date afterwards.
TDocPosition TPasteRun::InsertClip(TDoc& scratch, int32_t first, int32_t count, bool tail,
                                   const TDocPosition& at) {
    TMemory runs;
    THeldObjects held;
    if (!ImportParagraphRuns(Doc, scratch, first, count, tail, runs, &held)) return at;
    Doc.ComputeInsertionFormat(at, false);
    Doc.InsertRunBuffer(runs, at, count, static_cast<uint8_t>(Doc.GetStoryOfParagraph(at.Par)), 0,
                        &held);
    return Doc.Caret;
}

// The old text is deleted up to, but without, the last paragraph's end mark, so the cell itself
// survives, and the clip goes in at its start. For clip paragraphs 4 to 6, two are inserted whole
// and the runs of 6 follow without their mark. The cell's paragraph count can change, which is why
// callers work from the last cell to the first.
void TPasteRun::ReplaceCellContent(int32_t cellFirst, int32_t cellLast, int32_t clipFirst,
                                   int32_t clipLast) {
    const TPar* last = Doc.GetParagraph(cellLast);
    if (!last) return;
    const TDocPosition start{cellFirst, 0, 0, 0};
    const TDocPosition end{cellLast, std::max(0, last->CharCount() - 1), 0, 0};
    // A cell with nothing but its end mark has equal start and end, and there is nothing to
    // delete.
    if (end.Par > start.Par || end.Offset > 0) Doc.DeleteText(nullptr, start, end, 0);
    InsertClip(*Scratch, clipFirst, clipLast - clipFirst, true, start);
}

// `rows` and `formats` run in parallel: formats[i] is the new format of rows[i]. The operation is
// carried out here by Redo and then handed to the document as a sub-operation, so the format
// change is undone together with the paste. The table cache is cleared because it was built from
// the old edges.
void TPasteRun::ApplyRowFormats(const std::vector<TTableRow*>& rows,
                                const std::vector<TRowFormat>& formats, int32_t tablePar) {
    if (rows.empty()) return;
    auto step = std::make_unique<TFormatRowsOperation>(&Doc, rows, formats, tablePar);
    step->Redo();
    for (TTableRow* row : rows)
        row->Dirty = 1;
    Doc.AddSubOperation(std::move(step));
    Doc.ClearTableCache();
}

// On false the normal paste has already been done, so a caller must simply return; pasting again
// would insert the clip twice.
bool TPasteRun::TableTargets(std::vector<TRowCells>& clip, TDocRange& table,
                             std::vector<TRowCells>& target) {
    clip = ClipRows();
    if (clip.empty() || !Doc.GetTableRange(Doc.Caret.Par, table)) {
        PasteNormal();
        return false;
    }
    target = ScanTableRows(Doc, table.Start.Par, table.End.Par);
    return true;
}

// The paragraph number of a cell's start stands for the cell. The numbers hold only until the
// document changes, so users of the list go through it from the end.
std::vector<int32_t> TPasteRun::SelectedCells(bool skipMerged) const {
    TCompoundFragment cells(SelectionCopy);
    Doc.SplitFragmentsAtCells(cells);
    std::vector<int32_t> targets;
    for (int32_t i = 0; i < cells.GetCount(); ++i) {
        TDocRange cell;
        const int32_t par = cells.GetItem(i).Start.Par;
        if (Doc.IsRowEndParagraph(par) || (skipMerged && Doc.IsInMergedCell(par)) ||
            !Doc.GetCellRange(par, cell))
            continue;
        // Several parts of the selection can lie in one cell. They follow one another, so
        // comparing with the last entry is enough to list the cell once.
        if (targets.empty() || targets.back() != cell.Start.Par) targets.push_back(cell.Start.Par);
    }
    return targets;
}

// Copies of the table's last row, without its merges, appended after the table; the table's
// range and rows are read again.
bool TPasteRun::AppendRows(TDocRange& table, int32_t count, std::vector<TRowCells>& target) {
    // Appending changes the table's end, so the range and the rows gathered before are stale and
    // are read again from the unchanged first paragraph.
    if (!AppendRowCopies(table, count)) return false;
    Doc.GetTableRange(table.Start.Par, table);
    target = ScanTableRows(Doc, table.Start.Par, table.End.Par);
    return true;
}

// The runs of the new rows are gathered first and inserted in one go, so a failure while building
// them leaves the document untouched. A count of 0 or less succeeds without doing anything.
bool TPasteRun::AppendRowCopies(const TDocRange& table, int32_t count) {
    if (count <= 0) return true;
    const int32_t after = table.End.Par + 1;
    const uint8_t story = static_cast<uint8_t>(Doc.GetStoryOfParagraph(table.End.Par));
    // The rows go in at the start of the paragraph after the table, so the story must have one
    // there; a table that ends its story cannot be extended this way.
    if (after > Doc.GetStoryLastParagraph(story)) return false;
    TMemory runs;
    THeldObjects held;
    int32_t parMarks = 0;
    for (int32_t n = 0; n < count; ++n) {
        std::unique_ptr<TTableRow> row;
        const int32_t marks = Doc.BuildNewRowRuns(table.End.Par, runs, row);
        if (marks == 0 || !row) return false;
        parMarks += marks;
        // The new row records travel in `held` beside the runs, in the order in which the rows
        // were built.
        held.Rows.emplace_back(-1, std::move(row));
    }
    const TDocPosition at{after, 0, 0, 0};
    Doc.InsertRunBuffer(runs, at, parMarks, story, 0x0001, &held);
    Doc.SetFlag(flKeepTypingFormat, false);
    Doc.ClearTableCache();
    return true;
}

// ---- the modes ----

void TPasteRun::PasteNewRows() {
    const std::vector<TRowCells> clip = ClipRows();
    TDocRange row;
    if (clip.empty() || !Doc.GetRowRange(Doc.Caret.Par, row)) {
        PasteNormal();
        return;
    }
    // The rows go in front of the caret's row. The count takes the clip from paragraph 0 through
    // its last row end: a last RowEnd of 7 inserts paragraphs 0 to 7, and whatever follows the
    // last row is left out.
    InsertClip(*Scratch, 0, clip.back().RowEnd + 1, false, {row.Start.Par, 0, 0, 0});
}

void TPasteRun::PasteNewColumns() {
    std::vector<TRowCells> clip, target;
    TDocRange table;
    if (!TableTargets(clip, table, target)) return;
    if (target.empty()) return;
    // Every row is checked before the first change, so a refusal leaves the document as it was.
    // Clip rows past the table's end are measured against its last row, because the rows appended
    // for them will be copies of it.
    for (size_t i = 0; i < clip.size(); ++i) {
        const TRowCells& paired = i < target.size() ? target[i] : target.back();
        if (static_cast<int32_t>(paired.Cells.size() + clip[i].Cells.size()) > MAX_ROW_CELLS) {
            ShowInfoMessage(MsgTooManyColumns);
            Refused = true;
            return;
        }
    }
    // The edge where the new cells go: the left edge of the caret's cell in the first row.
    const int32_t caretCell = std::max(0, Doc.GetCellIndex(Doc.Caret.Par));
    const TRowFormat& firstRow = target.front().Row->Format;
    const int32_t edge =
        caretCell == 0
            ? firstRow.LeftEdge
            : firstRow.Cells[static_cast<size_t>(std::min(caretCell - 1, MAX_ROW_CELLS - 1))]
                  .RightEdge;
    if (clip.size() > target.size()) {
        if (!AppendRows(table, static_cast<int32_t>(clip.size() - target.size()), target)) return;
    }
    std::vector<TTableRow*> rows;
    std::vector<TRowFormat> formats;
    // Bottom row first: the insertions lengthen the table, and the paragraph numbers in `target`
    // stay right for the rows above.
    for (int32_t r = static_cast<int32_t>(clip.size()) - 1; r >= 0; --r) {
        const TRowCells& to = target[static_cast<size_t>(r)];
        const TRowCells& from = clip[static_cast<size_t>(r)];
        TRowFormat format = to.Row->Format;
        const int32_t count = static_cast<int32_t>(to.Cells.size());
        int32_t at = 0; // the new cells go before cell `at`
        // Rows may have different cell edges, so the place is found by position and not by cell
        // number. With right edges 1000, 2000 and 3000 and an edge of 2000, cell 1 is the first to
        // reach it and `at` becomes 2. A row that begins at or beyond the edge takes the cells in
        // front; a row that ends before it takes them at its end.
        if (format.LeftEdge < edge) {
            at = count;
            for (int32_t k = 0; k < count; ++k)
                if (format.Cells[static_cast<size_t>(k)].RightEdge >= edge) {
                    at = k + 1;
                    break;
                }
        }
        const int32_t added = static_cast<int32_t>(from.Cells.size());
        int32_t left =
            at == 0 ? format.LeftEdge : format.Cells[static_cast<size_t>(at - 1)].RightEdge;
        const TRowFormat& clipFormat = from.Row->Format;
        std::vector<TCellRecord> fresh;
        // The clip's edges are positions in its own table, so they are turned into widths and laid
        // end to end from the insertion place. Clip edges 0, 500 and 1200 inserted at 2000 give
        // right edges 2500 and 3200. A width is at least 1, so edges keep rising.
        int32_t previous = clipFormat.LeftEdge;
        for (int32_t k = 0; k < added; ++k) {
            TCellRecord record = clipFormat.Cells[static_cast<size_t>(k)];
            const int32_t width = std::max(1, record.RightEdge - previous);
            previous = record.RightEdge;
            left += width;
            record.RightEdge = left;
            fresh.push_back(record);
        }
        const int32_t total =
            left -
            (at == 0 ? format.LeftEdge : format.Cells[static_cast<size_t>(at - 1)].RightEdge);
        std::vector<TCellRecord> cells(format.Cells.begin(), format.Cells.begin() + count);
        // The cells behind the new ones move right by the added width: with 1200 added, a right
        // edge of 3000 becomes 4200.
        for (int32_t k = at; k < count; ++k)
            cells[static_cast<size_t>(k)].RightEdge += total;
        cells.insert(cells.begin() + at, fresh.begin(), fresh.end());
        format.CellCount = static_cast<int32_t>(cells.size());
        std::copy(cells.begin(), cells.end(), format.Cells.begin());
        // The clip's cell paragraphs, without its row end, become cells before cell `at`.
        const int32_t before = at < count ? to.Cells[static_cast<size_t>(at)].First : to.RowEnd;
        // Whole paragraphs with their cell end marks are inserted here, since the marks are what
        // make them separate cells.
        InsertClip(*Scratch, from.Cells.front().First,
                   from.Cells.back().Last - from.Cells.front().First + 1, false, {before, 0, 0, 0});
        // The format is only noted here; the row records change together after the loop.
        rows.push_back(to.Row);
        formats.push_back(format);
    }
    ApplyRowFormats(rows, formats, table.Start.Par);
}

void TPasteRun::PasteCells() {
    std::vector<TRowCells> clip, target;
    TDocRange table;
    if (!TableTargets(clip, table, target)) return;
    const int32_t firstRow = std::max(0, Doc.GetRowOrdinal(Doc.Caret.Par));
    if (target.empty() || firstRow >= static_cast<int32_t>(target.size())) return;
    int32_t edge = 0, right = 0;
    Doc.GetCellEdges(Doc.Caret.Par, edge, right);
    if (edge == NO_CELL_EDGE) edge = target[static_cast<size_t>(firstRow)].Row->Format.LeftEdge;
    // The column is the first cell whose right edge lies beyond the caret cell's left edge: with
    // right edges 1000, 2000 and 3000 and an edge of 1000 it is column 1. When no cell reaches
    // that far, the result is the cell count, and the clip's cells are appended to the row.
    auto columnOf = [&](const TRowFormat& format, int32_t cells) {
        for (int32_t k = 0; k < cells; ++k)
            if (format.Cells[static_cast<size_t>(k)].RightEdge > edge) return k;
        return cells;
    };
    // As with new columns, the cell limit is tested for all rows before anything changes, with the
    // last row standing in for rows still to be appended.
    for (size_t i = 0; i < clip.size(); ++i) {
        const size_t r = static_cast<size_t>(firstRow) + i;
        const TRowCells& paired = r < target.size() ? target[r] : target.back();
        const int32_t column =
            columnOf(paired.Row->Format, static_cast<int32_t>(paired.Cells.size()));
        if (column + static_cast<int32_t>(clip[i].Cells.size()) > MAX_ROW_CELLS) {
            ShowInfoMessage(MsgTooManyColumns);
            Refused = true;
            return;
        }
    }
    const int32_t missing =
        firstRow + static_cast<int32_t>(clip.size()) - static_cast<int32_t>(target.size());
    if (missing > 0) {
        if (!AppendRows(table, missing, target)) return;
    }
    // Both flags stay on while text and row formats disagree, between the first cell changed and
    // ApplyRowFormats. They are taken off by PopFlags(2), so an exit added in between must pop
    // them too.
    Doc.PushFlagOn(flNoTableNormalize);
    Doc.PushFlagOn(flNormalizingTable);
    std::vector<TTableRow*> rows;
    std::vector<TRowFormat> formats;
    for (int32_t i = static_cast<int32_t>(clip.size()) - 1; i >= 0; --i) {
        const TRowCells& to = target[static_cast<size_t>(firstRow + i)];
        const TRowCells& from = clip[static_cast<size_t>(i)];
        TRowFormat format = to.Row->Format;
        const int32_t count = static_cast<int32_t>(to.Cells.size());
        const int32_t column = columnOf(format, count);
        const TRowFormat& clipFormat = from.Row->Format;
        // Cells beyond the row's end are appended with the clip's widths.
        const int32_t wanted = column + static_cast<int32_t>(from.Cells.size());
        // With 3 target cells, column 2 and 3 clip cells, `wanted` is 5 and k0 is 1: clip cell 0
        // goes over target cell 2, and clip cells 1 and 2 become the new cells 3 and 4.
        if (wanted > count) {
            const int32_t k0 = count - column; // the first clip cell that has no target
            int32_t left = count == 0 ? format.LeftEdge
                                      : format.Cells[static_cast<size_t>(count - 1)].RightEdge;
            for (int32_t k = std::max(0, k0); k < static_cast<int32_t>(from.Cells.size()); ++k) {
                TCellRecord record = clipFormat.Cells[static_cast<size_t>(k)];
                const int32_t previous =
                    k == 0 ? clipFormat.LeftEdge
                           : clipFormat.Cells[static_cast<size_t>(k - 1)].RightEdge;
                left += std::max(1, record.RightEdge - previous);
                record.RightEdge = left;
                format.Cells[static_cast<size_t>(column + k)] = record;
            }
            format.CellCount = wanted;
            // The extra cells go in before the row end while to.RowEnd is still right; replacing
            // the contents of earlier cells first would move it.
            InsertClip(*Scratch, from.Cells[static_cast<size_t>(std::max(0, k0))].First,
                       from.Cells.back().Last -
                           from.Cells[static_cast<size_t>(std::max(0, k0))].First + 1,
                       false, {to.RowEnd, 0, 0, 0});
        }
        // The cells that do have a target are replaced from right to left, so the paragraph
        // numbers of the cells still to come stay valid.
        for (int32_t k = std::min(count - column, static_cast<int32_t>(from.Cells.size())) - 1;
             k >= 0; --k) {
            const TClipCell& cell = to.Cells[static_cast<size_t>(column + k)];
            format.Cells[static_cast<size_t>(column + k)] =
                CellTakingRecord(clipFormat.Cells[static_cast<size_t>(k)],
                                 format.Cells[static_cast<size_t>(column + k)]);
            const TClipCell& source = from.Cells[static_cast<size_t>(k)];
            ReplaceCellContent(cell.First, cell.Last, source.First, source.Last);
        }
        rows.push_back(to.Row);
        formats.push_back(format);
    }
    ApplyRowFormats(rows, formats, table.Start.Par);
    Doc.PopFlags(2);
}

void TPasteRun::PasteCellContents() {
    // Tables in the clip are loaded again as text, because the clip is to flow into the caret's
    // place and not bring rows of its own.
    if (Result.HasTables) {
        Load(true);
        if (Result.Failed) return;
    }
    Doc.SkipRowEndAtCaret();
    // Text that goes into a cell must carry the table mark on its paragraphs, which a clip loaded
    // as plain paragraphs lacks.
    if (Doc.GetTableRow(Doc.Caret.Par)) MarkInTable(*Scratch);
    TMemory runs;
    THeldObjects held;
    if (!Doc.ImportDocumentRuns(*Scratch, Result.ParagraphCount, runs, &held)) return;
    // Kept as the start of the range whose formatting is matched, in case the document cannot name
    // the last inserted range.
    const TDocPosition before = Doc.Caret;
    Doc.TypeRuns(runs, Result.ParagraphCount, Env.DragDrop ? 0x0002 : 0, &held);
    TDocRange inserted;
    if (!LastInsertedRange(inserted)) inserted = {before, Doc.Caret};
    MatchFormatting(inserted);
}

void TPasteRun::PasteSelectedCells() {
    std::vector<TClipCell> clipCells;
    std::vector<const TCellRecord*> clipRecords;
    const std::vector<TRowCells> clip = ClipRows();
    // The clip's cells are strung together row by row, and the records are kept in the same order,
    // so one index serves both lists.
    for (const TRowCells& row : clip)
        for (size_t k = 0; k < row.Cells.size(); ++k) {
            clipCells.push_back(row.Cells[k]);
            clipRecords.push_back(&row.Row->Format.Cells[k]);
        }
    if (clipCells.empty()) return;
    const std::vector<int32_t> targets = SelectedCells(false);
    if (targets.empty()) return;
    // Taken before any change; the work runs from the last cell back, so the first cell's number
    // still names the table afterwards.
    const int32_t tablePar = targets.front();
    Doc.PushFlagOn(flNoTableNormalize);
    Doc.PushFlagOn(flNormalizingTable);
    // One working format per row: the first cell met copies the row's format, and further cells of
    // that row change the same copy, so no cell's change is lost.
    std::map<TTableRow*, TRowFormat> changed;
    for (int32_t n = static_cast<int32_t>(targets.size()) - 1; n >= 0; --n) {
        TDocRange cell;
        if (!Doc.GetCellRange(targets[static_cast<size_t>(n)], cell)) continue;
        // The clip repeats when more cells are selected than it has: with 2 clip cells and 5
        // targets, targets 0 to 4 take the clip cells 0, 1, 0, 1, 0.
        const size_t source = static_cast<size_t>(n) % clipCells.size();
        if (TTableRow* row = Doc.GetTableRow(cell.Start.Par)) {
            auto [it, added] = changed.try_emplace(row, row->Format);
            const int32_t index = Doc.GetCellIndex(cell.Start.Par);
            if (index >= 0 && index < MAX_ROW_CELLS) {
                TCellRecord& record = it->second.Cells[static_cast<size_t>(index)];
                record = CellTakingRecord(*clipRecords[source], record);
            }
        }
        ReplaceCellContent(cell.Start.Par, cell.End.Par, clipCells[source].First,
                           clipCells[source].Last);
    }
    std::vector<TTableRow*> rows;
    std::vector<TRowFormat> formats;
    for (auto& [row, format] : changed) {
        rows.push_back(row);
        formats.push_back(format);
    }
    ApplyRowFormats(rows, formats, tablePar);
    Doc.PopFlags(2);
}

void TPasteRun::PasteCellBlock() {
    Load(true);
    if (Result.Failed) return;
    TDoc& s = *Scratch;
    // ParagraphCount leaves out the last, unfinished paragraph, hence the + 1; the count stays
    // between 1 and the paragraphs in the scratch document's first story.
    int32_t count = std::max(1, std::min(s.StoryCounts[0], Result.ParagraphCount + 1));
    bool everyHasTab = true;
    for (int32_t i = 0; i < count; ++i) {
        const std::string_view text = s.GetParagraph(i)->Companion.View();
        if (text.find(static_cast<char>(scTab)) == std::string_view::npos) everyHasTab = false;
    }
    // Tabs separate cells only when they occur in each paragraph: two lines with one tab apiece
    // give four cells, while a single line without a tab keeps all tabs as text.
    if (everyHasTab) {
        const int32_t before = s.ParagraphCount();
        SplitAtTabs(s);
        count += s.ParagraphCount() - before;
    }
    // Empty trailing paragraphs of the clip count only when the clip is nothing else.
    while (count > 1 && s.GetParagraph(count - 1)->CharCount() <= 1)
        --count;
    const std::vector<int32_t> targets = SelectedCells(true);
    Doc.PushFlagOn(flNoTableNormalize);
    Doc.PushFlagOn(flNormalizingTable);
    for (int32_t n = static_cast<int32_t>(targets.size()) - 1; n >= 0; --n) {
        TDocRange cell;
        if (!Doc.GetCellRange(targets[static_cast<size_t>(n)], cell)) continue;
        const int32_t source = n % count;
        // With the same paragraph as first and last, just its runs are inserted without the end
        // mark, so the cell does not gain a paragraph.
        ReplaceCellContent(cell.Start.Par, cell.End.Par, source, source);
    }
    Doc.PopFlags(2);
}

void TPasteRun::PasteEachRange() {
    // Works from the saved copy because the loop replaces the document's own selection. `inTable`
    // is likewise read before the loop, while the selection is still the user's.
    TCompoundFragment ranges(SelectionCopy);
    const bool inTable = Doc.IsSelectionInOneTable();
    if (inTable) Doc.SplitFragmentsAtCells(ranges);
    Doc.PushFlagOn(flNoTableNormalize);
    Doc.PushFlagOn(flNormalizingTable);
    // Ranges are pasted from the last to the first, so a paste does not move those still waiting.
    for (int32_t i = ranges.GetCount() - 1; i >= 0; --i) {
        TDocRange range = ranges.GetItem(i);
        if (inTable &&
            (Doc.IsRowEndParagraph(range.Start.Par) || Doc.IsInMergedCell(range.Start.Par)))
            continue;
        // A part that reaches its cell's end stops before the cell's end mark.
        if (const TPar* last = Doc.GetParagraph(range.End.Par);
            last && range.End.Offset >= last->CharCount() &&
            LastCompanion(Doc, range.End.Par) == scCellEnd)
            range.End.Offset = last->CharCount() - 1;
        // The clip is loaded again for each range, as text when the selection lies in a table. A
        // failed load skips the range and does not return, so that the flags are still popped.
        Load(inTable);
        if (Result.Failed) continue;
        if (inTable) MarkInTable(*Scratch);
        // The normal paste works on the selection and the caret, so the range is made the current
        // one first.
        Doc.Selection->SetSingle(range.Start.Par, range.Start.Offset, range.End.Par,
                                 range.End.Offset);
        Doc.Caret = range.End;
        PasteNormal();
    }
    Doc.PopFlags(2);
}

// One clip paragraph a line, from the caret's line down, each at the character nearest the
// caret's horizontal place in that line. Paragraphs without lines count as one line, at the
// caret's offset.
void TPasteRun::PasteColumnBlock() {
    TDoc& s = *Scratch;
    const int32_t count = std::max(1, std::min(s.StoryCounts[0], Result.ParagraphCount + 1));
    const int32_t story = Doc.GetStoryOfParagraph(Doc.Caret.Par);
    const int32_t last = Doc.GetStoryLastParagraph(story);
    auto laidOut = [](const TPar* p) { return p && p->HasFlag(pfLinesValid) && !p->Lines.empty(); };
    const TPar* caretPar = Doc.GetParagraph(Doc.Caret.Par);
    const int32_t offset = Doc.Caret.Offset;
    // An x of -1 says that the caret's paragraph has no valid lines; the loop below then uses the
    // offset for the other paragraphs too, laid out or not.
    int32_t x = -1, firstLine = 0;
    if (laidOut(caretPar)) {
        TLine* line = caretPar->FindLine(offset, Doc.Caret.Line, false);
        x = line->CharX(offset - line->FirstChar);
        firstLine = line->Index;
    }
    std::vector<TDocPosition> targets;
    for (int32_t par = Doc.Caret.Par; par <= last && static_cast<int32_t>(targets.size()) < count;
         ++par) {
        if (Doc.IsRowEndParagraph(par) || Doc.IsInMergedCell(par)) continue;
        const TPar* p = Doc.GetParagraph(par);
        if (x < 0 || !laidOut(p)) {
            // The clamp keeps the place before the end mark: offset 10 in a paragraph with a
            // CharCount of 4 becomes 3.
            targets.push_back({par, std::clamp(offset, 0, p->CharCount() - 1), 0, 0});
            continue;
        }
        // The caret's paragraph starts at the caret's line, later ones at their first line, so a
        // wrapped paragraph can take several clip paragraphs.
        for (int32_t k = par == Doc.Caret.Par ? firstLine : 0;
             k < p->LineCount() && static_cast<int32_t>(targets.size()) < count; ++k) {
            TLine* line = p->Lines[static_cast<size_t>(k)];
            const int32_t at = line->FirstChar + line->CharIndexAtX(x);
            targets.push_back({par, std::clamp(at, 0, p->CharCount() - 1), 0, 0});
        }
    }
    // When the story ends too early, empty paragraphs are added by putting marks before the last
    // paragraph's own mark. With 5 clip paragraphs and 3 places, 2 marks make the paragraphs last
    // + 1 and last + 2, with the character format found at the end.
    const int32_t missing = count - static_cast<int32_t>(targets.size());
    if (missing > 0) {
        const TPar* p = Doc.GetParagraph(last);
        const TDocPosition end{last, p->CharCount() - 1, 0, 0};
        TCharFormat format;
        Doc.GetCharFormatAt(end, format);
        TMemory marks;
        AppendFormatRecords(marks, format);
        for (int32_t k = 0; k < missing; ++k) {
            AppendControlRecord(marks, ccSpecialChar, scParagraphMark);
            marks.AppendByte(HELD_PARAGRAPH_END);
        }
        Doc.ComputeInsertionFormat(end, false);
        Doc.InsertRunBuffer(marks, end, missing, static_cast<uint8_t>(story), 0);
        for (int32_t k = 1; k <= missing; ++k)
            targets.push_back({last + k, 0, 0, 0});
    }
    // Last first: an insertion leaves the places before it as they were.
    for (int32_t k = count - 1; k >= 0; --k) {
        // A count of 0 with the tail inserts the runs of clip paragraph k without its mark, so the
        // line takes the text and no paragraph is split.
        const TDocPosition& at = targets[static_cast<size_t>(k)];
        if (const TPar* p = Doc.GetParagraph(at.Par))
            InsertClip(s, k, 0, true, {at.Par, std::clamp(at.Offset, 0, p->CharCount() - 1), 0, 0});
    }
}

} // namespace vel
