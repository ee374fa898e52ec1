/*
 * Turns parameter lists into calls on TDoc, which does the actual table editing. Commands with
 * parameters read them as 64-bit numbers, test them with InRange and narrow them only then; a
 * failed test returns before the document is touched. The others forward directly, with fixed
 * arguments where one TDoc method serves two directions. No state is kept here, but two commands
 * fall back on the remembered options.
 */
#include "engine/ops/TableOps.h"

#include "core/Settings.h"
#include "engine/model/Document.h"
#include "engine/model/OpParams.h"
#include "engine/model/TableRow.h"

#include <algorithm>
#include <vector>

namespace vel {

namespace {

// Both ends count as inside. It takes 64-bit values so that the test comes before any cast:
// 4294967297 rows would narrow to 1 and pass afterwards.
bool InRange(int64_t value, int64_t low, int64_t high) {
    return value >= low && value <= high;
}

} // namespace

void InsertTableCommand(TDoc& doc, const TOpParams& p) {
    const int64_t rows = p.Int(0, 0), columns = p.Int(1, 0);
    // A missing count reads as 0 and fails here, so both sizes must be given.
    if (!InRange(rows, 1, 16384) || !InRange(columns, 1, MAX_ROW_CELLS)) return;
    doc.InsertTable(static_cast<int32_t>(rows), static_cast<int32_t>(columns), p.Int(2, 0) != 0,
                    p.Get<std::vector<TRowFormat>>(3));
}

void MergeCellsCommand(TDoc& doc, const TOpParams&) {
    doc.MergeCells();
}

// Columns come first here, while InsertTableCommand takes rows first.
void SplitCellsCommand(TDoc& doc, const TOpParams& p) {
    const TInternalOptions& remembered = Options().Internal;
    const int64_t columns = p.Int(0, remembered.SplitCellsCols);
    const int64_t rows = p.Int(1, remembered.SplitCellsRows);
    // Remembered counts pass the same test as given ones.
    if (!InRange(columns, 1, MAX_ROW_CELLS) || !InRange(rows, 1, MAX_ROW_CELLS)) return;
    doc.SplitCells(static_cast<int32_t>(columns), static_cast<int32_t>(rows));
}

void SplitTableCommand(TDoc& doc, const TOpParams&) {
    doc.SplitTable();
}

void DeleteTableCellsCommand(TDoc& doc, const TOpParams& p) {
    // The default -1 lies outside the range, so a missing kind deletes nothing.
    const int64_t kind = p.Int(0, -1);
    if (InRange(kind, 0, 3)) doc.DeleteTableCells(static_cast<uint8_t>(kind));
}

void EqualizeRowHeightsCommand(TDoc& doc, const TOpParams&) {
    doc.EqualizeRowHeights();
}

void EqualizeColumnWidthsCommand(TDoc& doc, const TOpParams&) {
    doc.EqualizeColumnWidths();
}

void InsertRowOrColumnCommand(TDoc& doc, const TOpParams&) {
    doc.InsertRowOrColumn();
}

void InsertRowsAboveCommand(TDoc& doc, const TOpParams&) {
    doc.InsertRows(true);
}

void InsertRowsBelowCommand(TDoc& doc, const TOpParams&) {
    doc.InsertRows(false);
}

void InsertColumnsLeftCommand(TDoc& doc, const TOpParams&) {
    doc.InsertColumns(true, nullptr, false);
}

void InsertColumnsRightCommand(TDoc& doc, const TOpParams&) {
    doc.InsertColumns(false, nullptr, false);
}

void InsertCellsCommand(TDoc& doc, const TOpParams& p) {
    const int64_t kind = p.Int(0, -1);
    if (InRange(kind, 0, 1)) doc.InsertCells(static_cast<uint8_t>(kind));
}

void AlignTableWithPreviousCommand(TDoc& doc, const TOpParams& p) {
    const int64_t paragraph = p.Int(0, -1);
    // The upper bound follows the current paragraph count: with 10 paragraphs, 9 passes and 10 is
    // ignored.
    if (InRange(paragraph, 0, doc.ParagraphCount() - 1))
        doc.AlignTableWithPrevious(static_cast<int32_t>(paragraph));
}

void ConvertTableToTextCommand(TDoc& doc, const TOpParams& p) {
    int64_t separator = p.Int(0, Options().Internal.TableToText_CellSep);
    if (!InRange(separator, 0, 255)) return;
    // Control codes other than 2 become tabs: 13 turns into 9, while 44 stays.
    if (separator != 2 && separator < 32) separator = 9;
    doc.ConvertTableToText(static_cast<int32_t>(separator));
}

void ConvertTextToTableCommand(TDoc& doc, const TOpParams& p) {
    const int64_t columns = p.Int(0, 0), rows = p.Int(1, 0);
    int64_t separator = p.Int(2, 2);
    if (!InRange(columns, 1, MAX_ROW_CELLS) || !InRange(rows, 1, INT32_MAX) ||
        !InRange(separator, 0, 255))
        return;
    // The fallback is the reverse of ConvertTableToTextCommand: here 9 is kept and other codes
    // below 32 become 2.
    if (separator != 9 && separator < 32) separator = 2;
    doc.ConvertTextToTable(static_cast<int32_t>(columns), static_cast<int32_t>(rows),
                           static_cast<int32_t>(separator));
}

} // namespace vel
