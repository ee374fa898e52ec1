// Table row records changed as one undo step. Every command that changes rows goes through
// FormatRows, so that equal records record nothing and undo restores exactly what changed.

#include "engine/model/CompoundFragment.h"
#include "engine/model/Document.h"
#include "engine/model/TableRow.h"
#include "engine/ops/UndoSteps.h"

namespace vel {

void TDoc::FormatRows(const std::vector<TTableRow*>& rows, const std::vector<TRowFormat>& formats,
                      int32_t tableParagraph) {
    bool changes = false;
    for (size_t r = 0; r < rows.size() && r < formats.size() && !changes; ++r)
        changes = rows[r] && !(rows[r]->Format == formats[r]);
    if (!changes) return;
    auto step = std::make_unique<TFormatRowsOperation>(this, rows, formats, tableParagraph);
    step->Redo();
    AddSubOperation(std::move(step));
    for (TTableRow* row : rows)
        if (row) row->Dirty = 1;
    ClearTableCache();
    TPostActions& actions = GetPostActions();
    actions.Caret = Caret;
    actions.Selection->Assign(*Selection);
    // The table properties dialog asks for the table to be put right after its records.
    if (Flag(flNormalizeAfterFormatRows)) NormalizeTable(tableParagraph);
}

} // namespace vel
