/*
 * Turns pointer and keyboard gestures into caret moves, selections and outlines. The selection
 * functions build their ranges from an anchor and a pointer position, install them in the
 * document, then move the caret or ask for repainting. Two of them remember the previous move:
 * ExtendSelection in the gesture's ExtendPos, ExtendBlockSelection in the block it is given, so
 * successive moves of one drag must pass the same object. Picture tracking and the border search
 * at the end are plain geometry and leave the document alone.
 */
#include "docwindow/SelectionGestures.h"

#include "core/Settings.h"
#include "engine/layout/DocView.h"
#include "engine/layout/Line.h"
#include "engine/layout/SelectionSupport.h"
#include "engine/model/AutoList.h"
#include "engine/model/CompoundFragment.h"
#include "engine/model/Paragraph.h"
#include "engine/model/TableRow.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace vel {

namespace {

constexpr uint32_t kSelectWholeWords = 0x10; // edit option "SelWholeWords"

TDocPosition At(int32_t paragraph, int32_t offset) {
    return {paragraph, offset, 0, 0};
}

// The length is added to the offset alone, so a span is taken to lie within one paragraph. A
// length of 0 gives an empty range, which ExtendSelection tests for.
TDocRange SpanRange(const TSpan& span) {
    TDocRange r{span.Position, span.Position};
    r.End.Offset += span.Length;
    return r;
}

// The paragraph's last offset before its mark.
int32_t EndOf(const TDoc& doc, int32_t paragraph) {
    // The floor keeps a length of 0 from giving offset -1.
    return std::max(0, ParLength(doc, paragraph) - 1);
}

} // namespace

// The pushed flag must be popped on the way out, so a return added between the two calls would
// leave flKeepView on the stack. LocatePosition works on a copy because the caller's position is
// const.
void MoveCaretTo(TDoc& doc, const TDocPosition& position) {
    doc.PushFlagOn(flKeepView);
    TDocPosition p = position;
    doc.LocatePosition(p, false);
    doc.SetCaretPosition(p, 0);
    doc.PopFlag();
}

