// The selection model: the one operation that changes the selection, the commands built on
// it, the selection format, the Ctrl multiple selection and what a change repaints.
//
// Invariants after every SetSelection: each range is ordered and lies inside its paragraphs;
// a start never stands after an end mark and, outside tables, an end never at offset 0 of a
// paragraph after the first; the ranges are sorted and merged; ranges that touch table cells
// cover whole cells, blocks of cells or whole rows; nothing selected is one all-zero range.

#include "core/Units.h"
#include "engine/layout/Box.h"
#include "engine/layout/DocLayout.h"
#include "engine/layout/DocView.h"
#include "engine/layout/Line.h"
#include "engine/layout/SelectionSupport.h"
#include "engine/model/CompoundFragment.h"
#include "engine/model/Field.h"

#include <algorithm>
#include <climits>
#include <utility>
#include <vector>

namespace vel {

void TDoc::SetSelection(int32_t startPar, int32_t startOff, int32_t endPar, int32_t endOff,
                        uint8_t flags) {
    ClearInstanceHighlighting();
    if (!Flags[flKeepListLabelsSelected]) Flags[flListLabelsSelected] = 0;

    TPooledFragment previous;
    if (!(flags & (ssIgnorePrevious | ssKeepFormat))) previous->Assign(*Selection);

    const int32_t lastPar = std::max(0, ParagraphCount() - 1);
    startPar = std::clamp(startPar, 0, lastPar);
    endPar = std::clamp(endPar, 0, lastPar);
    startOff = std::clamp(startOff, 0, ParLength(*this, startPar));
    endOff = std::clamp(endOff, 0, ParLength(*this, endPar));

    // The anchor stays while it lies between the ends given (in the order given).
    const TDocPosition givenStart{startPar, startOff}, givenEnd{endPar, endOff};
    if (!HasSelection() || ComparePositions(SelectionAnchor, givenStart) < 0 ||
        ComparePositions(SelectionAnchor, givenEnd) > 0)
        SelectionAnchor = givenStart;

    OrderRangeEnds(startPar, startOff, endPar, endOff);
    const TDocRange range{{startPar, startOff, 0, INT32_MAX}, {endPar, endOff, 0, 0}};
    if ((flags & ssAddToBase) && !(flags & ssIgnorePrevious)) {
        Selection->Assign(*SelectionBase);
        Selection->Insert(0, range);
    } else {
        Selection->Clear();
        Selection->GetItem(0) = range;
        SelectionBase->Clear();
    }
    Selection->BlockMark = 0;

    AdjustSelectionToTables();
    if (Selection->GetCount() == 1 && IsFragmentEmpty(Selection->GetItem(0))) Selection->Clear();
    if (!(flags & ssKeepFormat)) UpdateSelectionFormat();

    if (!Flags[flHideSelectionChanges]) {
        if (previous->GetCount() == 1 && Selection->GetCount() == 1) {
            // The frame of a selected picture goes when the picture becomes part of a larger
            // selection: the whole new range is painted.
            TDocRange before = previous->GetItem(0);
            const TDocRange& now = Selection->GetItem(0);
            if (IsSingleObjectRange(before) && ComparePositions(now.Start, before.Start) <= 0 &&
                ComparePositions(before.End, now.End) <= 0)
                before = {};
            RepaintSelectionChange(before);
        } else if (Selection->IsEmpty()) {
            RepaintFragment(nullptr, previous.get());
        } else {
            const TDocRange& oldFirst = previous->GetItem(0);
            const TDocRange& oldLast = previous->GetItem(previous->GetCount() - 1);
            TDocRange bounds;
            Selection->GetBounds(bounds);
            if (!previous->IsEmpty()) {
                if (ComparePositions(oldFirst.Start, bounds.Start) < 0)
                    bounds.Start = oldFirst.Start;
                if (ComparePositions(oldLast.End, bounds.End) > 0) bounds.End = oldLast.End;
            }
            RepaintFragment(&bounds, nullptr);
        }
    }

    if (!Flags[flFindSelecting]) FindScope = SelectionMadeByFind = 0;
    OverusedWordsMark = 0;
    IdleCountPosition = INT32_MAX;
    if (Layout->View) {
        if (!(flags & ssNoUIUpdate)) Layout->View->RequestUIUpdate();
        Layout->View->SelectionChanged();
    }
    ForgetPanelItems();
}

void TDoc::ClearSelection(uint8_t flags) {
    if (HasSelection()) SetSelection(0, 0, 0, 0, flags);
}

void TDoc::SelectAll() {
    TDocRange story;
    GetCurrentStoryRange(story);
    SetSelection(story.Start.Par, story.Start.Offset, story.End.Par, story.End.Offset, 0);
}

void TDoc::InvertSelection() {
    TDocRange story;
    GetCurrentStoryRange(story);
    InvertFragmentInRange(*Selection, story);
    if (Selection->GetCount() == 1 && IsFragmentEmpty(Selection->GetItem(0))) Selection->Clear();
    UpdateSelectionFormat();
    if (Layout->View) Layout->View->RequestUIUpdate();
    Repaint();
}

void TDoc::StoreSelectionBase() {
    SelectionBase->Assign(*Selection);
    SplitFragmentAtCells(*SelectionBase);
}

void TDoc::FixSelectionAnchor() {
    if (!HasSelection()) return;
    for (int32_t i = Selection->GetCount() - 1; i >= 0; --i) {
        const TDocRange& r = Selection->GetItem(i);
        if (ComparePositions(r.Start, SelectionAnchor) > 0 ||
            ComparePositions(r.End, SelectionAnchor) < 0)
            continue;
        if (SamePosition(SelectionAnchor, r.Start) || SamePosition(SelectionAnchor, r.End)) return;
        // The anchor goes to the nearer end; from the middle, to the start.
        const bool onePar = r.Start.Par == r.End.Par;
        const int32_t toEnd =
            onePar ? r.End.Offset - SelectionAnchor.Offset : r.End.Par - SelectionAnchor.Par;
        const int32_t toStart =
            onePar ? SelectionAnchor.Offset - r.Start.Offset : SelectionAnchor.Par - r.Start.Par;
        SelectionAnchor = toEnd >= toStart ? r.Start : r.End;
        return;
    }
    SelectionAnchor = Selection->GetItem(0).Start;
}

void TDoc::MoveCaretToSelectionStart() {
    const TDocPosition start = Selection->GetItem(0).Start;
    SelectionAnchor = start;
    // Located on its line (the later one at a line boundary) and scrolled into view.
    SetCaret(start.Par, start.Offset, INT32_MAX, 0);
}

void TDoc::UpdateSelectionFormat() {
    ClearInstanceHighlighting();
    Census.ForgetScope();
    if (HasSelection()) {
        const TDocRange& none = Selection->GetItem(0);
        GetCommonParFormat(Selection, none, SelectionParFormat);
        GetCommonCharFormat(Selection, none, SelectionCharFormat);
    } else {
        const TDocPosition caret = ClampPosition(Caret);
        const TPar* p = GetParagraph(caret.Par);
        SelectionParFormat = p ? p->Format : DefaultParFormat;
        if (!Flags[flKeepTypingFormat]) GetCharFormatAt(caret, SelectionCharFormat);
    }
    if (!Flags[flFindSelecting]) FindScope = SelectionMadeByFind = 0;
    OverusedWordsMark = 0;
    IdleCountPosition = INT32_MAX;
}

bool TDoc::ShowNextSelectedFragment() {
    // Brings the next range of a multiple selection into view: the view moves, the caret and
    // the selection stay where they are. True when the view was moved.
    PaginateAll();
    const int32_t count = Selection->GetCount();
    if (count == 0) return false;
    const TDocPosition savedCaret = Caret;
    std::vector<int32_t> visible, hidden;
    for (int32_t i = 0; i < count; ++i)
        (IsRangeVisible(Selection->GetItem(i)) ? visible : hidden).push_back(i);

    // A visible range whose end runs below the window: page down first.
    for (auto it = visible.rbegin(); it != visible.rend(); ++it) {
        const TDocRange& r = Selection->GetItem(*it);
        const TDocRange last{{r.End.Par, std::max(0, r.End.Offset - 1)}, r.End};
        if (IsRangeVisible(last)) continue;
        const int32_t before = ScrollPos[1];
        ScrollToY(before + MulDiv(ClientSize[1], 90, 100));
        if (ScrollPos[1] > before) {
            Repaint();
            return true;
        }
        break;
    }

    // The top of the caret area at a range's start, found with the caret put there for a moment.
    auto caretAreaAt = [&](const TDocPosition& start) {
        PushFlagOn(flNoScrollClamp);
        TDocPosition at = ClampPosition(start);
        LocatePosition(at, false);
        Caret = at;
        UpdateCaretShape();
        UpdateCaretCoordinates();
        const gdi::TRect area = GetCaretArea();
        PopFlag();
        return area;
    };
    int32_t chosen = -1;
    if (hidden.empty()) {
        // Every range shows somewhere: go back up to the highest one cut at the top.
        int32_t best = INT32_MAX;
        for (int32_t i : visible) {
            const TDocRange& r = Selection->GetItem(i);
            const TDocRange first{r.Start, {r.Start.Par, r.Start.Offset + 1}};
            const TDocRange last{{r.End.Par, std::max(0, r.End.Offset - 1)}, r.End};
            if (IsRangeVisible(first) && IsRangeVisible(last)) continue;
            const gdi::TRect area = caretAreaAt(r.Start);
            if (area.Top < ScrollPos[1] && area.Top < best) {
                best = area.Top;
                chosen = i;
            }
        }
    } else {
        // The nearest hidden range below the window, else the search wraps to the first range.
        const int32_t windowBottom = ScrollPos[1] + ClientSize[1];
        int32_t best = INT32_MAX;
        for (int32_t i : hidden) {
            const gdi::TRect area = caretAreaAt(Selection->GetItem(i).Start);
            if (area.Bottom > windowBottom && area.Bottom < best) {
                best = area.Bottom;
                chosen = i;
            }
        }
        if (chosen < 0) chosen = 0;
    }

    bool moved = false;
    if (chosen >= 0) {
        const TDocPosition start = Selection->GetItem(chosen).Start;
        const int32_t before[2] = {ScrollPos[0], ScrollPos[1]};
        PushFlagOn(flStoreScrollOnly);
        SetCaret(start.Par, start.Offset, 0, 0);
        const int32_t spotlight = SpotlightView;
        SpotlightView = 0;
        ScrollToCaret(1);
        SpotlightView = spotlight;
        PopFlag();
        Flags[flSpotlightRecentre] = 0;
        Layout->CaretState.DelayedSpotlightRecentre = 0;
        Repaint();
        moved = ScrollPos[0] != before[0] || ScrollPos[1] != before[1];
    }
    Caret = savedCaret;
    UpdateCaretShape();
    UpdateCaretCoordinates();
    return moved;
}

void TDoc::SwapSelectionWithLocked() {
    if (!PaintingLocked) {
        // The locked selection is the marks' ranges as they stand now.
        RebuildFieldIndex();
        LockedSelection->SetCount(0);
        for (const TField* mark : FieldIndex.LockMarks)
            LockedSelection->Insert(LockedSelection->GetCount(), {mark->Start, mark->End});
        if (LockedSelection->GetCount() == 0)
            LockedSelection->Clear();
        else
            NormalizeFragment(*LockedSelection);
    }
    std::swap(Selection, LockedSelection);
    PaintingLocked = !PaintingLocked;
}

// ---- repainting ----

TRepaintScope TDoc::RepaintFragment(const TDocRange* range, const TCompoundFragment* fragment) {
    TPooledFragment single;
    if (range) {
        single->GetItem(0) = *range;
        fragment = single.get();
    }
    if (!fragment || fragment->IsEmpty()) return TRepaintScope::None;
    bool whole = false;
    // Cell and row marks are drawn over the cell: a change that covers one paints it all.
    if (DocumentHasTables(*this)) {
        for (int32_t i = 0; i < fragment->GetCount() && !whole; ++i) {
            const TDocRange& r = fragment->GetItem(i);
            const int32_t last = std::min(r.End.Par, ParagraphCount() - 1);
            for (int32_t p = std::max(0, r.Start.Par); p <= last && !whole; ++p) {
                const int32_t markAt = ParLength(*this, p) - 1;
                const uint8_t mark = CompanionAt(*this, p, markAt);
                whole = (mark == scCellEnd || mark == scRowEnd) && PosInFragment({p, markAt}, r);
            }
        }
    }
    if (!whole && IsSpotlightActive()) {
        TDocRange spotlight;
        GetSpotlightRange(spotlight);
        whole = !SameFragments(spotlight, Layout->SpotlightRange) || Layout->SpotlightRedraw;
    }
    if (whole) {
        Repaint();
        return TRepaintScope::WholeView;
    }
    for (int32_t i = 0; i < fragment->GetCount(); ++i)
        InvalidateRangeLines(fragment->GetItem(i));
    return TRepaintScope::Fragment;
}

void TDoc::InvalidateRangeLines(const TDocRange& range) {
    if (!Layout->View) return;
    bool any = false;
    gdi::TRect band{};
    const int32_t last = std::min(range.End.Par, ParagraphCount() - 1);
    for (int32_t i = std::max(0, range.Start.Par); i <= last; ++i) {
        const TPar* p = GetParagraph(i);
        if (!p) break;
        for (const TLine* line : p->Lines) {
            if (i == range.Start.Par && line->FirstChar + line->CharCount < range.Start.Offset)
                continue;
            if (i == range.End.Par && line->FirstChar > range.End.Offset) break;
            const TBox* box = line->Box;
            if (!box || !box->Page || box->Page->Kind != bkPage) continue;
            const int32_t top = LineOrigin(*this, *line).Y - ScrollPos[1];
            // Tints and marks reach a pixel beyond the line.
            const gdi::TRect r{0, top - 1, std::max(ClientSize[0], 1),
                               top + line->PixelHeight() + 1};
            if (!any) {
                band = r;
                any = true;
            } else {
                band.Top = std::min(band.Top, r.Top);
                band.Bottom = std::max(band.Bottom, r.Bottom);
            }
        }
    }
    if (any && band.Bottom > 0 && band.Top < ClientSize[1]) Layout->View->Invalidate(&band);
}

int32_t TDoc::RepaintSelectionChange(const TDocRange& previous) {
    TDocRange bounds, a, b;
    Selection->GetBounds(bounds);
    const int32_t count = FragmentsSymmetricDifference(a, b, previous, bounds);
    if (count == 1) {
        RepaintFragment(&a, nullptr);
    } else if (count == 2) {
        TPooledFragment both;
        both->SetCount(2);
        both->GetItem(0) = a;
        both->GetItem(1) = b;
        RepaintFragment(nullptr, both.get());
    }
    return count;
}

} // namespace vel
