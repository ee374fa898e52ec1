// The fix-ups that loading runs after a reader (LoadFixups.h).

#include "engine/readers/LoadFixups.h"

#include "core/ConstTables.h"
#include "core/Languages.h"
#include "core/Settings.h"
#include "core/StepProgress.h"
#include "core/TempFiles.h"
#include "engine/model/AutoList.h"
#include "engine/model/DocHelpers.h"
#include "engine/model/DocObject.h"
#include "engine/model/Document.h"
#include "engine/model/Field.h"
#include "engine/model/FieldCodes.h"
#include "engine/model/Paragraph.h"
#include "engine/model/RunBuffer.h"
#include "engine/model/Section.h"
#include "engine/model/StyleResolve.h"
#include "engine/model/StyleSheet.h"
#include "engine/model/TableRow.h"
#include "engine/readers/LoadServices.h"
#include "engine/readers/LoadState.h"
#include "engine/readers/PictureDownloads.h"
#include "ui/Bitmap.h"
#include "ui/FontManager.h"
#include "ui/ImageConversion.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <strings.h>
#include <sys/stat.h>
#include <unordered_map>
#include <utility>

namespace vel {

namespace {

// ---- run buffers ----

// Calls visit(offset, code, value) for every record of the buffer, in order; text bytes are
// passed over.
template <class F> void ForEachRecord(const TMemory& buffer, F&& visit) {
    // The pointer is taken once for the whole walk, so a visitor must not insert into or delete
    // from this buffer. Callers note an offset and make the change after the walk.
    const uint8_t* b = buffer.Bytes();
    for (int32_t o = 0; o < buffer.Size;) {
        // A zero byte opens a record of RECORD_SIZE bytes; any other value is text, and its whole
        // run is skipped in one step.
        if (b[o] != 0) {
            o += TextRunLength(b + o, buffer.Size - o);
            continue;
        }
        visit(o, RecordCode(b + o), RecordValue(b + o));
        o += RECORD_SIZE;
    }
}

// Removes the record at the byte offset.
void DeleteRecord(TPar& p, int32_t offset) {
    // The companion has one byte per character and is derived from the run buffer, so it is
    // rebuilt right after the bytes change and before the paragraph is reported as changed.
    p.RunBuffer.Delete(offset, RECORD_SIZE);
    p.RebuildCompanion();
    p.ContentChanged();
}

// The byte offset of a mark record of the field in the paragraph, or -1.
int32_t FindMark(const TPar& p, uint8_t code, THandle field) {
    int32_t found = -1;
    ForEachRecord(p.RunBuffer, [&](int32_t o, uint8_t c, int32_t v) {
        // The walk cannot be stopped early, so the test for found < 0 is what keeps the first
        // match.
        if (found < 0 && c == code && static_cast<THandle>(v) == field) found = o;
    });
    return found;
}

// Takes one mark of the field out of the paragraph. A missing paragraph or mark gives false and
// changes nothing, so UnlinkField can ask for both ends without looking first.
bool RemoveMark(TDoc& doc, int32_t paragraph, uint8_t code, THandle field) {
    TPar* p = doc.GetParagraph(paragraph);
    const int32_t at = p ? FindMark(*p, code, field) : -1;
    if (at < 0) return false;
    DeleteRecord(*p, at);
    return true;
}

// Calls visit(offset, character, code, value) for every character of the paragraph: text
// bytes with code 0, records that take a place with their code.
template <class F> void ForEachCharacter(const TPar& p, F&& visit) {
    const uint8_t* b = p.RunBuffer.Bytes();
    // Offset and character number part as soon as a record appears: for "ab", a format record and
    // a picture, the visits are characters 0, 1 and 2 at offsets 0, 1 and 2 + RECORD_SIZE.
    int32_t character = 0;
    for (int32_t o = 0; o < p.RunBuffer.Size;) {
        if (b[o] != 0) {
            const int32_t run = TextRunLength(b + o, p.RunBuffer.Size - o);
            for (int32_t k = 0; k < run; ++k)
                visit(o + k, character++, uint8_t{0}, int32_t{b[o + k]});
            o += run;
            continue;
        }
        const uint8_t code = RecordCode(b + o);
        // A record that takes no place is not visited and does not advance the character number,
        // so the numbers agree with TDocPosition offsets.
        if (OccupiesPosition(code)) visit(o, character++, code, RecordValue(b + o));
        o += RECORD_SIZE;
    }
}

// The objects (pictures, code 28) whose characters lie in the range, in document order.
std::vector<TDocObject*> ObjectsInRange(const TDoc& doc, const TDocRange& range) {
    std::vector<TDocObject*> objects;
    for (int32_t i = range.Start.Par; i <= range.End.Par; ++i) {
        const TPar* p = doc.GetParagraph(i);
        if (!p) break;
        ForEachCharacter(*p, [&](int32_t, int32_t character, uint8_t code, int32_t value) {
            // The range is half open: a picture at its start belongs to it, a picture at its end
            // does not.
            const TDocPosition at{i, character, 0, 0};
            if (code != ccObject || ComparePositions(at, range.Start) < 0 ||
                ComparePositions(at, range.End) >= 0)
                return;
            // A handle that does not resolve to an object of this document is left out, so the
            // result may be shorter than the number of picture characters. Callers that index into
            // it must check the size.
            if (TDocObject* object =
                    TDocObject::ResolveFor(static_cast<THandle>(value), &doc).Own())
                objects.push_back(object);
        });
    }
    return objects;
}

// Deletes the characters of a range that lies in one story outside tables, keeping the
// records that take no place (formats and other fields' marks), so the text after the range
// keeps its format. Paragraphs from the range's start to its end are joined. False, with
// nothing changed, for a range this cannot take apart (tables, section breaks).
bool DeleteRangeKeepingRecords(TDoc& doc, const TDocRange& range) {
    const int32_t first = range.Start.Par, last = range.End.Par;
    if (first < 0 || last >= doc.ParagraphCount() || first > last) return false;
    // The whole range is checked before the first change, which is how a refusal leaves the
    // document untouched. A section break is accepted in the last paragraph because the joined
    // paragraph takes that paragraph's ending.
    for (int32_t i = first; i <= last; ++i) {
        const TPar& p = *doc.GetParagraph(i);
        if (p.Format[paInTable] || (i < last && p.GetSectionBreak())) return false;
    }
    TMemory joined;
    for (int32_t i = first; i <= last; ++i) {
        const TPar& p = *doc.GetParagraph(i);
        // The first paragraph loses its characters from the start offset on, those between lose
        // all of theirs, and the last loses those before the end offset. For (3,2) to (5,1),
        // characters 0 and 1 of paragraph 3 stay, then paragraph 5 from character 1.
        const int32_t from = i == first ? range.Start.Offset : 0;
        const int32_t to = i == last ? range.End.Offset : INT32_MAX;
        const uint8_t* b = p.RunBuffer.Bytes();
        int32_t character = 0;
        for (int32_t o = 0; o < p.RunBuffer.Size;) {
            if (b[o] != 0) {
                // Text goes byte by byte here, not by runs, because the border of the range can
                // fall inside a run.
                if (character < from || character >= to) joined.AppendByte(b[o]);
                ++character;
                ++o;
                continue;
            }
            const bool place = OccupiesPosition(RecordCode(b + o));
            if (!place || character < from || character >= to) joined.Append(b + o, RECORD_SIZE);
            character += place ? 1 : 0;
            o += RECORD_SIZE;
        }
    }
    TPar& target = *doc.GetParagraph(first);
    target.RunBuffer = joined;
    // The paragraph mark that survives is the last paragraph's, so its format goes with it. It has
    // to be copied before that paragraph is deleted below.
    target.Format = doc.GetParagraph(last)->Format;
    target.RebuildCompanion();
    target.ContentChanged();
    // Deleting from the back keeps the indexes of the paragraphs still to be deleted valid.
    for (int32_t i = last; i > first; --i)
        doc.DeleteParagraph(i);
    doc.FieldIndex.Dirty = true;
    return true;
}

// Finds a bookmark by name, or by the start of its name when exact is false. Letters a to z match
// without regard to case, so "_CURSORPOS_3_7" is found for "_CursorPos_". Returns null when there
// is none; the document keeps ownership of the field.
TField* FindProgramBookmark(TDoc& doc, std::u16string_view prefix, bool exact) {
    doc.RebuildFieldIndex();
    // In the order of the sorted names, hidden ones included.
    std::vector<TField*> candidates;
    for (TField* f : doc.FieldIndex.Fields) {
        if (f->Kind != fkBookmark) continue;
        const std::u16string& name = f->Instruction;
        if (name.size() < prefix.size() || (exact && name.size() != prefix.size())) continue;
        bool same = true;
        for (size_t k = 0; k < prefix.size() && same; ++k) {
            char16_t a = name[k], b = prefix[k];
            if (a >= 'a' && a <= 'z') a = static_cast<char16_t>(a - 32);
            if (b >= 'a' && b <= 'z') b = static_cast<char16_t>(b - 32);
            same = a == b;
        }
        if (same) candidates.push_back(f);
    }
    if (candidates.empty()) return nullptr;
    // When several names match, the smallest by plain code-unit order wins. Case is not folded
    // here, so a capital sorts before its small letter.
    return *std::min_element(
        candidates.begin(), candidates.end(),
        [](const TField* a, const TField* b) { return a->Instruction < b->Instruction; });
}

// The parts of a name split at "_", as numbers (0 for a part that is none).
std::vector<int32_t> NumberParts(const std::u16string& name) {
    std::vector<int32_t> parts;
    std::u16string part;
    auto flush = [&] {
        int64_t value = 0;
        // Nine digits at most: 999999999 still fits in int32_t, a ten-digit number may not, so a
        // longer part gives 0 just as a word does.
        bool number = !part.empty() && part.size() <= 9;
        for (char16_t c : part) {
            number = number && c >= u'0' && c <= u'9';
            value = value * 10 + (c - u'0');
        }
        parts.push_back(number ? static_cast<int32_t>(value) : 0);
        part.clear();
    };
    for (char16_t c : name) {
        if (c == u'_') {
            flush();
        } else {
            part += c;
        }
    }
    // The part after the last "_" has no separator to close it. There is thus one more part than
    // underscores: "_CursorPos_12_5" gives 0, 0, 12, 5, and an empty name gives a single 0.
    flush();
    return parts;
}

} // namespace

// Removes a field but leaves the text between its marks where it is. The field object is destroyed
// here, so the caller's pointer is dead afterwards, and a range that is still needed must be read
// before the call. Null is accepted.
void UnlinkField(TDoc& doc, TField* field) {
    if (!field) return;
    TDocRange range;
    // The marks are found through the field's range and handle, so they go first, while the field
    // still exists. A field without a range is still dropped from the list.
    if (doc.GetFieldRange(field, range)) {
        RemoveMark(doc, range.End.Par, ccMarkEnd, field->Handle());
        RemoveMark(doc, range.Start.Par, ccMarkStart, field->Handle());
    }
    auto& fields = doc.Fields;
    fields.erase(std::remove_if(fields.begin(), fields.end(),
                                [&](const std::unique_ptr<TField>& f) { return f.get() == field; }),
                 fields.end());
    doc.FieldIndex.Dirty = true;
}

// Sorts the document's field list by where the fields start in the text. Positions are collected
// in one pass over the run buffers, then the list is sorted by them; the text itself is not
// changed.
void OrderFieldsByPosition(TDoc& doc) {
    if (doc.Fields.size() < 2) return;
    // The place of each field's first start mark; fields no mark names keep their order after.
    std::unordered_map<const TField*, size_t> place;
    place.reserve(doc.Fields.size());
    size_t next = 0;
    const int64_t count = static_cast<int64_t>(doc.Paragraphs.size());
    for (int64_t i = 0; i < count; ++i) {
        ReportLoopProgress(i, count);
        const TPar* p = doc.Paragraphs[static_cast<size_t>(i)];
        const uint8_t* b = p->RunBuffer.Bytes();
        const int32_t size = p->RunBuffer.Size;
        for (int32_t o = 0; o < size;) {
            if (b[o] != 0) {
                o += TextRunLength(b + o, size - o);
                continue;
            }
            // A record cut short by the end of the buffer ends this paragraph's walk, so no bytes
            // beyond the buffer are read.
            if (o + RECORD_SIZE > size) break;
            // The first start mark of a field decides its place, as try_emplace leaves an existing
            // entry alone. The counter still moves on for a repeated mark; the gap is harmless
            // because the numbers are only compared.
            if (RecordCode(b + o) == ccMarkStart)
                if (const TField* field =
                        TField::ResolveFor(static_cast<THandle>(RecordValue(b + o)), &doc).Own())
                    place.try_emplace(field, next++);
            o += RECORD_SIZE;
        }
    }
    auto& fields = doc.Fields;
    std::stable_sort(fields.begin(), fields.end(),
                     [&](const std::unique_ptr<TField>& a, const std::unique_ptr<TField>& b) {
                         const auto x = place.find(a.get()), y = place.find(b.get());
                         // Fields without a mark share the place SIZE_MAX. They compare as equal
                         // among themselves, and the stable sort then keeps their order at the end
                         // of the list.
                         const size_t px = x == place.end() ? SIZE_MAX : x->second;
                         const size_t py = y == place.end() ? SIZE_MAX : y->second;
                         return px < py;
                     });
}

// ---- the program's bookmarks ----

void ApplyPictureBullets(TDocLoadState& state) {
    TDoc& doc = state.Doc;
    TField* bookmark = FindProgramBookmark(doc, u"_PictureBullets", true);
    if (!bookmark) return;
    TDocRange range;
    if (!doc.GetFieldRange(bookmark, range)) return;
    // The pictures must be collected before the bookmark is unlinked and its text deleted, since
    // they are found through the bookmark's range.
    const std::vector<TDocObject*> pictures = ObjectsInRange(doc, range);
    for (auto& list : doc.Lists)
        for (TListLevel& level : list->Levels) {
            const int32_t n = level.PendingPicture;
            // PendingPicture is an index into the pictures of the bookmark, counted from 0. With
            // three pictures 0 to 2 are accepted; a level with another number gets no picture and
            // keeps its number.
            if (n >= 0 && n < static_cast<int32_t>(pictures.size())) {
                level.PictureBullet = pictures[static_cast<size_t>(n)];
                level.PendingPicture = -1;
            }
        }
    doc.PushFlagOn(flRemovingProgramMarks);
    // The pictures stay with the document (the lists show them); their characters go.
    UnlinkField(doc, bookmark);
    if (!IsFragmentEmpty(range)) {
        // The marks are gone: the range's end moves back by nothing, as marks take no place.
        DeleteRangeKeepingRecords(doc, range);
    }
    doc.PopFlag();
}

// Reads the caret position and the writing target out of the names of two bookmarks. The numbers
// are taken first and the bookmark is unlinked after, because its name goes with it.
void ApplyProgramBookmarks(TDocLoadState& state) {
    TDoc& doc = state.Doc;
    if (state.Format != dfDOC) return; // the other formats carry these values their own way
    doc.PushFlagOn(flRemovingProgramMarks);
    if (TField* caret = FindProgramBookmark(doc, u"_CursorPos_", false)) {
        const std::vector<int32_t> parts = NumberParts(caret->Instruction);
        // "_CursorPos_P_O": empty, "CursorPos", P, O.
        if (parts.size() == 4) {
            state.CaretPar = parts[2];
            state.CaretOffset = parts[3];
        }
        UnlinkField(doc, caret);
    }
    if (TField* target = FindProgramBookmark(doc, u"_WritingTarget_", false)) {
        const std::vector<int32_t> parts = NumberParts(target->Instruction);
        // "_WritingTarget_1_5000_200" splits into an empty part, the word, and then unit 1, target
        // 5000 and base 200, which makes five parts.
        if (parts.size() == 5) {
            doc.Settings.WritingTargetUnit = parts[2];
            doc.Settings.WritingTarget = parts[3];
            doc.Settings.WritingTargetBase = parts[4];
        }
        UnlinkField(doc, target);
    }
    doc.PopFlag();
}

// ---- styles ----

void FixStyles(TDocLoadState& state) {
    TDoc& doc = state.Doc;
    TStyleList& styles = *doc.Styles;
    if (TStyleManager* manager = StyleManager()) manager->EnsureNormalStyle(styles);
    // Counted after EnsureNormalStyle, so a style added there takes part in the loops below.
    const int32_t count = styles.Count();
    // A document that keeps its styles' own words exactly (the Format Palette, whose items
    // state "not bold" as much as "bold") takes them as read.
    if (!state.NoStyleSheet && !doc.Flag(flExactStyleFormats)) {
        std::vector<TCharFormat> chars;
        std::vector<TParFormat> pars;
        // Every chain is resolved before the first style is rewritten. The loop below reduces
        // styles to differences in place, so resolving one at a time would build on bases that
        // have already lost their inherited words.
        ResolveAllStyles(styles, rfKeepLanguage, chars, pars);
        for (int32_t i = 0; i < count; ++i) {
            TStyle& s = *styles.Get(i);
            // A style whose base cannot be found is measured against the default formats. With a
            // base that gives bold, a style resolving to bold italic keeps italic as its own
            // difference.
            const TStyle* base = styles.Get(s.BaseStyle);
            TCharFormat charBase =
                base ? chars[static_cast<size_t>(s.BaseStyle)] : DefaultCharFormat;
            TParFormat parBase = base ? pars[static_cast<size_t>(s.BaseStyle)] : DefaultParFormat;
            parBase[paStyle] = parBase[paList] = parBase[paListLevel] = UNDEFINED_VALUE;
            // Differences from what the base gives, own words only where set.
            TCharFormat ownChars = chars[static_cast<size_t>(i)];
            TParFormat ownPars = pars[static_cast<size_t>(i)];
            SubtractCharFormat(ownChars, charBase);
            SubtractParFormat(ownPars, parBase);
            // A style without base keeps the font it names even when that is the default
            // font: the built-in Normal names it too, and a document read without a style
            // sheet must not read back with another Normal after it is saved.
            if (!base && s.CharFormat[cfFont] != UNDEFINED_VALUE)
                ownChars[cfFont] = s.CharFormat[cfFont];
            // The style number, list and level are put back as the reader left them. They are
            // cleared in the base copy above and are not worked out by subtraction; list
            // inheritance has its own pass below.
            ownPars[paStyle] = s.ParFormat[paStyle];
            ownPars[paList] = s.ParFormat[paList];
            ownPars[paListLevel] = s.ParFormat[paListLevel];
            s.CharFormat = ownChars;
            s.ParFormat = ownPars;
        }
    }
    // A style that names no list of its own numbers with its base's list (a heading of the
    // second level that sets only its outline level under the first level's heading);
    // the level too, unless it names its own.
    // Each style after its base, which holds what its own chain gives by then.
    std::vector<int32_t> order, bases;
    styles.GetBaseOrder(order, bases);
    for (int32_t i : order) {
        TStyle& s = *styles.Get(i);
        // A list of 0 counts as an own word here: such a style says "no list" and inherits none.
        // An undefined list is the one that looks to its base.
        if (s.ParFormat[paList] != UNDEFINED_VALUE) continue;
        if (const TStyle* base = styles.Get(bases[static_cast<size_t>(i)])) {
            if (s.ParFormat[paListLevel] == UNDEFINED_VALUE)
                s.ParFormat[paListLevel] = base->ParFormat[paListLevel];
            s.ParFormat[paList] = base->ParFormat[paList];
        }
        // With no list anywhere up the chain, a level would refer to nothing, so it is cleared
        // too, even when the style named it itself.
        if (s.ParFormat[paList] == UNDEFINED_VALUE) s.ParFormat[paListLevel] = UNDEFINED_VALUE;
    }
    // In this case the styles still hold the numbers used in the file, which have to be translated
    // to handles. Otherwise the value is taken as a handle and checked.
    const bool listNumbers =
        (state.Format == dfRTF || state.Format == dfCOD) && state.ListsFromTable;
    for (int32_t i = 0; i < count; ++i) {
        TStyle& s = *styles.Get(i);
        s.CharFormat[cfLanguage] = UNDEFINED_VALUE;
        // The first heading has BuiltInId 1 and so outline level 0. This replaces whatever level
        // the file gave, and the paragraph loop further down copies it to the heading paragraphs.
        if (s.IsHeading()) s.ParFormat[paOutlineLevel] = s.BuiltInId - 1;
        // A reference into the style's format, so the assignments below write straight to the
        // style.
        int32_t& list = s.ParFormat[paList];
        if (list == UNDEFINED_VALUE) {
            list = 0;
        } else if (listNumbers && list != 0) {
            // Still the file's list-override number.
            const int32_t number = list;
            // Set to 0 before the search, so a number that no list carries ends as "no list". With
            // 3 in the file, the first list whose SourceNumbers contain 3 supplies its handle.
            list = 0;
            for (auto& candidate : doc.Lists) {
                const auto& numbers = candidate->SourceNumbers;
                if (std::find(numbers.begin(), numbers.end(), number) != numbers.end()) {
                    list = static_cast<int32_t>(candidate->Handle());
                    break;
                }
            }
        } else if (list != 0 && !TAutoList::ResolveFor(static_cast<THandle>(list), &doc).Own()) {
            list = 0; // a number or another document's list: no list of this document
        }
        // A list has levels 0 to 8, and the level is later used as an index into them, so a value
        // outside that range becomes 0.
        if (s.HasList() && (s.ParFormat[paListLevel] < 0 || s.ParFormat[paListLevel] > 8))
            s.ParFormat[paListLevel] = 0;
    }
    for (size_t i = 0; i < doc.Paragraphs.size(); ++i) {
        ReportLoopProgress(static_cast<int64_t>(i), static_cast<int64_t>(doc.Paragraphs.size()));
        TPar* p = doc.Paragraphs[i];
        // A row-end paragraph is known by its first character. It gets the default cell format and
        // skips the style handling below, so no list or outline level of a style reaches it.
        if (p->CharCount() > 0 && p->Companion.Bytes()[0] == scRowEnd) {
            p->Format = DefaultCellParFormat;
            // The formats before the row end mean nothing there.
            int32_t leading = 0;
            const uint8_t* b = p->RunBuffer.Bytes();
            while (leading + RECORD_SIZE <= p->RunBuffer.Size && b[leading] == 0 &&
                   IsAttributeCode(RecordCode(b + leading)))
                leading += RECORD_SIZE;
            if (leading > 0) {
                // Format records take no place among the characters, so the companion stays right
                // without being rebuilt.
                p->RunBuffer.Delete(0, leading);
                p->ContentChanged();
            }
            continue;
        }
        const TStyle* style = styles.Get(p->Format[paStyle]);
        if (!style) continue;
        // A paragraph that names a list of its own keeps it, and its level: a file gives
        // a paragraph of a listed style another list as Word does.
        const bool ownList = p->Format[paList] != 0 && p->Format[paList] != UNDEFINED_VALUE;
        // A list from the style is copied into the paragraph unless the paragraph names its own or
        // StyleListsApplied is set. This relies on the loops above: by now the style's list is
        // either 0 or a handle of this document.
        if (style->HasList() && !ownList && !state.StyleListsApplied) {
            p->Format[paList] = style->ParFormat[paList];
            if (style->ParFormat[paListLevel] != UNDEFINED_VALUE)
                p->Format[paListLevel] = style->ParFormat[paListLevel];
        }
        if (style->IsHeading()) p->Format[paOutlineLevel] = style->ParFormat[paOutlineLevel];
    }
}

// ---- lists ----

void MergeLists(TDocLoadState& state) {
    TDoc& doc = state.Doc;
    // Maps a list that goes away to the list that takes over its paragraphs. Entries are added in
    // both passes below; the lists themselves are erased at the very end, because handles are
    // resolved until then.
    std::map<const TAutoList*, TAutoList*> mergedInto;
    for (auto& list : doc.Lists) {
        list->KindByte = 1;
        // For now the level text is just the text before and after the number. The second pass
        // uses it to recognise levels that were not filled in, and then builds the final text of
        // the numbered levels.
        for (TListLevel& level : list->Levels)
            level.LevelText = level.TextBefore + level.TextAfter;
    }
    auto listOf = [&](const TPar& p) {
        return p.Format[paList] == 0
                   ? nullptr
                   : TAutoList::ResolveFor(static_cast<THandle>(p.Format[paList]), &doc).Own();
    };
    for (int32_t story = 0; story < 4; ++story) {
        // The list that the present run of list paragraphs gathers into. A paragraph without a
        // list ends the run, and so does the end of a story.
        TAutoList* current = nullptr;
        const int32_t first = doc.GetStoryFirstParagraph(story);
        const int32_t last = doc.GetStoryLastParagraph(story);
        for (int32_t i = first; i <= last; ++i) {
            TPar& p = *doc.Paragraphs[static_cast<size_t>(i)];
            TAutoList* list = listOf(p);
            if (!list) {
                current = nullptr;
                continue;
            }
            // Clamped because the level indexes the list's array of levels.
            const int32_t level = std::clamp(p.Format[paListLevel], 0, 8);
            const bool numbered = level == 0 && list->Levels[0].NumberFormat < 23;
            if (!numbered && level == 0) continue; // a bullet leaves the run as it is
            // A list met for the first time inside a run becomes one level of the run's list. If
            // list A stands at level 0 and B follows at level 1, B's level 1 is copied to A's
            // level 1, the paragraph is given A, and B is noted as merged.
            if (list != current && !mergedInto.count(list)) {
                if (current) {
                    current->Levels[static_cast<size_t>(level)] =
                        list->Levels[static_cast<size_t>(level)];
                    p.Format[paList] = static_cast<int32_t>(current->Handle());
                    mergedInto[list] = current;
                } else {
                    current = list;
                }
            }
            // The run goes deeper than its first level, so its list loses the KindByte of 1 that
            // was set for it above.
            if (level > 0 && current) current->KindByte = 0;
        }
    }
    // Follows the merges to the list that is kept. A chain arises when B joins A in one run and A
    // joins C in a later one: B leads to C. A list that was not merged comes back as itself.
    auto root = [&](TAutoList* list) {
        // Chains are short and cannot loop: a list merges only into one that is kept.
        for (int32_t guard = 0; guard < 64 && mergedInto.count(list); ++guard)
            list = mergedInto[list];
        return list;
    };
    for (size_t n = doc.Lists.size(); n-- > 0;) {
        TAutoList& list = *doc.Lists[n];
        if (mergedInto.count(&list)) continue;
        if (!list.IsSingleLevel()) {
            // Works downwards so that a gap of several levels fills up step by step. A left indent
            // of 360 at level 0 gives 1080 at level 1 and 1800 at level 2 if both were empty.
            for (int32_t l = 1; l < TAutoList::LEVEL_COUNT; ++l) {
                TListLevel& level = list.Levels[static_cast<size_t>(l)];
                if (!level.LevelText.empty()) continue;
                level = list.Levels[static_cast<size_t>(l - 1)];
                if (level.ParFormat[paLeftIndent] != UNDEFINED_VALUE)
                    level.ParFormat[paLeftIndent] += 720;
                level.PreviousLevels = 1;
            }
        }
        for (int32_t l = 0; l < list.UsedLevelCount(); ++l) {
            if (!list.IsNumberedLevel(l)) continue;
            TListLevel& level = list.Levels[static_cast<size_t>(l)];
            // A number with no text around it gets a full stop, except with number format 255.
            if (level.NumberFormat != 255 && level.TextBefore.empty() && level.TextAfter.empty())
                level.TextAfter.assign(1, u'.');
            std::u16string text;
            // The level above has its finished text by now, since levels are built from the top.
            // That text is put in front when PreviousLevels is set.
            if (level.PreviousLevels && l > 0)
                text = list.Levels[static_cast<size_t>(l - 1)].LevelText;
            text += level.TextBefore;
            // The number's place is held by a character whose code is the level. Level 0 with "."
            // after it becomes code 0 and "."; level 1 with previous levels and the same text
            // becomes code 0, ".", code 1, ".".
            text += static_cast<char16_t>(l);
            text += level.TextAfter;
            level.LevelText = text;
        }
        // A single-level list with a number format above 22 merges into the first earlier list
        // that equals it. Lists with lower formats are not compared here, so two equal numbered
        // lists stay apart.
        if (list.IsSingleLevel() && list.Levels[0].NumberFormat > 22)
            for (size_t m = 0; m < n; ++m) {
                TAutoList& earlier = *doc.Lists[m];
                if (!mergedInto.count(&earlier) && earlier.SameAs(list, 0)) {
                    mergedInto[&list] = &earlier;
                    break;
                }
            }
    }
    // With nothing merged, the paragraphs and styles already hold the right handles.
    if (mergedInto.empty()) return;
    for (TPar* p : doc.Paragraphs)
        if (TAutoList* list = listOf(*p))
            p->Format[paList] = static_cast<int32_t>(root(list)->Handle());
    // Styles hold list handles as well. Both they and the paragraphs must be moved to the kept
    // list before the merged ones are destroyed below, or their handles would name lists that are
    // gone.
    for (int32_t i = 0; i < doc.Styles->Count(); ++i) {
        TStyle& s = *doc.Styles->Get(i);
        if (!s.HasList()) continue;
        if (TAutoList* list =
                TAutoList::ResolveFor(static_cast<THandle>(s.ParFormat[paList]), &doc).Own())
            s.ParFormat[paList] = static_cast<int32_t>(root(list)->Handle());
    }
    auto& lists = doc.Lists;
    lists.erase(std::remove_if(lists.begin(), lists.end(),
                               [&](const std::unique_ptr<TAutoList>& l) {
                                   return mergedInto.count(l.get()) != 0;
                               }),
                lists.end());
}

// Gives list levels definite indents, and moves bullets in a symbol font to the character range
// where such fonts keep their glyphs.
void FixListLevels(TDocLoadState& state) {
    const TFontManager* fonts = FontManager();
    for (auto& list : state.Doc.Lists)
        for (int32_t l = 0; l < list->UsedLevelCount(); ++l) {
            TListLevel& level = list->Levels[static_cast<size_t>(l)];
            for (int w : {paFirstIndent, paLeftIndent})
                if (level.ParFormat[w] == UNDEFINED_VALUE) level.ParFormat[w] = 0;
            // Only the first character of a bullet is looked at, and a code above 255 is left
            // alone, so a bullet that was already moved is not moved twice.
            if (!list->IsBulletLevel(l) || level.LevelText.empty() || level.LevelText[0] > 255)
                continue;
            const int32_t font = level.CharFormat[cfFont];
            // Symbol fonts are addressed at 0xF000 plus the byte value: 0xB7 becomes 0xF0B7.
            // Without a font manager or a named font the character set is unknown and the bullet
            // stays as it is.
            if (fonts && font != UNDEFINED_VALUE && fonts->GetFontCharset(font) == SYMBOL_CHARSET)
                level.LevelText[0] = static_cast<char16_t>(level.LevelText[0] + 0xF000);
        }
}

// ---- linked pictures ----

namespace {

// Largest picture file a link may bring in.
constexpr int64_t kMaxLinkedPictureBytes = int64_t{64} << 20;

// The pieces of a picture link as SplitUrl cuts them. Nothing is decoded or checked; the callers
// decide which schemes and hosts they accept.
struct TUrlParts {
    std::string Scheme; // lower case; empty for a plain path
    std::string Host;
    std::string Path;
};

TUrlParts SplitUrl(const std::string& url) {
    TUrlParts parts;
    const size_t colon = url.find(':');
    size_t rest = 0;
    // What stands before the colon is a scheme if it is made of letters alone. In "pic 1:2.png" it
    // is not, and the whole string stays a path.
    if (colon != std::string::npos && colon > 0 &&
        std::all_of(url.begin(), url.begin() + static_cast<std::ptrdiff_t>(colon),
                    [](char c) { return std::isalpha(static_cast<unsigned char>(c)); })) {
        for (size_t k = 0; k < colon; ++k)
            parts.Scheme += static_cast<char>(std::tolower(static_cast<unsigned char>(url[k])));
        rest = colon + 1;
    }
    // For a link that ends at its colon, rest equals the length of the string. compare allows that
    // position and finds no "//", so the path is empty.
    if (url.compare(rest, 2, "//") == 0) {
        const size_t slash = url.find('/', rest + 2);
        parts.Host =
            url.substr(rest + 2, slash == std::string::npos ? std::string::npos : slash - rest - 2);
        parts.Path = slash == std::string::npos ? "" : url.substr(slash);
    } else {
        parts.Path = url.substr(rest);
    }
    return parts;
}

// The picture file a local link names, when it may be read: a regular file in the
// document's folder or below it (after following every link), within the size limit.
std::string AllowedPictureFile(const TUrlParts& url, const std::string& documentFolder) {
    namespace fs = std::filesystem;
    // A document without a folder gives no place to compare with, so no local picture is read for
    // it.
    if (documentFolder.empty() || url.Scheme.size() == 1) return {}; // a drive of another system
    if (!url.Scheme.empty() && url.Scheme != "file") return {};
    if (!url.Host.empty() && url.Host != "localhost") return {};
    std::string path = url.Path;
    std::replace(path.begin(), path.end(), '\\', '/');
    if (path.empty()) return {};
    std::error_code error;
    // The folder is made canonical as well as the target, because the two are compared part by
    // part. With links or ".." left in either, the comparison would say nothing about where the
    // file really is.
    const fs::path folder = fs::canonical(documentFolder, error);
    if (error) return {};
    fs::path target = fs::path(path).is_absolute() ? fs::path(path) : folder / path;
    // Fails for a file that does not exist, which gives an empty result. The comparison goes by
    // whole path parts: /a/doc leads /a/doc/x.png but not /a/docs/x.png.
    target = fs::canonical(target, error);
    if (error) return {};
    // Inside the folder: every part of the folder's path leads the target's.
    if (std::mismatch(folder.begin(), folder.end(), target.begin(), target.end()).first !=
        folder.end())
        return {};
    // Taken from the resolved path. A folder, pipe or device is refused, and so is a file above 64
    // MiB; one of exactly that size passes.
    struct stat info {};
    if (stat(target.c_str(), &info) != 0 || !S_ISREG(info.st_mode) ||
        info.st_size > kMaxLinkedPictureBytes)
        return {};
    return target.string();
}

// The object at a position, when the character there is one.
TDocObject* ObjectAt(TDoc& doc, const TDocPosition& position) {
    TPar* p = doc.GetParagraph(position.Par);
    if (!p || position.Offset < 0 || position.Offset >= p->CharCount() ||
        p->Companion.Bytes()[position.Offset] != scObject)
        return nullptr;
    // The character offset is turned into a byte offset, as records that take no place may stand
    // before the character. The bytes there are checked again before the handle is read from them.
    const int32_t at = p->BufferOffset(position.Offset);
    const uint8_t* b = p->RunBuffer.Bytes() + at;
    if (b[0] != 0 || RecordCode(b) != ccObject) return nullptr;
    return TDocObject::ResolveFor(static_cast<THandle>(RecordValue(b)), &doc).Own();
}

// Puts the picture in place of the field's result: the result object, or else the result's
// first character, becomes the picture; a field without a result gets it before its end.
// `replaced` (optional) gets the bytes that the picture took the place of (empty when it went
// in before the end).
void PlacePicture(TDoc& doc, TField* field, const TDocRange& range, TDocObject* result,
                  TDocObject* picture, std::string* replaced = nullptr) {
    const int32_t handle = static_cast<int32_t>(picture->Handle());
    // This branch needs a result that is not empty. If the range is empty or starts past the
    // paragraph's characters, the picture goes in before the end mark instead.
    if (TPar* p = doc.GetParagraph(range.Start.Par);
        p && ComparePositions(range.Start, range.End) < 0 && range.Start.Offset < p->CharCount()) {
        int32_t at = -1;
        uint8_t code = 0;
        ForEachCharacter(*p, [&](int32_t o, int32_t character, uint8_t c, int32_t) {
            if (character == range.Start.Offset) at = o, code = c;
        });
        const bool paragraphEnd =
            code == ccSpecialChar && p->Companion.Bytes()[range.Start.Offset] == scParagraphMark;
        // The marks that end a paragraph, section, cell or row are not replaced, as the structure
        // of the text hangs on them. A result that starts with one is treated like a field without
        // a result.
        if (at >= 0 && !paragraphEnd && code != ccSectionBreak && code != ccCellEnd &&
            code != ccRowEnd) {
            if (replaced) {
                // Saved before the bytes are overwritten. SettleLinkPlaceholder puts these same
                // bytes back when the picture does not arrive.
                const uint8_t* b = p->RunBuffer.Bytes() + at;
                replaced->assign(b, b + (code == 0 ? 1 : RECORD_SIZE));
            }
            if (code == 0) {
                p->RunBuffer.Delete(at, 1); // one text byte gives way to the record
                InsertControlRecord(p->RunBuffer, at, ccObject, handle);
            } else {
                // One record replaces another of the same size, so nothing in the buffer moves.
                WriteRecord(p->RunBuffer.Bytes() + at, ccObject, handle);
            }
            p->RebuildCompanion();
            p->ContentChanged();
            // The old object goes after its record has been overwritten, so the text does not
            // refer to a removed object in between.
            if (result) doc.RemoveObject(result);
            return;
        }
    }
    if (replaced) replaced->clear();
    TPar* end = doc.GetParagraph(range.End.Par);
    const int32_t at = end ? FindMark(*end, ccMarkEnd, field->Handle()) : -1;
    if (at < 0) return;
    // Inserting at the offset of the end mark puts the picture just before it, so it lies inside
    // the field.
    InsertControlRecord(end->RunBuffer, at, ccObject, handle);
    end->RebuildCompanion();
    end->ContentChanged();
}

// A white stand-in of one inch square, as readers make for a link without a result.
TDocObject* MakeLinkPlaceholder(TDoc& doc) {
    auto picture = std::make_unique<TDocPicture>(&doc);
    picture->MakeSolidImage(0xFFFFFF);
    picture->Params.GoalWidth = picture->Params.GoalHeight = 1440; // twips
    picture->AwaitingDownload = 1;
    // The plain pointer is taken before the move, which leaves the unique_ptr empty; the document
    // owns the object from then on.
    TDocObject* made = picture.get();
    doc.AddObject(std::move(picture));
    return made;
}

// The INCLUDEPICTURE field whose result starts with the object, if any.
TField* FieldShowing(TDoc& doc, const TDocObject& object) {
    for (auto& f : doc.Fields) {
        if (f->Kind != fkField || f->Type != ftIncludePicture) continue;
        TDocRange range;
        if (doc.GetFieldRange(f.get(), range) && ObjectAt(doc, range.Start) == &object)
            return f.get();
    }
    return nullptr;
}

} // namespace

// Returns how many bytes linked pictures may take: 256 MiB at most, and no more than what is left
// of the picture memory budget. With a budget of 300 MiB and 100 decoded it is 200 MiB; with the
// budget used up it is 0. A budget of 0 sets no limit here.
int64_t LinkedPictureRoom() {
    constexpr int64_t largestPictureFile = int64_t{256} << 20;
    const TPictureMemory& memory = PictureMemory();
    int64_t room = largestPictureFile;
    if (memory.Budget > 0)
        room = std::min(room, std::max<int64_t>(0, memory.Budget - memory.DecodedTotal));
    return room;
}

// Looks for the object's record from the first paragraph on. The paragraph index and byte offset
// are written only when it is found, so callers can preset them to -1. The offset is a place in
// the run buffer, not a character number.
bool FindObjectRecord(const TDoc& doc, THandle object, int32_t& paragraph, int32_t& offset) {
    for (int32_t i = 0; i < doc.ParagraphCount(); ++i) {
        int32_t found = -1;
        ForEachRecord(doc.GetParagraph(i)->RunBuffer, [&](int32_t o, uint8_t code, int32_t value) {
            if (found < 0 && code == ccObject && static_cast<THandle>(value) == object) found = o;
        });
        if (found >= 0) {
            paragraph = i;
            offset = found;
            return true;
        }
    }
    return false;
}

// Tells whether a picture shows nothing but white. An object with neither a bitmap nor a metafile
// counts as blank too, so its link will be tried.
bool IsPictureBlank(const TDocObject& picture) {
    TDocObjectImage& image = const_cast<TDocObjectImage&>(picture.Image);
    const bool wasUnloaded = image.IsUnloaded();
    // The pixels have to be in memory for this test. The loaded state is a cache, which is why a
    // const picture may be touched; it is unloaded again below if it was so before and memory is
    // over budget.
    if (wasUnloaded) image.SetUnloaded(false);
    std::unique_ptr<TBitmap> drawn;
    const TBitmap* bitmap = image.Picture();
    if (!bitmap && !image.Metafile().empty()) {
        drawn = RenderMetafileToBitmapHandle(image.Metafile(), 0, 0);
        bitmap = drawn.get();
    }
    bool blank = true;
    if (bitmap && bitmap->Width() > 0 && bitmap->Height() > 0) {
        const int32_t height = bitmap->Height();
        // A third rounded up, at least one row. With 10 rows it is 4: rows 0 to 3 and 6 to 9 are
        // looked at, and 4 and 5 are skipped. The outer loop ends at the first pixel that is not
        // white.
        const int32_t third = std::max(1, (height + 2) / 3);
        for (int32_t y = 0; y < height && blank; ++y) {
            if (y >= third && y < height - third) continue; // the middle third
            for (int32_t x = 0; x < bitmap->Width() && blank; ++x)
                blank = (bitmap->GetPixel(x, y) & 0xFFFFFF) == 0xFFFFFF;
        }
    }
    if (wasUnloaded && IsPictureMemoryOverBudget()) image.SetUnloaded(true);
    return blank;
}

std::string LinkHostAndPath(const std::string& url) {
    const TUrlParts parts = SplitUrl(url);
    return parts.Host + parts.Path;
}

void ResolvePictureLinks(TDocLoadState& state, const std::string& documentFolder,
                         TPictureFetch fetch) {
    TDoc& doc = state.Doc;
    doc.PushFlagOn(flRemovingProgramMarks);
    doc.RebuildFieldIndex();
    // Pointers are collected first because UnlinkField erases from doc.Fields, which would upset a
    // loop running over that list directly.
    std::vector<TField*> fields;
    for (auto& f : doc.Fields)
        if (f->Kind == fkField && f->Type == ftIncludePicture) fields.push_back(f.get());
    const bool download = fetch != TPictureFetch::None &&
                          (Options().LoadSave.LoadSaveFlags & 0x200) != 0; // DnldImgsFromWeb
    // Web addresses to fetch, each once, and the placeholders waiting for them.
    std::vector<TPictureDownloads::TLink> links;
    std::map<std::string, size_t> known;
    std::vector<TLinkPlaceholder> placeholders;
    for (auto it = fields.rbegin(); it != fields.rend(); ++it) {
        TField* field = *it;
        TDocRange range;
        if (!doc.GetFieldRange(field, range)) continue;
        TDocObject* result = ObjectAt(doc, range.Start);
        // A picture that came with the document wins over its link: the field goes, the picture
        // stays, and nothing is read or fetched. A blank one counts as missing.
        if (result && !IsPictureBlank(*result)) {
            UnlinkField(doc, field);
            continue;
        }
        std::string link;
        // The address is the first argument that is not a switch, and switches start with a
        // backslash. A field without an address stays as it is.
        for (const std::u16string& argument : SplitFieldCode(field->Instruction))
            if (!argument.empty() && argument[0] != u'\\') {
                link = WideToUtf8(argument);
                break;
            }
        if (link.empty()) continue;
        const TUrlParts url = SplitUrl(link);
        TDocObject* picture = nullptr;
        if (url.Scheme.empty() || url.Scheme == "file" || url.Scheme.size() == 1) {
            const std::string file = AllowedPictureFile(url, documentFolder);
            if (!file.empty()) picture = doc.LoadPictureFile(file, 10, 1);
        } else if (download && url.Scheme == "https") { // plain http is never fetched
            // The same address in several fields is fetched once: the second field finds the entry
            // and shares its index into links. The index is right because both containers grow
            // together.
            auto [entry, added] = known.try_emplace(link, links.size());
            if (added) links.push_back({link, MakeTempFileNameOfKind(0)});
            TLinkPlaceholder placeholder;
            placeholder.Link = entry->second;
            if (result) {
                result->AwaitingDownload = 1;
                placeholder.FromFile = true;
            } else {
                result = MakeLinkPlaceholder(doc);
                PlacePicture(doc, field, range, nullptr, result, &placeholder.Replaced);
            }
            // The handle is kept, not the pointer, because the object may be gone by the time the
            // picture arrives.
            placeholder.Object = result->Handle();
            placeholders.push_back(std::move(placeholder));
            continue;
        }
        // A local file that was refused or could not be loaded leaves the field and its blank
        // result untouched.
        if (!picture) continue;
        PlacePicture(doc, field, range, result, picture);
        // PlacePicture has changed the paragraph, so the index is marked as out of date before
        // UnlinkField asks for the field's range.
        doc.FieldIndex.Dirty = true;
        UnlinkField(doc, field);
    }
    if (!links.empty()) {
        const bool background = fetch == TPictureFetch::Background;
        const int64_t deadline = PictureDownloadClock() + (background ? kPictureBackgroundDeadlineMs
                                                                      : kPictureWaitDeadlineMs);
        auto set =
            std::make_unique<TPictureDownloads>(std::move(links), LinkedPictureRoom(), deadline);
        set->Placeholders = std::move(placeholders);
        set->Start();
        // In the background case the document takes over the set, and the placeholders are settled
        // later. Otherwise the load waits here, up to the deadline, settles them at once, and the
        // set ends with this block.
        if (background) {
            doc.PictureDownloads = std::move(set);
            LoadServices().PictureDownloadsStarted();
        } else {
            set->WaitUntilEnded(PictureDownloadClock);
            SettlePictureDownloads(doc, *set, true);
        }
    }
    doc.PopFlag();
}

// Ends the wait of one placeholder, with the picture that arrived or, for an empty arrivedFile,
// without one. Returns the paragraph that held it, or -1 when the object is gone or no record
// refers to it.
int32_t SettleLinkPlaceholder(TDoc& doc, const TLinkPlaceholder& placeholder,
                              const std::string& arrivedFile, bool untouched, bool duringLoad) {
    TDocObject* holder = TDocObject::ResolveFor(placeholder.Object, &doc).Own();
    if (!holder) return -1;
    holder->AwaitingDownload = 0;
    int32_t paragraph = -1, at = -1;
    FindObjectRecord(doc, placeholder.Object, paragraph, at);
    // The field is touched only if the caller says the document is untouched there and the field's
    // result still starts with this object.
    TField* field = untouched ? FieldShowing(doc, *holder) : nullptr;
    TDocPicture* picture = nullptr;
    if (!arrivedFile.empty()) {
        // The object keeps a copy of its own: the set deletes the file it fetched.
        TPictureMemory& memory = PictureMemory();
        // Adoption is switched off for this one load and put back right after it, so other loads
        // keep the setting they had.
        const bool adopting = std::exchange(memory.AdoptFiles, false);
        picture = doc.LoadPictureFile(arrivedFile, 10, 1);
        memory.AdoptFiles = adopting;
    }
    doc.PushFlagOn(flRemovingProgramMarks);
    if (picture) {
        // The placeholder itself becomes the picture: records and undo steps that refer to it
        // stay true.
        holder->Image.SetUnloaded(true);
        // Size and image move into the holder, and the object made for loading is removed. The
        // holder keeps its handle, so no record in the text has to change.
        holder->Params.Assign(picture->Params);
        holder->Image = picture->Image;
        doc.RemoveObject(picture);
        if (field) UnlinkField(doc, field);
    } else if (field && !placeholder.FromFile && paragraph >= 0 &&
               (!placeholder.Replaced.empty() || duringLoad)) {
        // Back to what the file had. A placeholder put in before the field's end stays once
        // the document is shown: taking it out would move the caret's text.
        TPar& p = *doc.GetParagraph(paragraph);
        p.RunBuffer.Delete(at, RECORD_SIZE);
        if (!placeholder.Replaced.empty())
            p.RunBuffer.Insert(placeholder.Replaced.data(), at,
                               static_cast<int32_t>(placeholder.Replaced.size()));
        p.RebuildCompanion();
        p.ContentChanged();
        doc.RemoveObject(holder);
    }
    doc.PopFlag();
    return paragraph;
}

// ---- note references ----

void ApplyNoteReferenceStyles(TDocLoadState& state) {
    TDoc& doc = state.Doc;
    // For RTF the styles read are the character styles; their numbers are the file's.
    const TStyleList& styles = state.ReaderStyles.Count() > 0 ? state.ReaderStyles : *doc.Styles;
    // The two lists name their styles differently: for the reader's own list the number is
    // SourceId, for the document's it is the index. The records written below must carry the
    // matching kind.
    const bool byNumber = &styles == &state.ReaderStyles;
    int32_t numbers[2] = {UNDEFINED_VALUE, UNDEFINED_VALUE};
    static const char* const names[2] = {"Footnote Reference", "Endnote Reference"};
    for (int k = 0; k < 2; ++k)
        for (int32_t i = 0; i < styles.Count(); ++i) {
            const TStyle& s = *styles.Get(i);
            if (strcasecmp(s.Name.c_str(), names[k]) != 0) continue;
            // Kept even when the document has no notes, as both early returns come after this
            // loop.
            doc.NoteReferenceFormats[k] = s.CharFormat;
            numbers[k] = byNumber ? s.SourceId : i;
            break;
        }
    if (numbers[0] == UNDEFINED_VALUE && numbers[1] == UNDEFINED_VALUE) return;
    if (doc.StoryCounts[1] == 0 && doc.StoryCounts[2] == 0) return;
    for (int32_t story = 1; story <= 2; ++story) {
        // Story 1 holds the footnotes and story 2 the endnotes, in the same order as the names
        // above.
        const int32_t number = numbers[story - 1];
        if (number == UNDEFINED_VALUE) continue;
        for (int32_t i = doc.GetStoryFirstParagraph(story); i <= doc.GetStoryLastParagraph(story);
             ++i) {
            TPar& p = *doc.Paragraphs[static_cast<size_t>(i)];
            if (p.CharCount() == 0) continue;
            const uint8_t* companion = p.Companion.Bytes();
            // The first note number in the paragraph is the note's own mark. A paragraph without
            // one, such as the second paragraph of a note, is passed over.
            const auto mark = std::find(companion, companion + p.CharCount(), scNoteNumber);
            if (mark == companion + p.CharCount()) continue;
            const int32_t character = static_cast<int32_t>(mark - companion);
            const int32_t at = p.BufferOffset(character);
            // The record after the mark goes in first: inserting the one before it would move the
            // mark by RECORD_SIZE and make this offset wrong. The note number then stands between
            // the style's number and -1.
            InsertControlRecord(p.RunBuffer, at + RECORD_SIZE, cfCharStyle, -1);
            InsertControlRecord(p.RunBuffer, at, cfCharStyle, number);
            p.ContentChanged();
        }
    }
}

// ---- tables ----

namespace {

// Brings a border to the few forms used after loading. An unset style takes the fallback whole, if
// there is one; if still unset it becomes 255 with width 0. Styles above 1 become 1.
void NormalizeBorder(TBorderRec& border, const TBorderRec* fallback) {
    if (border.Style == 0 && fallback) border = *fallback;
    if (border.Style == 0 || border.Style == UNDEFINED_VALUE) {
        border.Style = 255;
        border.Width = 0;
        return;
    }
    if (border.Style == 255) return;
    if (border.Style > 1) border.Style = 1;
    // Widths end between 10 and 120: 3 becomes 10, 7 becomes 10, 45 stays and 300 becomes 120.
    border.Width = std::clamp(border.Width < 5 ? 10 : border.Width, 10, 120);
}

// A table paragraph leaves its table: its cell or row end becomes a paragraph mark.
void LeaveTable(TPar& p) {
    p.Format[paInTable] = 0;
    const uint8_t* b = p.RunBuffer.Bytes();
    // Walks back from the end in whole records, which works as long as records stand there. The
    // two byte tests stop it when it reaches text.
    for (int32_t o = p.RunBuffer.Size - RECORD_SIZE; o >= 0; o -= RECORD_SIZE) {
        if (b[o] != 0 || b[o + 7] != 1) break;
        const uint8_t code = RecordCode(b + o);
        if (code == ccCellEnd || code == ccRowEnd) {
            WriteRecord(p.RunBuffer.Bytes() + o, ccSpecialChar, scParagraphMark);
            break;
        }
        // Marks and formats may follow the cell or row end, so they are stepped over. Another kind
        // of record means there is no such end here, and the text is left alone.
        if (!IsMarkCode(code) && !IsAttributeCode(code)) break;
    }
    p.RebuildCompanion();
    p.ContentChanged();
}

// After a row end that closes its story, or that holds the end of a note, header or footer
// text: a new paragraph outside the table carries the closing marks. A row end of more than
// one character keeps only its row end.
void SplitRowEnd(TDoc& doc, int32_t index) {
    TPar& p = *doc.GetParagraph(index);
    const int32_t story = doc.GetStoryOfParagraph(index);
    const uint8_t* b = p.RunBuffer.Bytes();
    int32_t rowEnd = -1;
    for (int32_t o = 0; o < p.RunBuffer.Size;) {
        if (b[o] != 0) {
            o += TextRunLength(b + o, p.RunBuffer.Size - o);
            continue;
        }
        // Later records overwrite the offset, so the last row end in the paragraph is the one
        // kept.
        if (RecordCode(b + o) == ccRowEnd) rowEnd = o;
        o += RECORD_SIZE;
    }
    if (rowEnd < 0) return;
    bool holdsStoryEnd = false;
    ForEachRecord(p.RunBuffer, [&](int32_t o, uint8_t c, int32_t v) {
        // An end mark after the row end that belongs to a note or a header or footer closes that
        // text. It must not stay inside the table, so it asks for a new paragraph even when this
        // is not the last one of the story.
        if (o <= rowEnd || c != ccMarkEnd) return;
        const TField* f = TField::ResolveFor(static_cast<THandle>(v), &doc).Own();
        if (f && (f->Kind == fkNote || f->Kind == fkHeaderFooter)) holdsStoryEnd = true;
    });
    if (index == doc.GetStoryLastParagraph(story) || holdsStoryEnd) {
        TCharFormat start;
        // The new paragraph looks like the start of the row: its character format is that of the
        // first character in the row's first paragraph, or of the row end itself if the row cannot
        // be found.
        const TPar* first = doc.GetParagraph(index);
        TDocRange row;
        if (doc.GetRowRange(index, row)) first = doc.GetParagraph(row.Start.Par);
        doc.GetParagraphCharFormat(*first, 0, start);
        TPar* next = doc.InsertParagraph(index + 1);
        // InsertParagraph puts it in the story of the paragraph after; it belongs here.
        if (doc.GetStoryOfParagraph(index + 1) != story) {
            --doc.StoryCounts[doc.GetStoryOfParagraph(index + 1)];
            ++doc.StoryCounts[story];
        }
        next->Format = p.Format;
        next->Format[paInTable] = 0;
        for (int w = 0; w < CHAR_FORMAT_WORDS; ++w)
            if (start[w] != DefaultCharFormat[w])
                AppendControlRecord(next->RunBuffer, static_cast<uint8_t>(w), start[w]);
        // The paragraph mark goes in before the end marks, so the moved marks close after it.
        AppendControlRecord(next->RunBuffer, ccSpecialChar, scParagraphMark);
        const int32_t tail = rowEnd + RECORD_SIZE;
        ForEachRecord(p.RunBuffer, [&](int32_t o, uint8_t c, int32_t v) {
            if (o >= tail && c == ccMarkEnd) AppendControlRecord(next->RunBuffer, c, v);
        });
        // The end marks moved: drop them from the row end.
        TMemory kept;
        // Bytes up to and including the row end stay as they are, so rowEnd is still a valid
        // offset for the step below.
        kept.Append(p.RunBuffer.Bytes(), tail);
        ForEachRecord(p.RunBuffer, [&](int32_t o, uint8_t c, int32_t v) {
            if (o >= tail && c != ccMarkEnd) AppendControlRecord(kept, c, v);
        });
        p.RunBuffer = kept;
        p.RebuildCompanion();
        p.ContentChanged();
        next->RebuildCompanion();
        doc.FieldIndex.Dirty = true;
        doc.ClearTableCache();
    }
    if (p.CharCount() > 1) {
        TMemory reduced;
        ForEachRecord(p.RunBuffer, [&](int32_t o, uint8_t c, int32_t v) {
            // Other characters go, while formats and marks stay. Text bytes vanish as well,
            // because ForEachRecord does not visit them.
            if (!OccupiesPosition(c) || o == rowEnd) AppendControlRecord(reduced, c, v);
        });
        p.RunBuffer = reduced;
        p.RebuildCompanion();
        p.ContentChanged();
        doc.ClearTableCache();
    }
}

// The distinct cell edges of the rows (twips), near-equal edges merged.
std::vector<int32_t> ColumnGrid(const std::vector<TTableRow*>& rows) {
    std::vector<int32_t> edges;
    for (const TTableRow* row : rows) {
        edges.push_back(row->Format.LeftEdge);
        for (int32_t c = 0; c < row->CellCountClamped(); ++c)
            edges.push_back(row->Format.Cells[static_cast<size_t>(c)].RightEdge);
    }
    // Sorted first, so that an edge has to be compared only with the last one kept. The smallest
    // edge of a close group stands for the group.
    std::sort(edges.begin(), edges.end());
    std::vector<int32_t> merged;
    for (int32_t e : edges)
        if (merged.empty() || !EqualWithTolerance(merged.back(), e)) merged.push_back(e);
    return merged;
}

// True for the cells below the first one of a vertical merge, which show no content of their own
// but belong to the cell above.
bool ContinuesMerge(const TCellRecord& cell) {
    return cell.Merged && !cell.MergeFirst;
}

// Evens out the rows of one table in two passes. The first settles edges, heading rows, shading
// and borders row by row; the second carries borders through vertical merges and needs the settled
// borders of the rows below.
void FixTableRows(const std::vector<TTableRow*>& rows) {
    if (rows.empty()) return;
    // Built from all rows before any edge is moved, so every row is drawn to the same set of
    // column edges.
    const std::vector<int32_t> grid = ColumnGrid(rows);
    const TRowFormat& first = rows.front()->Format;
    const int32_t firstCells = rows.front()->CellCountClamped();
    const int32_t firstWidth =
        (firstCells > 0 ? first.Cells[static_cast<size_t>(firstCells - 1)].RightEdge : 0) -
        first.LeftEdge;
    bool previousHeader = true;
    for (size_t r = 0; r < rows.size(); ++r) {
        TRowFormat& row = rows[r]->Format;
        const int32_t cells = rows[r]->CellCountClamped();
        row.CellPadding = first.CellPadding;
        row.LeftEdge = SnapToNearValue(row.LeftEdge, grid);
        bool allContinue = cells > 0;
        bool anyContinue = false;
        for (int32_t c = 0; c < cells; ++c) {
            TCellRecord& cell = row.Cells[static_cast<size_t>(c)];
            cell.RightEdge = SnapToNearValue(cell.RightEdge, grid);
            allContinue = allContinue && ContinuesMerge(cell);
            anyContinue = anyContinue || ContinuesMerge(cell);
        }
        if (row.RowHeight == 0 && allContinue) row.RowHeight = 180;
        if (r > 0) {
            // Heading rows must follow one another from the top. A row after a heading row joins
            // them if it continues a merge. Flags 1, 0 with a continued cell, 0, 1 become 1, 1, 0,
            // 0.
            if (!previousHeader)
                row.HeadingRow = 0;
            else if (anyContinue)
                row.HeadingRow = 1;
        }
        previousHeader = row.HeadingRow != 0;
        if (row.Further[fwShadingPercent] == 10000 &&
            row.Further[fwPatternColor] != UNDEFINED_VALUE)
            row.Shading = row.Further[fwPatternColor];
        // The table's borders come before the cells', because a cell without a border of its own
        // takes one of these as its fallback.
        for (TBorderRec& border : row.TableBorders)
            NormalizeBorder(border, nullptr);
        for (int32_t c = 0; c < cells; ++c) {
            TCellRecord& cell = row.Cells[static_cast<size_t>(c)];
            if (cell.Further[fwShadingPercent] == 10000 &&
                cell.Further[fwPatternColor] != UNDEFINED_VALUE)
                cell.Shading = cell.Further[fwPatternColor];
            // The table's borders are in the order left, top, right, bottom, between rows, between
            // columns. A cell at the rim falls back on an outer border, and one inside on an inner
            // border.
            const TBorderRec& left = c == 0 ? row.TableBorders[0] : row.TableBorders[5];
            const TBorderRec& top = r == 0 ? row.TableBorders[1] : row.TableBorders[4];
            const TBorderRec& right = c == cells - 1 ? row.TableBorders[2] : row.TableBorders[5];
            const TBorderRec& bottom =
                r + 1 == rows.size() ? row.TableBorders[3] : row.TableBorders[4];
            NormalizeBorder(cell.Borders[bsLeft], &left);
            NormalizeBorder(cell.Borders[bsTop], &top);
            NormalizeBorder(cell.Borders[bsRight], &right);
            NormalizeBorder(cell.Borders[bsBottom], &bottom);
        }
        if (r > 0 && cells > 0) {
            const int32_t width =
                row.Cells[static_cast<size_t>(cells - 1)].RightEdge - row.LeftEdge;
            if (width == firstWidth) row.PreferredWidth = first.PreferredWidth;
        }
    }
    // A merge's first cell takes the bottom border of the last cell it merges with, and the
    // cells that continue it take its borders.
    for (size_t r = 0; r < rows.size(); ++r) {
        TRowFormat& row = rows[r]->Format;
        for (int32_t c = 0; c < rows[r]->CellCountClamped(); ++c) {
            TCellRecord& cell = row.Cells[static_cast<size_t>(c)];
            if (!cell.MergeFirst) continue;
            const int32_t left =
                c == 0 ? row.LeftEdge : row.Cells[static_cast<size_t>(c - 1)].RightEdge;
            std::vector<TCellRecord*> continuing;
            // Goes down row by row while a cell that continues the merge starts at the same left
            // edge, within 3 twips: 1440 matches 1437 to 1443. The first row without one ends the
            // merge.
            for (size_t below = r + 1; below < rows.size(); ++below) {
                TRowFormat& next = rows[below]->Format;
                TCellRecord* found = nullptr;
                for (int32_t k = 0; k < rows[below]->CellCountClamped() && !found; ++k) {
                    const int32_t l =
                        k == 0 ? next.LeftEdge : next.Cells[static_cast<size_t>(k - 1)].RightEdge;
                    if (std::abs(l - left) <= 3 &&
                        ContinuesMerge(next.Cells[static_cast<size_t>(k)]))
                        found = &next.Cells[static_cast<size_t>(k)];
                }
                if (!found) break;
                continuing.push_back(found);
            }
            if (continuing.empty()) continue;
            // The bottom border is read from the last cell before the loop below overwrites that
            // cell's borders with those of the first.
            cell.Borders[bsBottom] = continuing.back()->Borders[bsBottom];
            for (TCellRecord* other : continuing)
                other->Borders = cell.Borders;
        }
    }
}

} // namespace

// Puts the tables in order in two steps: first their paragraph structure, then the formats of
// their rows. The cached rows are dropped in between, since the first step changes, adds or
// releases table paragraphs.
void FixTables(TDocLoadState& state) {
    TDoc& doc = state.Doc;
    doc.PushFlagOn(flNoTableNormalize);
    doc.PushFlagOn(flNormalizingTable);
    doc.ClearTableCache();
    if (doc.Flag(flHasWindow)) {
        // Each table must be rows that end with their row end; a table that does not is
        // read as ordinary paragraphs, its complete rows with it.
        for (int32_t i = 0; i < doc.ParagraphCount(); ++i) {
            if (!doc.Paragraphs[static_cast<size_t>(i)]->Format[paInTable]) continue;
            const int32_t story = doc.GetStoryOfParagraph(i);
            const int32_t storyLast = doc.GetStoryLastParagraph(story);
            int32_t last = i;
            // A table here is an unbroken stretch of table paragraphs within one story, so tables
            // that touch across a story border are judged apart.
            while (last < storyLast &&
                   doc.Paragraphs[static_cast<size_t>(last + 1)]->Format[paInTable])
                ++last;
            // A stretch that starts with a row end would have a row without cells, and one that
            // does not finish with a row end has an open row.
            bool whole = !doc.IsRowEndParagraph(i) && doc.IsRowEndParagraph(last);
            if (whole) {
                for (int32_t k = i; k <= last; ++k)
                    if (doc.IsRowEndParagraph(k)) SplitRowEnd(doc, k);
            } else {
                for (int32_t k = i; k <= last; ++k)
                    LeaveTable(*doc.Paragraphs[static_cast<size_t>(k)]);
                doc.ClearTableCache();
            }
            i = last;
        }
    }
    doc.ClearTableCache();
    for (int32_t i = 0; i < doc.ParagraphCount(); ++i) {
        if (!doc.Paragraphs[static_cast<size_t>(i)]->Format[paInTable]) continue;
        TDocRange range;
        const std::vector<TTableRow*>* rows = doc.GetTableRows(i, range);
        if (!rows) continue;
        FixTableRows(*rows);
        // Goes on after the table just done; the maximum makes sure that the loop does not step
        // back.
        i = std::max(i, range.End.Par);
    }
    doc.PopFlag();
    doc.PopFlag();
}

// Marks sections whose columns turn out to be equal as having equal columns. The flag is only set
// here, not cleared for the others.
void FixColumns(TDocLoadState& state) {
    for (auto& section : state.Doc.Sections)
        if (HasEqualColumns(section->Format)) section->Format[sfEqualColumns] = 1;
}

} // namespace vel
