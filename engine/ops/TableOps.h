#pragma once
// The table operations as TDoc::Perform runs them, with their parameters checked whoever
// performs them: sizes outside the limits a row record and the dialogs keep change nothing.

namespace vel {

class TDoc;
class TOpParams;

// p0 rows (1..16384), p1 columns (1..63), p2 join with the table above (AutoCorrect), p3 a
// std::vector<TRowFormat> of one record per row (optional).
void InsertTableCommand(TDoc& doc, const TOpParams& params);
void MergeCellsCommand(TDoc& doc, const TOpParams& params);
// p0 columns, p1 rows (1..63 each); without them the counts last chosen in the dialog.
void SplitCellsCommand(TDoc& doc, const TOpParams& params);
void SplitTableCommand(TDoc& doc, const TOpParams& params);
// p0 the kind: 0 shift cells up, 1 shift cells left, 2 whole rows, 3 the table.
void DeleteTableCellsCommand(TDoc& doc, const TOpParams& params);
void EqualizeRowHeightsCommand(TDoc& doc, const TOpParams& params);
void EqualizeColumnWidthsCommand(TDoc& doc, const TOpParams& params);
void InsertRowOrColumnCommand(TDoc& doc, const TOpParams& params);
void InsertRowsAboveCommand(TDoc& doc, const TOpParams& params);
void InsertRowsBelowCommand(TDoc& doc, const TOpParams& params);
void InsertColumnsLeftCommand(TDoc& doc, const TOpParams& params);
void InsertColumnsRightCommand(TDoc& doc, const TOpParams& params);
// p0 the kind: 0 shift cells right, 1 shift cells down.
void InsertCellsCommand(TDoc& doc, const TOpParams& params);
// p0 the first paragraph of a row that follows another.
void AlignTableWithPreviousCommand(TDoc& doc, const TOpParams& params);
// p0 the separator (2 paragraphs, 9 tabs, 44 commas, or a character); without it the one
// last chosen in the dialog.
void ConvertTableToTextCommand(TDoc& doc, const TOpParams& params);
// p0 columns (1..63), p1 rows, p2 the separator.
void ConvertTextToTableCommand(TDoc& doc, const TOpParams& params);

} // namespace vel
