/*
 * Carries out the index commands on the document that commands act on. One handler, registered for
 * three ranges of ids, picks a small function by id. The functions that work on an index first
 * collect the selected index fields afresh, and changes to the text go to the document as
 * operations through Perform. ReadConcordance stands apart: it turns a two-column table into two
 * parallel lists, which AutoMark hands to a single marking operation.
 */
#include "shell/IndexCommands.h"

#include "core/Languages.h"
#include "core/Settings.h"
#include "engine/model/CompoundFragment.h"
#include "engine/model/Document.h"
#include "engine/model/DocumentFlags.h"
#include "engine/model/Field.h"
#include "engine/model/FieldCodes.h"
#include "engine/model/FieldIndex.h"
#include "engine/model/Paragraph.h"
#include "engine/model/TableRow.h"
#include "engine/ops/FieldCommands.h"
#include "engine/ops/Operation.h"
#include "engine/ops/Perform.h"
#include "platform/system/Folders.h"
#include "shell/Command.h"
#include "shell/CommandSupport.h"
#include "shell/DocDisp.h"
#include "shell/DocLoad.h"
#include "shell/FieldCommands.h"
#include "shell/FileCommandDialogs.h"
#include "ui/MessageBox.h"

#include <algorithm>
#include <filesystem>
#include <memory>

