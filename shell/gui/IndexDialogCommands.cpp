#include "shell/gui/IndexDialogCommands.h"

#include "dialogs/gui/IndexEntryDlg.h"
#include "engine/model/CompoundFragment.h"
#include "engine/model/Document.h"
#include "engine/model/FieldCodes.h"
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
        if (range.Start.Par != range.End.Par) return {};
        return Trimmed(doc.GetRangeTextW(range, 0));
    }
    const TSpan word = doc.GetWordAt(doc.Caret);
    return word.Length > 0 ? Trimmed(doc.GetSpanTextW(word, 0)) : std::u16string();
}

int32_t IndexEntryCount(TDoc& doc) {
    doc.FieldIndex.Dirty = true;
    doc.RebuildFieldIndex();
    doc.FieldIndex.IndexEntriesValid = false;
    doc.UpdateIndexEntryList();
    return static_cast<int32_t>(doc.FieldIndex.IndexEntries.size());
}

void NewIndexEntry(TCommandManager& manager, int32_t id) {
    TDoc* document = GetCommandDocument();
    if (!document) return;
    TDoc& doc = *document;
    const std::u16string text = ProposedEntryText(doc);
    std::u16string instruction = u"XE \"" + EscapeFieldText(text) + u"\"";
    const int32_t result = ShowIndexEntryDialog(doc, instruction, 0);
    if (result == kIndexEntryMark) {
        // The index entries page of the Control Board, which would show the new entry as
        // its current one, is not part of this program yet: the entry is only marked.
        PerformForCommand(manager, id, doc, otMarkIndexEntry, {&instruction});
    } else if (result == kIndexEntryMarkAll) {
        const int32_t before = IndexEntryCount(doc);
        std::vector<std::u16string> texts{text}, instructions{instruction};
        int32_t added = 0;
        if (PerformForCommand(manager, id, doc, otMarkAllIndexEntries,
                              {&texts, &instructions, &added}) != TPerformResult::Done)
            return;
        ShowInfoMessage("New entries added: " + std::to_string(IndexEntryCount(doc) - before));
    } else {
        return;
    }
    RequestInterfaceUpdate();
}

} // namespace

void RegisterIndexDialogCommands(TCommandManager& manager) {
    for (int32_t id : {kNewIndexEntry, kNewIndexEntryOfPage})
        manager.RegisterHandler(
            {id, id, [&manager](int32_t id) { NewIndexEntry(manager, id); }, {}});
}

} // namespace vel