// By words, the range joins the outer edges of the words at both ends. With words at 0-6 and 6-12,
// anchor 2 and pointer 9, the first move selects 0-12. While the pointer then stays in the second
// word, its end of the range can follow by characters instead.
void ExtendSelection(TDoc& doc, TSelectionGesture& gesture, TDocPosition position, bool control) {
    TDocPosition a = doc.SelectionAnchor;
    TDocPosition p = position;
    uint8_t flags = 0;
    if (control) {
        // The base is stored once, while none is held. Storing it on later moves would take the
        // range being dragged into the base.
        if (!doc.SelectionBase || doc.SelectionBase->IsEmpty()) doc.StoreSelectionBase();
        flags = TDoc::ssAddToBase;
    }
    const bool afterDoubleClick = gesture.SelectUnit == suWords;
    const bool wholeWords = (Options().Edit.EditFlags & kSelectWholeWords) || afterDoubleClick;
    if (!wholeWords) {
        doc.SetSelection(a.Par, a.Offset, p.Par, p.Offset, flags);
        // When anchor and pointer meet there is no selection, and the caret goes to the anchor.
        MoveCaretTo(doc, doc.HasSelection() ? p : a);
        return;
    }

    // Ends at a paragraph's edge move inward, so that a word of the next paragraph is not
    // taken for one of this one.
    TDocPosition* earlier = Before(p, a) ? &p : &a;
    // These point at a and p themselves, so the shifts below move the real anchor and pointer, and
    // the rest of the method works with the shifted values.
    TDocPosition* later = earlier == &p ? &a : &p;
    // In a paragraph of length 6, EndOf is 5, so an earlier end at offset 5 goes to the start of
    // the next paragraph. That paragraph exists, because the later end lies at or beyond it.
    if (earlier->Par < later->Par && !ParInTable(doc, earlier->Par) &&
        earlier->Offset >= EndOf(doc, earlier->Par))
        *earlier = At(earlier->Par + 1, 0);
    // Before is asked again because the step above may have joined the two ends. From the end of
    // paragraph 3 to (4, 0), the earlier end is now (4, 0) too; moving the later one back would
    // put it in front of the earlier.
    if (later->Offset == 0 && Before(*earlier, *later) && !ParInTable(doc, later->Par) &&
        later->Par > 0)
        *later = At(later->Par - 1, EndOf(doc, later->Par - 1));

    const bool forward = Before(a, p);
    TDocRange anchorWord{};
    if (afterDoubleClick) {
        anchorWord = gesture.DoubleClickWord;
    } else {
        anchorWord = SpanRange(doc.GetWordAt(a));
        // A word that the drag leaves without crossing any of it does not count. With a word at
        // 4-9, anchor 4 and the pointer further up, the anchor word shrinks to the bare position
        // 4.
        if ((Before(p, a) && !Before(anchorWord.Start, a)) ||
            (Before(a, p) && !Before(a, anchorWord.End)))
            anchorWord = {a, a};
    }
    TDocRange pointerWord = SpanRange(doc.GetWordAt(p));
    // Taken before the pointer word may be collapsed below, so it tells whether GetWordAt itself
    // gave an empty span.
    const bool pointerWordEmpty = SamePosition(pointerWord.Start, pointerWord.End);
    // The same rule at the pointer: standing on a word's first edge in a forward drag, or on its
    // last edge in a backward one, it has not entered the word yet.
    if ((Before(a, p) && !Before(pointerWord.Start, p)) ||
        (Before(p, a) && !Before(p, pointerWord.End)))
        pointerWord = {p, p};

    TDocPosition start, end;
    if (Before(anchorWord.Start, pointerWord.Start)) {
        start = anchorWord.Start;
        end = pointerWord.End;
    } else {
        start = pointerWord.Start;
        end = anchorWord.End;
    }
    if (!afterDoubleClick) {
        // Both ends in one word select by characters: in a word at 4-9, anchor 5 and pointer 7
        // give 5-7, not 4-9.
        if (SamePosition(anchorWord.Start, pointerWord.Start) &&
            SamePosition(anchorWord.End, pointerWord.End)) {
            start = forward ? a : p;
            end = forward ? p : a;
        } else if (doc.HasSelection() && !pointerWordEmpty && gesture.ExtendPos.Par == p.Par &&
                   SamePosition(doc.GetWordAt(gesture.ExtendPos).Position, pointerWord.Start)) {
            // The pointer is still in the word it was in at the previous move: between the
            // word's edge and the pointer the selection follows by characters.
            const TDocPosition& x = gesture.ExtendPos;
            const TDocRange* r = nullptr;
            // With several ranges, the one holding the previous pointer position is the one being
            // dragged; both its edges count as inside.
            for (int32_t i = doc.Selection->GetCount() - 1; i >= 0 && !r; --i) {
                const TDocRange& range = doc.Selection->GetItem(i);
                if (!Before(x, range.Start) && !Before(range.End, x)) r = &range;
            }
            if (r && forward) {
                // True once an earlier move has pulled the range's end off the word's edge. With
                // the word at 6-12 selected to 12, going from 9 to 8 sets the end to 8, and going
                // on to 9 keeps following. Going from 9 to 10 with the end still at 12 leaves the
                // whole word selected.
                const bool inside =
                    Before(pointerWord.Start, r->End) && Before(r->End, pointerWord.End);
                if (Before(p, x) || (SamePosition(p, x) && SamePosition(r->End, x)) ||
                    (Before(x, p) && inside))
                    end = p;
            } else if (r) {
                // The mirror case for a backward drag: the range's start follows the pointer, with
                // the directions exchanged.
                const bool inside =
                    Before(pointerWord.Start, r->Start) && Before(r->Start, pointerWord.End);
                if (Before(x, p) || (SamePosition(p, x) && SamePosition(r->Start, x)) ||
                    (Before(p, x) && inside))
                    start = p;
            }
        }
        // Stored after the shifts above, so the next move compares like with like. Drags begun by
        // a double-click don't use it.
        gesture.ExtendPos = p;
    }

    const TDocRange& current = doc.Selection->GetItem(0);
    const bool differs = !SamePosition(current.Start, start) || !SamePosition(current.End, end);
    // A lone range that already matches is left untouched. With several ranges, comparing the
    // first proves nothing, so the selection is set again.
    if (doc.Selection->GetCount() > 1 || control || differs) {
        doc.SetSelection(start.Par, start.Offset, end.Par, end.Offset, flags);
        const TDocPosition caret = !doc.HasSelection() ? a : Before(p, a) ? start : end;
        MoveCaretTo(doc, caret);
    }
    // The anchor may have been shifted to a neighbouring paragraph, and the next move starts from
    // the value stored here.
    doc.SelectionAnchor = doc.ClampPosition(a);
}

