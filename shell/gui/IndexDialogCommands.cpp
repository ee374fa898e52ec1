/*
 * Handles the dialog commands that mark index entries and that insert or modify an index. Each
 * command takes the current command document, prepares an instruction string, lets a dialog edit
 * it, and hands the result to doc.Perform; the interface is refreshed only when that reports Done.
 * Between these steps the commands rely on the document's field index, which they mark dirty and
 * rebuild before they search it or count in it. For an index, the selection or caret decides which
 * field is edited, and the last instruction used for a new index is kept in the options.
 */
#include "shell/gui/IndexDialogCommands.h"

#include "core/Settings.h"
#include "dialogs/gui/IndexDlg.h"
#include "dialogs/gui/IndexEntryDlg.h"
#include "engine/model/CompoundFragment.h"
#include "engine/model/Document.h"
#include "engine/model/Field.h"
#include "engine/model/FieldCodes.h"
#include "engine/model/FieldIndex.h"
#include "engine/model/ObjectHandles.h"
#include "engine/ops/IndexCommands.h"
#include "engine/ops/Operation.h"
#include "shell/Command.h"
#include "shell/CommandSupport.h"
#include "ui/MessageBox.h"

#include <string>
#include <vector>

namespace vel {

namespace {

constexpr int32_t kNewIndexEntry = 5300;
constexpr int32_t kNewIndexEntryOfPage = 5301;
constexpr int32_t kInsertIndex = 5295;
constexpr int32_t kModifyIndex = 5330;

const char* const ExistingIndexQuestion =
    "This document already contains an index.\r\rClick \"Yes\" to modify the selected "
    "index.\r\rClick \"No\" to create a new index.";

// Strips spaces, tabs and no-break spaces (0xA0) from both ends and leaves inner blanks alone; a
// text of blanks only becomes empty.
std::u16string Trimmed(std::u16string_view text) {
    const auto blank = [](char16_t c) { return c == u' ' || c == u'\t' || c == 0xA0; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return std::u16string(text);
}

// The selection's first range when it lies in one paragraph, else the word at the caret.
std::u16string ProposedEntryText(TDoc& doc) {
    if (doc.HasSelection()) {
        const TDocRange range = doc.Selection->GetItem(0);
        // A range over several paragraphs gives no proposal, so the dialog then opens with an
        // empty entry text.
        if (range.Start.Par != range.End.Par) return {};
        return Trimmed(doc.GetRangeTextW(range, 0));
    }
    const TSpan word = doc.GetWordAt(doc.Caret);
    return word.Length > 0 ? Trimmed(doc.GetSpanTextW(word, 0)) : std::u16string();
}

// Both flags are reset first, so the count comes from a fresh scan and not from a list cached
// before the last change. Callers also use it just to refresh IndexEntries.
int32_t IndexEntryCount(TDoc& doc) {
    doc.FieldIndex.Dirty = true;
    doc.RebuildFieldIndex();
    doc.FieldIndex.IndexEntriesValid = false;
    doc.UpdateIndexEntryList();
    return static_cast<int32_t>(doc.FieldIndex.IndexEntries.size());
}

// The new entry, found by its instruction (the one at the place it was put, when several
// share it), becomes the document's current entry, and the index entries page is asked to
// bring it into view.
void MakeCurrentEntry(TDoc& doc, const std::u16string& instruction, const TDocPosition& at) {
    IndexEntryCount(doc);
    TField* found = nullptr;
    for (TField* f : doc.FieldIndex.IndexEntries) {
        if (f->Instruction != instruction) continue;
        // The first entry with the same instruction is only the fallback. With equal entries at
        // offsets 10 and 40 and the new one put at 40, the loop goes on to the second and stops
        // there.
        if (!found) found = f;
        if (TDocRange r; doc.GetFieldRange(f, r) && ComparePositions(r.Start, at) == 0) {
            found = f;
            break;
        }
    }
    doc.FieldIndex.CurrentIndexEntry = found ? found->Handle() : NO_HANDLE;
    // The complement marks the row as a request to scroll: 5 becomes -6, and 0 becomes -1. A value
    // already negative is a request still waiting, and a second complement would cancel it.
    int32_t& top = doc.FieldIndex.IndexEntriesTopRow;
    if (top >= 0) top = ~top;
}

void NewIndexEntry() {
    TDoc* document = GetCommandDocument();
    if (!document) return;
    TDoc& doc = *document;
    const std::u16string text = ProposedEntryText(doc);
    std::u16string instruction = u"XE \"" + EscapeFieldText(text) + u"\"";
    const int32_t result = ShowIndexEntryDialog(doc, instruction, 0);
    if (result == kIndexEntryMark) {
        // The place is worked out before Perform, which changes the document. A selection may run
        // backwards, so the earlier of its two ends is taken.
        TDocPosition at = doc.ClampPosition(doc.Caret);
        if (doc.HasSelection()) {
            const TDocRange first = doc.Selection->GetItem(0);
            at = ComparePositions(first.Start, first.End) <= 0 ? first.Start : first.End;
        }
        if (doc.Perform(otMarkIndexEntry, {&instruction}) != TPerformResult::Done) return;
        MakeCurrentEntry(doc, instruction, at);
    } else if (result == kIndexEntryMarkAll) {
        // The number reported is the difference between two full counts, one before and one after
        // the operation: 12 entries before and 17 after give 5.
        const int32_t before = IndexEntryCount(doc);
        std::vector<std::u16string> texts{text}, instructions{instruction};
        int32_t added = 0;
        if (doc.Perform(otMarkAllIndexEntries, {&texts, &instructions, &added}) !=
            TPerformResult::Done)
            return;
        ShowInfoMessage("New entries added: " + std::to_string(IndexEntryCount(doc) - before));
    } else {
        return;
    }
    RequestInterfaceUpdate();
}

// The last INDEX field of the document, or nullptr.
TField* LastIndexField(TDoc& doc) {
    // Rebuilt first, so that the field pointers walked from the back belong to the current
    // document.
    doc.RebuildFieldIndex();
    const std::vector<TField*>& fields = doc.FieldIndex.Fields;
    for (auto it = fields.rbegin(); it != fields.rend(); ++it)
        if ((*it)->Kind == fkField && (*it)->Type == ftIndex) return *it;
    return nullptr;
}

// Puts back what IndexCommand saved before it showed an existing index; without a selection, saved
// holds the caret as both ends.
void RestoreSelection(TDoc& doc, bool hadSelection, const TDocRange& range) {
    if (hadSelection)
        doc.SetSelection(range.Start.Par, range.Start.Offset, range.End.Par, range.End.Offset, 0);
    else
        doc.SetCaret(range.Start.Par, range.Start.Offset);
}

// Insert Index (5295) and Modify Index (5330): the dialog edits the instruction of the
// index at the selection, or of a new one, and the index is built again from it.
void IndexCommand(int32_t id) {
    TDoc* document = GetCommandDocument();
    if (!document) return;
    TDoc& doc = *document;
    std::u16string instruction = Options().Internal.INDEX_Instr;
    if (instruction.empty()) instruction = u"INDEX";
    doc.FieldIndex.Dirty = true;
    doc.RebuildFieldIndex();
    TField* index = nullptr;
    if (id == kModifyIndex) {
        // Clearing Valid makes CollectSelectedFields gather the fields again for the present
        // selection.
        doc.FieldIndex.Selected.Valid = false;
        doc.CollectSelectedFields(255);
        if (!doc.FieldIndex.Selected.Indexes.empty())
            index = doc.FieldIndex.Selected.Indexes.front();
        // Modify Index needs an index at the selection and ends silently without one, while Insert
        // Index goes on to look for others.
        if (!index) return;
    } else {
        const bool hadSelection = doc.HasSelection();
        const TDocRange saved =
            hadSelection ? doc.Selection->GetItem(0) : TDocRange{doc.Caret, doc.Caret};
        index = FindIndexFieldAt(doc, doc.ClampPosition(saved.Start));
        if (!index) {
            if (TField* existing = LastIndexField(doc)) {
                TDocRange range;
                if (doc.GetFieldRange(existing, range)) {
                    // The index found is selected before the question, so that the user sees which
                    // one "Yes" would modify.
                    doc.SetSelection(range.Start.Par, range.Start.Offset, range.End.Par,
                                     range.End.Offset, 0);
                    const uint16_t answer =
                        ShowMessageBox(ExistingIndexQuestion, mtConfirmation,
                                       ButtonBit(mbYes) | ButtonBit(mbNo) | ButtonBit(mbCancel));
                    if (answer == mrYes) {
                        index = existing;
                    } else {
                        RestoreSelection(doc, hadSelection, saved);
                        // Only "No" goes on, with index still null, to create a new one at the
                        // restored place. Cancel ends the command with the selection as it was.
                        if (answer != mrNo) return;
                    }
                }
            }
        }
    }
    TDocRange range;
    // An index whose range can't be found is treated as none, so the default instruction and the
    // caret are used instead.
    if (index && doc.GetFieldRange(index, range))
        instruction = index->Instruction;
    else
        index = nullptr;
    const TDocPosition at = index ? range.Start : doc.ClampPosition(doc.Caret);
    const bool outsideTables = doc.GetTableRow(at.Par) == nullptr;
    if (!EditIndexField(doc, instruction, outsideTables)) return;
    if (index) {
        // The operation receives only the instruction as its argument, so the caret is first set
        // to the start of the index with no selection left.
        doc.ClearSelection(0);
        doc.SetCaret(range.Start.Par, range.Start.Offset);
    }
    if (doc.Perform(otIndexGenerate, {&instruction}) != TPerformResult::Done) return;
    // Only a new index changes the default for the next one; editing an existing index leaves the
    // stored instruction alone.
    if (!index) Options().Internal.INDEX_Instr = instruction;
    RequestInterfaceUpdate();
}

} // namespace

void RegisterIndexDialogCommands(TCommandManager& manager) {
    for (int32_t id : {kNewIndexEntry, kNewIndexEntryOfPage})
        manager.RegisterHandler({id, id, [](int32_t) { NewIndexEntry(); }, {}});
    // The number is passed on because IndexCommand branches on it; the two entry commands above
    // behave alike and drop it.
    for (int32_t id : {kInsertIndex, kModifyIndex})
        manager.RegisterHandler({id, id, [](int32_t id) { IndexCommand(id); }, {}});
}

} // namespace vel