namespace vel {

namespace {

// Strips spaces, tabs and no-break spaces (0xA0) from both ends and leaves those inside. Text made
// of nothing else comes back empty, which ReadConcordance takes for an empty cell.
std::u16string Trimmed(std::u16string_view text) {
    const auto space = [](char16_t c) { return c == u' ' || c == u'\t' || c == 0xA0; };
    while (!text.empty() && space(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && space(text.back()))
        text.remove_suffix(1);
    return std::u16string(text);
}

// A cell paragraph's text without its cell mark.
std::u16string CellText(TDoc& doc, int32_t paragraph) {
    const TPar* p = doc.GetParagraph(paragraph);
    if (!p) return {};
    // The range stops one character short of the paragraph's count: "cat" with its mark counts 4,
    // so offsets 0 to 3 are read. The lower bound keeps the end at 0 for a count of 0.
    return Trimmed(doc.GetRangeTextW(
        {{paragraph, 0, 0, 0}, {paragraph, std::max(0, p->CharCount() - 1), 0, 0}}, 0));
}

std::vector<TField*> SelectedIndexes(TDoc& doc) {
    // Marking the cached selection invalid first makes the collection below start from the present
    // selection. The result is a copy of the list, but its pointers still refer to the document's
    // own fields.
    doc.FieldIndex.Selected.Valid = false;
    doc.CollectSelectedFields(255);
    return doc.FieldIndex.Selected.Indexes;
}

void IndexAutoMark(TDoc& doc) {
    TFileDialogRequest request;
    request.Kind = fdOpenDocument;
    request.Title = "Index AutoMark";
    request.MultiSelect = false;
    if (!FileDialogs().Run(request)) return;
    const std::string path = request.Files.empty() ? request.FileName : request.Files.front();
    if (path.empty()) return;
    TDoc* source = nullptr;
    // Owns a document loaded just for this command, while `source` merely borrows it or an open
    // one. It has to live in the outer scope, or `source` would dangle while the table is read.
    std::unique_ptr<TDoc> loaded;
    if (TDocDispatcher* dispatcher = GetDocDispatcher())
        source = dispatcher->FindDocument(path, true);
    if (!source) {
        // Only a regular file is read: a FIFO or a device would never end.
        if (!IsRegularFile(path)) return;
        loaded = std::make_unique<TDoc>();
        // Set before loading so that it already holds while the file is read.
        loaded->SetFlag(flNoQuestions, true);
        if (!LoadDocumentFile(*loaded, path, DETECT_FORMAT)) return;
        source = loaded.get();
    }
    std::vector<std::u16string> texts, instructions;
    if (!ReadConcordance(*source, texts, instructions)) {
        const std::string name = std::filesystem::path(path).filename().string();
        ShowInfoMessage("The \"" + name + "\" document doesn't contain a two-column table.");
        return;
    }
    int32_t added = 0;
    // A fitting table without a usable row leaves both lists empty: no operation is made and the
    // message reports 0.
    if (!texts.empty()) doc.Perform(otMarkAllIndexEntries, {&texts, &instructions, &added});
    ShowInfoMessage("New entries added: " + std::to_string(added));
}

void SortIndexEntries(TDoc& doc, bool alphabetical) {
    int32_t& flags = Options().Internal.InternalFlags;
    if (alphabetical)
        flags |= INTERNAL_SORT_INDEX_ENTRIES;
    else
        flags &= ~INTERNAL_SORT_INDEX_ENTRIES;
    // The order is one setting for the whole program, so the cached entry list of each open
    // document is out of date, not just this one's. The line after the loop covers `doc` when
    // there is no dispatcher or it does not list the document.
    if (TDocDispatcher* dispatcher = GetDocDispatcher())
        for (int32_t i = 0; i < dispatcher->DocumentCount(); ++i)
            if (TDoc* d = dispatcher->GetDocument(i)) d->FieldIndex.IndexEntriesValid = false;
    doc.FieldIndex.IndexEntriesValid = false;
}

// The index is built again in place, from its own instruction.
void UpdateIndex(TDoc& doc) {
    const std::vector<TField*> indexes = SelectedIndexes(doc);
    TDocRange range;
    // With several indexes selected, the first one is rebuilt and the others stay as they are.
    if (indexes.empty() || !doc.GetFieldRange(indexes.front(), range)) return;
    // A copy, so the text stays valid whatever the operation does to the field it came from.
    std::u16string instruction = indexes.front()->Instruction;
    doc.ClearSelection(0);
    // The operation is given the instruction but no position, so the caret has to carry the place.
    doc.SetCaret(range.Start.Par, range.Start.Offset);
    doc.Perform(otIndexGenerate, {&instruction});
}

// The index fields go, then their text with its last paragraph mark: the paragraph after an
// index keeps its place and no empty paragraph stays behind.
void DeleteIndexes(TDoc& doc) {
    std::vector<TField*> fields = SelectedIndexes(doc);
    // Ranges are looked up while the fields still exist; once they are removed there is nothing
    // left to ask.
    std::vector<TDocRange> ranges;
    for (TField* f : fields)
        if (TDocRange r; doc.GetFieldRange(f, r)) ranges.push_back(r);
    if (ranges.empty()) return;
    // Last range first, so a deletion does not shift those still to come: of indexes starting in
    // paragraphs 4 and 20, the one at 20 goes first and 4 still holds.
    std::sort(ranges.begin(), ranges.end(), [](const TDocRange& a, const TDocRange& b) {
        return ComparePositions(a.Start, b.Start) > 0;
    });
    // If the fields could not be removed, their text is left alone too.
    if (doc.Perform(otRemoveFields, {&fields}) != TPerformResult::Done) return;
    constexpr uint8_t kUndoNameDeleteText = 20;
    for (TDocRange r : ranges) {
        // An end after the last paragraph mark is the start of the next paragraph.
        const TPar* last = doc.GetParagraph(r.End.Par);
        // With 12 characters in paragraph 9, an end of 9:12 becomes 10:0. The last paragraph of a
        // story is left out, because the next one would belong to another story.
        if (last && r.End.Offset >= last->CharCount() &&
            r.End.Par < doc.GetStoryLastParagraph(doc.GetStoryOfParagraph(r.End.Par)))
            r.End = {r.End.Par + 1, 0, 0, 0};
        uint16_t flags = 0;
        PerformJoined(doc, otDeleteText, {nullptr, &r.Start, &r.End, &flags}, kUndoNameDeleteText);
    }
}

void RunIndexCommand(TCommandManager& manager, int32_t id) {
    TDoc* document = GetCommandDocument();
    if (!document) return;
    TDoc& doc = *document;
    switch (id) {
    case 5303:
        IndexAutoMark(doc);
        break;
    case 5315:
    case 5316:
        SortIndexEntries(doc, id == 5315);
        break;
    case 5331:
        UpdateIndex(doc);
        break;
    case 5332:
        SelectFields(doc, SelectedIndexes(doc));
        break;
    case 5333:
        CopyFields(manager, doc, SelectedIndexes(doc));
        break;
    // The first half of DeleteIndexes alone: the fields go and their text stays as ordinary text.
    case 5334: {
        std::vector<TField*> fields = SelectedIndexes(doc);
        if (!fields.empty()) doc.Perform(otRemoveFields, {&fields});
        break;
    }
    case 5335:
        DeleteIndexes(doc);
        break;
    default:
        return;
    }
    RequestInterfaceUpdate();
}

} // namespace

bool ReadConcordance(TDoc& concordance, std::vector<std::u16string>& texts,
                     std::vector<std::u16string>& instructions) {
    // Both lists start empty and grow together, so a text and its instruction share the same
    // position.
    texts.clear();
    instructions.clear();
    const int32_t last = concordance.GetStoryFirstParagraph(3) - 1;
    for (int32_t i = 0; i <= last; ++i) {
        TDocRange table;
        const TTableRow* firstRow = concordance.GetTableRow(i);
        if (!firstRow || !concordance.GetTableRange(i, table)) continue;
        if (firstRow->Format.CellCount != 2) {
            // Skips the whole table: `i` lands on its last paragraph and the loop's increment
            // steps past it. The maximum keeps the search from moving backwards.
            i = std::max(i, table.End.Par);
            continue;
        }
        // Rows of two one-paragraph cells: the cells and the row end are three paragraphs.
        int32_t rowStart = table.Start.Par;
        for (int32_t p = table.Start.Par; p <= table.End.Par; ++p) {
            if (!concordance.IsRowEndParagraph(p)) continue;
            // With a row starting at paragraph 10, the cells are 10 and 11 and the row end is 12,
            // a difference of 2. A third cell or a second paragraph in a cell gives 3 and the row
            // is passed over.
            if (p - rowStart == 2) {
                const std::u16string text = CellText(concordance, rowStart);
                const std::u16string entry = CellText(concordance, rowStart + 1);
                if (!text.empty() && !entry.empty() &&
                    std::find(texts.begin(), texts.end(), text) == texts.end()) {
                    // For a repeated text the first row wins. The comparison is exact, so "Cat"
                    // and "cat" are two entries.
                    texts.push_back(text);
                    instructions.push_back(u"XE \"" + EscapeFieldText(entry) + u"\"");
                }
            }
            // Moves on for passed-over rows as well, so the next row is measured from its own
            // start.
            rowStart = p + 1;
        }
        // The first fitting table settles the search, even if it gave no entries.
        return true;
    }
    return false;
}

void RegisterIndexCommands(TCommandManager& manager) {
    static constexpr std::pair<int32_t, int32_t> Ids[] = {{5303, 5303}, {5315, 5316}, {5331, 5335}};
    for (const auto& [first, last] : Ids)
        manager.RegisterHandler(
            {first, last, [&manager](int32_t id) { RunIndexCommand(manager, id); }, {}});
}

} // namespace vel
