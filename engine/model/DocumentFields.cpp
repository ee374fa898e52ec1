// The document's field index: rebuilt from the field marks of the run buffers when dirty.

#include "engine/model/Document.h"
#include "engine/model/Field.h"
#include "engine/model/Paragraph.h"
#include "engine/model/RunBuffer.h"
#include "platform/text/Locale.h"

#include <algorithm>

namespace vel {

std::vector<TField*> FieldScanList;

namespace {

// Bookmark names are unique ignoring case, by the user locale's string sort.
int CompareBookmarkNames(std::u16string_view a, std::u16string_view b) {
    return LocaleCompare(LOCALE_USER_DEFAULT, a, b, true);
}

bool SameNames(const std::vector<TBookmarkName>& a, const std::vector<TBookmarkName>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const auto& x, const auto& y) {
        return x.Field == y.Field && x.Name == y.Name;
    });
}

} // namespace

void TDoc::RebuildFieldIndex() {
    TFieldIndex& index = FieldIndex;
    if (!index.Dirty) return;
    const bool partial = index.PartialFirst != UNDEFINED_VALUE;
    const int32_t first = partial ? std::max(0, index.PartialFirst) : 0;
    const int32_t last =
        partial ? std::min(index.PartialLast, ParagraphCount() - 1) : ParagraphCount() - 1;
    // The open fields; the bottom entry stands for "no enclosing field".
    FieldScanList.assign(1, nullptr);
    std::vector<TField*> fields, locks;
    std::vector<TBookmarkName> names;
    for (int32_t p = first; p <= last; ++p) {
        TPar& par = *Paragraphs[static_cast<size_t>(p)];
        par.NormalizeControls();
        const uint8_t* b = par.RunBuffer.Bytes();
        const int32_t size = par.RunBuffer.Size;
        int32_t offset = 0;
        for (int32_t o = 0; o < size;) {
            if (b[o] != 0) {
                const int32_t run = TextRunLength(b + o, size - o);
                offset += run;
                o += run;
                continue;
            }
            const uint8_t code = RecordCode(b + o);
            const THandle handle = static_cast<THandle>(RecordValue(b + o));
            o += RECORD_SIZE;
            if (OccupiesPosition(code)) {
                ++offset;
                continue;
            }
            if (!IsMarkCode(code)) continue;
            TField* field = TField::ResolveFor(handle, this).Own();
            if (!field) continue; // a mark of no field of this document is left alone
            if (code == ccMarkStart) {
                field->Start = {p, offset, 0, 0};
                if (partial) continue;
                field->EnclosingAtStart = FieldScanList.back();
                field->EnclosingAfterEnd = nullptr;
                fields.push_back(field);
                FieldScanList.push_back(field);
                if (field->Kind == fkBookmark && !(field->Flags & FIELD_HIDDEN_BOOKMARK))
                    names.push_back({field->Instruction, field});
                if (field->Kind == fkLockedMark) locks.push_back(field);
            } else {
                field->End = {p, offset, 0, 0};
                if (partial) continue;
                // Wherever it stands: bookmarks may overlap other ranges.
                auto open = std::find(FieldScanList.rbegin(), FieldScanList.rend() - 1, field);
                if (open != FieldScanList.rend() - 1) FieldScanList.erase(std::next(open).base());
                field->EnclosingAfterEnd = FieldScanList.back();
            }
        }
    }
    FieldScanList.clear();
    if (!partial) {
        index.Fields = std::move(fields);
        index.LockMarks = std::move(locks);
        if (!SameNames(names, index.BookmarkNames)) {
            index.BookmarkNames = std::move(names);
            index.SortedBookmarkNames = index.BookmarkNames;
            std::stable_sort(index.SortedBookmarkNames.begin(), index.SortedBookmarkNames.end(),
                             [](const TBookmarkName& x, const TBookmarkName& y) {
                                 return CompareBookmarkNames(x.Name, y.Name) < 0;
                             });
        }
    }
    index.Dirty = false;
}

bool TDoc::BookmarkNameExists(std::u16string_view name, const std::vector<std::u16string>* extra) {
    if (!Flag(flLoading)) RebuildFieldIndex();
    const auto& sorted = FieldIndex.SortedBookmarkNames;
    auto it = std::lower_bound(sorted.begin(), sorted.end(), name,
                               [](const TBookmarkName& x, std::u16string_view key) {
                                   return CompareBookmarkNames(x.Name, key) < 0;
                               });
    if (it != sorted.end() && CompareBookmarkNames(it->Name, name) == 0) return true;
    return extra && std::any_of(extra->begin(), extra->end(), [&](const std::u16string& other) {
               return CompareBookmarkNames(other, name) == 0;
           });
}

void TDoc::AddBookmarkName(std::u16string_view name, TField* bookmark) {
    auto& sorted = FieldIndex.SortedBookmarkNames;
    auto it = std::upper_bound(sorted.begin(), sorted.end(), name,
                               [](std::u16string_view key, const TBookmarkName& x) {
                                   return CompareBookmarkNames(key, x.Name) < 0;
                               });
    sorted.insert(it, {std::u16string(name), bookmark});
    FieldIndex.BookmarkNames.push_back({std::u16string(name), bookmark});
}

TField* TDoc::FindBookmark(std::u16string_view name) {
    RebuildFieldIndex();
    const auto& sorted = FieldIndex.SortedBookmarkNames;
    auto it = std::lower_bound(sorted.begin(), sorted.end(), name,
                               [](const TBookmarkName& x, std::u16string_view key) {
                                   return CompareBookmarkNames(x.Name, key) < 0;
                               });
    if (it == sorted.end() || CompareBookmarkNames(it->Name, name) != 0) return nullptr;
    return it->Field;
}

bool TDoc::GetFieldRange(const TField* field, TDocRange& range) const {
    range = {};
    // The index is derived data, brought up to date on first use.
    const_cast<TDoc*>(this)->RebuildFieldIndex();
    const auto& fields = FieldIndex.Fields;
    if (!field || std::find(fields.begin(), fields.end(), field) == fields.end()) return false;
    range.Start = field->Start;
    range.End = field->End;
    return true;
}

TField* TDoc::FindFieldAt(const TDocPosition& position, TDocRange* range,
                          const uint64_t* excludedTypes, int32_t type, int32_t kind) const {
    const_cast<TDoc*>(this)->RebuildFieldIndex();
    auto excluded = [&](int32_t t) {
        return excludedTypes && t >= 0 && t < 128 && ((excludedTypes[t / 64] >> (t % 64)) & 1);
    };
    // The index holds the fields in the order of their start marks: the innermost one that
    // holds the position is the last of them that starts at or before it and ends after it.
    const auto& fields = FieldIndex.Fields;
    for (auto it = fields.rbegin(); it != fields.rend(); ++it) {
        TField* f = *it;
        if (ComparePositions(f->Start, position) > 0) continue;
        if (ComparePositions(position, f->End) >= 0) continue;
        if (kind == 255 ? f->Kind == fkHeaderFooter : f->Kind != kind) continue;
        if ((type != 255 && f->Type != type) || excluded(f->Type)) continue;
        if (range) *range = {f->Start, f->End};
        return f;
    }
    return nullptr;
}

bool TDoc::UpdateHeaderFooterFields(TField*, int32_t, const TDocRange&) {
    // Field results (page numbers and the like) are computed by the field engine, which is
    // not built yet: nothing is updated.
    return false;
}

} // namespace vel
