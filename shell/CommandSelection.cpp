/*
 * Answers questions about a document's selection or, when nothing is selected, its caret. The
 * row-end test and the format query walk the selection's ranges in the same way, skipping empty
 * ones and leaving out a last paragraph that is entered only at offset 0. Formats are found by
 * replaying a paragraph's run buffer, where text bytes are mixed with fixed-size records, and
 * merging the format in force at each selected stretch.
 */
#include "shell/CommandSelection.h"

#include "engine/model/CompoundFragment.h"
#include "engine/model/Document.h"
#include "engine/model/Paragraph.h"
#include "engine/model/RunBuffer.h"

#include <algorithm>

namespace vel {

namespace {

uint8_t LastCompanion(const TPar& p) {
    return p.CharCount() > 0 ? p.Companion.Bytes()[p.CharCount() - 1] : 0;
}

bool IsParagraphEnd(uint8_t companion) {
    return companion == scParagraphMark || companion == scCellEnd || companion == scRowEnd ||
           companion == scSectionBreak;
}

// Merges the character formats of a paragraph's positions [from, to) into `common`; `any`
// tells whether `common` holds a format yet.
void MergeRangeFormats(const TPar& par, int32_t from, int32_t to, TCharFormat& common, bool& any) {
    // The walk starts at the paragraph's beginning even when `from` lies further on, since
    // attribute records before the range decide the format in force inside it.
    TCharFormat current = DefaultCharFormat;
    auto merge = [&] {
        if (any) {
            MergeCharFormats(common, current);
        } else {
            // The first format is copied, as merging it with an unset `common` would report
            // differences that the selection does not have.
            common = current;
            any = true;
        }
    };
    const uint8_t* b = par.RunBuffer.Bytes();
    const int32_t size = par.RunBuffer.Size;
    int32_t position = 0;
    for (int32_t o = 0; o < size && position < to;) {
        // A non-zero byte begins text; a zero byte begins a record of RECORD_SIZE bytes.
        if (b[o] != 0) {
            const int32_t n = TextRunLength(b + o, size - o);
            // A run counts if any of it lies past `from`: five characters at position 0 count for
            // `from` 4 but not for 5.
            if (position + n > from) merge();
            position += n;
            o += n;
            continue;
        }
        if (o + RECORD_SIZE > size) break;
        const uint8_t code = RecordCode(b + o);
        if (IsAttributeCode(code)) {
            current[code] = RecordValue(b + o);
        } else if (OccupiesPosition(code)) {
            const int companion = CompanionByteOf(code, RecordValue(b + o));
            // End marks take up a position but add no format, so a mark in another size does not
            // make the text look mixed.
            if (position >= from && !IsParagraphEnd(static_cast<uint8_t>(companion))) merge();
            ++position;
        }
        o += RECORD_SIZE;
    }
}

} // namespace

bool HasSelection(const TDoc& doc) {
    return doc.Selection && !doc.Selection->IsEmpty();
}

bool IsRowEndParagraph(const TDoc& doc, int32_t paragraph) {
    const TPar* p = doc.GetParagraph(paragraph);
    return p && p->Format[paInTable] && LastCompanion(*p) == scRowEnd;
}

bool IsAtTableRowEnd(const TDoc& doc) {
    if (!HasSelection(doc)) return IsRowEndParagraph(doc, doc.Caret.Par);
    for (int32_t i = 0; i < doc.Selection->GetCount(); ++i) {
        const TDocRange& range = doc.Selection->GetItem(i);
        if (IsFragmentEmpty(range)) continue;
        for (int32_t p = range.Start.Par; p <= range.End.Par; ++p) {
            // A range that ends at the start of a paragraph does not reach into it.
            if (p == range.End.Par && p > range.Start.Par && range.End.Offset == 0) break;
            if (!IsRowEndParagraph(doc, p)) return false;
        }
    }
    return true;
}

bool HasLockedSelection(TDoc& doc) {
    doc.RebuildFieldIndex();
    return !doc.FieldIndex.LockMarks.empty();
}

TSelectionFormats GetSelectionFormats(const TDoc& doc) {
    TSelectionFormats formats{DefaultCharFormat, DefaultParFormat};
    if (!HasSelection(doc)) {
        if (const TPar* par = doc.GetParagraph(doc.Caret.Par)) {
            doc.GetParagraphCharFormat(*par, doc.Caret.Offset, formats.Character);
            formats.Paragraph = par->Format;
        }
        return formats;
    }
    bool anyCharacter = false, anyParagraph = false;
    for (int32_t i = 0; i < doc.Selection->GetCount(); ++i) {
        const TDocRange& range = doc.Selection->GetItem(i);
        if (IsFragmentEmpty(range)) continue;
        // Clamping to existing paragraphs is what lets GetParagraph be dereferenced below without
        // a null check.
        const int32_t last = std::min(range.End.Par, doc.ParagraphCount() - 1);
        for (int32_t p = std::max(0, range.Start.Par); p <= last; ++p) {
            if (p == range.End.Par && p > range.Start.Par && range.End.Offset == 0) break;
            const TPar& par = *doc.GetParagraph(p);
            if (anyParagraph) {
                MergeParFormats(formats.Paragraph, par.Format);
            } else {
                formats.Paragraph = par.Format;
                anyParagraph = true;
            }
            // For a range from paragraph 2, offset 5 to paragraph 4, offset 3, this gives 5 to the
            // end, then all of paragraph 3, then 0 to 3.
            const int32_t from = p == range.Start.Par ? range.Start.Offset : 0;
            const int32_t to = p == range.End.Par ? range.End.Offset : par.CharCount();
            MergeRangeFormats(par, from, to, formats.Character, anyCharacter);
        }
    }
    // Only marks selected: the format where the selection starts.
    if (!anyCharacter) {
        const TDocRange& first = doc.Selection->GetItem(0);
        if (const TPar* par = doc.GetParagraph(first.Start.Par))
            doc.GetParagraphCharFormat(*par, first.Start.Offset + 1, formats.Character);
    }
    return formats;
}

} // namespace vel
