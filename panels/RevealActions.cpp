/*
 * Carries out the links of a page that reports a document's formatting, and supplies their hints
 * and preview fragments. RunRevealLink wraps RunLink, which toggles page options, edits
 * per-document state, or resolves a target from the page and hands it to a helper that selects,
 * opens a dialog or performs an undoable operation. Targets come from the page as it was built, so
 * a lookup that yields nothing, or a page no longer current, ends the link with false. The
 * comparison state lives in a map keyed by document serial and moves from 0 through 1 and 2 to 3,
 * where both fragments are recorded.
 */
#include "panels/RevealActions.h"

#include "core/Settings.h"
#include "engine/model/Document.h"
#include "engine/model/DocumentFlags.h"
#include "engine/model/Field.h"
#include "engine/model/FormatDescription.h"
#include "engine/model/Paragraph.h"
#include "engine/model/Section.h"
#include "engine/model/StyleSheet.h"
#include "engine/ops/EditorHost.h"
#include "engine/ops/Operation.h"
#include "engine/ops/StyleRequests.h"
#include "engine/ops/UndoGrouping.h"
#include "engine/ops/UndoSteps.h"
#include "panels/PanelServices.h"
#include "panels/RevealBuild.h"
#include "ui/MessageBox.h"

#include <algorithm>
#include <climits>
#include <map>

