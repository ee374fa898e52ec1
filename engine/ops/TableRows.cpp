// Table row records changed as one undo step. Every command that changes rows goes through
// FormatRows, so that equal records record nothing and undo restores exactly what changed.

#include "engine/model/CompoundFragment.h"
#include "engine/model/Document.h"
#include "engine/model/TableRow.h"
#include "engine/ops/UndoSteps.h"

#include <algorithm>

namespace vel {

void TDoc::FormatRows(const std::vector<TTableRow*>& rows, const std::vector<TRowFormat>& formats,
                      int32_t tableParagraph) {
    // Only the rows whose format changes are kept, undone and laid out again: putting a long
    // table right after one row is added touches that row, not the thousand around it. Rows
    // sized in percent take the table's width from every row given, so there they all stay.
    const size_t count = std::min(rows.size(), formats.size());
    auto changes = [&](size_t r) { return rows[r] && !(rows[r]->Format == formats[r]); };
    bool any = false, percent = false;
    for (size_t r = 0; r < count; ++r) {
        any = any || changes(r);
        percent = percent || (rows[r] && rows[r]->Format.PreferredWidth != 0);
    }
    if (!any) return;
    std::vector<TTableRow*> changedRows;
    std::vector<TRowFormat> changedFormats;
    for (size_t r = 0; r < count; ++r)
        if (rows[r] && (percent || changes(r))) {
            changedRows.push_back(rows[r]);
            changedFormats.push_back(formats[r]);
        }
    auto step =
        std::make_unique<TFormatRowsOperation>(this, changedRows, changedFormats, tableParagraph);
    step->Redo();
    AddSubOperation(std::move(step));
    for (TTableRow* row : changedRows)
        row->Dirty = 1;
    ClearTableCache();
    TPostActions& actions = GetPostActions();
    actions.Caret = Caret;
    actions.Selection->Assign(*Selection);
    // The table properties dialog asks for the table to be put right after its records.
    if (Flag(flNormalizeAfterFormatRows)) NormalizeTable(tableParagraph);
}

} // namespace vel
