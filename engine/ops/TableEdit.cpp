/*
 * Turns a table's paragraphs into a map of rows and cells, and builds and applies the text steps
 * that change them. MapTable recognises cells and rows by the last character of each paragraph,
 * and RowOf and CellOf then search the indices it stored. The Append functions write paragraphs
 * into a run buffer, which InsertParagraphs or InsertBreakAt puts into the document.
 * RemoveParagraphs takes whole paragraphs out together with their notes, while SetParagraphEnd
 * replaces a single mark and shifts no paragraph.
 */
#include "engine/ops/TableEdit.h"

#include "core/Units.h"
#include "engine/model/DocHelpers.h"
#include "engine/model/Document.h"
#include "engine/model/Paragraph.h"
#include "engine/model/RunBuffer.h"
#include "engine/ops/EditHelpers.h"
#include "engine/ops/InsDelOperation.h"

#include <algorithm>

namespace vel {

namespace {

uint8_t LastKind(const TPar& p) {
    return p.CharCount() > 0 ? p.Companion.Bytes()[p.CharCount() - 1] : 0;
}

// Words that are undefined or equal to the default are left out, so the records describe the
// format only as differences from DefaultCharFormat.
void AppendCharFormat(TMemory& runs, const TCharFormat& cf) {
    for (int32_t w = 0; w < CHAR_FORMAT_WORDS; ++w)
        if (cf[w] != DefaultCharFormat[w] && cf[w] != UNDEFINED_VALUE)
            AppendControlRecord(runs, static_cast<uint8_t>(w), cf[w]);
}

} // namespace

int32_t TTableMap::RowOf(int32_t paragraph) const {
    for (size_t r = 0; r < Rows.size(); ++r)
        if (paragraph >= Rows[r].First && paragraph <= Rows[r].End) return static_cast<int32_t>(r);
    return -1;
}

int32_t TTableMap::CellOf(int32_t paragraph) const {
    const int32_t r = RowOf(paragraph);
    if (r < 0) return -1;
    const TRowMap& row = Rows[static_cast<size_t>(r)];
    // Cells lie in paragraph order, so the first one that ends at or after the paragraph holds it.
    // With cells 4..4 and 5..6 and the row end at 7, paragraph 6 gives 1 and paragraph 7 falls
    // through to 2.
    for (size_t c = 0; c < row.Cells.size(); ++c)
        if (paragraph <= row.Cells[c].Last) return static_cast<int32_t>(c);
    return static_cast<int32_t>(row.Cells.size());
}

bool MapTable(const TDoc& doc, int32_t paragraph, TTableMap& out) {
    out = {};
    TDocRange table;
    if (!doc.GetTableRange(paragraph, table)) return false;
    TRowMap row;
    row.First = table.Start.Par;
    int32_t cellFirst = table.Start.Par;
    // An ordinary mark closes nothing, so a cell may span several paragraphs. If 10 and 12 end in
    // cell ends, 11 in an ordinary mark and 13 in a row end, the row gets cells 10..10 and 11..12,
    // End 13, and the next row starts at 14.
    for (int32_t p = table.Start.Par; p <= table.End.Par; ++p) {
        const uint8_t kind = LastKind(*doc.GetParagraph(p));
        if (kind == scCellEnd) {
            row.Cells.push_back({cellFirst, p});
            cellFirst = p + 1;
        } else if (kind == scRowEnd) {
            const size_t cells = row.Cells.size();
            row.End = p;
            row.Row = doc.GetTableRow(p);
            // A row end without a record drops its row, so Row is not null in the map and callers
            // use it unchecked.
            if (row.Row) out.Rows.push_back(std::move(row));
            row = {};
            row.First = cellFirst = p + 1;
            // Rows mostly have as many cells as the row above.
            row.Cells.reserve(cells);
        }
    }
    if (out.Rows.empty()) return false;
    out.First = out.Rows.front().First;
    out.Last = out.Rows.back().End;
    return true;
}

int32_t CellWithRightEdge(const TRowFormat& row, int32_t rightEdge) {
    // The count is clamped because it bounds an index into the fixed array of cells.
    const int32_t cells = std::clamp(row.CellCount, 0, MAX_ROW_CELLS);
    for (int32_t c = 0; c < cells; ++c)
        if (EqualWithTolerance(row.Cells[static_cast<size_t>(c)].RightEdge, rightEdge)) return c;
    return -1;
}

int32_t LeftEdgeOf(const TRowFormat& row, int32_t cell) {
    // A record stores right edges only: a cell begins where the one before it ends, and the first
    // at the row's left edge.
    return cell <= 0 ? row.LeftEdge : row.Cells[static_cast<size_t>(cell - 1)].RightEdge;
}

TRowFormat NewRowTemplate(int32_t cells, int32_t left, int32_t width) {
    TRowFormat f;
    cells = std::clamp(cells, 1, MAX_ROW_CELLS);
    f.PreferredWidth = 5000;
    f.CellPadding = {108, 0, 108, 0};
    f.Shading = AUTOMATIC_COLOR;
    f.LeftEdge = left;
    f.CellCount = cells;
    for (int32_t c = 0; c < cells; ++c) {
        TCellRecord& cell = f.Cells[static_cast<size_t>(c)];
        // Each edge is taken from the full width, not added to the one before, so rounding does
        // not pile up and the last edge is exactly left + width. From -108 over 9000 with 3 cells:
        // 2892, 5892, 8892.
        cell.RightEdge = left + MulDiv(width, c + 1, cells);
        for (TBorderRec& b : cell.Borders)
            b = {10, 1, AUTOMATIC_COLOR};
        cell.Shading = AUTOMATIC_COLOR;
        cell.Further[fwColumnSpan] = 1;
    }
    return f;
}

TParFormat CellParFormat(TParFormat format) {
    format[paKeepWithNext] = format[paKeepTogether] = format[paPageBreakBefore] = 0;
    format[paInTable] = 1;
    return format;
}

void AppendEmptyParagraph(TMemory& runs, const TCharFormat& cf, const TParFormat& pf,
                          bool cellEnd) {
    TMemory paragraph;
    AppendCharFormat(paragraph, cf);
    if (cellEnd)
        AppendControlRecord(paragraph, ccCellEnd, 0);
    else
        AppendControlRecord(paragraph, ccSpecialChar, scParagraphMark);
    AppendTransferParagraph(runs, {paragraph.Bytes(), static_cast<size_t>(paragraph.Size)}, true,
                            &pf);
}

void AppendRowEnd(TMemory& runs, const TTableRow& row, const TCharFormat& cf) {
    TMemory paragraph;
    AppendCharFormat(paragraph, cf);
    // The runs carry the row's handle, not a copy of its format.
    AppendControlRecord(paragraph, ccRowEnd, static_cast<int32_t>(row.Handle()));
    AppendTransferParagraph(runs, {paragraph.Bytes(), static_cast<size_t>(paragraph.Size)}, true,
                            &DefaultCellParFormat);
}

void InsertParagraphs(TDoc& doc, const TMemory& runs, int32_t parMarks, int32_t paragraph,
                      THeldObjects* held) {
    const uint8_t story = static_cast<uint8_t>(doc.GetStoryOfParagraph(paragraph));
    doc.InsertRunBuffer(runs, {paragraph, 0, 0, 0}, parMarks, story, 0x0001, held);
}

void InsertBreakAt(TDoc& doc, int32_t paragraph, int32_t offset, const TParFormat& format,
                   bool cellEnd) {
    TMemory runs;
    TCharFormat cf;
    doc.GetCharFormatAt({paragraph, offset, 0, 0}, cf);
    AppendEmptyParagraph(runs, cf, format, cellEnd);
    // The text after the break goes on in the format it had.
    TCharFormat after;
    doc.GetCharFormatAt({paragraph, offset + 1, 0, 0}, after);
    AppendFormatRecords(runs, after);
    const uint8_t story = static_cast<uint8_t>(doc.GetStoryOfParagraph(paragraph));
    doc.InsertRunBuffer(runs, {paragraph, offset, 0, 0}, 1, story, 0x0001, nullptr);
}

void RemoveParagraphs(TDoc& doc, int32_t first, int32_t last) {
    // The removal ends at the start of paragraph last + 1, so that paragraph must exist; a range
    // reaching the document's last paragraph is left alone. For 5..7 the step runs from the start
    // of 5 to the start of 8 and counts 3 paragraphs.
    if (first < 0 || last < first || last + 1 >= doc.ParagraphCount()) return;
    const TDocPosition s{first, 0, 0, 0}, e{last + 1, 0, 0, 0};
    // A note goes with its reference, or it would point at text that left the document.
    const std::vector<TField*> notes = NotesReferencedIn(doc, s, e);
    doc.DetachFieldMarks(s, e, false);
    auto step = std::make_unique<TInsDelOperation>(&doc, 1);
    step->StartPar = first;
    step->StartOffset = 0;
    step->EndPar = last + 1;
    step->EndOffset = 0;
    step->ParCount = last + 1 - first;
    step->Story = static_cast<uint8_t>(doc.GetStoryOfParagraph(first));
    ++doc.EditCounter;
    // Redo carries out the removal itself, before the step is handed over to the undo list. The
    // note texts go afterwards, from the list gathered while their references were still in the
    // text.
    step->Redo();
    doc.AddSubOperation(std::move(step));
    DeleteNoteTexts(doc, notes);
    doc.ReattachFieldMarks(s, s);
    doc.ClearTableCache();
}

void SetParagraphEnd(TDoc& doc, int32_t paragraph, bool cellEnd) {
    const TPar* p = doc.GetParagraph(paragraph);
    if (!p || p->CharCount() == 0) return;
    const uint8_t now = LastKind(*p);
    const uint8_t wanted = cellEnd ? scCellEnd : scParagraphMark;
    // Only a cell end and an ordinary mark are exchanged; a row end stays, since its row depends
    // on it. A mark that is already right adds no step.
    if (now == wanted || (now != scCellEnd && now != scParagraphMark)) return;
    doc.AddFastReplaceStep(paragraph, p->CharCount() - 1, wanted);
}

bool IsEmptyParagraph(const TDoc& doc, int32_t paragraph) {
    const TPar* p = doc.GetParagraph(paragraph);
    // The mark counts as a character, so an empty paragraph has a count of 1.
    return p && p->CharCount() == 1;
}

TCharFormat FormatAtStart(const TDoc& doc, int32_t paragraph) {
    TCharFormat cf;
    doc.GetCharFormatAt({paragraph, 0, 0, 0}, cf);
    return cf;
}

TCharFormat FormatAtEnd(const TDoc& doc, int32_t paragraph) {
    const TPar* p = doc.GetParagraph(paragraph);
    TCharFormat cf;
    doc.GetCharFormatAt({paragraph, p ? std::max(0, p->CharCount() - 1) : 0, 0, 0}, cf);
    return cf;
}

} // namespace vel
