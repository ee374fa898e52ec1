#include "engine/ops/TableFormat.h"

#include "engine/model/CompoundFragment.h"
#include "engine/model/DocHelpers.h"
#include "engine/model/Document.h"
#include "engine/model/OpParams.h"

namespace vel {

void SnapRowsToColumnGrid(const TDoc& doc, TRowFormatRequest& request) {
    const std::vector<int32_t> grid = doc.GetTableColumnGrid(request.TableParagraph, true);
    if (grid.empty()) return;
    for (TRowFormat& format : request.Formats) {
        format.LeftEdge = SnapToNearValue(format.LeftEdge, grid);
        const int32_t cells = std::clamp(format.CellCount, 0, MAX_ROW_CELLS);
        for (int32_t c = 0; c < cells; ++c) {
            TCellRecord& cell = format.Cells[static_cast<size_t>(c)];
            cell.RightEdge = SnapToNearValue(cell.RightEdge, grid);
        }
    }
}

namespace {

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
    TRowFormatRequest request = *given;
    if (request.Alignment >= 0) AlignCellParagraphs(doc, request.Alignment);
    SnapRowsToColumnGrid(doc, request);
    doc.FormatRows(request.Rows, request.Formats, request.TableParagraph);
}

} // namespace vel
