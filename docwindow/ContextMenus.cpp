/*
 * Decides what a right click or the menu key opens: a spelling menu, or a menu put together from
 * named sections. DecideRightClick hit-tests the point, moves the caret or selection to what was
 * hit and tests again until nothing needs moving; then it gathers a mask of sections, which
 * ComposeContextMenuSections turns into names. For a misspelt word PlanSpellingMenu builds the
 * plan instead. These steps change the caret and selection and refill doc.FieldIndex.Selected, so
 * their order matters.
 */
#include "docwindow/ContextMenus.h"

#include "core/DisplayText.h"
#include "core/HookSlots.h"
#include "docwindow/MouseDecisions.h"
#include "docwindow/SelectionGestures.h"
#include "engine/model/AutoList.h"
#include "engine/model/CompoundFragment.h"
#include "engine/model/DocObject.h"
#include "engine/model/Field.h"
#include "engine/model/FieldIndex.h"
#include "engine/model/Paragraph.h"

#include <algorithm>
#include <filesystem>

namespace vel {

// The index of a name is the bit number of its section, and ComposeContextMenuSections walks the
// bits upwards, so this order is also the order in the menu. A new name must go in together with
// its bit.
const char* const ContextMenuSectionNames[kContextMenuSectionCount] = {
    "CLIPBRD",  "TXTFMT",  "OBJ",         "HR",    "FIELD", "HLINK", "TOC",
    "FOOTNOTE", "ENDNOTE", "FOOTENDNOTE", "BLIST", "NLIST", "TABLE", "INDEX",
};

namespace {

// The code here tests the source for null before using it; without a source, right clicks lead to
// section menus only.
THookSlot<TSpellingMenuSource*> spellingSource("SetSpellingMenuSource");

// The command that keeps the spelling menu away at a paragraph's end while it is enabled.
constexpr int32_t kParagraphEndCommand = 15650;

// More rounds than any press needs: a field, then an object or the text, then settled.
constexpr int32_t kMaxRightClickRounds = 4;

// Compares paragraph and offset only. Page and Line are left out, so the same place in the text
// matches even when those two differ.
bool SamePlace(const TDocPosition& a, const TDocPosition& b) {
    return a.Par == b.Par && a.Offset == b.Offset;
}

bool IsHorizontalLine(const TDocObject* object) {
    return object && object->IsHorizontalLine();
}

// Gives at most one bit: footnotes and endnotes together get the combined section, not both single
// ones.
uint32_t NoteSections(const TSelectedFields& s) {
    const bool foot = !s.Footnotes.empty(), end = !s.Endnotes.empty();
    if (foot && end) return cmsFootEndnote;
    if (end) return cmsEndnote;
    if (foot) return cmsFootnote;
    return 0;
}

// The caret to a position with the selection cleared; true when it landed there.
bool MoveCaretClearing(TDoc& doc, const TDocPosition& position) {
    if (doc.HasSelection()) doc.ClearSelection(0);
    MoveCaretTo(doc, position);
    // The anchor takes the place where the caret really landed, not the one asked for, so that no
    // selection opens between them. Callers use the answer to decide between another round and
    // going on from here.
    doc.SelectionAnchor = doc.Caret;
    return SamePlace(doc.Caret, position);
}

// The result points into doc.Selection, so use it before changing the selection. Null means there
// is no range.
const TDocRange* CurrentRange(const TDoc& doc) {
    if (!doc.Selection || doc.Selection->GetCount() == 0) return nullptr;
    return doc.Selection->LastRange ? doc.Selection->LastRange
                                    : &doc.Selection->GetItem(doc.Selection->GetCount() - 1);
}

} // namespace

// The table above names the bits 0 to 13; FOOTNOTE, ENDNOTE and FOOTENDNOTE are bits 7 to 9.
static_assert(cmsFootnote == 1u << 7 && cmsEndnote == 1u << 8 && cmsFootEndnote == 1u << 9);

uint32_t CollectContextMenuSections(TDoc& doc, int32_t fieldType) {
    uint32_t mask = cmsClipboard;
    // Marked stale before each collection, because a caret move since the last one changes which
    // fields count.
    doc.FieldIndex.Selected.Valid = false;
    doc.CollectSelectedFields(fieldType);
    const TSelectedFields& s = doc.FieldIndex.Selected;
    // Without a field type there is no FIELD section, whatever OfType holds.
    if (fieldType != kNoFieldType && !s.OfType.empty()) mask |= cmsField;
    if (!s.Hyperlinks.empty()) mask |= cmsHyperlink;
    if (!s.Tocs.empty()) mask |= cmsToc;
    if (!s.Indexes.empty()) mask |= cmsIndex;
    return mask | NoteSections(s);
}

uint32_t CollectListAndTableSections(TDoc& doc) {
    uint32_t mask = 0;
    const int32_t list = doc.SelectionParFormat[paList];
    if (list != UNDEFINED_VALUE && list != 0) {
        const TAutoList* l = TAutoList::FromHandle(static_cast<THandle>(list));
        const TPar* caret = doc.GetParagraph(doc.Caret.Par);
        // The list comes from the whole selection but the level from the caret's paragraph, held
        // to 0 to 8. One list can have bullets on one level and numbers on another, so the level
        // decides; a handle that finds no list counts as numbered.
        const int32_t level = caret ? std::clamp(caret->Format[paListLevel], 0, 8) : 0;
        mask |= l && l->IsBulletLevel(level) ? cmsBulletList : cmsNumberList;
    }
    if (doc.IsSelectionInOneTable()) mask |= cmsTable;
    return mask;
}

// An empty entry is a separator. Clipboard, text format, field and hyperlink together give
// "CLIPBRD", "", "TXTFMT", "", "FIELD", "HLINK".
std::vector<std::string> ComposeContextMenuSections(uint32_t mask) {
    std::vector<std::string> entries;
    for (int32_t bit = 0; bit < kContextMenuSectionCount; ++bit) {
        const uint32_t section = 1u << bit;
        if (!(mask & section)) continue;
        // A hyperlink stays in the group of a field before it, and a table of contents in that of
        // a field or hyperlink. The lower bits were added earlier in the loop, so the mask alone
        // tells whether such a group is open.
        const bool joined = (section == cmsHyperlink && (mask & cmsField)) ||
                            (section == cmsToc && (mask & (cmsField | cmsHyperlink)));
        if (!entries.empty() && !joined) entries.emplace_back();
        entries.emplace_back(ContextMenuSectionNames[bit]);
    }
    return entries;
}

// ---------------------------------------------------------------------------------------
// Spelling

TSpellingMenuSource* SpellingMenuSource() {
    return spellingSource.Get();
}

void SetSpellingMenuSource(TSpellingMenuSource* source) {
    spellingSource = source;
}

// True only when the range is exactly the marked word: a word at offset 10 with length 5 needs the
// selection 10 to 15. On true the caret stays at the end of the word, and the caller must keep the
// old position if it wants to return there; on false the caret is put back.
bool IsCaretInMisspelling(TDoc& doc, TCheckedWord* word) {
    TSpellingMenuSource* source = spellingSource.Get();
    if (!source || !source->SpellsAsYouType() || !source->UnderlinesMisspellings()) return false;
    TDocRange range{doc.Caret, doc.Caret};
    if (doc.Selection && doc.Selection->GetCount() > 1) return false;
    if (doc.HasSelection()) range = doc.Selection->GetItem(0);
    if (range.Start.Par != range.End.Par) return false;
    const TDocPosition saved = doc.Caret;
    // The source checks the word at the caret, so the caret has to be at the end of the range
    // before the call.
    MoveCaretTo(doc, range.End);
    TCheckedWord checked = source->CheckWordAtCaret(doc);
    const bool answer = (checked.Misspelt || checked.Doubled) &&
                        checked.Language != kNoSpellingLanguage && checked.Length > 0 &&
                        checked.Par == range.Start.Par && checked.Offset == range.Start.Offset &&
                        checked.Offset + checked.Length == range.End.Offset;
    if (!answer) {
        MoveCaretTo(doc, saved);
        return false;
    }
    if (word) *word = std::move(checked);
    return true;
}

TSpellingMenuPlan PlanSpellingMenu(TDoc& doc, const TCheckedWord& word, const TDocPosition& back) {
    TSpellingMenuPlan plan;
    TSpellingMenuSource* source = spellingSource.Get();
    // The order decides: a doubled word gets its own menu even without a source, and a missing
    // checker is reported before an empty list of suggestions.
    if (word.Doubled)
        plan.MenuName = "DBLDWRD";
    else if (!source || word.NoChecker)
        plan.MenuName = "NOSPELLCHECKER";
    else if (word.Suggestions.empty())
        plan.MenuName = "MSPLTWRD_NOSUGG";
    else
        plan.MenuName = "MSPLTWRD";
    if (!word.Doubled) {
        // Menu text treats a single ampersand as the mark of an access key, so the words are
        // escaped to show it literally.
        for (const std::string& s : word.Suggestions) {
            plan.Suggestions.push_back(EscapeAmpersands(s));
            plan.AutoCorrect.push_back(EscapeAmpersands(s));
        }
        if (source) {
            const std::vector<int32_t> recent = source->RecentLanguages();
            bool current = false;
            for (size_t i = 0; i < recent.size() && i < 6; ++i) {
                plan.Languages.push_back({recent[i],
                                          EscapeAmpersands(source->LanguageName(recent[i])),
                                          recent[i] == word.Language});
                current = current || recent[i] == word.Language;
            }
            // Only the six languages listed above set "current". If the word's language stands
            // seventh among the recent ones, it is added here as a checked extra entry.
            if (!current && word.Language != kNoSpellingLanguage)
                plan.Languages.push_back(
                    {word.Language, EscapeAmpersands(source->LanguageName(word.Language)), true});
        }
    }
    if (source) {
        for (const std::string& path : source->UserDictionaries())
            plan.Dictionaries.push_back(
                EscapeAmpersands(std::filesystem::path(path).stem().string()));
    }
    // Read before the caret goes back, while the selection is still the one the menu was opened
    // on.
    plan.ClipboardItems = doc.HasSelection();

    // The sections of what stands at the position the caret goes back to.
    doc.SetCaretPosition(back, 0);
    // Hyperlinks, tables of contents and indexes have sections of their own; "FIELD" is for
    // the other fields.
    static const uint64_t ownSections[2] = {(uint64_t{1} << ftIndex) | (uint64_t{1} << ftTOC),
                                            uint64_t{1} << (ftHyperlink - 64)};
    const TField* innermost = doc.FindFieldAt(back, nullptr, ownSections, 255, fkField);
    doc.FieldIndex.Selected.Valid = false;
    const int32_t type = innermost ? innermost->Type : kNoFieldType;
    doc.CollectSelectedFields(type);
    const TSelectedFields& s = doc.FieldIndex.Selected;
    const std::pair<bool, const char*> families[] = {
        {innermost && !s.OfType.empty(), "FIELD"},
        {!s.Hyperlinks.empty(), "HLINK"},
        {!s.Tocs.empty(), "TOC"},
        {!s.Indexes.empty(), "INDEX"},
    };
    // The field families share one group, so only the first one found adds a separator: a
    // hyperlink in a table of contents gives "", "HLINK", "TOC". Unlike in
    // ComposeContextMenuSections, the separator comes even when the list is still empty.
    bool separated = false;
    for (const auto& [found, name] : families) {
        if (!found) continue;
        if (!separated) plan.Sections.emplace_back();
        separated = true;
        plan.Sections.emplace_back(name);
    }
    if (const uint32_t notes = NoteSections(s)) {
        plan.Sections.emplace_back();
        plan.Sections.emplace_back(notes == cmsFootEndnote ? "FOOTENDNOTE"
                                   : notes == cmsEndnote   ? "ENDNOTE"
                                                           : "FOOTNOTE");
    }
    // The table bit is masked off, so this menu has no TABLE section. At most one of the two list
    // bits is set, which makes the plain comparison below enough.
    if (const uint32_t lists = CollectListAndTableSections(doc) & (cmsBulletList | cmsNumberList)) {
        plan.Sections.emplace_back();
        plan.Sections.emplace_back(lists == cmsBulletList ? "BLIST" : "NLIST");
    }
    return plan;
}

// ---------------------------------------------------------------------------------------
// The right button

namespace {

// Over text: the spelling menu when the word at the caret is marked and may be offered.
bool SpellingMenuApplies(TDoc& doc, const TRightClickContext& context, TCheckedWord& word) {
    TSpellingMenuSource* source = spellingSource.Get();
    if (!source || doc.PrintPreview || !source->SpellsAsYouType() ||
        !source->UnderlinesMisspellings())
        return false;
    if (context.IsCommandEnabled && context.IsCommandEnabled(kParagraphEndCommand)) {
        // While the command is enabled, a selection or a caret at the last offset rules the
        // spelling menu out. With a CharCount of 6 the last offset is 5: a caret at 4 passes, one
        // at 5 doesn't.
        const int32_t last = std::max(0, doc.GetParagraph(doc.Caret.Par)->CharCount() - 1);
        if (doc.HasSelection() || doc.Caret.Offset >= last) return false;
    }
    TCheckedWord checked = source->CheckWordAtCaret(doc);
    // Both ends of the word count as inside: offset 10 and length 5 accept a caret from 10 to 15.
    // The word is handed out only on success.
    if (!checked.Misspelt || !source->IsLanguageCheckable(checked.Language) ||
        checked.Par != doc.Caret.Par || doc.Caret.Offset < checked.Offset ||
        doc.Caret.Offset > checked.Offset + checked.Length)
        return false;
    word = std::move(checked);
    return true;
}

} // namespace

TRightClick DecideRightClick(TDoc& doc, const TRightClickContext& context) {
    TRightClick result;
    // Each change of caret or selection starts a new round with a fresh hit test, since what lies
    // under the point, and whether it is selected, may be different afterwards. The limit ends the
    // loop if this never settles.
    for (int32_t round = 0; round < kMaxRightClickRounds; ++round) {
        const TDocHitInfo hit = context.HitTest();
        if (hit.Pos.Par == kNoPosition || doc.IsParagraphDimmed(hit.Pos.Par)) {
            // A click on another header or footer makes it the edited one first.
            if (EditHitHeaderFooter(doc, hit)) continue;
            return {};
        }
        TDocPosition pos = hit.Pos;
        result.Pos = pos;
        int32_t fieldType = kNoFieldType;
        if (hit.Field && !hit.Field->IsSymbolField()) {
            if (doc.HasSelection()) {
                if (!doc.IsPositionSelected(hit.CharPos)) {
                    MoveCaretClearing(doc, hit.CharPos);
                    continue;
                }
            } else if (!SamePlace(doc.Caret, hit.CharPos)) {
                // If the caret can't land on the field, the round goes on with it where it is;
                // repeating the same move would only use up the rounds.
                if (MoveCaretClearing(doc, hit.CharPos)) continue;
            }
            // The text branch below compares the caret with this position. With hit.Pos left in
            // place it could move the caret off the field's character, and the next round would
            // move it back.
            pos = hit.CharPos;
            fieldType = hit.Field->Type;
        }
        uint32_t mask = CollectContextMenuSections(doc, fieldType);

        if (hit.OverSelection) {
            if (hit.Object && !IsHorizontalLine(hit.Object) &&
                doc.CollectSelectedObjects(nullptr, nullptr, 1) > 0) {
                mask |= cmsObject;
            } else if (IsHorizontalLine(hit.Object) &&
                       doc.CollectSelectedObjects(nullptr, nullptr, 2) > 0) {
                mask |= cmsHorizontalLine;
            } else if (IsCaretInMisspelling(doc, &result.Word)) {
                result.Show = TRightClick::Spelling;
                return result;
            } else {
                mask |= cmsTextFormat;
            }
        } else if (hit.OverObject && hit.Object) {
            const TDocRange* current = CurrentRange(doc);
            // An object already selected on its own is left as it is; otherwise reselecting it
            // would ask for another round every time.
            const bool alone = doc.HasSelection() && doc.Selection->GetCount() == 1 && current &&
                               doc.IsSingleObjectRange(*current) &&
                               SamePlace(current->Start, hit.CharPos) &&
                               SamePlace(doc.Caret, doc.SelectionAnchor);
            if (!alone) {
                // An object takes one character: at offset 7 the selection is 7 to 8, with anchor
                // and caret at 7.
                doc.SetSelection(hit.CharPos.Par, hit.CharPos.Offset, hit.CharPos.Par,
                                 hit.CharPos.Offset + 1, 0);
                doc.SelectionAnchor = {hit.CharPos.Par, hit.CharPos.Offset, hit.CharPos.Page,
                                       hit.CharPos.Line};
                MoveCaretTo(doc, doc.SelectionAnchor);
                // The last round doesn't go back to the loop but falls through, so the object
                // still gets its section.
                if (round + 1 < kMaxRightClickRounds) continue;
            }
            mask |= IsHorizontalLine(hit.Object) ? cmsHorizontalLine : cmsObject;
        } else {
            if (doc.HasSelection() || !SamePlace(doc.Caret, pos)) {
                if (MoveCaretClearing(doc, pos)) continue;
                // The caret went somewhere other than asked, so the mask gathered before the move
                // no longer fits and is collected again.
                mask = CollectContextMenuSections(doc, fieldType);
            }
            if (SpellingMenuApplies(doc, context, result.Word)) {
                result.Show = TRightClick::Spelling;
                return result;
            }
            mask |= cmsTextFormat;
        }
        result.Show = TRightClick::Sections;
        result.Mask = mask | CollectListAndTableSections(doc);
        return result;
    }
    // A document that keeps moving the caret away: the menu of what is there now.
    result.Show = TRightClick::Sections;
    result.Mask = CollectContextMenuSections(doc, kNoFieldType) | cmsTextFormat |
                  CollectListAndTableSections(doc);
    return result;
}

// Section collection looks at the caret, so a caret outside the selection is brought into the
// current range first: 4 to 9 in one paragraph puts it at 8. One already inside stays put, and
// without a selection nothing moves.
void PrepareKeyboardContextMenu(TDoc& doc) {
    if (!doc.HasSelection()) return;
    const TDocRange* current = CurrentRange(doc);
    if (!current || doc.IsPositionSelected(doc.Caret)) return;
    doc.SetCaret(current->End.Par, std::max(current->Start.Offset, current->End.Offset - 1));
}

} // namespace vel