// ---- column blocks ----

namespace {

// The index of the line that holds the offset (the last line for the paragraph's end).
int32_t LineIndexAt(TDoc& doc, const TDocPosition& position) {
    doc.EnsureParagraphLaidOut(position.Par);
    const TPar* par = doc.GetParagraph(position.Par);
    if (!par || par->Lines.empty()) return 0;
    // An offset on the boundary belongs to the following line: if the first line holds 10
    // characters, offset 10 is on the second.
    for (const TLine* line : par->Lines)
        if (position.Offset < line->FirstChar + line->CharCount) return line->Index;
    return par->LineCount() - 1;
}

// Does no layout itself; callers lay the paragraph out first. A missing paragraph or an index out
// of range gives null.
TLine* LineOf(TDoc& doc, int32_t paragraph, int32_t index) {
    const TPar* par = doc.GetParagraph(paragraph);
    return par && index >= 0 && index < par->LineCount() ? par->Lines[static_cast<size_t>(index)]
                                                         : nullptr;
}

} // namespace

bool IsSameCellAsBlockAnchor(const TDoc& doc, int32_t anchorParagraph, int32_t paragraph) {
    const bool anchorInTable = ParInTable(doc, anchorParagraph);
    if (anchorInTable != ParInTable(doc, paragraph)) return false;
    if (!anchorInTable) return true;
    if (doc.GetTableRow(anchorParagraph) != doc.GetTableRow(paragraph)) return false;
    TDocRange a{}, b{};
    // Cells are told apart by the paragraph they start at; if either range can't be found, the
    // answer is false.
    return doc.GetCellRange(anchorParagraph, a) && doc.GetCellRange(paragraph, b) &&
           a.Start.Par == b.Start.Par;
}

// Orders the two corners, widens them to whole lines, collects one range per line the block
// touches, and replaces the document's selection with the result.
bool ExtendBlockSelection(TDoc& doc, TBlockSelection& block, const TBlockSelection& next) {
    if (SamePosition(next.Corner, block.Corner) && next.CornerX == block.CornerX &&
        SamePosition(next.Anchor, block.Anchor))
        return false;
    // Kept before the block is overwritten, since the repaint at the end must also cover what was
    // selected before.
    const TDocRange old{block.First, block.Last};
    block = next;
    const bool forward = !Before(block.Corner, block.Anchor);
    block.First = forward ? block.Anchor : block.Corner;
    block.Last = forward ? block.Corner : block.Anchor;
    block.FirstLine = LineIndexAt(doc, block.First);
    // Both line indexes are read before the offsets are widened. Last.Offset becomes its line's
    // end, which LineIndexAt would assign to the next line.
    block.LastLine = LineIndexAt(doc, block.Last);
    if (const TLine* first = LineOf(doc, block.First.Par, block.FirstLine))
        block.First.Offset = first->FirstChar;
    if (const TLine* last = LineOf(doc, block.Last.Par, block.LastLine))
        block.Last.Offset = last->FirstChar + last->CharCount;

    TCompoundFragment* fragment = TCompoundFragment::Allocate();
    doc.ColumnBlockGaps.clear();
    for (int32_t p = block.First.Par; p <= block.Last.Par; ++p) {
        if (!IsSameCellAsBlockAnchor(doc, block.Anchor.Par, p)) continue;
        doc.EnsureParagraphLaidOut(p);
        const TPar* par = doc.GetParagraph(p);
        if (!par || par->Lines.empty()) continue;
        const int32_t from = p == block.First.Par ? block.FirstLine : 0;
        const int32_t to = p == block.Last.Par ? block.LastLine : par->LineCount() - 1;
        for (int32_t l = from; l <= to; ++l) {
            TLine* line = LineOf(doc, p, l);
            if (!line) continue;
            int32_t s = 0, e = 0;
            line->GetColumnSelection(block.AnchorX, block.CornerX, s, e);
            if (e > s)
                fragment->Insert(fragment->GetCount(),
                                 {At(p, line->FirstChar + s), At(p, line->FirstChar + e)});
            else
                doc.ColumnBlockGaps.push_back(fragment->GetCount() - 1);
        }
    }
    // Item 0 is taken to be the one a new fragment starts with, so it goes once real ranges follow
    // it. Hence the gaps store the count less one, the number of ranges before the gap: 0 before
    // the first, 2 after two.
    if (fragment->GetCount() > 1) {
        fragment->Delete(0);
        fragment->BlockMark = 1;
    }
    TCompoundFragment::Recycle(doc.Selection);
    doc.Selection = fragment;
    doc.UpdateSelectionFormat();
    if (doc.View) doc.View->RequestUIUpdate();
    TDocRange repaint{Before(old.Start, block.First) ? old.Start : block.First,
                      Before(block.Last, old.End) ? old.End : block.Last};
    // An empty old block, as before the first extension, would only stretch the area towards its
    // position.
    if (IsFragmentEmpty(old)) repaint = {block.First, block.Last};
    doc.RepaintFragment(&repaint, nullptr);
    return true;
}

