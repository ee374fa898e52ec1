#pragma once
// otFormatRows, "format table": new records for some rows of one table as one undo step.
// The drags of the document window and the table commands hand their rows and the wanted
// records over in one request; undo puts the old records back.

#include "engine/model/TableRow.h"

#include <cstdint>
#include <vector>

namespace vel {

class TDoc;
class TOpParams;

struct TRowFormatRequest {
    std::vector<TTableRow*> Rows;
    std::vector<TRowFormat> Formats; // one per row, in the same order
    int32_t TableParagraph = 0;      // any paragraph of the table
    // A paragraph alignment for the selected cells' paragraphs (the caret's cell without a
    // selection), or -1 for none.
    int32_t Alignment = -1;
};

// The command of otFormatRows: p0 the request (a TRowFormatRequest). Before the records are
// compared with the current ones, every left edge and every cell's right edge within 3 twips
// of an edge of the table's column grid is put on that edge, so that a drag never leaves
// hairline columns beside the others. Equal records record nothing.
void FormatRowsCommand(TDoc& doc, const TOpParams& params);

} // namespace vel
