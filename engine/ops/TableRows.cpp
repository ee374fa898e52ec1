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
    std::vector<size_t> kept;
    std::vector<TTableRow*> changedRows;
    for (size_t r = 0; r < count; ++r)
        if (rows[r] && (percent || changes(r))) {
            kept.push_back(r);
            changedRows.push_back(rows[r]);
        }
    // A record is several kilobytes: when every row changes, as "Set all" on a long table
    // does, the records given serve as they are instead of being copied.
    std::vector<TRowFormat> changedFormats;
    if (kept.size() != formats.size()) {
        changedFormats.reserve(kept.size());
        for (size_t r : kept)
            changedFormats.push_back(formats[r]);
    }
    auto step = std::make_unique<TFormatRowsOperation>(
        this, changedRows, changedRows.size() == formats.size() ? formats : changedFormats,
        tableParagraph);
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