// ---- the paragraphs of a list ----

void SelectListParagraphs(TDoc& doc, const TDocPosition& clicked, int32_t mode, int32_t toggle) {
    // The flag stays on through the caret and selection changes below and is popped at the very
    // end, so the method must not return early.
    doc.PushFlagOn(flKeepListLabelsSelected);
    auto listOf = [&](int32_t p) -> int32_t {
        const TPar* par = doc.GetParagraph(p);
        return par ? par->Format[paList] : 0;
    };
    auto levelOf = [&](int32_t p) {
        const TPar* par = doc.GetParagraph(p);
        return par ? par->Format[paListLevel] : 0;
    };
    std::vector<int32_t> collected;
    auto add = [&](int32_t p) {
        if (std::find(collected.begin(), collected.end(), p) == collected.end())
            collected.push_back(p);
    };
    const bool listMode = doc.Flag(flListLabelsSelected);
    // In list mode a click without a toggle starts from nothing; otherwise the list paragraphs
    // already selected are the starting set. Both are read before the caret moves.
    if (doc.HasSelection() && (toggle != kNoToggle || !listMode)) {
        for (int32_t i = 0; i < doc.Selection->GetCount(); ++i) {
            const TDocRange& r = doc.Selection->GetItem(i);
            for (int32_t p = r.Start.Par; p <= r.End.Par; ++p)
                if (listOf(p) != 0) add(p);
        }
    }
    doc.SetCaretPosition(clicked, 0);
    if (toggle != kNoToggle) {
        const auto at = std::find(collected.begin(), collected.end(), toggle);
        if (at != collected.end())
            collected.erase(at);
        else
            add(toggle);
        doc.SetCaretPosition(clicked, 0);
    } else if (mode != 1) {
        // The search for the list's paragraphs stays within the header or footer being edited, or
        // else within the main text.
        TDocRange story{};
        if (!doc.GetEditedHeaderFooterRange(story)) doc.GetMainTextRange(story);
        const int32_t list = listOf(clicked.Par), level = levelOf(clicked.Par);
        const TAutoList* definition =
            list != 0 ? TAutoList::FromHandle(static_cast<THandle>(list)) : nullptr;
        const bool allLevels = mode == 3 || (definition && definition->IsSingleLevel());
        if (list != 0)
            for (int32_t p = story.Start.Par; p <= story.End.Par; ++p)
                if (listOf(p) == list && (allLevels || levelOf(p) == level)) add(p);
    } else if (listMode || collected.empty()) {
        // Reached with mode 1 and no toggle. If the starting set already holds paragraphs outside
        // list mode, it stands as it is.
        add(clicked.Par);
    }
    // A toggled or newly found paragraph was appended at the end, while the ranges are to be built
    // in document order. Toggling off the last one leaves nothing, which also ends list mode.
    std::sort(collected.begin(), collected.end());
    if (collected.empty()) {
        doc.ClearSelection(0);
        doc.SetFlag(flListLabelsSelected, false);
    } else {
        TCompoundFragment* fragment = TCompoundFragment::Allocate();
        fragment->SetSingle(collected[0], 0, collected[0], ParLength(doc, collected[0]));
        for (size_t i = 1; i < collected.size(); ++i)
            fragment->Insert(fragment->GetCount(),
                             {At(collected[i], 0), At(collected[i], ParLength(doc, collected[i]))});
        doc.NormalizeFragment(*fragment);
        TCompoundFragment::Recycle(doc.Selection);
        doc.Selection = fragment;
        doc.SetFlag(flListLabelsSelected, true);
    }
    doc.UpdateSelectionFormat();
    if (doc.View) doc.View->RequestUIUpdate();
    doc.Repaint();
    doc.PopFlag();
}

