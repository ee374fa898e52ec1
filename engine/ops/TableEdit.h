#pragma once
// What the table commands share: a map of a table's rows and cells as paragraph indices
// (taken again after every structural step, since indices move), the text of new cells and
// rows in the transfer form that InsertRunBuffer takes, and the small text steps the
// commands build from (whole paragraphs out, a cell's mark exchanged).

#include "engine/model/Formats.h"
#include "engine/model/TableRow.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vel {

class TDoc;
class TMemory;
struct THeldObjects;

// One cell: its first and last paragraph (the last ends with the cell's mark).
struct TCellPars {
    int32_t First = 0;
    int32_t Last = 0;
};

struct TRowMap {
    TTableRow* Row = nullptr;
    int32_t First = 0; // the row's first paragraph
    int32_t End = 0;   // its row-end paragraph
    std::vector<TCellPars> Cells;
};

struct TTableMap {
    int32_t First = -1; // first and last paragraph of the table
    int32_t Last = -1;
    std::vector<TRowMap> Rows;
    // The index of the row that holds the paragraph; -1 outside the table.
    int32_t RowOf(int32_t paragraph) const;
    // The index of the paragraph's cell in its row (the row end: the cell count); -1 outside.
    int32_t CellOf(int32_t paragraph) const;
};

// False (and an empty map) outside tables and for a table without a row end.
bool MapTable(const TDoc& doc, int32_t paragraph, TTableMap& out);

// A cell continues a vertical merge.
inline bool IsContinuation(const TCellRecord& cell) {
    return cell.Merged && !cell.MergeFirst;
}
// The index of the row's cell whose right edge equals the edge within the tolerance; -1.
int32_t CellWithRightEdge(const TRowFormat& row, int32_t rightEdge);
int32_t LeftEdgeOf(const TRowFormat& row, int32_t cell);

// The text width of the section that holds the paragraph (twips): the width of a new table.
int32_t TextWidthAt(const TDoc& doc, int32_t paragraph);

// The record of a new row of `cells` cells spread evenly from `left` over `width`, borders
// single and 1/2 pt, 108-twip side margins, 100 % preferred width.
TRowFormat NewRowTemplate(int32_t cells, int32_t left, int32_t width);

// The record of new row r of `rows` with `columns` cells over `width` twips: the new-row
// template, with the row and cell values of the default table (`defaults`, its rows) where
// it has rows: alignment, left edge and preferred width from its first row, the rest from
// its first row for the first, its last for the last, else the row of the same index (at
// most its last but one); cells likewise.
TRowFormat DefaultRowRecord(const std::vector<std::unique_ptr<TTableRow>>& defaults, int32_t r,
                            int32_t rows, int32_t columns, int32_t width);

// Transfer paragraphs: an empty cell (its mark a cell end) or an empty ordinary paragraph,
// and a row end carrying the row.
void AppendEmptyParagraph(TMemory& runs, const TCharFormat& cf, const TParFormat& pf, bool cellEnd);
void AppendRowEnd(TMemory& runs, const TTableRow& row, const TCharFormat& cf);
// The paragraph's format fit for a cell: in the table, no keep or page-break flags.
TParFormat CellParFormat(TParFormat format);

// The runs go in before the paragraph's start (or at the position) as one text step.
void InsertParagraphs(TDoc& doc, const TMemory& runs, int32_t parMarks, int32_t paragraph,
                      THeldObjects* held = nullptr);
// A paragraph break at the position: the text before it becomes a paragraph of the format
// given, ended by a cell end or an ordinary mark.
void InsertBreakAt(TDoc& doc, int32_t paragraph, int32_t offset, const TParFormat& format,
                   bool cellEnd);
// Paragraphs first..last (whole, marks and row records included) leave the document as one
// text step.
void RemoveParagraphs(TDoc& doc, int32_t first, int32_t last);
// The paragraph's final mark becomes a cell end or an ordinary paragraph mark.
void SetParagraphEnd(TDoc& doc, int32_t paragraph, bool cellEnd);
// The paragraph holds nothing but its mark.
bool IsEmptyParagraph(const TDoc& doc, int32_t paragraph);
// The character format at the start and at the end (before the mark) of a paragraph.
TCharFormat FormatAtStart(const TDoc& doc, int32_t paragraph);
TCharFormat FormatAtEnd(const TDoc& doc, int32_t paragraph);

// The default table ("Default Table.rtf"): the formats of one of its cells, those of the
// cell's first paragraph and of the character at its start.
struct TDefaultCellFormat {
    TParFormat Par;
    TCharFormat Char;
};
// An open document by file name, nullptr when none is open; the shell installs it.
using TFindOpenDocumentFunc = TDoc* (*)(const std::string& fileName);
void SetFindOpenDocumentFunc(TFindOpenDocumentFunc func);
// The row records of the default table document's first table (the open document when it is
// open, else the file); empty when there is none or it cannot be read. `cellFormats`, when
// given, receives one entry per cell of the rows, in order.
std::vector<std::unique_ptr<TTableRow>>
LoadDefaultTableFormat(std::vector<TDefaultCellFormat>* cellFormats);

} // namespace vel