namespace vel {

namespace {

// The editing option "FmtWithoutSel": formatting at a caret takes the word there.
constexpr uint32_t kFormatWordAtCaretOption = 0x0080;
// Name codes for undo steps: this one is written into finished operations by ApplyCompared, the
// next is set on the document before ChangeLanguage performs its operation.
constexpr uint8_t kPasteAllFormattingName = 14;
constexpr uint8_t kChangeLanguageName = 39;

// Keyed by document serial, not by address. Map nodes stay put on insertion, so a reference from
// RevealStateOf survives other documents being added, but not the removal of its own entry.
std::map<int32_t, TRevealDocState>& States() {
    static std::map<int32_t, TRevealDocState> states;
    return states;
}

// An undefined word means "leave this attribute alone", so a format made only of such words would
// change nothing. Callers use this to skip the operation, and with it an empty undo step.
bool AllWordsUndefined(const int32_t* words, size_t count) {
    return std::all_of(words, words + count, [](int32_t w) { return w == UNDEFINED_VALUE; });
}

// The subject of the page's own links (4900, 6250, 11000): the whole document when the page
// reports it, else the selection (a caret: one empty range).
TCompoundFragment SubjectFragment(const TDoc& doc) {
    // Scopes up to rsFooter are resolved by GetRevealScopeFragment; beyond that the selection or
    // the caret decides. The result is computed from the document's present state, so callers
    // first check that the page is still current.
    TCompoundFragment f;
    const int32_t scope = RevealScopeOf(doc);
    if (scope <= rsFooter)
        GetRevealScopeFragment(doc, scope, f);
    else if (doc.HasSelection())
        f = *doc.Selection;
    else
        f.SetSingle(doc.Caret.Par, doc.Caret.Offset, doc.Caret.Par, doc.Caret.Offset);
    return f;
}

const TStyle* StyleOfParagraph(const TDoc& doc, int32_t paragraph) {
    // Null when the paragraph does not exist, when the document has no style sheet, or when the
    // sheet has nothing at the paragraph's style index; callers must test for it.
    const TPar* par = doc.GetParagraph(paragraph);
    if (!par || !doc.Styles) return nullptr;
    return doc.Styles->Get(par->Format[paStyle]);
}

std::string StyleNameAt(const TDoc& doc, int32_t paragraph) {
    const TStyle* style = StyleOfParagraph(doc, paragraph);
    // An empty name stands for no style, so hint texts can still be put together.
    return style ? style->DisplayName : std::string();
}

void ShowFragmentStart(TDoc& doc, const TDocRange& range) {
    // Drops the selection and leaves a caret at the start of the range, so the user sees the
    // result of an edit instead of a highlighted block.
    doc.SetCaret(range.Start.Par, range.Start.Offset, 0, TDoc::cpClearSelection);
    doc.ScrollToCaret(1);
}

// The objects a link of 1000 ... 2000 or 3000 ... 4000 stands for.
TCompoundFragment CollectFragments(TDoc& doc, const TRevealPage& page, int32_t id) {
    // The code counts on a new fragment already holding one item: the first range found overwrites
    // item 0, later ones are appended. Without the `first` flag the result would begin with an
    // empty range that belongs to no object.
    TCompoundFragment out;
    bool first = true;
    auto add = [&](const TDocRange& range) {
        if (first)
            out.GetItem(0) = range;
        else
            out.Insert(out.GetCount(), range);
        first = false;
    };
    // The distance from rlFields is the field type, so rlFields + 5 gathers the fields of type 5.
    // Fields whose range cannot be determined are passed over.
    if (id >= rlFields && id <= rlFields + 1000) {
        for (const auto& field : doc.Fields) {
            TDocRange range;
            if (field && field->Kind == fkField && field->Type == id - rlFields &&
                doc.GetFieldRange(field.get(), range))
                add(range);
        }
        return out;
    }
    // Only the listed kinds: slots 0 to 15 and the two kinds of notes. Further ids would wrap
    // round onto another kind's slot.
    const int32_t k = id - rlObjects;
    if (k < 0 || k > 17) return out;
    // 17 gathers the references whose note is an endnote; 16 gathers the remaining note
    // references, including one with no note attached.
    if (k == 16 || k == 17) {
        for (const auto& field : doc.Fields) {
            TDocRange range;
            if (field && field->Kind == fkNoteReference &&
                (field->Note && field->Note->Endnote ? 17 : 16) == k &&
                doc.GetFieldRange(field.get(), range))
                add(range);
        }
        return out;
    }
    // The other kinds were collected when the page was built, so they are only right while the
    // page is current; RunLink, RevealPreviewFragment and RevealLinkHint check that first.
    if (k < REVEAL_OBJECT_SLOTS) out = page.ObjectFragments[static_cast<size_t>(k)];
    return out;
}

bool IsObjectLink(int32_t id) {
    // Both ends are included. The range is wider than the kinds CollectFragments knows: an id such
    // as rlObjects + 500 passes here but yields an empty fragment, which RunLink turns into false.
    return (id >= rlObjects && id <= rlObjects + 1000) || (id >= rlFields && id <= rlFields + 1000);
}

// ---- selecting ----

void SelectFragment(TDoc& doc, const TCompoundFragment& fragment, bool ctrl) {
    if (ctrl) {
        // Locks or unlocks the fragment; the selection stays what it was.
        if (doc.TempHighlight.State != 0) doc.AcceptTemporaryHighlight(false);
        // The lock operation takes no fragment and works on the document's selection, so the
        // fragment is put there for the length of the call and the user's selection and caret are
        // put back afterwards.
        const TCompoundFragment saved = *doc.Selection;
        const TDocPosition caret = doc.Caret;
        *doc.Selection = fragment;
        doc.Perform(otLockSelection);
        *doc.Selection = saved;
        // The caret is assigned directly, not through SetCaret, so it has to be clamped to a valid
        // position here and the selection's format refreshed by hand.
        doc.Caret = doc.ClampPosition(caret);
        doc.UpdateSelectionFormat();
        doc.Repaint();
        return;
    }
    // A repeated click on the same link does not select again: it settles a pending temporary
    // highlight if there is one, otherwise it moves on to the next selected fragment.
    if (doc.HasSelection() && doc.SameNormalizedFragments(*doc.Selection, fragment)) {
        if (doc.TempHighlight.State != 0)
            doc.AcceptTemporaryHighlight(false);
        else
            doc.ShowNextSelectedFragment();
        doc.Repaint();
        return;
    }
    // A pending highlight has to be settled before the selection is replaced.
    if (doc.TempHighlight.State != 0) doc.AcceptTemporaryHighlight(false);
    *doc.Selection = fragment;
    doc.UpdateSelectionFormat();
    const TDocPosition start = fragment.GetItem(0).Start;
    // The caret moves to the first range without cpClearSelection, which keeps the new selection,
    // and under flKeepView, so the view is not moved before the visibility test below.
    doc.PushFlagOn(flKeepView);
    doc.SetCaret(start.Par, start.Offset, 0, 0);
    doc.PopFlag();
    // One visible range is enough to leave the view alone; it scrolls only when none of the
    // fragment's ranges can be seen.
    bool visible = false;
    for (int32_t i = 0; i < fragment.GetCount() && !visible; ++i)
        visible = doc.IsRangeVisible(fragment.GetItem(i));
    if (!visible) {
        doc.PushFlagOn(flStoreScrollOnly);
        doc.ScrollToCaret(4);
        doc.PopFlag();
    }
    doc.Repaint();
}

// ---- the dialogs ----

// `common`: the format the text reported for the subject; nullptr: the fragment's own.
void EditFont(TDoc& doc, const TCompoundFragment* fragment, const TDocRange* range, bool showStart,
              const TCharFormat* common = nullptr) {
    // Either `fragment` or `range` must be given: with a null fragment the range is dereferenced,
    // both here and when the start is shown.
    TCharFormat format;
    if (common)
        format = *common;
    else
        doc.GetCommonCharFormat(fragment, fragment ? fragment->GetItem(0) : *range, format);
    // Language has its own link and is kept out of the font dialog. It is blanked before the
    // snapshot and again after the subtraction, so a value set by the dialog cannot slip into the
    // operation.
    format[cfLanguage] = UNDEFINED_VALUE;
    const TCharFormat before = format;
    if (!PanelServices().EditRevealFont(format)) return;
    // Only what the user changed is applied: words that were mixed and left alone stay so.
    SubtractCharFormat(format, before);
    format[cfLanguage] = UNDEFINED_VALUE;
    // Confirming the dialog without a change ends here, before any operation is performed.
    if (AllWordsUndefined(format.W.data(), format.W.size())) return;
    uint8_t flags = 0;
    doc.Perform(otFormatFont, {fragment, range, &flags, &format});
    if (showStart) ShowFragmentStart(doc, fragment ? fragment->GetItem(0) : *range);
}

bool HasHeadingParagraph(const TDoc& doc, const TCompoundFragment& fragment) {
    // One heading among the paragraphs touched is enough. The paragraph holding a range's end
    // counts too, even if the range stops at its first character.
    for (int32_t i = 0; i < fragment.GetCount(); ++i) {
        const TDocRange& r = fragment.GetItem(i);
        for (int32_t p = r.Start.Par; p <= r.End.Par; ++p) {
            const TStyle* style = StyleOfParagraph(doc, p);
            if (style && style->IsHeading()) return true;
        }
    }
    return false;
}

void EditParagraph(TDoc& doc, TCompoundFragment fragment, bool showStart,
                   const TParFormat* common = nullptr) {
    // The fragment is taken by value so that an empty one can be replaced by the caret, which
    // makes the caret's paragraph the target.
    if (fragment.IsEmpty())
        fragment.SetSingle(doc.Caret.Par, doc.Caret.Offset, doc.Caret.Par, doc.Caret.Offset);
    TParFormat format;
    if (common)
        format = *common;
    else
        doc.GetCommonParFormat(&fragment, fragment.GetItem(0), format);
    const TParFormat before = format;
    TPageSetup setup;
    // The page setup comes from the section at the caret, which need not be the section of the
    // fragment being edited. With no section found, the dialog gets a default setup.
    if (const TSection* section = doc.GetSectionOf(doc.Caret.Par)) setup = section->PageSetup;
    // Mode 2 tells the dialog that at least one paragraph has a heading style, 0 that none has.
    const uint8_t mode = HasHeadingParagraph(doc, fragment) ? 2 : 0;
    if (!PanelServices().EditRevealParagraph(format, setup, mode)) return;
    // The dialog never changes the paragraphs' style.
    format[paStyle] = before[paStyle];
    // This must follow the line that restores the style: the style word then equals the snapshot
    // and drops out, along with the other words the user left as they were.
    SubtractParFormat(format, before);
    if (AllWordsUndefined(format.W.data(), format.W.size())) return;
    doc.Perform(otFormatParagraphs, {&fragment, nullptr, &format});
    if (showStart) ShowFragmentStart(doc, fragment.GetItem(0));
}

void ChangeLanguage(TDoc& doc, const TCompoundFragment* fragment, const TDocRange* range,
                    int32_t current) {
    // For text in mixed languages `current` is UNDEFINED_VALUE. It passes through the cast and
    // back unchanged, so a dialog confirmed without a choice compares equal below and nothing is
    // performed.
    uint32_t language = static_cast<uint32_t>(current);
    if (!PanelServices().ChooseRevealLanguage(language)) return;
    if (static_cast<int32_t>(language) == current) return;
    TCharFormat format = UndefinedCharFormat;
    format[cfLanguage] = static_cast<int32_t>(language);
    uint8_t flags = 0;
    // Set only after both early returns, so a cancelled or unchanged choice leaves no name behind
    // on the document for some later operation.
    doc.UndoNameOverride = kChangeLanguageName;
    doc.Perform(otFormatFont, {fragment, range, &flags, &format});
}

// ---- direct formatting ----

// The target of the listed fragment a range link belongs to; -1 when none lists it.
int32_t ListedTargetHolding(const TDoc& doc, const TRevealPage& page,
                            const std::vector<TRevealedAttribute>& list, const TDocRange& range) {
    // The first listed attribute whose fragment contains the range decides. Targets that no longer
    // resolve to a fragment are skipped.
    for (const TRevealedAttribute& a : list) {
        const TCompoundFragment* f = page.Targets.Fragment(doc, a.Target);
        if (f && f->FindContaining(range) >= 0) return a.Target;
    }
    return -1;
}

// Gives the attributes listed for the target the values of the paragraph's style; the
// language and the paragraph's style are never touched.
void RemoveDirect(TDoc& doc, const TRevealPage& page, bool font, int32_t target,
                  const TCompoundFragment* fragment, const TDocRange* range) {
    // The style of the first paragraph supplies the values for the whole target, even if later
    // paragraphs have another style. As in EditFont, a null fragment requires a range.
    const TDocRange& first = fragment ? fragment->GetItem(0) : *range;
    const TStyle* style = StyleOfParagraph(doc, first.Start.Par);
    if (!style) return;
    TCharFormat styleChars;
    TParFormat stylePars;
    style->ResolveFormat(&styleChars, &stylePars, rfListIndents);
    if (font) {
        // Starting from an undefined format limits the operation to the listed attributes. If bold
        // is listed and the style is not bold, only the bold word is filled, with the style's
        // value; font and size stay as they are.
        TCharFormat format = UndefinedCharFormat;
        for (const TRevealedAttribute& a : page.RevealedChar)
            if (a.Target == target && a.Word != cfLanguage && a.Word >= 0 &&
                a.Word < CHAR_FORMAT_WORDS)
                format[a.Word] = styleChars[a.Word];
        if (AllWordsUndefined(format.W.data(), format.W.size())) return;
        uint8_t flags = 0;
        doc.Perform(otFormatFont, {fragment, range, &flags, &format});
    } else {
        TParFormat format = UndefinedParFormat;
        for (const TRevealedAttribute& a : page.RevealedPar) {
            if (a.Target != target || a.Word == paStyle || a.Word < 0 || a.Word >= PAR_FORMAT_WORDS)
                continue;
            format[a.Word] = stylePars[a.Word];
            // The page can list one word for a setting that is held in two. Left and first-line
            // indent are reset together, and so are line spacing and its multiple; resetting one
            // alone would mix the style's value with the direct one.
            if (a.Word == paLeftIndent) format[paFirstIndent] = stylePars[paFirstIndent];
            if (a.Word == paLineSpacing)
                format[paLineSpacingMultiple] = stylePars[paLineSpacingMultiple];
        }
        if (AllWordsUndefined(format.W.data(), format.W.size())) return;
        doc.Perform(otFormatParagraphs, {fragment, range, &format});
    }
    ShowFragmentStart(doc, first);
}

// Takes the direct formatting listed for the fragment into the style of the paragraph where
// it starts, as one change of the style sheet; the style's paragraphs follow.
void TakeIntoStyle(TDoc& doc, const TRevealPage& page, bool font, int32_t target,
                   const TCompoundFragment& fragment) {
    if (!doc.Styles) return;
    const int32_t paragraph = fragment.GetItem(0).Start.Par;
    const TPar* par = doc.GetParagraph(paragraph);
    if (!par) return;
    // The index is checked against the live sheet, so it can be used below on the copy without
    // another null test.
    const int32_t index = par->Format[paStyle];
    if (!doc.Styles->Get(index)) return;
    // The document's own style sheet is not touched here: the change is made in a full copy, which
    // the operation then installs as one undoable step.
    auto info = std::make_unique<TFormatStyleListInfo>();
    info->NewStyles = std::make_unique<TStyleList>(&doc);
    info->NewStyles->Assign(*doc.Styles);
    TStyle* copy = info->NewStyles->Get(index);
    bool changed = false;
    if (font) {
        for (const TRevealedAttribute& a : page.RevealedChar)
            if (a.Target == target && a.Word != cfLanguage && a.Word >= 0 &&
                a.Word < CHAR_FORMAT_WORDS) {
                // The listed value goes into the style itself, the reverse of RemoveDirect, where
                // the style's value goes into the text.
                copy->CharFormat[a.Word] = a.Value;
                changed = true;
            }
    } else {
        for (const TRevealedAttribute& a : page.RevealedPar) {
            if (a.Target != target || a.Word == paStyle || a.Word < 0 || a.Word >= PAR_FORMAT_WORDS)
                continue;
            copy->ParFormat[a.Word] = a.Value;
            // The companion words are not in the list, so they are read from the paragraph where
            // the fragment starts. Without them the style would get the new indent or spacing with
            // its old counterpart.
            if (a.Word == paLeftIndent) copy->ParFormat[paFirstIndent] = par->Format[paFirstIndent];
            if (a.Word == paLineSpacing)
                copy->ParFormat[paLineSpacingMultiple] = par->Format[paLineSpacingMultiple];
            changed = true;
        }
    }
    if (!changed) return;
    // Styles based on the changed one inherit from it, so they are reported as changed too. The
    // changed style comes first and no index is entered twice.
    std::vector<int32_t> derived;
    doc.Styles->GetDerivedStyles(index, derived, true);
    info->ChangedStyles.push_back(index);
    for (int32_t d : derived)
        if (std::find(info->ChangedStyles.begin(), info->ChangedStyles.end(), d) ==
            info->ChangedStyles.end())
            info->ChangedStyles.push_back(d);
    if (const TStyleManager* manager = StyleManager())
        manager->IdentifyBuiltInStyles(*info->NewStyles);
    doc.PushFlagOn(flKeepView);
    // The address of the owning pointer is passed, so the operation can take the request over; do
    // not use `info` after this call.
    doc.Perform(otFormatStyleList, {nullptr, nullptr, &info});
    doc.PopFlag();
}

// ---- comparing ----

void RecordForComparison(TDoc& doc, TRevealDocState& state) {
    // Only states 1 and 2 wait for a selection. In state 1 it goes to Compared[0] and the state
    // becomes 2; in state 2 it goes to Compared[1] and the state becomes 3, ready to compare.
    if ((state.CompareState != 1 && state.CompareState != 2) || !doc.HasSelection()) return;
    // Comparing a fragment with itself is refused. The state stays at 2, so the user can select
    // something else and confirm again.
    if (state.CompareState == 2 && doc.SameNormalizedFragments(*doc.Selection, state.Compared[0])) {
        ShowInfoMessage("Please make a selection different from the first recorded selection.");
        return;
    }
    TCompoundFragment& recorded = state.Compared[state.CompareState - 1];
    recorded = *doc.Selection;
    const TDocPosition start = recorded.GetItem(0).Start;
    doc.SetCaret(start.Par, start.Offset, INT_MAX, TDoc::cpClearSelection);
    ++state.CompareState;
}

// Gives one recorded fragment the other's formatting: two operations, one undo step named
// "paste all formatting".
void ApplyCompared(TDoc& doc, const TRevealPage& page, TRevealDocState& state, int32_t from) {
    // `from` is 1 for the first fragment; other values mean the second. With 1, the source is
    // index 0 and the target is Compared[1].
    const int32_t source = from == 1 ? 0 : 1;
    TCompoundFragment target = state.Compared[1 - source];
    TCharFormat chars = page.CompareCharFormat[source];
    TParFormat pars = page.CompareParFormat[source];
    // The serial is noted before either operation, so the steps added below can be told from older
    // ones. Either operation may be skipped when its format has nothing defined.
    const uint32_t serial = doc.GetLastOperationSerial();
    uint8_t flags = 0;
    if (!AllWordsUndefined(chars.W.data(), chars.W.size()))
        doc.Perform(otFormatFont, {&target, nullptr, &flags, &chars});
    if (!AllWordsUndefined(pars.W.data(), pars.W.size()))
        doc.Perform(otFormatParagraphs, {&target, nullptr, &pars});
    bool added = false;
    // Only steps up to UndoIndex are looked at. If the noted serial is 40, steps 41 and 42 are
    // renamed and step 40 keeps its name. Both get the name before they are joined.
    for (int32_t i = 0; i <= doc.UndoIndex && i < static_cast<int32_t>(doc.UndoList.size()); ++i) {
        TOperation& op = *doc.UndoList[static_cast<size_t>(i)];
        if (op.Serial <= serial) continue;
        op.NameCode = kPasteAllFormattingName;
        added = true;
    }
    if (added) JoinOperationsSince(doc, serial);
    ShowFragmentStart(doc, target.GetItem(0));
}

// ---- the link table ----

// 65 deletes one style with the deletion rule's questions; 66 (style -1) every style the
// page listed as unused, without questions: the styles based on an unused style are unused
// too, so nothing in use goes.
void DeleteRevealedStyles(TDoc& doc, const TRevealPage& page, int32_t style) {
    if (!doc.Styles) return;
    std::vector<std::pair<std::string, int32_t>> names;
    if (style >= 0) {
        if (const TStyle* s = doc.Styles->Get(style)) names.emplace_back(s->DisplayName, style);
    } else
        names = page.UnusedStyles;
    // All deletions are gathered in one request on its own style list, so removing many styles is
    // a single change to the document.
    std::unique_ptr<TFormatStyleListInfo> request = NewStyleListRequest(doc);
    bool deleted = false;
    // Positions shift as styles are removed, so each style is looked up again by name in the
    // request, not by the index the page recorded. The list is worked through from its end.
    for (auto it = names.rbegin(); it != names.rend(); ++it) {
        if (it->second < 0) continue;
        int32_t position = request->NewStyles->IndexOfDisplayName(it->first);
        if (position >= 0 && DeleteStyleFromRequest(*request, position, style < 0)) deleted = true;
    }
    // If nothing was deleted, the request is simply dropped and the document stays unchanged.
    if (deleted) RunStyleListRequest(doc, std::move(request));
}

bool RunLink(TDoc& doc, const TRevealPage& page, TRevealDocState& state, const TRevealLink& link) {
    // The order matters: the first switch takes the links that need no common target lookup, then
    // come the selecting links, and what remains needs Id2 to resolve to a live target. The result
    // is false when the link could not be carried out.
    const int32_t id = link.Id;
    const TRevealTargets& targets = page.Targets;
    TInternalOptions& internal = Options().Internal;
    if (id >= 0 && id <= 6) {
        // The id is the number of the category's bit: link 3 flips 1 << 3, which is 8, and a
        // second click flips it back.
        internal.RevealCategories = static_cast<uint8_t>(internal.RevealCategories ^ (1 << id));
        return true;
    }
    switch (id) {
    case rlDirectCheckBox:
        internal.InternalFlags ^= reveal::REVEAL_DIRECT;
        return true;
    case rlCursorStyle:
    case rlUnusedStyle:
    case rlFontStyleHeading:
    case rlParStyleHeading:
        if (!doc.Styles || !doc.Styles->Get(link.Id2)) return false;
        // A result below 0 from EditStyleInDocument is reported to the panel as an edit that did
        // not go through.
        PanelServices().FinishPageStyleEdit(
            EditStyleInDocument(doc, link.Id2, [](TStyle& style, TStyleList& sheet, bool) {
                return PanelServices().EditPageStyle(style, sheet, 0);
            }) >= 0);
        return true;
    case rlDeleteStyle:
    case rlDeleteUnusedStyles:
        DeleteRevealedStyles(doc, page, id == rlDeleteStyle ? link.Id2 : -1);
        return true;
    case rlChooseStyle:
    case rlChooseRangeStyle: {
        const TCompoundFragment* f = targets.Fragment(doc, link.Id2);
        if (!f) return false;
        TCompoundFragment chosen = *f;
        // The fragment link offers the style for all its ranges, the range link for the first one
        // only.
        if (id == rlChooseRangeStyle) chosen.SetCount(1);
        if (doc.TempHighlight.State != 0) doc.AcceptTemporaryHighlight(false);
        doc.PushFlagOn(flKeepView);
        // The style dialog is an ordinary command that works on the selection, so the target is
        // selected while it runs and the user's selection is restored after it. flKeepView covers
        // the whole exchange to keep the view from jumping.
        const TCompoundFragment saved = *doc.Selection;
        const TDocPosition caret = doc.Caret;
        *doc.Selection = chosen;
        doc.UpdateSelectionFormat();
        doc.SetCaret(chosen.GetItem(0).Start.Par, chosen.GetItem(0).Start.Offset, 0, 0);
        doc.Repaint();
        PanelServices().RunRevealCommand(cmStyleDialog);
        *doc.Selection = saved;
        // The command may have changed the document, so the old caret is clamped before it is used
        // again.
        doc.Caret = doc.ClampPosition(caret);
        doc.UpdateSelectionFormat();
        doc.Repaint();
        doc.PopFlag();
        return true;
    }
    case rlExpand:
        // Expanded fragments are remembered by the link's hint text, entered once; collapsing must
        // be given the same text to find it.
        if (std::find(state.Expanded.begin(), state.Expanded.end(), link.Hint) ==
            state.Expanded.end())
            state.Expanded.push_back(link.Hint);
        return true;
    case rlCollapse:
        state.Expanded.erase(std::remove(state.Expanded.begin(), state.Expanded.end(), link.Hint),
                             state.Expanded.end());
        return true;
    case rlCompareOk:
        RecordForComparison(doc, state);
        return true;
    case rlCompareCancel:
        state.CompareState = 0;
        return true;
    case rlCompareApply:
        // Applying needs both fragments recorded, which is state 3, and a current page, since the
        // formats being applied are the ones stored in it.
        if (!targets.IsCurrent(doc) || state.CompareState != 3) return false;
        ApplyCompared(doc, page, state, link.Id2);
        return true;
    case rlSubjectFont: {
        // The subject's format is the one the text reports: a text gone stale reports
        // another document.
        if (!targets.IsCurrent(doc)) return false;
        TCompoundFragment subject = SubjectFragment(doc);
        EditFont(doc, &subject, nullptr, false, &page.SubjectCharFormat);
        return true;
    }
    case rlSubjectPar:
        if (!targets.IsCurrent(doc)) return false;
        EditParagraph(doc, SubjectFragment(doc), false, &page.SubjectParFormat);
        return true;
    case rlSubjectLanguage: {
        if (!targets.IsCurrent(doc)) return false;
        TCompoundFragment subject = SubjectFragment(doc);
        ChangeLanguage(doc, &subject, nullptr, page.SubjectCharFormat[cfLanguage]);
        return true;
    }
    default:
        break;
    }

    if (IsObjectLink(id) || id == rlSelectFragment || id == rlSelectStyleParagraphs ||
        id == rlSelectRange) {
        TCompoundFragment fragment;
        if (IsObjectLink(id)) {
            if (!targets.IsCurrent(doc)) return false;
            fragment = CollectFragments(doc, page, id);
            if (fragment.IsEmpty()) return false;
        } else {
            const TCompoundFragment* f = targets.Fragment(doc, link.Id2);
            if (!f) return false;
            fragment = *f;
            if (id == rlSelectRange) fragment.SetCount(1);
        }
        SelectFragment(doc, fragment, link.Ctrl);
        return true;
    }

    const TCompoundFragment* fragment = targets.Fragment(doc, link.Id2);
    if (!fragment) return false;
    // Working on copies lets range links cut down or pass on their target without altering the
    // page's own list.
    TCompoundFragment f = *fragment;
    TDocRange range = f.GetItem(0);
    switch (id) {
    case rlFragmentFont:
    case rlStyleFont:
        EditFont(doc, &f, nullptr, true);
        return true;
    case rlRangeFont:
        EditFont(doc, nullptr, &range, true);
        return true;
    case rlFragmentPar:
    case rlStylePar:
        EditParagraph(doc, f, true);
        return true;
    case rlRangePar: {
        TCompoundFragment single;
        single.GetItem(0) = range;
        EditParagraph(doc, single, true);
        return true;
    }
    case rlRemoveFont:
    case rlRemovePar:
        RemoveDirect(doc, page, id == rlRemoveFont, link.Id2, &f, nullptr);
        return true;
    case rlRemoveRangeFont:
    case rlRemoveRangePar: {
        const bool font = id == rlRemoveRangeFont;
        // A range link names a single range, while the attributes are listed under the fragment
        // that contains it. RemoveDirect matches by that target, so the containing one has to be
        // found first.
        const int32_t holder =
            ListedTargetHolding(doc, page, font ? page.RevealedChar : page.RevealedPar, range);
        if (holder < 0) return false;
        RemoveDirect(doc, page, font, holder, nullptr, &range);
        return true;
    }
    case rlFontIntoStyle:
    case rlParIntoStyle:
        TakeIntoStyle(doc, page, id == rlFontIntoStyle, link.Id2, f);
        return true;
    case rlFragmentLanguage: {
        // Stays undefined when no language is listed for the target, so whichever language the
        // user picks counts as a change.
        int32_t current = UNDEFINED_VALUE;
        for (const TRevealedAttribute& a : page.RevealedChar)
            if (a.Target == link.Id2 && a.Word == cfLanguage) current = a.Value;
        ChangeLanguage(doc, &f, nullptr, current);
        return true;
    }
    case rlRangeLanguage: {
        TCharFormat common;
        // A single range has no listed language of its own, so the document is asked for it.
        doc.GetCommonCharFormat(nullptr, range, common);
        ChangeLanguage(doc, nullptr, &range, common[cfLanguage]);
        return true;
    }
    default:
        // An id not known here still counts as done, provided its target resolved above.
        return true;
    }
}

// The plural is chosen by the number of ranges, not by the length of the text they cover.
std::string Plural(const TCompoundFragment& f, const char* one, const char* many) {
    return f.GetCount() > 1 ? many : one;
}

std::string Substituted(const char* pattern, const std::string& name) {
    std::string out = pattern;
    // Only the first %s is replaced, and the name is not scanned again, so a percent sign in a
    // style name comes out unchanged.
    const size_t at = out.find("%s");
    if (at != std::string::npos) out.replace(at, 2, name);
    return out;
}

} // namespace

// ---- states ----

TRevealDocState& RevealStateOf(const TDoc& doc) {
    // Creates a fresh state on first use. The FindRevealState functions below look up without
    // creating, and return null for a document that has none.
    return States()[doc.Serial];
}

const TRevealDocState* FindRevealState(const TDoc& doc) {
    return FindRevealState(doc.Serial);
}

const TRevealDocState* FindRevealState(int32_t serial) {
    const auto it = States().find(serial);
    return it == States().end() ? nullptr : &it->second;
}

void ForgetClosedRevealStates(const std::function<bool(int32_t serial)>& isOpen) {
    // Removes the states of documents the callback reports as closed; references to those states
    // end here.
    std::erase_if(States(), [&](const auto& entry) { return !isOpen(entry.first); });
}

void ForgetAllRevealStates() {
    States().clear();
}

// ---- the command ----

void RunCompareFormatting(TDoc& doc, TRevealDocState& state) {
    TCompoundFragment selection = *doc.Selection;
    doc.NormalizeFragment(selection);
    // A caret can also be held as one empty range, so the count is taken as 0 unless there is a
    // real selection.
    const int32_t count = doc.HasSelection() ? selection.GetCount() : 0;
    if ((state.CompareState == 0 || state.CompareState == 3) && (count == 1 || count == 2)) {
        // Two selected ranges are enough for a whole comparison: each goes into its own slot and
        // the state jumps straight to 3. SetSingle first cuts the slot down to one item, clearing
        // what an earlier comparison left there.
        if (count == 2) {
            state.Compared[0].SetSingle(0, 0, 0, 0);
            state.Compared[0].GetItem(0) = selection.GetItem(0);
            state.Compared[1].SetSingle(0, 0, 0, 0);
            state.Compared[1].GetItem(0) = selection.GetItem(1);
            state.CompareState = 3;
            return;
        }
        // One range becomes the first side. Clearing the selection leaves the user free to mark
        // the second, which RecordForComparison expects in state 2.
        state.Compared[0] = selection;
        state.CompareState = 2;
        const TDocPosition start = selection.GetItem(0).Start;
        doc.SetCaret(start.Par, start.Offset, 0, TDoc::cpClearSelection);
        return;
    }
    // No selection, three or more ranges, or a comparison already under way in state 1 or 2:
    // recording starts over with the first fragment.
    state.CompareState = 1;
}

// ---- links ----

bool RunRevealLink(TDoc& doc, const TRevealPage& page, TRevealDocState& state,
                   const TRevealLink& link) {
    // The option is switched off while the link runs, because a link names its exact target and a
    // caret there must not grow to the word around it. Only this one bit is put back, also on an
    // exception, so other edit flags changed by a dialog keep their new values.
    uint32_t& editFlags = Options().Edit.EditFlags;
    const bool wordAtCaret = (editFlags & kFormatWordAtCaretOption) != 0;
    editFlags &= ~kFormatWordAtCaretOption;
    bool done = false;
    try {
        done = RunLink(doc, page, state, link);
    } catch (...) {
        if (wordAtCaret) editFlags |= kFormatWordAtCaretOption;
        throw;
    }
    if (wordAtCaret) editFlags |= kFormatWordAtCaretOption;
    // The update is requested even when the link returned false.
    EditorHost().RequestUIUpdate();
    return done;
}

bool RevealPreviewFragment(TDoc& doc, const TRevealPage& page, int32_t id, int32_t id2,
                           TCompoundFragment& out, bool& objects) {
    // Works out what a link would select without touching the selection, using the same target
    // rules as RunLink.
    objects = false;
    if (id == rlSelectFragment || id == rlSelectStyleParagraphs || id == rlSelectRange) {
        const TCompoundFragment* f = page.Targets.Fragment(doc, id2);
        if (!f) return false;
        out = *f;
        if (id == rlSelectRange) out.SetCount(1);
        return true;
    }
    if (!IsObjectLink(id) || !page.Targets.IsCurrent(doc)) return false;
    out = CollectFragments(doc, page, id);
    // True for the first 13 object kinds. An id of 1000 gives 1024 % 256 = 0 and 1012 gives 12,
    // both in; 1013 gives 13 and is out. Larger ids that wrap back into the range collect nothing,
    // so the function returns false for them.
    objects = id >= rlObjects && id <= rlObjects + 1000 && (id + 24) % 256 <= 12;
    return !out.IsEmpty();
}

std::string RevealLinkHint(TDoc& doc, const TRevealPage& page, int32_t id, int32_t id2) {
    const TRevealTargets& targets = page.Targets;
    // Hints are settled in the same order as links run: style links by style index, fixed texts,
    // object links on a current page, then links that need a live target. An empty string means
    // there is no hint.
    if (id == rlCursorStyle || id == rlFontStyleHeading || id == rlParStyleHeading) {
        const TStyle* style = doc.Styles ? doc.Styles->Get(id2) : nullptr;
        if (!style) return {};
        TCharFormat c;
        TParFormat p;
        style->ResolveFormat(&c, &p, 0);
        TCharFormat chars = UndefinedCharFormat;
        TParFormat pars = UndefinedParFormat;
        if (id != rlParStyleHeading)
            for (int32_t w = 0; w < CHAR_FORMAT_WORDS; ++w)
                if (w < cfBold || (c[w] != DefaultCharFormat[w] && w != cfCharStyle))
                    chars[w] = c[w];
        if (id != rlFontStyleHeading) {
            pars = p;
            // Paragraph attributes equal to the defaults drop out, and the style word is cleared
            // because the hint already names the style.
            SubtractParFormat(pars, DefaultParFormat);
            pars[paStyle] = UNDEFINED_VALUE;
        }
        const std::string description = DescribeFormatting(chars, pars, ", ", 0);
        const std::string click = "Click to edit the style's default formatting";
        if (description.empty()) return click;
        return "Default formatting of the \"" + style->DisplayName + "\" style:\r\r" + description +
               ".\r\r" + click + ".";
    }
    if (id == rlUnusedStyle) {
        const TStyle* style = doc.Styles ? doc.Styles->Get(id2) : nullptr;
        if (!style) return {};
        return style->GetDescription(true) + "\r\rClick to edit the style's default formatting.";
    }
    if (id == rlDeleteStyle) return "Click to delete the style";
    if (id == rlChooseStyle || id == rlChooseRangeStyle) return "Click to choose a different style";
    if (id == rlSubjectFont) return "Click to change the font format";
    if (id == rlSubjectPar) return "Click to change the paragraph format";
    if (id == rlSubjectLanguage) return "Click to change language";
    if (id == rlExpand) return "Click to expand fragments";
    if (id == rlCollapse) return "Click to collapse fragments";
    if (IsObjectLink(id)) {
        if (!targets.IsCurrent(doc)) return {};
        const TCompoundFragment f = CollectFragments(doc, page, id);
        return Plural(f, "Click to select object in the document",
                      "Click to select objects in the document");
    }
    const TCompoundFragment* f = targets.Fragment(doc, id2);
    if (!f) return {};
    // The name comes from the paragraph where the target starts, the same paragraph whose style
    // TakeIntoStyle changes.
    const std::string styleName = StyleNameAt(doc, f->GetItem(0).Start.Par);
    switch (id) {
    case rlSelectFragment:
        return Plural(*f, "Click to select fragment in the document",
                      "Click to select fragments in the document");
    case rlSelectRange:
        return "Click to select fragment in the document";
    case rlFragmentFont:
        return Plural(*f, "Click to change the font format of the fragment",
                      "Click to change the font format of the fragments");
    case rlRangeFont:
        return "Click to change the font format of the fragment";
    case rlStyleFont:
        return Substituted("Click to change the font format of the \"%s\" paragraphs", styleName);
    case rlFragmentPar:
        return Plural(*f, "Click to change the paragraph format of the fragment",
                      "Click to change the paragraph format of the fragments");
    case rlRangePar:
        return "Click to change the paragraph format of the fragment";
    case rlStylePar:
        return Substituted("Click to change the paragraph format of the \"%s\" paragraphs",
                           styleName);
    case rlRemoveFont:
    case rlRemovePar:
    case rlRemoveRangeFont:
    case rlRemoveRangePar:
        return "Click to remove direct formatting";
    case rlFontIntoStyle:
    case rlParIntoStyle:
        return Substituted("Click to include this direct formatting into the default formatting "
                           "of the \"%s\" style",
                           styleName);
    case rlSelectStyleParagraphs:
        return Substituted("Click to select the \"%s\" paragraphs", styleName);
    case rlFragmentLanguage:
        return Plural(*f, "Click to change language of the fragment",
                      "Click to change language of the fragments");
    case rlRangeLanguage:
        return "Click to change language of the fragment";
    default:
        return {};
    }
}

void RevealExpandAll(int32_t command) {
    // 127 sets bits 0 to 6, the seven categories that links 0 to 6 toggle one at a time. A command
    // other than cmHyperBoxExpandAll clears them all.
    Options().Internal.RevealCategories = command == cmHyperBoxExpandAll ? 127 : 0;
    EditorHost().RequestUIUpdate();
}

} // namespace vel