// Moves the edges the handle holds and leaves the opposite ones fixed. With handle 5, a left edge
// at 100 and a minimum of 10, a pointer at X 90 puts the right edge at 110. MinSize must not
// exceed MaxSize, as std::clamp requires.
gdi::TRect TrackPictureResize(const TPictureResize& resize, gdi::TPoint point) {
    const gdi::TRect& s = resize.Start;
    gdi::TRect r = s;
    const uint8_t h = resize.Handle;
    const bool left = h == 1 || h == 4 || h == 6;
    const bool right = h == 3 || h == 5 || h == 8;
    const bool top = h == 1 || h == 2 || h == 3;
    const bool bottom = h == 6 || h == 7 || h == 8;
    // Each dragged edge stays within the sizes allowed, measured from the fixed edge.
    if (left) r.Left = std::clamp(point.X, s.Right - resize.MaxSize.X, s.Right - resize.MinSize.X);
    if (right) r.Right = std::clamp(point.X, s.Left + resize.MinSize.X, s.Left + resize.MaxSize.X);
    if (top) r.Top = std::clamp(point.Y, s.Bottom - resize.MaxSize.Y, s.Bottom - resize.MinSize.Y);
    if (bottom) r.Bottom = std::clamp(point.Y, s.Top + resize.MinSize.Y, s.Top + resize.MaxSize.Y);
    const bool corner = (left || right) && (top || bottom);
    if (corner && resize.LockAspect && resize.Aspect > 0) {
        const int32_t w = r.Width(), hgt = std::max(1, r.Height());
        const double ratio = static_cast<double>(w) / hgt;
        // The smaller side is enlarged rather than the larger cut. For an aspect of 2, 100 x 80
        // becomes 160 x 80, and 300 x 100 becomes 300 x 150.
        if (ratio < resize.Aspect) {
            // Too narrow: the dragged vertical edge moves out.
            const int32_t wanted = static_cast<int32_t>(std::lround(hgt * resize.Aspect));
            if (left)
                r.Left = r.Right - wanted;
            else
                r.Right = r.Left + wanted;
        } else if (ratio > resize.Aspect) {
            const int32_t wanted = static_cast<int32_t>(std::lround(w / resize.Aspect));
            if (top)
                r.Top = r.Bottom - wanted;
            else
                r.Bottom = r.Top + wanted;
        }
    }
    return r;
}

// Edge 0 is the row's left edge and edge i the right edge of cell i - 1. With edges 0, 1000 and
// 3000, border 1002 gives cells 0 and 1, and border 3000 gives 1 and -1. The first edge that
// matches from the left wins.
void FindCellsAtBorder(const TTableRow& row, int32_t border, int32_t& left, int32_t& right) {
    left = right = -1;
    const int32_t n = row.CellCountClamped();
    for (int32_t edge = 0; edge <= n; ++edge) {
        const int32_t x = edge == 0 ? row.Format.LeftEdge
                                    : row.Format.Cells[static_cast<size_t>(edge - 1)].RightEdge;
        if (std::abs(x - border) <= 3) {
            left = edge - 1;
            if (edge < n) right = edge;
            return;
        }
    }
}

} // namespace vel
