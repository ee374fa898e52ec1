#include "engine/ops/TableFormat.h"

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

void FormatRowsCommand(TDoc& doc, const TOpParams& params) {
    const TRowFormatRequest* given = params.Get<TRowFormatRequest>(0);
    if (!given || given->Rows.empty() || given->Rows.size() != given->Formats.size()) return;
    for (const TTableRow* row : given->Rows)
        if (!row) return;
    TRowFormatRequest request = *given;
    SnapRowsToColumnGrid(doc, request);
    doc.FormatRows(request.Rows, request.Formats, request.TableParagraph);
}

} // namespace vel
