#pragma once
// What every table test checks after an operation, its undo and its redo: the invariants of
// the table model (every continuation under a merged cell with the same right edge, edges on
// the table's grid, header rows only at the top, at most 63 cells, a record for every row
// end whose cell count is the row's cells), and an operation that undoes to the document it
// started from and redoes to the one it made.

#include "engine/model/DocHelpers.h"
#include "engine/model/Paragraph.h"
#include "engine/model/RunBuffer.h"
#include "engine/model/TableQueries.h"
#include "tests/engine/EditFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace vel::test {

// Empty when every table of the document keeps the invariants; else what is wrong, and where.
inline std::string CheckTableInvariants(const TDoc& doc) {
    const std::string buffers = CheckRunBuffers(doc);
    if (!buffers.empty()) return buffers;
    std::string out;
    auto fail = [&](int32_t paragraph, const std::string& what) {
        out += "paragraph " + std::to_string(paragraph) + ": " + what + "\n";
    };
    int32_t p = 0;
    while (p < doc.ParagraphCount()) {
        TDocRange table;
        if (!doc.GetTableRange(p, table)) {
            ++p;
            continue;
        }
        std::vector<const TTableRow*> rows;
        int32_t cellParagraphs = 0;
        for (int32_t i = table.Start.Par; i <= table.End.Par; ++i) {
            const TPar& par = *doc.GetParagraph(i);
            const uint8_t last = par.CharCount() ? par.Companion.Bytes()[par.CharCount() - 1] : 0;
            if (last == scCellEnd) ++cellParagraphs;
            if (last != scRowEnd) continue;
            const TTableRow* row = doc.GetTableRow(i);
            if (!row) {
                fail(i, "row end without a row");
                break;
            }
            if (row->Format.CellCount < 1 || row->Format.CellCount > MAX_ROW_CELLS)
                fail(i, "cell count " + std::to_string(row->Format.CellCount));
            if (row->Format.CellCount != cellParagraphs)
                fail(i, std::to_string(cellParagraphs) + " cells, record says " +
                            std::to_string(row->Format.CellCount));
            cellParagraphs = 0;
            rows.push_back(row);
        }
        if (table.End.Par >= doc.ParagraphCount() - 1 || !doc.IsRowEndParagraph(table.End.Par))
            fail(table.End.Par, "the table does not end with a row end followed by a paragraph");
        std::vector<TTableRow*> mutableRows;
        for (const TTableRow* r : rows)
            mutableRows.push_back(const_cast<TTableRow*>(r));
        const std::vector<int32_t> grid = TableColumnGrid(mutableRows, true);
        bool headerRun = true;
        for (size_t r = 0; r < rows.size(); ++r) {
            const TRowFormat& f = rows[r]->Format;
            const std::string at =
                "row " + std::to_string(r) + " of the table at " + std::to_string(table.Start.Par);
            if (std::find(grid.begin(), grid.end(), f.LeftEdge) == grid.end())
                out += at + ": left edge off the grid\n";
            if (!f.HeadingRow) headerRun = false;
            if (f.HeadingRow && !headerRun) out += at + ": a header row below a body row\n";
            const int32_t cells = std::clamp(f.CellCount, 0, MAX_ROW_CELLS);
            for (int32_t c = 0; c < cells; ++c) {
                const TCellRecord& cell = f.Cells[static_cast<size_t>(c)];
                if (std::find(grid.begin(), grid.end(), cell.RightEdge) == grid.end())
                    out += at + " cell " + std::to_string(c) + ": edge off the grid\n";
                if (c > 0 && cell.RightEdge <= f.Cells[static_cast<size_t>(c - 1)].RightEdge)
                    out += at + " cell " + std::to_string(c) + ": edges out of order\n";
                if (!cell.Merged || cell.MergeFirst) continue;
                bool under = false;
                if (r > 0) {
                    const TRowFormat& above = rows[r - 1]->Format;
                    for (int32_t k = 0; k < above.CellCount && !under; ++k)
                        under = above.Cells[static_cast<size_t>(k)].Merged &&
                                EqualWithTolerance(above.Cells[static_cast<size_t>(k)].RightEdge,
                                                   cell.RightEdge);
                }
                if (!under)
                    out += at + " cell " + std::to_string(c) + ": a continuation without a start\n";
            }
        }
        p = table.End.Par + 1;
    }
    return out;
}

class TableEditTest : public EditTest {
protected:
    // A row of empty-or-text cells of the given widths (twips, from 0).
    TTableRow* RowOf(std::initializer_list<std::string_view> cells, int32_t width = 1440) {
        TTableRow* row = Row(cells);
        for (int32_t c = 0; c < row->Format.CellCount; ++c)
            row->Format.Cells[static_cast<size_t>(c)].RightEdge = width * (c + 1);
        return row;
    }
    // The main story as text: cells end with '|', rows with '#', paragraphs with '/'.
    std::string Shape() const {
        std::string out;
        for (int32_t i = 0; i < doc.StoryCounts[0]; ++i) {
            for (uint8_t c : doc.GetParagraph(i)->Companion.View()) {
                if (c == scCellEnd)
                    out += '|';
                else if (c == scRowEnd)
                    out += '#';
                else if (c == scParagraphMark)
                    out += '/';
                else if (c == scTab)
                    out += "\\t";
                else
                    out += c >= 32 ? static_cast<char>(c) : '^';
            }
        }
        return out;
    }
    // Performs the operation and checks the invariants after it, after its undo (which must
    // give back the document as it was) and after its redo (the document it made). A table
    // read from a file need not keep them before an operation: the checks then wait for the
    // operations that put a table right.
    TPerformResult PerformChecked(uint8_t type, const TOpParams& params = {}) {
        const std::string before = ModelDump(doc);
        const bool valid = CheckTableInvariants(doc).empty();
        const TPerformResult result = doc.Perform(type, params);
        if (valid) {
            EXPECT_EQ(CheckTableInvariants(doc), "") << "after operation " << int(type);
        }
        if (result != TPerformResult::Done) {
            EXPECT_EQ(ModelDump(doc), before) << "operation " << int(type) << " did nothing";
            return result;
        }
        const std::string after = ModelDump(doc);
        doc.Undo(true);
        EXPECT_EQ(ModelDump(doc), before) << "undo of operation " << int(type);
        if (valid) {
            EXPECT_EQ(CheckTableInvariants(doc), "") << "after undo of " << int(type);
        }
        doc.Redo();
        EXPECT_EQ(ModelDump(doc), after) << "redo of operation " << int(type);
        if (valid) {
            EXPECT_EQ(CheckTableInvariants(doc), "") << "after redo of " << int(type);
        }
        EXPECT_EQ(CheckRunBuffers(doc), "") << "after redo of " << int(type);
        return result;
    }
    int32_t Cells(int32_t paragraph) const {
        const TTableRow* row = doc.GetTableRow(paragraph);
        return row ? row->Format.CellCount : -1;
    }
};

} // namespace vel::test
