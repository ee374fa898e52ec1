#include "engine/ops/TableFormat.h"

#include "engine/model/CompoundFragment.h"
#include "engine/model/DocHelpers.h"
#include "engine/model/Document.h"
#include "engine/model/OpParams.h"

namespace vel {

namespace {

// Calls `edge` with each left edge and each cell's right edge of the records, until it says
// to stop.
template <class Formats, class Edge> void ForEachRowEdge(Formats& formats, Edge&& edge) {
    for (auto& format : formats) {
        if (!edge(format.LeftEdge)) return;
        const int32_t cells = std::clamp(format.CellCount, 0, MAX_ROW_CELLS);
        for (int32_t c = 0; c < cells; ++c)
            if (!edge(format.Cells[static_cast<size_t>(c)].RightEdge)) return;
    }
}

bool SnapMovesAnEdge(const std::vector<TRowFormat>& formats, const std::vector<int32_t>& grid) {
    bool moves = false;
    ForEachRowEdge(formats, [&](int32_t value) {
        moves = SnapToNearValue(value, grid) != value;
        return !moves;
    });
    return moves;
}

void SnapEdges(std::vector<TRowFormat>& formats, const std::vector<int32_t>& grid) {
    ForEachRowEdge(formats, [&](int32_t& value) {
        value = SnapToNearValue(value, grid);
        return true;
    });
}

// The selection's paragraphs without the table's row ends, or the caret's cell, take the
// paragraph alignment.
void AlignCellParagraphs(TDoc& doc, int32_t alignment) {
    TParFormat request = UndefinedParFormat;
    request[paAlignment] = alignment;
    if (!doc.HasSelection()) {
        TDocRange cell;
        if (doc.GetCellRange(doc.Caret.Par, cell)) doc.FormatParagraphs(nullptr, &cell, request);
        return;
    }
    TPooledFragment ranges;
    ranges->Assign(*doc.Selection);
    TDocRange table;
    if (doc.GetTableRange(doc.Selection->GetItem(0).Start.Par, table)) {
        TPooledFragment rowEnds;
        rowEnds->SetCount(0);
        for (int32_t p = table.Start.Par; p <= table.End.Par; ++p)
            if (doc.IsRowEndParagraph(p))
                rowEnds->Insert(rowEnds->GetCount(), {{p, 0, 0, 0}, {p, 1, 0, 0}});
        if (rowEnds->GetCount() > 0) ranges->Subtract(*rowEnds);
    }
    doc.FormatParagraphs(ranges.get(), nullptr, request);
}

} // namespace

void FormatRowsCommand(TDoc& doc, const TOpParams& params) {
    const TRowFormatRequest* given = params.Get<TRowFormatRequest>(0);
    if (!given || given->Rows.empty() || given->Rows.size() != given->Formats.size()) return;
    for (const TTableRow* row : given->Rows)
        if (!row) return;
    if (given->Alignment >= 0) AlignCellParagraphs(doc, given->Alignment);
    // The records of a long table come to megabytes: they are copied only when snapping
    // moves an edge, which a dialog's whole-table change seldom does.
    const std::vector<int32_t> grid = doc.GetTableColumnGrid(given->TableParagraph, true);
    if (grid.empty() || !SnapMovesAnEdge(given->Formats, grid)) {
        doc.FormatRows(given->Rows, given->Formats, given->TableParagraph);
        return;
    }
    std::vector<TRowFormat> snapped = given->Formats;
    SnapEdges(snapped, grid);
    doc.FormatRows(given->Rows, snapped, given->TableParagraph);
}

} // namespace vel
