/*
 * Turns the document's XE fields into list rows, picks the row to highlight for the caret, and
 * deletes or rewrites entries. A row keeps a handle and a copied instruction, never a pointer, so
 * it can outlast its field and goes through IndexEntryOfRow before the field is touched. Both
 * commands run through TDoc::Perform and then clear IndexEntriesValid, so rows built earlier are
 * stale and BuildIndexRows has to run again.
 */
#include "panels/IndexPage.h"

#include "core/Languages.h"
#include "engine/model/Document.h"
#include "engine/model/Field.h"
#include "engine/model/FieldCodes.h"
#include "engine/model/FieldIndex.h"
#include "engine/ops/Operation.h"

#include <algorithm>

namespace vel {

namespace {

constexpr uint8_t kIndexUndoName = 64;

std::u16string Quoted(std::u16string_view pattern, std::u16string_view text) {
    std::u16string out(pattern);
    out += u'"';
    out += text;
    out += u'"';
    return out;
}

} // namespace

// A cross-reference hides a bookmark when both are given. Entry Cats with bookmark b1 and bold
// gives Cats, "\r", then (page range - bookmark "b1", bold); an entry with no details gets no
// second line.
std::u16string IndexEntryDisplayText(std::u16string_view instruction) {
    TXEOptions options;
    ParseXEField(instruction, options);
    std::u16string detail;
    if (!options.CrossReference.empty())
        detail = Quoted(u"cross-reference: ", options.CrossReference);
    else if (!options.Bookmark.empty())
        detail = Quoted(u"page range - bookmark ", Utf8ToWide(options.Bookmark));
    const char16_t* format = options.Bold && options.Italic ? u"bold & italic"
                             : options.Bold                 ? u"bold"
                             : options.Italic               ? u"italic"
                                                            : nullptr;
    if (format) {
        if (!detail.empty()) detail += u", ";
        detail += format;
    }
    std::u16string text = options.Entry;
    if (!detail.empty()) text += u"\r(" + detail + u")";
    return text;
}

// The update has to come first, since the loop copies IndexEntries just as it finds them, order
// included.
std::vector<TIndexRow> BuildIndexRows(TDoc& doc) {
    doc.UpdateIndexEntryList();
    std::vector<TIndexRow> rows;
    rows.reserve(doc.FieldIndex.IndexEntries.size());
    for (TField* field : doc.FieldIndex.IndexEntries)
        rows.push_back(
            {field->Instruction, field->Handle(), IndexEntryDisplayText(field->Instruction)});
    return rows;
}

// Display is left out because it is derived from Instruction alone. The same entries in another
// order count as different.
bool SameIndexRows(const std::vector<TIndexRow>& a, const std::vector<TIndexRow>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].Field != b[i].Field || a[i].Instruction != b[i].Instruction) return false;
    return true;
}

TField* IndexEntryOfRow(TDoc& doc, const TIndexRow& row) {
    TField* field = TField::ResolveFor(row.Field, &doc).Own();
    // An undo record may keep a removed entry alive: only one in the text counts.
    TDocRange range;
    return field && field->IsXE() && doc.GetFieldRange(field, range) ? field : nullptr;
}

THighlightedRow HighlightedIndexRow(TDoc& doc, const std::vector<TIndexRow>& rows,
                                    THandle current) {
    THighlightedRow result;
    if (rows.empty()) return result;
    if (current != NO_HANDLE)
        for (size_t i = 0; i < rows.size(); ++i)
            if (rows[i].Field == current) {
                result.Row = static_cast<int32_t>(i);
                return result;
            }
    // From here the current entry is not listed. With entries at 5, 20 and 12 and the caret at 15,
    // row 0 is taken first, row 1 becomes the one after, and row 2 replaces row 0 because 12 is
    // nearer.
    result.Reposition = true;
    // The rows may be sorted by text: positions are compared, not row numbers.
    int32_t before = -1, after = -1;
    const TField* beforeField = nullptr;
    const TField* afterField = nullptr;
    for (size_t i = 0; i < rows.size(); ++i) {
        const TField* f = IndexEntryOfRow(doc, rows[i]);
        if (!f) continue;
        if (ComparePositions(f->Start, doc.Caret) <= 0) {
            if (!beforeField || ComparePositions(f->Start, beforeField->Start) >= 0) {
                beforeField = f;
                before = static_cast<int32_t>(i);
            }
        } else if (!afterField || ComparePositions(f->Start, afterField->Start) < 0) {
            afterField = f;
            after = static_cast<int32_t>(i);
        }
    }
    // Row 0 is the last resort, when no row resolves to a field still in the text.
    result.Row = before >= 0 ? before : after >= 0 ? after : 0;
    return result;
}

bool DeleteIndexEntries(TDoc& doc, const std::vector<TField*>& fields) {
    if (fields.empty()) return false;
    std::vector<TField*> list = fields;
    // The remove operation takes its fields in document order, whatever order the rows had.
    doc.RebuildFieldIndex();
    // The comparison dereferences its fields, so the caller must pass no null pointers.
    std::sort(list.begin(), list.end(), [](const TField* a, const TField* b) {
        return ComparePositions(a->Start, b->Start) < 0;
    });
    doc.UndoNameOverride = kIndexUndoName;
    const TPerformResult result = doc.Perform(otRemoveFields, {&list});
    // Both marks are set even when Perform fails, which costs at most a rebuild.
    doc.FieldIndex.Dirty = true;
    doc.FieldIndex.IndexEntriesValid = false;
    return result == TPerformResult::Done || result == TPerformResult::NotRecorded;
}

bool ChangeIndexEntry(TDoc& doc, TField* field, const std::u16string& instruction) {
    // An unchanged instruction returns before Perform, so it leaves no undo step.
    if (!field || field->Instruction == instruction) return false;
    std::u16string text = instruction;
    doc.UndoNameOverride = kIndexUndoName;
    const TPerformResult result = doc.Perform(otEditFieldCode, {field, &text});
    doc.FieldIndex.IndexEntriesValid = false;
    return result == TPerformResult::Done || result == TPerformResult::NotRecorded;
}

} // namespace vel
