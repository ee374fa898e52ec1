// Marking index entries: one empty XE field at each selected position, or at the first
// whole-word match of a text in every paragraph of the main text and the notes.

#include "engine/model/CompoundFragment.h"
#include "engine/model/Document.h"
#include "engine/model/DocumentFlags.h"
#include "engine/model/Field.h"
#include "engine/model/Paragraph.h"
#include "engine/ops/EditHelpers.h"
#include "engine/ops/FieldCommands.h"
#include "engine/ops/IndexCommands.h"

#include <algorithm>

namespace vel {

namespace {

// Letters and digits end a whole word; punctuation, symbols and Latin-1 signs do not.
bool IsWordCharacter(char16_t c) {
    if (c < 0x80) return (c >= u'0' && c <= u'9') || ((c | 0x20) >= u'a' && (c | 0x20) <= u'z');
    if (c < 0xC0) return c == 0xAA || c == 0xB5 || c == 0xBA;
    if (c == 0xD7 || c == 0xF7) return false;
    return c < 0x2000 || c > 0x2BFF;
}

// An empty field: its start mark before every mark standing there, its end mark after them,
// so that it never ends up inside a neighbouring field's range.
void AddEntryField(TDoc& doc, const std::u16string& instruction, const TDocPosition& at) {
    AddFieldWithMarks(doc, fkField, ftXE, instruction, at, at, 0, INT32_MAX);
    doc.RebuildFieldIndex();
}

std::u16string ParagraphWideText(TPar& p) {
    p.BuildWideText();
    const auto* units = reinterpret_cast<const char16_t*>(p.WideText.Bytes());
    return std::u16string(units, static_cast<size_t>(p.CharCount()));
}

// The first whole-word match of the text that ends before the paragraph mark; npos when none.
size_t FirstWholeWord(std::u16string_view paragraph, std::u16string_view text) {
    if (text.empty() || text.size() >= paragraph.size()) return std::u16string_view::npos;
    const bool wordStart = IsWordCharacter(text.front());
    const bool wordEnd = IsWordCharacter(text.back());
    const size_t last = paragraph.size() - 1; // the paragraph mark
    for (size_t at = paragraph.find(text); at != std::u16string_view::npos;
         at = paragraph.find(text, at + 1)) {
        const size_t end = at + text.size();
        if (end > last) break;
        if (wordStart && at > 0 && IsWordCharacter(paragraph[at - 1])) continue;
        if (wordEnd && IsWordCharacter(paragraph[end])) continue;
        return at;
    }
    return std::u16string_view::npos;
}

// True when the position lies in an INDEX or a TOC field (the next update would delete a
// field put there) or its innermost XE field already says the same.
bool MarkedOrGenerated(TDoc& doc, const TDocPosition& at, const std::u16string& instruction) {
    doc.PushFlagOn(flFieldEndInclusive);
    const TField* entry = doc.FindFieldAt(at, nullptr, nullptr, ftXE, fkField);
    const TField* index = doc.FindFieldAt(at, nullptr, nullptr, ftIndex, fkField);
    const TField* toc = doc.FindFieldAt(at, nullptr, nullptr, ftTOC, fkField);
    doc.PopFlag();
    return (entry && entry->Instruction == instruction) || index || toc;
}

} // namespace

void MarkIndexEntry(TDoc& doc, const std::u16string& instruction) {
    std::vector<TDocPosition> starts;
    if (doc.HasSelection()) {
        for (int32_t i = 0; i < doc.Selection->GetCount(); ++i) {
            const TDocRange r = doc.Selection->GetItem(i);
            starts.push_back(ComparePositions(r.Start, r.End) <= 0 ? r.Start : r.End);
        }
    } else {
        starts.push_back(doc.ClampPosition(doc.Caret));
    }
    // From the last: an earlier field never moves the positions of the later ones.
    std::sort(starts.begin(), starts.end(), [](const TDocPosition& a, const TDocPosition& b) {
        return ComparePositions(a, b) > 0;
    });
    for (const TDocPosition& at : starts)
        AddEntryField(doc, instruction, at);
    KeepCaretAndSelection(doc);
}

int32_t MarkAllIndexEntries(TDoc& doc, const std::vector<std::u16string>& texts,
                            const std::vector<std::u16string>& instructions) {
    TDocRange stories;
    doc.GetTextStoriesRange(stories);
    int32_t added = 0;
    const size_t count = std::min(texts.size(), instructions.size());
    for (size_t t = 0; t < count; ++t) {
        const std::u16string& text = texts[t];
        const std::u16string& instruction = instructions[t];
        if (text.empty()) continue;
        for (int32_t i = stories.Start.Par; i <= stories.End.Par; ++i) {
            TPar* p = doc.GetParagraph(i);
            if (!p) break;
            const size_t at = FirstWholeWord(ParagraphWideText(*p), text);
            if (at == std::u16string::npos) continue;
            const TDocPosition position{i, static_cast<int32_t>(at), 0, 0};
            if (MarkedOrGenerated(doc, position, instruction)) continue;
            AddEntryField(doc, instruction, position);
            ++added;
        }
    }
    KeepCaretAndSelection(doc);
    return added;
}

void MarkIndexEntryCommand(TDoc& doc, const TOpParams& p) {
    if (const std::u16string* instruction = p.Get<std::u16string>(0))
        MarkIndexEntry(doc, *instruction);
}

void MarkAllIndexEntriesCommand(TDoc& doc, const TOpParams& p) {
    const auto* texts = p.Get<std::vector<std::u16string>>(0);
    const auto* instructions = p.Get<std::vector<std::u16string>>(1);
    if (!texts || !instructions) return;
    const int32_t added = MarkAllIndexEntries(doc, *texts, *instructions);
    if (int32_t* out = p.Get<int32_t>(2)) *out = added;
}

} // namespace vel
