// Fields, hyperlinks, bookmarks and locked selections made, changed and removed; bookmarks
// gone to and hyperlinks followed.

#include "engine/ops/FieldCommands.h"
#include "core/ConstTables.h"
#include "core/Languages.h"
#include "core/Memory.h"
#include "core/Settings.h"
#include "engine/model/CompoundFragment.h"
#include "engine/model/Document.h"
#include "engine/model/Field.h"
#include "engine/model/FieldCodes.h"
#include "engine/model/Paragraph.h"
#include "engine/model/StyleSheet.h"
#include "engine/ops/EditorHost.h"
#include "engine/ops/FieldUpdate.h"
#include "engine/ops/Operation.h"
#include "engine/ops/Perform.h"
#include "engine/ops/UndoSteps.h"
#include "ui/MessageBox.h"

#include <algorithm>

namespace vel {

namespace {

// Goes with memory filled by AppendWideString. Text appended as single bytes, such as the
// placeholder in InsertFieldOfTypeCommand, is typed with 0 instead.
constexpr int32_t kWideText = 0x0800;
constexpr uint32_t kSmartCutAndPaste = 0x20;
constexpr uint8_t kUndoNameInsertField = 47;
constexpr uint8_t kBrokenHyperlinksMessage = 38;

// Returns copies, so a command can clear the selection or edit the text and still walk the ranges.
// Without a selection the result is empty; callers then use the caret as an empty range or do
// nothing.
std::vector<TDocRange> SelectionRanges(const TDoc& doc) {
    std::vector<TDocRange> ranges;
    if (doc.HasSelection())
        for (int32_t i = 0; i < doc.Selection->GetCount(); ++i)
            ranges.push_back(doc.Selection->GetItem(i));
    return ranges;
}

// Hands the present caret and selection to the post actions. Without a selection the stored one is
// cleared, so ranges put there by an earlier step do not come back.
void KeepCaretAndSelectionOrNone(TDoc& doc) {
    doc.GetPostActions().Caret = doc.Caret;
    if (doc.HasSelection())
        doc.GetPostActions().Selection->Assign(*doc.Selection);
    else
        doc.GetPostActions().Selection->Clear();
}

// Smart cut and paste off while a command types text of its own.
class TSmartCutOff {
public:
    TSmartCutOff() : saved_(Options().Edit.EditFlags) {
        Options().Edit.EditFlags &= ~kSmartCutAndPaste;
    }
    // The whole flag word is put back, so a change made to another edit flag during this object's
    // life is lost too. Keep its scope to the typing itself.
    ~TSmartCutOff() { Options().Edit.EditFlags = saved_; }
    TSmartCutOff(const TSmartCutOff&) = delete;
    TSmartCutOff& operator=(const TSmartCutOff&) = delete;

private:
    uint32_t saved_;
};

void TypeWide(TDoc& doc, std::u16string_view text) {
    TMemory memory;
    memory.AppendWideString(text);
    doc.TypeText(memory, kWideText);
}

// An empty result means the type cannot be inserted: it is outside 0 to 91 or its table entry is
// "?". Callers test for empty before they touch the document.
std::u16string KeywordOf(int32_t type) {
    if (type < 0 || type >= 92) return {};
    const std::string_view keyword = FieldKeywords[type];
    if (keyword == "?") return {};
    return std::u16string(keyword.begin(), keyword.end());
}

// Refuses only an empty name and control characters. Blanks and punctuation pass here;
// MakeBookmarkName is what turns them into underscores.
bool ValidBookmarkName(std::u16string_view name) {
    return !name.empty() &&
           std::none_of(name.begin(), name.end(), [](char16_t c) { return c < 32 || c == 127; });
}

// The codes listed are all below 256, so U+201C, for one, does not count as a quote.
// MakeBookmarkName drops characters above 255 before it asks.
bool IsQuote(char16_t c) {
    switch (c) {
    case 34:
    case 39:
    case 96:
    case 132:
    case 145:
    case 146:
    case 147:
    case 148:
    case 171:
    case 187:
        return true;
    default:
        return false;
    }
}

// Below 128 only letters, digits and the underscore belong to a name. From 128 up only the quotes
// separate, so an accented letter such as 233 stays in the name.
bool IsNameSeparator(char16_t c) {
    if (IsQuote(c)) return true;
    if (c >= 128) return false;
    return !((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') ||
             c == u'_');
}

// The base alone is not tried: with "Intro" and 2 the candidates are "Intro_2", "Intro_3" and so
// on. A caller that would accept the bare base checks it first.
std::u16string FirstFreeName(TDoc& doc, const std::u16string& base, int32_t first) {
    for (int32_t n = first;; ++n) {
        std::u16string name = base + u"_" + Utf8ToWide(std::to_string(n));
        if (!doc.BookmarkNameExists(name)) return name;
    }
}

} // namespace

// ---- steps ----

TField* AddFieldWithMarks(TDoc& doc, uint8_t kind, uint8_t type, std::u16string instruction,
                          const TDocPosition& start, const TDocPosition& end, int32_t startSkip,
                          int32_t endSkip) {
    auto owned = std::make_unique<TField>(kind, type, &doc);
    owned->Instruction = std::move(instruction);
    // The plain pointer is taken before Adopt moves the ownership into the step and leaves "owned"
    // empty. The caller gets this pointer back and must not delete it.
    TField* field = owned.get();
    auto step = std::make_unique<TInsDelFieldOperation>(&doc, false, field);
    step->Adopt(std::move(owned));
    step->Marks = 3;
    step->Start = {start.Par, start.Offset, 0, 0};
    step->End = {end.Par, end.Offset, 0, 0};
    step->StartSkip = startSkip;
    step->EndSkip = endSkip;
    // The change is made by the step's own Redo and only then recorded, so the first run and a
    // later redo go through the same code.
    step->Redo();
    doc.AddSubOperation(std::move(step));
    return field;
}

void RemoveField(TDoc& doc, TField* field) {
    TDocRange range;
    // A null field or one without a range in the text is ignored, so callers can pass the result
    // of a search unchecked.
    if (!field || !doc.GetFieldRange(field, range)) return;
    auto step = std::make_unique<TInsDelFieldOperation>(&doc, true, field);
    step->Marks = 3;
    step->Start = range.Start;
    step->End = range.End;
    step->Redo();
    doc.AddSubOperation(std::move(step));
    KeepCaretAndSelectionOrNone(doc);
}

TField* FindFieldAtCaret(TDoc& doc, int32_t type, TDocRange* range) {
    TDocPosition at = doc.Caret;
    // A caret outside the selection does not count: the search then starts from the beginning of
    // the first selected range.
    if (doc.HasSelection() && !PosInCompoundInclusive(doc.Caret, *doc.Selection))
        at = doc.Selection->GetItem(0).Start;
    TField* found = doc.FindFieldAt(at, range, nullptr, type, fkField);
    if (!found) {
        // The wider search runs only after the plain one has failed, so a field found by the first
        // search wins over one that merely ends at the position.
        doc.PushFlagOn(flFieldEndInclusive);
        found = doc.FindFieldAt(at, range, nullptr, type, fkField);
        doc.PopFlag();
    }
    return found;
}

void RemoveHyperlink(TDoc& doc, TField* field) {
    TDocRange range;
    // The range has to be read while the field is still in the text, since the format changes
    // below need it after RemoveField.
    if (!field || !doc.GetFieldRange(field, range)) return;
    RemoveField(doc, field);
    TCharFormat reference;
    const TPar* p = doc.GetParagraph(range.Start.Par);
    // The last character is left out of the comparison, as it is the paragraph mark. In a
    // paragraph of 11 characters a link from 0 to 10 fills it, so no neighbouring text is left to
    // take the format from and the paragraph style supplies it.
    const bool wholeParagraph = p && range.Start.Offset == 0 && range.End.Par == range.Start.Par &&
                                range.End.Offset >= p->CharCount() - 1;
    if (wholeParagraph) {
        const TStyle* style = doc.Styles ? doc.Styles->Get(p->Format[paStyle]) : nullptr;
        if (style) style->ResolveFormat(&reference, nullptr, 0);
    } else if (range.Start.Offset > 0) {
        doc.GetCharFormatAt(range.Start, reference);
    } else {
        // The link opens the paragraph but does not fill it, so the format comes from the text
        // behind it.
        doc.GetCharFormatAt({range.End.Par, range.End.Offset + 1, 0, 0}, reference);
    }
    TCharFormat request;
    // Undefined words leave the text as it is: only underline and color are reset, and bold or a
    // font size set inside the link survives.
    request.W.fill(UNDEFINED_VALUE);
    request[cfUnderline] = reference[cfUnderline];
    request[cfColor] = reference[cfColor];
    if (ComparePositions(range.Start, range.End) < 0) doc.FormatFont(nullptr, &range, request, 0);
    // RemoveField has just stored the selection in the post actions; this takes it out again.
    // DeactivateHyperlinksCommand therefore keeps a copy of its own.
    doc.GetPostActions().Selection->Clear();
}

void InsertHyperlink(TDoc& doc, const std::u16string& instruction, const std::u16string& display) {
    std::vector<TDocRange> ranges = SelectionRanges(doc);
    const bool caretOnly = ranges.empty();
    // Without a selection the caret becomes one empty range, so the loop below serves both cases.
    if (caretOnly) ranges.push_back({doc.Caret, doc.Caret});
    doc.ClearSelection(0);
    TCharFormat format;
    format.W.fill(UNDEFINED_VALUE);
    format[cfUnderline] = Options().Edit.HLinkULine;
    format[cfColor] = Options().Edit.HLinkColor;
    // Last range first: typing the display text shifts what follows it, and the ranges still to be
    // done lie before it.
    for (auto it = ranges.rbegin(); it != ranges.rend(); ++it) {
        TDocRange link = *it;
        // Selected text with no display text is kept and only gets the field around it. With a
        // display text, each selected range is replaced by that same text.
        if (caretOnly || !display.empty()) {
            TSmartCutOff smartCut;
            doc.PushFlagOn(flKeepSpanningField);
            if (!caretOnly)
                doc.SetSelection(link.Start.Par, link.Start.Offset, link.End.Par, link.End.Offset,
                                 TDoc::ssNoUIUpdate);
            else
                doc.Caret = link.Start;
            // The start is read back from the document instead of the saved range, because setting
            // the selection may have adjusted it.
            link.Start = doc.HasSelection() ? doc.Selection->GetItem(0).Start : doc.Caret;
            if (!display.empty()) TypeWide(doc, display);
            doc.PopFlag();
            // Typing leaves the caret behind the new text, which gives the link's end. If nothing
            // was typed, start and end are equal and the formatting below is skipped.
            link.End = doc.Caret;
            doc.ClearSelection(0);
        }
        AddFieldWithMarks(doc, fkField, ftHyperlink, instruction, link.Start, link.End, INT32_MAX,
                          INT32_MAX);
        if (ComparePositions(link.Start, link.End) < 0) doc.FormatFont(nullptr, &link, format, 0);
    }
    doc.GetPostActions().Caret = doc.Caret;
    doc.GetPostActions().Selection->Clear();
}

TField* InsertBookmarks(TDoc& doc, const std::u16string& name) {
    std::vector<TDocRange> ranges = SelectionRanges(doc);
    if (ranges.empty()) ranges.push_back({doc.Caret, doc.Caret});
    TField* last = nullptr;
    for (size_t i = 0; i < ranges.size(); ++i) {
        std::u16string own = name;
        // Only the first range can have the plain name. "Intro" over three ranges gives "Intro",
        // "Intro_2" and "Intro_3"; if "Intro" is already taken, the numbers run from 2 to 4.
        if (i > 0 || doc.BookmarkNameExists(own)) own = FirstFreeName(doc, name, 2);
        last = AddFieldWithMarks(doc, fkBookmark, 0, own, ranges[i].Start, ranges[i].End, 0,
                                 INT32_MAX);
        // Rebuilt inside the loop so that the next name check knows the bookmark just added;
        // otherwise two ranges could get the same name.
        doc.RebuildFieldIndex();
    }
    KeepCaretAndSelectionOrNone(doc);
    return last;
}

// ---- operation commands ----

void InsertBookmarksCommand(TDoc& doc, const TOpParams& p) {
    const std::u16string* name = p.Get<std::u16string>(0);
    if (!name || !ValidBookmarkName(*name)) return;
    TField* bookmark = InsertBookmarks(doc, *name);
    // With several ranges this is the bookmark of the last one. When the name is refused above,
    // the caller's variable keeps its old value.
    if (TField** out = p.Get<TField*>(1)) *out = bookmark;
}

void RemoveBookmarkCommand(TDoc& doc, const TOpParams& p) {
    if (const std::u16string* name = p.Get<std::u16string>(0))
        RemoveField(doc, doc.FindBookmark(*name));
}

void EditFieldCodeCommand(TDoc& doc, const TOpParams& p) {
    TField* field = p.Get<TField>(0);
    const std::u16string* instruction = p.Get<std::u16string>(1);
    if (field && instruction) doc.ReplaceFieldInstruction(field, *instruction);
}

void RemoveHyperlinkCommand(TDoc& doc, const TOpParams&) {
    RemoveHyperlink(doc, FindFieldAtCaret(doc, ftHyperlink));
}

void DeactivateHyperlinksCommand(TDoc& doc, const TOpParams&) {
    doc.CollectSelectedFields(255);
    // A copy, because removing links changes the fields that the index lists.
    const std::vector<TField*> links = doc.FieldIndex.Selected.Hyperlinks;
    const TDocPosition caret = doc.Caret;
    TPooledFragment saved;
    // Each RemoveHyperlink call clears the selection in the post actions, so the original is held
    // here and handed over after the loop.
    if (doc.HasSelection()) saved->Assign(*doc.Selection);
    for (auto it = links.rbegin(); it != links.rend(); ++it)
        RemoveHyperlink(doc, *it);
    doc.GetPostActions().Caret = caret;
    if (saved->GetCount() > 0) doc.GetPostActions().Selection->Assign(*saved);
}

void InsertHyperlinkCommand(TDoc& doc, const TOpParams& p) {
    const std::u16string* instruction = p.Get<std::u16string>(0);
    if (!instruction) return;
    const std::u16string* display = p.Get<std::u16string>(1);
    doc.CollectSelectedFields(255);
    const std::vector<TField*> old = doc.FieldIndex.Selected.Hyperlinks;
    // Only the old fields go, without the format reset of RemoveHyperlink, as InsertHyperlink sets
    // underline and color on the text of the new link.
    for (auto it = old.rbegin(); it != old.rend(); ++it)
        RemoveField(doc, *it);
    InsertHyperlink(doc, *instruction, display ? *display : std::u16string());
}

void ShowHyperlinkAddressesCommand(TDoc& doc, const TOpParams&) {
    doc.CollectSelectedFields(255);
    const std::vector<TField*> links = doc.FieldIndex.Selected.Hyperlinks;
    for (auto it = links.rbegin(); it != links.rend(); ++it) {
        TDocRange range;
        if (!doc.GetFieldRange(*it, range)) continue;
        THyperlinkInfo info;
        ParseHyperlinkField((*it)->Instruction, info);
        std::u16string target = info.Address;
        // An address "a.htm" with the location "part" is shown as "a.htm#part"; a link inside the
        // document shows only "#part".
        if (!info.Location.empty()) target += u"#" + info.Location;
        // Text that already shows the target is left alone, so repeating the command adds no
        // further changes.
        if (target.empty() || doc.GetRangeTextW(range, 0) == target) continue;
        // A range whose ends lie in different stories cannot be replaced as one piece of text.
        if (doc.GetStoryOfParagraph(range.End.Par) != doc.GetStoryOfParagraph(range.Start.Par))
            continue;
        TMemory text;
        text.AppendWideString(target);
        // The three flags hold only for this replacement. The count given to PopFlags must match
        // the number of pushes.
        doc.PushFlagOn(flKeepTypingLanguage);
        doc.PushFlagOn(flKeepSpanningField);
        doc.PushFlagOn(flKeepReplacedHyperlink);
        doc.ReplaceRangeWithText(range.Start, range.End, text, kWideText);
        doc.PopFlags(3);
    }
    doc.GetPostActions().Caret = doc.Caret;
}

void InsertFieldObjectCommand(TDoc& doc, const TOpParams& p) {
    std::unique_ptr<TField>* owned = p.Get<std::unique_ptr<TField>>(0);
    if (!owned || !*owned) return;
    TField* field = owned->get();
    auto step = std::make_unique<TInsDelFieldOperation>(&doc, false, field);
    step->Marks = 3;
    step->Start = doc.Caret;
    step->End = doc.Caret;
    step->StartSkip = INT32_MAX;
    step->EndSkip = INT32_MAX;
    // The ownership leaves the caller's pointer here, so it is null after the command. On the
    // early return above it still holds the field.
    step->Adopt(std::move(*owned));
    step->Redo();
    doc.AddSubOperation(std::move(step));
    doc.GetPostActions().Caret = doc.Caret;
}

void InsertFieldOfTypeCommand(TDoc& doc, const TOpParams& p) {
    const int32_t type = static_cast<int32_t>(p.Int(0, -1));
    const std::u16string keyword = KeywordOf(type);
    if (keyword.empty()) return;
    const std::u16string* args = p.Get<std::u16string>(1);
    TMemory placeholder;
    // One character gives the field something to enclose until an update puts the real result in
    // its place.
    placeholder.AppendString(type == 27 ? "a" : "?");
    doc.TypeText(placeholder, 0);
    doc.ClearSelection(0);
    const TDocPosition end = doc.Caret;
    // The caret stands behind the placeholder: typed at offset 5, it leaves the caret at 6 and the
    // field covers 5 to 6.
    const TDocPosition start{end.Par, std::max(0, end.Offset - 1), 0, 0};
    std::u16string instruction = keyword;
    if (args && !args->empty()) instruction += u" " + *args;
    TField* field = AddFieldWithMarks(doc, fkField, static_cast<uint8_t>(type),
                                      std::move(instruction), start, end, INT32_MAX, 0);
    doc.GetPostActions().Caret = end;
    if (TField** out = p.Get<TField*>(2)) *out = field;
}

void UpdateFieldsCommand(TDoc& doc, const TOpParams& p) {
    const TFieldTypeSet* types = p.Get<TFieldTypeSet>(2);
    const TCompoundFragment* fragment = p.Get<TCompoundFragment>(0);
    const TDocRange* range = p.Get<TDocRange>(1);
    // The selection is used only when the caller names neither a fragment nor a range. If there is
    // no selection either, UpdateFields gets null for both.
    if (!fragment && !range && doc.HasSelection()) fragment = doc.Selection;
    UpdateFields(doc, fragment, range, types ? *types : AutomaticFieldTypes());
}

void RemoveFieldsCommand(TDoc& doc, const TOpParams& p) {
    const std::vector<TField*>* fields = p.Get<std::vector<TField*>>(0);
    if (!fields) return;
    for (auto it = fields->rbegin(); it != fields->rend(); ++it)
        RemoveField(doc, *it);
}

void ChangeFieldPropertiesCommand(TDoc& doc, const TOpParams& p) {
    const std::vector<TField*>* fields = p.Get<std::vector<TField*>>(0);
    const int32_t type = static_cast<int32_t>(p.Int(1, -1));
    const std::vector<std::u16string>* args = p.Get<std::vector<std::u16string>>(2);
    const std::u16string keyword = KeywordOf(type);
    if (!fields || keyword.empty()) return;
    // The arguments are matched by index, so entry i belongs to field i even though the walk runs
    // backwards. A missing or empty entry leaves the keyword alone as the instruction.
    for (size_t i = fields->size(); i-- > 0;) {
        TField* field = (*fields)[i];
        TDocRange range;
        if (!doc.GetFieldRange(field, range)) continue;
        std::u16string instruction = keyword;
        if (args && i < args->size() && !(*args)[i].empty()) instruction += u" " + (*args)[i];
        auto step = std::make_unique<TChangeFieldPropsOperation>(
            &doc, field, static_cast<uint8_t>(type), std::move(instruction));
        step->Redo();
        doc.AddSubOperation(std::move(step));
        // Follows the step, so that the result is made from the new instruction; limited to this
        // field's range and its new type.
        UpdateFields(doc, nullptr, &range, FieldTypeSetOf(type));
    }
}

void LockSelectionCommand(TDoc& doc, const TOpParams& p) {
    // Given a list of marks, the command unlocks: it removes them and ignores the selection.
    // Without the list it locks the selected ranges.
    if (const std::vector<TField*>* marks = p.Get<std::vector<TField*>>(0)) {
        for (auto it = marks->rbegin(); it != marks->rend(); ++it)
            RemoveField(doc, *it);
        return;
    }
    const std::vector<TDocRange> ranges = SelectionRanges(doc);
    if (ranges.empty()) return;
    doc.RebuildFieldIndex();
    const std::vector<TField*> locks = doc.FieldIndex.LockMarks;
    for (auto it = ranges.rbegin(); it != ranges.rend(); ++it) {
        // Only a mark with exactly the same start and end counts as already there; a range that
        // merely overlaps a locked one still gets its own mark.
        const bool already = std::any_of(locks.begin(), locks.end(), [&](const TField* f) {
            return ComparePositions(f->Start, it->Start) == 0 &&
                   ComparePositions(f->End, it->End) == 0;
        });
        if (!already && ComparePositions(it->Start, it->End) < 0)
            AddFieldWithMarks(doc, fkLockedMark, 0, {}, it->Start, it->End, 0, INT32_MAX);
    }
    const bool inside = std::any_of(ranges.begin(), ranges.end(), [&](const TDocRange& r) {
        return ComparePositions(r.Start, doc.Caret) <= 0 && ComparePositions(doc.Caret, r.End) <= 0;
    });
    // The selection is dropped, so the caret stays only if it was in or at the edge of a locked
    // range; otherwise it goes to the start of the first one.
    doc.GetPostActions().Caret = inside ? doc.Caret : ranges.front().Start;
    doc.GetPostActions().Selection->Clear();
}

TField* PerformInsertFieldOfType(TDoc& doc, int32_t type, const std::u16string& args) {
    TField* field = nullptr;
    const TPerformResult result = doc.Perform(otInsertFieldOfType, {&type, &args, &field});
    // The three parameters must keep the order that InsertFieldOfTypeCommand reads. Either result
    // accepted here means that the command ran.
    if (result != TPerformResult::Done && result != TPerformResult::NotRecorded) return nullptr;
    TDocRange range;
    if (!field || !doc.GetFieldRange(field, range)) return field;
    TFieldTypeSet types = FieldTypeSetOf(type);
    // Joined to the insertion, so that one undo takes back the field together with its computed
    // result.
    PerformJoined(doc, otUpdateFields, {nullptr, &range, &types}, kUndoNameInsertField);
    // The range is read again because the update may have replaced the placeholder with a result
    // of another length.
    if (doc.GetFieldRange(field, range)) doc.SetCaretPosition(range.End, TDoc::cpClearSelection);
    return field;
}

// ---- bookmarks ----

std::u16string MakeBookmarkName(TDoc& doc, TDocRange range) {
    // With nothing selected the name comes from the text between the caret and the end of its
    // sentence, or from no text if the caret is already past that end.
    if (ComparePositions(range.Start, range.End) == 0) {
        TDocRange sentence;
        doc.GetSentenceRange(doc.Caret, sentence);
        range.Start = ComparePositions(doc.Caret, sentence.End) <= 0 ? doc.Caret : sentence.End;
        range.End = sentence.End;
    }
    std::u16string text = doc.GetRangeTextW(range, 0).substr(0, 40);
    // A range without text falls back to the list label of its paragraph.
    if (text.empty())
        if (const TPar* p = doc.GetParagraph(range.Start.Par)) text = p->GetListLabelText();
    std::u16string name;
    // "Chapter 1: Intro" becomes "Chapter_1__Intro": the colon and the blank each give an
    // underscore. Characters above 255 vanish without one.
    for (char16_t c : text)
        if (c <= 255 && name.size() < 40) name += IsNameSeparator(c) ? u'_' : c;
    // A name may not start with a digit here: "2nd part" becomes "_2nd_part". The added underscore
    // can bring the length to 41.
    if (!name.empty() && name[0] >= u'0' && name[0] <= u'9') name.insert(name.begin(), u'_');
    while (!name.empty() && name.back() == u'_')
        name.pop_back();
    // Text made only of separators, such as "...", is trimmed away completely and ends as
    // "Bookmark_1" or the next free number.
    if (name.empty()) return FirstFreeName(doc, u"Bookmark", 1);
    if (doc.BookmarkNameExists(name)) return FirstFreeName(doc, name, 1);
    return name;
}

bool GoToBookmark(TDoc& doc, std::u16string_view name, bool select, TField* source) {
    // Forces a fresh index, so that the search does not run on entries from before the latest
    // edits.
    doc.FieldIndex.Dirty = true;
    TField* bookmark = doc.FindBookmark(name);
    TDocRange range;
    if (!bookmark || !doc.GetFieldRange(bookmark, range)) return false;
    if (doc.EditedHeaderFooter) doc.ToggleHeaderFooterMode(nullptr, -1);
    doc.PushFlagOn(flKeepView);
    doc.SetCaretPosition(range.End, TDoc::cpClearSelection);
    if (select)
        doc.SetSelection(range.Start.Par, range.Start.Offset, range.End.Par, range.End.Offset, 0);
    doc.PopFlag();
    doc.ScrollToCaret(1);
    // The caret ends at the start of the bookmark although it went to the end first. With "select"
    // the flag is 0, since clearing would lose the selection just made.
    doc.SetCaretPosition(range.Start, select ? 0 : TDoc::cpClearSelection);
    // Only a followed link passes a source. The previous and next commands pass null and so leave
    // the link history alone.
    if (source) PushHyperlinkHistory(doc, source);
    doc.FieldIndex.LastVisitedBookmark = std::u16string(name);
    return true;
}

namespace {

TDocPosition ReferencePosition(const TDoc& doc, bool previous) {
    if (!doc.HasSelection()) return doc.Caret;
    const TDocRange& first = doc.Selection->GetItem(0);
    // Each direction starts from the outer edge of the first selected range, so the selected text
    // itself is not searched.
    return previous ? first.Start : first.End;
}

} // namespace

void GoToPreviousBookmark(TDoc& doc) {
    doc.RebuildFieldIndex();
    const auto& names = doc.FieldIndex.BookmarkNames;
    if (names.empty()) return;
    const TDocPosition at = ReferencePosition(doc, true);
    // The last bookmark is the default, which makes the search wrap around. With ends at 10, 20
    // and 30, position 25 goes to the one ending at 20, and position 5 has none before it and goes
    // to the one ending at 30.
    const TBookmarkName* target = &names.back();
    for (size_t i = 0; i < names.size(); ++i) {
        if (ComparePositions(names[i].Field->End, at) >= 0) {
            if (i > 0) target = &names[i - 1];
            break;
        }
        target = &names[i];
    }
    // Copied because GoToBookmark marks the index as dirty, and a rebuild can destroy the entry
    // that "target" points to.
    const std::u16string name = target->Name;
    GoToBookmark(doc, name, false, nullptr);
}

void GoToNextBookmark(TDoc& doc) {
    doc.RebuildFieldIndex();
    const auto& names = doc.FieldIndex.BookmarkNames;
    if (names.empty()) return;
    const TDocPosition at = ReferencePosition(doc, false);
    // The first bookmark stands in when none starts behind the position. The comparison is strict,
    // so a bookmark starting right at the caret is passed over and repeated calls move on.
    const TBookmarkName* target = &names.front();
    for (const TBookmarkName& b : names)
        if (ComparePositions(b.Field->Start, at) > 0) {
            target = &b;
            break;
        }
    const std::u16string name = target->Name;
    GoToBookmark(doc, name, false, nullptr);
}

// ---- hyperlinks ----

void FollowHyperlink(TDoc& doc, TField* field) {
    if (!field) return;
    THyperlinkInfo info;
    ParseHyperlinkField(field->Instruction, info);
    // Other programs write a link inside the document as the address "#name".
    if (info.Location.empty() && info.Address.size() > 1 && info.Address[0] == u'#') {
        // "#intro" turns into the location "intro" with no address, and so takes the path inside
        // the document below. A lone "#" is too short and stays an address.
        info.Location = info.Address.substr(1);
        info.Address.clear();
    }
    if (info.Address.empty()) {
        if (!info.Location.empty() && !GoToBookmark(doc, info.Location, false, field))
            EditorHost().ShowStatusMessage("The bookmark of the link does not exist.");
        return;
    }
    // The host checks what may be opened: web and e-mail addresses, or documents the
    // program reads, resolved against this document's folder.
    if (EditorHost().OpenLinkTarget(doc, WideToUtf8(info.Address), info.Location))
        PushHyperlinkHistory(doc, field);
}

void PushHyperlinkHistory(TDoc& doc, TField* field) {
    TFieldIndex& index = doc.FieldIndex;
    // HyperlinkForward sets the flag while it follows an entry; without this test the resize below
    // would cut off the entries still ahead.
    if (doc.Flag(flFollowingHistory) || !field) return;
    auto& history = index.HyperlinkHistory;
    if (index.HyperlinkHistoryIndex >= 0 &&
        index.HyperlinkHistoryIndex < static_cast<int32_t>(history.size()) &&
        history[static_cast<size_t>(index.HyperlinkHistoryIndex)] == field)
        return;
    // Following a new link drops the entries ahead of the current one. With A, B, C and index 0,
    // adding D leaves A, D and index 1; an index of -1 empties the list first.
    history.resize(static_cast<size_t>(index.HyperlinkHistoryIndex + 1));
    history.push_back(field);
    index.HyperlinkHistoryIndex = static_cast<int32_t>(history.size()) - 1;
    EditorHost().RequestUIUpdate();
}

bool HyperlinkBack(TDoc& doc) {
    if (doc.EditedHeaderFooter) doc.ToggleHeaderFooterMode(nullptr, -1);
    doc.RebuildFieldIndex(); // drops entries whose field left the text
    TFieldIndex& index = doc.FieldIndex;
    // An index of -1 means that the user has gone back past the first entry or that nothing was
    // followed yet.
    if (index.HyperlinkHistoryIndex < 0 || index.HyperlinkHistory.empty()) return false;
    TField* field = index.HyperlinkHistory[static_cast<size_t>(index.HyperlinkHistoryIndex)];
    TDocRange range;
    if (doc.GetFieldRange(field, range) && doc.GetStoryOfParagraph(range.Start.Par) != 3) {
        doc.SetCaretPosition(range.Start, TDoc::cpClearSelection);
        doc.ScrollToCaret(1);
    }
    // Steps back even when the caret could not be moved to the field, so an entry that cannot be
    // shown does not block the way to older ones.
    --index.HyperlinkHistoryIndex;
    EditorHost().RequestUIUpdate();
    return true;
}

bool HyperlinkForward(TDoc& doc) {
    doc.RebuildFieldIndex();
    TFieldIndex& index = doc.FieldIndex;
    const int32_t next = index.HyperlinkHistoryIndex + 1;
    if (next >= static_cast<int32_t>(index.HyperlinkHistory.size())) return false;
    TField* field = index.HyperlinkHistory[static_cast<size_t>(next)];
    doc.PushFlagOn(flFollowingHistory);
    // These two types hold a bookmark name in their own syntax, not a hyperlink address, so
    // FollowHyperlink could not read their instruction.
    if (field->Type == ftPageRef || field->Type == ftNoteRef) {
        TRefFieldInfo info;
        ParsePageRefField(field->Instruction, info);
        GoToBookmark(doc, info.Bookmark, false, nullptr);
    } else {
        FollowHyperlink(doc, field);
    }
    doc.PopFlag();
    // Set by hand, because the flag kept PushHyperlinkHistory from moving the index.
    index.HyperlinkHistoryIndex = next;
    EditorHost().RequestUIUpdate();
    return true;
}

std::vector<TField*> FindBrokenHyperlinks(TDoc& doc) {
    std::vector<TField*> broken;
    if (doc.Fields.empty()) return broken;
    doc.RebuildFieldIndex();
    for (TField* f : doc.FieldIndex.Fields) {
        if (f->Kind != fkField || f->Type != ftHyperlink) continue;
        if (doc.GetStoryOfParagraph(f->Start.Par) == 3) continue;
        THyperlinkInfo info;
        ParseHyperlinkField(f->Instruction, info);
        // Only a link with a location and no address can be judged here, by looking for its
        // bookmark. Links with an address are not tested.
        if (info.Address.empty() && !info.Location.empty() && !doc.FindBookmark(info.Location))
            broken.push_back(f);
    }
    return broken;
}

void TDoc::ReplaceFieldInstruction(TField* field, const std::u16string& text) {
    // An unchanged instruction records no step, so it leaves nothing to undo.
    if (!field || field->Instruction == text) return;
    auto step = std::make_unique<TEditFieldOperation>(this, field, text);
    step->Redo();
    AddSubOperation(std::move(step));
    KeepCaretAndSelectionOrNone(*this);
}

bool TDoc::CheckBrokenBookmarkLinks() {
    return CheckBrokenHyperlinks(*this);
}

bool CheckBrokenHyperlinks(TDoc& doc) {
    const std::vector<TField*> broken = FindBrokenHyperlinks(doc);
    if (broken.empty()) return false;
    const TOptionalMessage& message = OptionalMessages[kBrokenHyperlinksMessage];
    // True is returned only when the user answers yes and the links get selected; a caller can
    // take false as leave to go on.
    if (ShowOptionalMessage(message.Text, mtConfirmation, kBrokenHyperlinksMessage) != mrYes)
        return false;
    if (doc.EditedHeaderFooter) doc.ToggleHeaderFooterMode(nullptr, -1);
    SelectFields(doc, broken);
    if (!doc.HasSelection()) return false;
    doc.PushFlagOn(flStoreScrollOnly);
    doc.Caret = {doc.Selection->GetItem(0).Start.Par, 0, 0, 0};
    doc.PopFlag();
    doc.ScrollToCaret(1);
    doc.Repaint();
    EditorHost().RequestUIUpdate();
    return true;
}

void SelectFields(TDoc& doc, const std::vector<TField*>& fields) {
    std::vector<TDocRange> ranges;
    for (TField* f : fields) {
        TDocRange r;
        // A field that encloses no text has nothing to select and is left out.
        if (doc.GetFieldRange(f, r) && ComparePositions(r.Start, r.End) < 0) ranges.push_back(r);
    }
    if (ranges.empty()) return;
    // The fields may come in any order, while the selection is built from its first range to its
    // last and the caret may be set to item 0 below.
    std::sort(ranges.begin(), ranges.end(), [](const TDocRange& a, const TDocRange& b) {
        return ComparePositions(a.Start, b.Start) < 0;
    });
    TCompoundFragment& selection = *doc.Selection;
    selection.Clear();
    selection.SetCount(static_cast<int32_t>(ranges.size()));
    for (size_t i = 0; i < ranges.size(); ++i)
        selection.GetItem(static_cast<int32_t>(i)) = ranges[i];
    selection.Normalize();
    doc.UpdateSelectionFormat();
    // The caret moves only when it lies outside the new selection, to keep the two together.
    if (!PosInCompoundInclusive(doc.Caret, *doc.Selection))
        doc.Caret = doc.Selection->GetItem(0).Start;
}

} // namespace vel
