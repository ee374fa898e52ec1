// Lists applied to and removed from paragraphs, and label sizes stepped. Paragraphs change
// through FormatParagraphs and DeleteText and list levels through their undo step, so undo
// and redo need nothing of their own here.

#include "engine/ops/ListFormatting.h"

#include "engine/model/AutoList.h"
#include "engine/model/CompoundFragment.h"
#include "engine/model/Document.h"
#include "engine/model/Paragraph.h"
#include "engine/model/RunBuffer.h"
#include "engine/model/StyleSheet.h"
#include "engine/ops/EditHelpers.h"
#include "engine/ops/UndoSteps.h"
#include "ui/FontManager.h"
#include "ui/MessageBox.h"

#include <algorithm>
#include <map>
#include <set>

namespace vel {

namespace {

// The reference points into the live paragraph, so callers read what they need from it before they
// format that paragraph.
const TParFormat& FormatOf(const TDoc& doc, int32_t paragraph) {
    return doc.GetParagraph(paragraph)->Format;
}

// Zero means no list and UNDEFINED_VALUE means the word is unset; both count as outside a list.
bool InAList(const TParFormat& f) {
    return f[paList] != 0 && f[paList] != UNDEFINED_VALUE;
}

// True when the paragraph's style brings a list of its own. Applying and removing both pass over
// such paragraphs; a missing style sheet or style counts as no list.
bool StyleHasList(const TDoc& doc, int32_t paragraph) {
    const TStyle* style = doc.Styles ? doc.Styles->Get(FormatOf(doc, paragraph)[paStyle]) : nullptr;
    return style && style->HasList();
}

// The selection as whole paragraphs, ranges in document order.
std::vector<std::pair<int32_t, int32_t>> SelectedParagraphRuns(TDoc& doc) {
    TPooledFragment fragment(doc.CopySelectionOrCaretParagraph());
    fragment->Normalize();
    std::vector<std::pair<int32_t, int32_t>> out;
    for (int32_t i = 0; i < fragment->GetCount(); ++i) {
        const TDocRange r = fragment->GetItem(i);
        // A range may run backwards, so its ends are ordered here and again for the offset test
        // below.
        const int32_t first = std::min(r.Start.Par, r.End.Par);
        int32_t last = std::max(r.Start.Par, r.End.Par);
        // A range ending at the start of a paragraph does not take that paragraph.
        const TDocPosition& end = ComparePositions(r.Start, r.End) <= 0 ? r.End : r.Start;
        // A range from paragraph 3 to offset 0 of paragraph 5 gives 3 to 4. The test last > first
        // keeps a caret at offset 0 from losing its own paragraph.
        if (last > first && end.Offset == 0) --last;
        // Runs that overlap or touch are joined: 2 to 4 and 5 to 6 become 2 to 6. This looks back
        // at the last run alone, so it relies on the ranges coming in order.
        if (!out.empty() && first <= out.back().second + 1)
            out.back().second = std::max(out.back().second, last);
        else
            out.emplace_back(first, last);
    }
    return out;
}

// Both paragraph indexes are inclusive. Callers start from UndefinedParFormat and fill in just the
// words they want changed.
void ApplyToParagraphs(TDoc& doc, int32_t first, int32_t last, const TParFormat& format) {
    const TDocRange range{{first, 0, 0, 0}, {last, 0, 0, 0}};
    doc.FormatParagraphs(nullptr, &range, format);
}

// ---- typed labels ----

char16_t CharAt(TDoc& doc, int32_t paragraph, int32_t offset) {
    return doc.GetCharAt(paragraph, offset);
}

// Past the end the kind is 0, which fails both the separator test and the tests for 32 and above,
// so callers can look ahead in short paragraphs.
uint8_t KindAt(const TPar& p, int32_t offset) {
    return offset < p.CharCount() ? p.Companion.Bytes()[offset] : 0;
}

bool IsSeparatorAt(const TPar& p, int32_t offset) {
    const uint8_t kind = KindAt(p, offset);
    return kind == scTab || kind == ' ';
}

// Judges the first character alone: a dash kind, one of three typed signs, a code from Unicode's
// private use area, or a character in a symbol font. TypedLabelLength checks what follows it.
bool IsBulletCandidate(TDoc& doc, const TPar& p, int32_t paragraph) {
    const uint8_t kind = KindAt(p, 0);
    if (kind == scEmDash || kind == scEnDash) return true;
    const char16_t c = CharAt(doc, paragraph, 0);
    if (c == u'*' || c == u'-' || c == u'>' || (c >= 0xE000 && c <= 0xF8FF)) return true;
    TCharFormat format;
    doc.GetParagraphCharFormat(paragraph, 1, format);
    return FontCharset(format[cfFont]) == 2; // a symbol font
}

// From 0xC0 up, the multiplication sign (0xD7) and division sign (0xF7) are left out, and so is
// everything from 0x2000, where Unicode's general punctuation starts.
bool IsLetterOrDigit(char16_t c) {
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') ||
           (c >= 0xC0 && c != 0xD7 && c != 0xF7 && c < 0x2000);
}

// How many characters a label typed at the paragraph's start takes (0: none).
int32_t TypedLabelLength(TDoc& doc, int32_t paragraph) {
    const TPar& p = *doc.GetParagraph(paragraph);
    const int32_t count = p.CharCount();
    // A bullet needs a separator and then a letter or digit: "*", a tab and "Milk" gives 2, while
    // "- - x" is no bullet label.
    if (count >= 3 && IsBulletCandidate(doc, p, paragraph) && IsSeparatorAt(p, 1) &&
        KindAt(p, 2) >= 32 && IsLetterOrDigit(CharAt(doc, paragraph, 2)))
        return 2;
    std::u16string typed;
    // The separator may stand at index 12 at the latest, so a number label has up to 12 characters
    // before it. The bound count - 1 leaves out the paragraph mark.
    for (int32_t i = 0; i <= 12 && i < count - 1; ++i) {
        if (IsSeparatorAt(p, i)) {
            std::u16string levelText;
            std::vector<int32_t> kinds, values;
            // "12. Text" meets its space at index 3 with "12." collected and returns 4, separator
            // included. At least two characters are required, so "1 apple" keeps its digit. The
            // parsed level text, kinds and values are not used; just the verdict counts.
            if (typed.size() >= 2 && ParseTypedListNumber(typed, levelText, kinds, values))
                return i + 1;
            // The first separator settles the matter, so a paragraph that starts with a blank has
            // no number label.
            return 0;
        }
        // Tabs were handled above; any other kind below 32 ends the search without a label.
        if (KindAt(p, i) < 32) return 0;
        typed += CharAt(doc, paragraph, i);
    }
    return 0;
}

// The typed label goes; the caret and the selection in that paragraph move back with the
// text.
void RemoveTypedLabel(TDoc& doc, int32_t paragraph) {
    const int32_t length = TypedLabelLength(doc, paragraph);
    if (length == 0) return;
    // Caret and selection are copied before the delete and shifted by hand afterwards, so the
    // result does not depend on what DeleteText does to the live ones.
    TCompoundFragment selection(*doc.Selection);
    const TDocPosition caret = doc.Caret;
    doc.DeleteText(nullptr, {paragraph, 0, 0, 0}, {paragraph, length, 0, 0}, 0);
    auto shift = [&](TDocPosition& at) {
        // With a label of 4 characters, offset 10 becomes 6, and offset 2, inside the label,
        // becomes 0. Positions in other paragraphs stay.
        if (at.Par == paragraph) at.Offset = std::max(0, at.Offset - length);
    };
    TCompoundFragment shifted;
    for (int32_t i = 0; i < selection.GetCount(); ++i) {
        TDocRange r = selection.GetItem(i);
        shift(r.Start);
        shift(r.End);
        shifted.Insert(shifted.GetCount(), r);
    }
    doc.Selection->Assign(shifted);
    doc.Caret = caret;
    shift(doc.Caret);
    // The post actions hold their own caret and selection, which ApplyListFormatCommand filled
    // before the label went, so they need the shifted positions too.
    TPostActions& post = doc.GetPostActions();
    post.Caret = doc.Caret;
    post.Selection->Assign(shifted);
}

// ---- applying ----

// 2 to 8 distinct indents among the unlisted paragraphs become levels by rank.
void AssignLevelsByIndent(TDoc& doc, const std::vector<std::pair<int32_t, int32_t>>& runs) {
    // The map is sorted by indent, so walking it later gives the smallest indent the lowest level.
    std::map<int32_t, std::vector<int32_t>> byIndent;
    for (const auto& [first, last] : runs)
        for (int32_t p = first; p <= last; ++p) {
            const TParFormat& f = FormatOf(doc, p);
            // Paragraphs already in a list, their own or their style's, keep their level and do
            // not count towards the ranks.
            if (InAList(f) || StyleHasList(doc, p)) continue;
            const int32_t left = f[paLeftIndent] == UNDEFINED_VALUE ? 0 : f[paLeftIndent];
            const int32_t firstLine = f[paFirstIndent] == UNDEFINED_VALUE ? 0 : f[paFirstIndent];
            // The key is where the first line starts: a left indent of 720 with a first-line
            // indent of -360 counts as 360.
            byIndent[left + firstLine].push_back(p);
        }
    // A single indent says nothing about levels, and with more than 8 the levels are left as they
    // are.
    if (byIndent.size() < 2 || byIndent.size() > 8) return;
    int32_t rank = 0;
    for (const auto& [indent, paragraphs] : byIndent) {
        TParFormat level = UndefinedParFormat;
        // Indents 0, 360 and 720 become levels 0, 1 and 2. No other word is set, so the indents
        // themselves stay until the list is applied.
        level[paListLevel] = rank++;
        for (int32_t p : paragraphs)
            ApplyToParagraphs(doc, p, p, level);
    }
}

// The indents paragraphs of the list already have in the current story at the level, when
// all agree; else the level's own.
void ListIndents(TDoc& doc, const TAutoList& list, int32_t level, int32_t& firstLine,
                 int32_t& left) {
    TDocRange story;
    doc.GetCurrentStoryRange(story);
    const THandle handle = list.Handle();
    bool any = false, agree = true;
    for (int32_t p = story.Start.Par; p <= story.End.Par && p < doc.ParagraphCount(); ++p) {
        const TParFormat& f = FormatOf(doc, p);
        if (static_cast<THandle>(f[paList]) != handle) continue;
        // A single-level list has no levels to tell apart, so all its paragraphs in the story are
        // compared.
        if (!list.IsSingleLevel() && f[paListLevel] != level) continue;
        if (!any) {
            firstLine = f[paFirstIndent];
            left = f[paLeftIndent];
            any = true;
        } else if (firstLine != f[paFirstIndent] || left != f[paLeftIndent]) {
            agree = false;
        }
    }
    // One differing paragraph is enough to fall through, and the values taken from the first match
    // are then overwritten. A list without paragraphs here also ends up with the level's own
    // indents.
    if (any && agree) return;
    const TListLevel& own = list.UsedLevel(level);
    firstLine = own.ParFormat[paFirstIndent];
    left = own.ParFormat[paLeftIndent];
}

// The paragraph mark counts as a character, so more than 1 means there is text. An empty paragraph
// qualifies when the whole selection is empty or it is already in a list.
bool IsCandidate(TDoc& doc, int32_t p, bool allEmpty) {
    const TPar& par = *doc.GetParagraph(p);
    return (par.CharCount() > 1 || allEmpty || InAList(par.Format)) && !StyleHasList(doc, p);
}

} // namespace

// Each run is cut into blocks of candidates with the same style and level. A block gets its
// indents, loses its typed labels and joins the list in one formatting call.
void ApplyListFormat(TDoc& doc, TAutoList& list) {
    std::vector<std::pair<int32_t, int32_t>> runs = SelectedParagraphRuns(doc);
    bool allEmpty = true;
    for (const auto& [first, last] : runs)
        for (int32_t p = first; p <= last; ++p)
            allEmpty = allEmpty && doc.GetParagraph(p)->CharCount() <= 1;
    // This must come before the blocks are formed, because they are split by the level it writes.
    if (!list.IsSingleLevel()) AssignLevelsByIndent(doc, runs);
    for (auto range = runs.rbegin(); range != runs.rend(); ++range) {
        for (int32_t i = range->first; i <= range->second;) {
            if (!IsCandidate(doc, i, allEmpty)) {
                ++i;
                continue;
            }
            const TParFormat& start = FormatOf(doc, i);
            const int32_t level = list.IsSingleLevel() ? 0 : std::max(0, start[paListLevel]);
            int32_t end = i;
            // With paragraphs 4 to 9 selected and 7 empty, the blocks are 4 to 6 and 8 to 9,
            // provided style and level agree within each.
            while (end + 1 <= range->second && IsCandidate(doc, end + 1, allEmpty) &&
                   FormatOf(doc, end + 1)[paStyle] == start[paStyle] &&
                   (list.IsSingleLevel() || FormatOf(doc, end + 1)[paListLevel] == level))
                ++end;
            int32_t firstLine = UNDEFINED_VALUE, left = UNDEFINED_VALUE;
            // The indents are looked up before the block joins, so they come from paragraphs
            // already in the list and not from the block's old layout.
            ListIndents(doc, list, level, firstLine, left);
            for (int32_t p = i; p <= end; ++p)
                RemoveTypedLabel(doc, p);
            // The level word stays unset, so each paragraph keeps the level it has or was given by
            // AssignLevelsByIndent.
            TParFormat format = UndefinedParFormat;
            format[paFirstIndent] = firstLine;
            format[paLeftIndent] = left;
            format[paList] = static_cast<int32_t>(list.Handle());
            ApplyToParagraphs(doc, i, end, format);
            i = end + 1;
        }
    }
    doc.SetFlag(flRenumberLists, true);
}

namespace {

// ---- removing ----

bool SameStyleUnlisted(const TDoc& doc, int32_t p, int32_t style) {
    const TParFormat& f = FormatOf(doc, p);
    return f[paStyle] == style && !InAList(f);
}

// The indents of the nearest paragraph of the style in no list around the run, else the
// style's own.
void NeighbourIndents(TDoc& doc, int32_t first, int32_t last, int32_t& firstLine, int32_t& left) {
    // The caller passes a block of one style, so its first paragraph speaks for the whole block.
    const int32_t style = FormatOf(doc, first)[paStyle];
    TDocRange story;
    doc.GetCurrentStoryRange(story);
    int32_t before = -1;
    for (int32_t p = first - 1; p >= story.Start.Par && p >= 0; --p)
        if (SameStyleUnlisted(doc, p, style)) {
            before = p;
            break;
        }
    const bool nextUsable = last + 1 <= story.End.Par && last + 1 < doc.ParagraphCount() &&
                            SameStyleUnlisted(doc, last + 1, style);
    int32_t source = -1;
    // An adjacent paragraph beats a distant one, and the one before wins a tie. For a block 5 to 7
    // with matches at 2 and 8, paragraph 8 is used; with matches at 4 and 8, paragraph 4.
    if (before >= 0 && (before == first - 1 || !nextUsable))
        source = before;
    else if (nextUsable)
        source = last + 1;
    // Reached when nothing before the block and not the very next paragraph fits; the search then
    // goes on to the end of the story.
    if (source < 0)
        for (int32_t p = last + 1; p <= story.End.Par && p < doc.ParagraphCount(); ++p)
            if (SameStyleUnlisted(doc, p, style)) {
                source = p;
                break;
            }
    if (source >= 0) {
        firstLine = FormatOf(doc, source)[paFirstIndent];
        left = FormatOf(doc, source)[paLeftIndent];
        return;
    }
    // The style is resolved over the default format, so without a style sheet or a known style the
    // default indents are used.
    TParFormat resolved = DefaultParFormat;
    if (const TStyle* s = doc.Styles ? doc.Styles->Get(style) : nullptr)
        s->ResolveFormat(nullptr, &resolved, 0);
    firstLine = resolved[paFirstIndent];
    left = resolved[paLeftIndent];
}

void RemoveListFormatFromRuns(TDoc& doc, const std::vector<std::pair<int32_t, int32_t>>& runs) {
    for (auto range = runs.rbegin(); range != runs.rend(); ++range) {
        for (int32_t i = range->first; i <= range->second;) {
            const TParFormat& start = FormatOf(doc, i);
            // A list that comes from the style is not taken away here; DeleteList clears the
            // styles first for that reason.
            if (!InAList(start) || StyleHasList(doc, i)) {
                ++i;
                continue;
            }
            int32_t end = i;
            // The block shares one style, so the style test made on its first paragraph holds for
            // the rest.
            while (end + 1 <= range->second && FormatOf(doc, end + 1)[paList] == start[paList] &&
                   FormatOf(doc, end + 1)[paStyle] == start[paStyle])
                ++end;
            TParFormat format = UndefinedParFormat;
            // Zero takes the paragraph out of its list; leaving the word undefined would leave the
            // list in place.
            format[paList] = 0;
            format[paListLevel] = 0;
            // Labels turned into text keep their place: the indents stay.
            if (!doc.Flag(flConvertingListNumbers))
                NeighbourIndents(doc, i, end, format[paFirstIndent], format[paLeftIndent]);
            ApplyToParagraphs(doc, i, end, format);
            i = end + 1;
        }
    }
    doc.SetFlag(flRenumberLists, true);
}

void RemoveListFormat(TDoc& doc) {
    RemoveListFormatFromRuns(doc, SelectedParagraphRuns(doc));
}

void KeepCaretAndSelectionInPostActions(TDoc& doc) {
    TPostActions& post = doc.GetPostActions();
    post.Caret = doc.Caret;
    post.Selection->Assign(*doc.Selection);
}

// The size a label of the level has: its own, else the smallest (shrinking) or largest
// (growing) at the ends of the level's paragraphs.
int32_t LabelSize(TDoc& doc, const TAutoList& list, int32_t level, bool grow) {
    const int32_t own = list.UsedLevel(level).CharFormat[cfSize];
    if (own != UNDEFINED_VALUE) return own;
    int32_t size = UNDEFINED_VALUE;
    // This looks through the whole document, not just the selection or the current story.
    for (int32_t p = 0; p < doc.ParagraphCount(); ++p) {
        const TParFormat& f = FormatOf(doc, p);
        if (static_cast<THandle>(f[paList]) != list.Handle()) continue;
        if (!list.IsSingleLevel() && f[paListLevel] != level) continue;
        TCharFormat end;
        doc.GetParagraphCharFormat(p, doc.GetParagraph(p)->CharCount(), end);
        if (end[cfSize] == UNDEFINED_VALUE) continue;
        // With sizes 20 and 28 at the paragraph ends, growing starts from 28 and shrinking from
        // 20.
        if (size == UNDEFINED_VALUE || (grow ? end[cfSize] > size : end[cfSize] < size))
            size = end[cfSize];
    }
    return size;
}

} // namespace

bool ResizeListLabels(TDoc& doc, bool grow, bool apply) {
    // A set, so that a level used by several selected paragraphs is stepped once and not once per
    // paragraph.
    std::set<std::pair<TAutoList*, int32_t>> levels;
    for (const auto& [first, last] : SelectedParagraphRuns(doc))
        for (int32_t p = first; p <= last; ++p) {
            const TParFormat& f = FormatOf(doc, p);
            TAutoList* list = ListOfFormat(doc, f);
            if (list)
                levels.insert({list, list->IsSingleLevel() ? 0 : std::max(0, f[paListLevel])});
        }
    bool changed = false;
    for (const auto& [list, level] : levels) {
        const int32_t size = LabelSize(doc, *list, level, grow);
        if (size == UNDEFINED_VALUE) continue;
        // Sizes are in half points. At 40 the step is 6, giving 46 or 34; at 20 the 15 % would be
        // 3, so the minimum of 4 applies and gives 24 or 16.
        const int32_t step = std::max(4, ScalePercent(size, 15));
        const int32_t resized = grow ? std::min(144, size + step) : std::max(8, size - step);
        // A label already at its limit, such as 144 when growing or 8 when shrinking, does not
        // count as a change.
        if (resized == size) continue;
        changed = true;
        // Without apply this just answers whether a step is possible, and the document stays
        // untouched.
        if (!apply) continue;
        // The level's whole character format is copied and one word replaced, so the step carries
        // the other words over unchanged.
        TCharFormat format = list->UsedLevel(level).CharFormat;
        format[cfSize] = resized;
        auto step_ = std::make_unique<TFormatListLevelOperation>(&doc, list, level, format);
        // Redo makes the change now; the step then passes to the current operation, which owns it
        // from there on.
        step_->Redo();
        doc.AddSubOperation(std::move(step_));
    }
    if (apply) {
        doc.SetFlag(flRenumberLists, true);
        KeepCaretAndSelectionInPostActions(doc);
    }
    return changed;
}

void ApplyListFormatCommand(TDoc& doc, const TOpParams& params) {
    TAutoList* list = params.Get<TAutoList>(0);
    // The new list in p1 counts when p0 is empty, and it must already name this document as its
    // owner. It is moved out of the parameters.
    if (auto* added = params.Get<std::unique_ptr<TAutoList>>(1);
        !list && added && *added && (*added)->OwnerDocument() == &doc)
        list = AddListInOperation(doc, std::move(*added));
    // Covers both a missing list and one that belongs to another document; the command then does
    // nothing.
    if (!list || list->OwnerDocument() != &doc) return;
    KeepCaretAndSelectionInPostActions(doc);
    ApplyListFormat(doc, *list);
}

// Works from the given indexes and not from the selection. With first greater than last no
// paragraph changes.
void RemoveListFormatAt(TDoc& doc, int32_t first, int32_t last) {
    RemoveListFormatFromRuns(doc, {{first, last}});
}

void RemoveListFormatCommand(TDoc& doc, const TOpParams&) {
    KeepCaretAndSelectionInPostActions(doc);
    RemoveListFormat(doc);
}

// The styles must go first: RemoveListFormat passes over paragraphs whose style has a list, so
// they would otherwise stay in it.
void DeleteList(TDoc& doc, TAutoList& list) {
    // The styles that carry the list lose it first, in one style-sheet change; their
    // paragraphs then leave the list like any other.
    if (doc.Styles) {
        // The edits go to a copy of the style sheet, which is handed to FormatStyleList if at
        // least one style carried the list and dropped otherwise.
        auto info = std::make_unique<TFormatStyleListInfo>();
        info->NewStyles = std::make_unique<TStyleList>(&doc);
        info->NewStyles->Assign(*doc.Styles);
        bool changed = false;
        for (int32_t i = 0; i < info->NewStyles->Count(); ++i) {
            TStyle* style = info->NewStyles->Get(i);
            if (!style->HasList() ||
                static_cast<THandle>(style->ParFormat[paList]) != list.Handle())
                continue;
            style->ParFormat[paList] = 0;
            style->ParFormat[paListLevel] = UNDEFINED_VALUE;
            changed = true;
        }
        if (changed) {
            info->NoReapply = 1;
            doc.FormatStyleList(nullptr, nullptr, std::move(info));
        }
    }
    TCompoundFragment selection(*doc.Selection);
    const TDocPosition caret = doc.Caret;
    int32_t firstParagraph = -1;
    // Going from the last paragraph to the first leaves the lowest index in firstParagraph, which
    // the caret needs at the end.
    for (int32_t p = doc.ParagraphCount() - 1; p >= 0; --p) {
        if (static_cast<THandle>(FormatOf(doc, p)[paList]) != list.Handle()) continue;
        // RemoveListFormat works on the selection, so each paragraph is selected in turn. The real
        // selection and caret were saved above and are put back after the loop.
        doc.Selection->SetSingle(p, 0, p, doc.GetParagraph(p)->CharCount());
        doc.Caret = {p, 0, 0, 0};
        RemoveListFormat(doc);
        firstParagraph = p;
    }
    doc.Selection->Assign(selection);
    doc.Caret = caret;
    KeepCaretAndSelectionInPostActions(doc);
    // The caret is to land on the first paragraph that left the list. This has to follow the call
    // above, which would overwrite it.
    if (firstParagraph >= 0) doc.GetPostActions().Caret = {firstParagraph, 0, 0, 0};
}

void DeleteListCommand(TDoc& doc, const TOpParams& params) {
    TAutoList* list = params.Get<TAutoList>(0);
    if (!list || list->OwnerDocument() != &doc) return;
    DeleteList(doc, *list);
}

// A missing or zero parameter shrinks the labels; other values grow them.
void ResizeListLabelsCommand(TDoc& doc, const TOpParams& params) {
    ResizeListLabels(doc, params.Int(0, 0) != 0, true);
}

// The list to change must belong to this document; the definition is just read and its owner is
// not checked.
void ChangeListDefinitionCommand(TDoc& doc, const TOpParams& params) {
    TAutoList* list = params.Get<TAutoList>(0);
    const TAutoList* definition = params.Get<TAutoList>(1);
    if (!list || !definition || list->OwnerDocument() != &doc) return;
    doc.ChangeListDefinition(list, *definition);
    KeepCaretAndSelectionInPostActions(doc);
}

} // namespace vel
