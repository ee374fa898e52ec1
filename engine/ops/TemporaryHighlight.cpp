// The temporary highlight: a fragment shown as the selection while a side panel or a dialog
// points at it, blinking at the pace of the idle steps, and the caret, selection and scroll
// position it leaves when it ends.

#include "core/Settings.h"
#include "engine/model/Document.h"
#include "engine/model/Paragraph.h"
#include "engine/ops/EditHelpers.h"
#include "engine/ops/EditorHost.h"

#include <climits>

namespace vel {

namespace {

// Drives a small state machine kept in TDoc::TempHighlight: 0 is idle, 1 a stored request, 2 to 6
// the phases of a highlight on show. StartTemporaryHighlight only records the request and, from
// idle, what must be put back. StepTemporaryHighlight, paced by TemporaryHighlightDue, applies the
// request and then advances the phases. EndTemporaryHighlight restores the saved view, while
// AcceptTemporaryHighlight stays at the highlighted place.
constexpr uint16_t SPECIAL_SYMBOLS = 0x40; // the "View" flag of the formatting marks
constexpr uint32_t STEP_MS = 500;

bool SymbolsShown() {
    return (Options().View.ViewFlags & SPECIAL_SYMBOLS) != 0;
}

// What the "Special symbols" command does, marked as the highlight's own toggle.
void ToggleSymbols(TDoc& doc) {
    // EndTemporaryHighlight and AcceptTemporaryHighlight return at once while this flag is on, so
    // a call that arrives during the relayout cannot end the highlight.
    doc.PushFlagOn(flHighlightSymbols);
    Options().View.ViewFlags ^= SPECIAL_SYMBOLS;
    EditorHost().RelayoutAllDocuments();
    doc.PopFlag();
}

void RestoreSymbols(TDoc& doc) {
    if (SymbolsShown() != doc.TempHighlight.SymbolsSaved) ToggleSymbols(doc);
}

void ApplyRequest(TDoc& doc) {
    TTemporaryHighlight& h = doc.TempHighlight;
    doc.PushFlagOn(flHighlightChanging);
    h.State = 2;
    *doc.Selection = h.Request;
    doc.UpdateSelectionFormat();
    const TDocPosition first = h.Request.GetItem(0).Start;
    doc.PushFlagOn(flKeepView);
    doc.PushFlagOn(flKeepPanelItems);
    doc.SetCaret(first.Par, first.Offset, 0, 0);
    doc.PopFlags(2);
    TDocRange bounds;
    h.Request.GetBounds(bounds);
    // Visibility is judged by the last character of the last range: a range that ends at offset 12
    // is tested at 11, one that ends at 0 is tested there.
    const TDocRange& lastRange = h.Request.GetItem(h.Request.GetCount() - 1);
    TDocRange lastChar{lastRange.End, lastRange.End};
    if (lastChar.Start.Offset > 0) --lastChar.Start.Offset;
    if (!doc.IsRangeVisible(lastChar)) {
        const int32_t spotlight = doc.SpotlightView;
        doc.SpotlightView = 0;
        doc.PushFlagOn(flStoreScrollOnly);
        doc.ScrollToCaret(1);
        doc.PopFlag();
        doc.SpotlightView = spotlight;
    }
    if (doc.IsRangeVisible(bounds)) doc.RequestSpotlightRecentre();
    doc.Repaint();
    EditorHost().RequestUIUpdate();
    const bool shown = SymbolsShown();
    // Marks the user already had on stay on even if the request does without them; they go off
    // only when an earlier request had turned them on.
    if ((h.SymbolsRequested && !shown) || (shown && !h.SymbolsRequested && !h.SymbolsSaved))
        ToggleSymbols(doc);
    h.Applied = true;
    doc.PopFlag();
}

} // namespace

void TDoc::StartTemporaryHighlight(const TCompoundFragment* fragment, const TDocRange& range,
                                   bool specialSymbols) {
    TCompoundFragment request;
    if (fragment)
        request = *fragment;
    else
        request.GetItem(0) = range;
    TTemporaryHighlight& h = TempHighlight;
    if (h.State != 0 && h.Request.SameAs(request)) return;
    h.Request = request;
    // Saved only from idle, so a request that replaces a running one still leads back to the place
    // before the first.
    if (h.State == 0) {
        h.SavedCaret = Caret;
        h.SavedSelection = *Selection;
        h.SavedScroll[0] = ScrollPos[0];
        h.SavedScroll[1] = ScrollPos[1];
        h.SymbolsSaved = SymbolsShown();
    }
    h.SymbolsRequested = specialSymbols;
    h.State = 1;
    h.RequestTick = TickCount();
}

bool TDoc::TemporaryHighlightDue(uint32_t now) const {
    // The unsigned difference survives a wrap of the tick count: from 0xFFFFFF00 to 0x100 it is
    // 512, which is due.
    return TempHighlight.State != 0 && now - TempHighlight.RequestTick > STEP_MS;
}

void TDoc::StepTemporaryHighlight() {
    TTemporaryHighlight& h = TempHighlight;
    // A cycle runs 2, 3, 4, 5, 6 and back to 2, where the next selected fragment is shown.
    if (h.State == 1) {
        ApplyRequest(*this);
    } else if (h.State == 6) {
        h.State = 2;
        ShowNextSelectedFragment();
    } else if (h.State >= 2) {
        ++h.State;
        Repaint();
    }
    h.RequestTick = TickCount();
}

void TDoc::EndTemporaryHighlight() {
    if (Flags[flHighlightSymbols]) return;
    TTemporaryHighlight& h = TempHighlight;
    // A new request sets State back to 1 while Applied still tells that an earlier one changed the
    // view.
    if (h.Applied || h.State > 1) {
        PushFlagOn(flHighlightChanging);
        RestoreSymbols(*this);
        PushFlagOn(flStoreScrollOnly);
        PushFlagOn(flKeepView);
        PushFlagOn(flKeepPanelItems);
        ScrollTo(h.SavedScroll[0], h.SavedScroll[1]);
        // The text may have become shorter since the caret was saved, so the position is clamped
        // first.
        const TDocPosition caret = ClampPosition(h.SavedCaret);
        SetCaret(caret.Par, caret.Offset, 0, 0);
        PopFlags(3);
        *Selection = h.SavedSelection;
        UpdateSelectionFormat();
        EditorHost().UpdateUI();
        Repaint();
        PopFlag();
    }
    h.State = 0;
    h.Applied = false;
}

void TDoc::AcceptTemporaryHighlight(bool putCaret) {
    if (Flags[flHighlightSymbols]) return;
    TTemporaryHighlight& h = TempHighlight;
    if (h.Applied || h.State > 1) {
        RestoreSymbols(*this);
        if (putCaret && HasSelection()) {
            const TDocPosition first = Selection->GetItem(0).Start;
            PushFlagOn(flKeepView);
            PushFlagOn(flKeepPanelItems);
            SetCaret(first.Par, first.Offset, INT_MAX, 0);
            PopFlags(2);
            Selection->Clear();
            UpdateSelectionFormat();
            EditorHost().RequestUIUpdate();
        }
        Repaint();
    }
    h.State = 0;
    h.Applied = false;
}

} // namespace vel
