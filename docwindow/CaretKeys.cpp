/*
 * Turns the arrow keys, Home, End, Page Up and Page Down into caret moves, with Shift extending
 * the selection and Ctrl taking larger steps. HandleCaretKey builds a TCaretMover for one key
 * press; its Run lets Prepare put the caret at the proper side of a selection and then calls the
 * method for the key, whose target goes to the document through Move. The TCaretKeyState outlives
 * the key press: it carries the goal column and the caret's place on the screen from one vertical
 * key to the next, and is forgotten once the caret has moved in between.
 */
#include "docwindow/CaretKeys.h"

#include "core/Settings.h"
#include "engine/layout/Box.h"
#include "engine/layout/Line.h"
#include "engine/model/CompoundFragment.h"
#include "engine/model/Document.h"
#include "engine/model/Paragraph.h"

#include <algorithm>
#include <cstdlib>

namespace vel {

namespace {

constexpr uint8_t ShiftBit = 1, AltBit = 2, CtrlBit = 4;
constexpr int32_t BrowsePrevious = 4225, BrowseNext = 4226;
// Stories from 3 on are headers and footers: a vertical move never wanders into them
// from the text, nor out of them.
constexpr int32_t FirstHeaderFooterStory = 3;
// The Spotlight's "Center spotlight vertically" option: the view follows the band itself.
constexpr uint16_t SpotlightCentredBit = 0x40;
// How many pages a vertical search paginates ahead at a time.
constexpr int32_t PagesAhead = 5;

// The count includes the paragraph mark, so offset Length - 1 stands before the mark and offset
// Length after it. A missing paragraph counts as 0, which is why callers that subtract 1 often
// clamp at 0.
int32_t Length(const TDoc& doc, int32_t paragraph) {
    const TPar* p = doc.GetParagraph(paragraph);
    return p ? p->CharCount() : 0;
}

struct TStory {
    int32_t First = 0, Last = 0;
};
// Both bounds are paragraph indexes and inclusive.
TStory CurrentStory(const TDoc& doc) {
    TDocRange range;
    doc.GetCurrentStoryRange(range);
    return {range.Start.Par, range.End.Par};
}

bool IsHeaderFooter(const TDoc& doc, int32_t paragraph) {
    return doc.GetStoryOfParagraph(paragraph) >= FirstHeaderFooterStory;
}

// The line of a laid-out position (laying its paragraph out first).
TLine* LineOf(TDoc& doc, const TDocPosition& position) {
    doc.EnsureParagraphLaidOut(position.Par);
    TPar* p = doc.GetParagraph(position.Par);
    if (!p || p->Lines.empty()) return nullptr;
    if (position.Line >= 0 && position.Line < p->LineCount()) {
        TLine* line = p->Lines[static_cast<size_t>(position.Line)];
        if (position.Offset >= line->FirstChar &&
            position.Offset <= line->FirstChar + line->CharCount)
            return line;
    }
    return p->FindLine(position.Offset, position.Line, false);
}

int32_t LineIndex(const TLine* line) {
    const auto& lines = line->Paragraph->Lines;
    auto it = std::find(lines.begin(), lines.end(), line);
    // A line that its paragraph does not hold yields 0, the same answer as for the first line.
    return it == lines.end() ? 0 : static_cast<int32_t>(it - lines.begin());
}

bool IsLastLine(const TLine* line) {
    return !line->Paragraph->Lines.empty() && line->Paragraph->Lines.back() == line;
}

// The box's top-left corner on its page, twips.
gdi::TPoint BoxOrigin(const TBox* box) {
    gdi::TPoint at{0, 0};
    // Bounds are relative to the parent box, so the corner is the sum of the offsets up to, but
    // without, the page.
    for (; box && box->Kind != bkPage; box = box->Parent) {
        at.X += box->Bounds.Left;
        at.Y += box->Bounds.Top;
    }
    return at;
}
gdi::TRect BoxRectOnPage(const TBox* box) {
    const gdi::TPoint at = BoxOrigin(box);
    return {at.X, at.Y, at.X + box->Width(), at.Y + box->HeightTwips()};
}

// x of the line box's text on the page, unzoomed pixels (what TLine::CharX adds to).
int32_t BoxChainX(const TDoc& doc, const TBox* box) {
    if (!box) return 0;
    return doc.ScaledTwipsToPixelsX(BoxOrigin(box).X + box->Padding.Left, 100);
}

const TCellBox* CellOf(const TBox* box) {
    for (; box && box->Kind != bkPage; box = box->Parent)
        if (box->Kind == bkCell) return static_cast<const TCellBox*>(box);
    return nullptr;
}
// Looks at the nearest enclosing cell alone, whereas InHiddenCell accepts the flag on the box
// itself or on any ancestor below the page.
bool InRowEnd(const TBox* box) {
    const TCellBox* cell = CellOf(box);
    return cell && (cell->Flags & bfRowEnd) != 0;
}
bool InHiddenCell(const TBox* box) {
    for (; box && box->Kind != bkPage; box = box->Parent)
        if (box->Flags & bfHiddenCell) return true;
    return false;
}
// A table is identified by the index of its first paragraph, so two paragraphs are in the same
// table when the results are equal; -1 means outside a table.
int32_t TableOf(const TDoc& doc, int32_t paragraph) {
    TDocRange table;
    return doc.GetTableRange(paragraph, table) ? table.Start.Par : -1;
}

TLine* FirstLineOf(const TBox* box) {
    // Entries of Lines may be null, hence the search instead of front() and, below, back().
    for (TLine* line : box->Lines)
        if (line) return line;
    return nullptr;
}
TLine* LastLineOf(const TBox* box) {
    for (auto it = box->Lines.rbegin(); it != box->Lines.rend(); ++it)
        if (*it) return *it;
    return nullptr;
}

// Skips paragraphs of cells that continue a vertically merged cell, in the direction.
int32_t SkipMerged(const TDoc& doc, int32_t paragraph, int32_t step, const TStory& story) {
    while (paragraph >= story.First && paragraph <= story.Last && doc.IsInMergedCell(paragraph))
        paragraph += step;
    // When merged cells reach the edge of the story, the loop runs one past it and the clamp
    // returns the edge paragraph: in a story of 0 to 9 with 9 merged, a step of 1 goes to 10 and
    // gives 9. The clamp also catches callers that start one past the last paragraph.
    return std::clamp(paragraph, story.First, story.Last);
}

// Lives for a single key press. It holds references to the document, the state and the
// environment, and takes the story's bounds at construction, so it must not be kept for a later
// key.
class TCaretMover {
public:
    TCaretMover(TDoc& doc, TCaretKeyState& state, uint8_t key, uint8_t modifiers,
                const TCaretKeyEnvironment& environment)
        : doc_(doc), state_(state), key_(key), shift_((modifiers & ShiftBit) != 0),
          ctrl_((modifiers & CtrlBit) != 0), environment_(environment), story_(CurrentStory(doc)) {}

    void Run();

private:
    bool Vertical() const { return key_ == VkUp || key_ == VkDown; }
    // The mode for MoveCaret: 0 while Shift extends the selection, 1 for a plain move. CellBlock
    // passes 2 for a selection it has assigned itself.
    uint8_t Mode() const { return shift_ ? 0 : 1; }
    void Move(TDocPosition target, uint8_t mode) { doc_.MoveCaret(target, mode, key_); }

    void Prepare();
    void Left();
    void Right();
    void UpDown();
    void Home();
    void JumpTo(const TDocPosition& target, bool top);
    void End();
    void Page();
    void ParagraphStep();
    void Visual();
    void Logical();
    void SnapCaretToSelectionEnd();
    void CellBlock();

    void RememberGoalX();
    int32_t CharIndexAtGoalX(TLine* line, bool extending);
    TLine* FindAdjacentLine(TLine* line, bool up, bool sameStory);
    TLine* SearchPages(int32_t pageIndex, int32_t position, bool up, bool rowEndsOnly,
                       int32_t table, int32_t story);
    TLine* SearchPage(const TBox& page, int32_t position, bool up, bool rowEndsOnly, int32_t table,
                      int32_t story);

    TDoc& doc_;
    TCaretKeyState& state_;
    uint8_t key_;
    bool shift_, ctrl_;
    const TCaretKeyEnvironment& environment_;
    TStory story_;
    // Taken at the start of Run, so the key methods still know about the selection after Prepare
    // has moved the caret.
    bool hadSelection_ = false;
    bool cellBlock_ = false; // Shift on a selection of whole cells that holds the anchor
};

void TCaretMover::Run() {
    hadSelection_ = doc_.HasSelection();
    // The goal column has to survive a run of vertical and page keys, or the caret would drift
    // sideways through short lines. The screen place in LastRange is kept more strictly: Up or
    // Down between two page keys drops it too.
    if (!Vertical() && key_ != VkPageUp && key_ != VkPageDown) state_.Forget();
    if (key_ != VkPageUp && key_ != VkPageDown) state_.HasLastRange = false;
    Prepare();
    // Home, End and the page keys go the normal way even on a block of cells; CellBlock knows the
    // four arrows and places the caret itself, so nothing is snapped afterwards.
    if (cellBlock_ && (key_ == VkLeft || key_ == VkRight || key_ == VkUp || key_ == VkDown)) {
        CellBlock();
        return;
    }
    switch (key_) {
    case VkLeft:
        Left();
        break;
    case VkRight:
        Right();
        break;
    case VkUp:
    case VkDown:
        UpDown();
        break;
    case VkHome:
        Home();
        break;
    case VkEnd:
        End();
        break;
    // HandleCaretKey lets no other keys through, so Page Up and Page Down are what is left here.
    default:
        Page();
        break;
    }
    if (key_ != VkHome && key_ != VkEnd) SnapCaretToSelectionEnd();
}

// A selection shapes where the key starts from: without Shift it collapses to the side the
// key points to, with Shift the end that is not the anchor moves.
void TCaretMover::Prepare() {
    // Without a selection the anchor is brought to the caret, so that a move with Shift extends
    // from here and the comparisons with the anchor below start out equal.
    if (!hadSelection_) {
        doc_.SelectionAnchor = doc_.Caret;
        return;
    }
    const TCompoundFragment& selection = *doc_.Selection;
    const TDocPosition anchor = doc_.SelectionAnchor;
    auto before = [](const TDocPosition& a, const TDocPosition& b) {
        return a.Par < b.Par || (a.Par == b.Par && a.Offset < b.Offset);
    };
    auto same = [&](const TDocPosition& a, const TDocPosition& b) {
        if (a.Par == b.Par) return a.Offset == b.Offset;
        // The end of a paragraph and the start of the next are one boundary.
        const TDocPosition& first = a.Par < b.Par ? a : b;
        const TDocPosition& second = a.Par < b.Par ? b : a;
        return second.Par == first.Par + 1 && second.Offset == 0 &&
               first.Offset == Length(doc_, first.Par);
    };
    if (doc_.IsCellBlockFragment(selection)) {
        bool holdsAnchor = false;
        for (int32_t i = 0; i < selection.GetCount(); ++i) {
            const TDocRange& r = selection.GetItem(i);
            // Both ends of a range count as inside, so an anchor standing exactly at the end of a
            // cell's range still belongs to the block.
            holdsAnchor = holdsAnchor || (!before(anchor, r.Start) && !before(r.End, anchor));
        }
        if (holdsAnchor) {
            cellBlock_ = shift_;
            const TDocRange& first = selection.GetItem(0);
            const TDocRange& last = selection.GetItem(selection.GetCount() - 1);
            const TDocPosition caret = doc_.Caret;
            // A caret outside the block's whole span is brought to its end. With Shift the block
            // then goes to CellBlock unchanged; without Shift the code below collapses it.
            if (before(caret, first.Start) || before(last.End, caret))
                doc_.SetCaret(last.End.Par, last.End.Offset, last.End.Line, 0);
            if (shift_) return;
        }
    }
    // The range that holds the anchor is searched from the last one back, so at a shared boundary
    // the later range wins. If none holds it, the first range is used.
    int32_t holding = 0;
    for (int32_t i = selection.GetCount() - 1; i >= 0; --i) {
        const TDocRange& r = selection.GetItem(i);
        if (!before(anchor, r.Start) && !before(r.End, anchor)) {
            holding = i;
            break;
        }
    }
    const TDocRange range = selection.GetItem(holding);
    TDocPosition target;
    if (!shift_) {
        const bool toStart = key_ == VkPageUp || key_ == VkHome || key_ == VkLeft || key_ == VkUp;
        target = toStart ? range.Start : range.End;
        // The collapse puts the caret in a new place, so a column remembered for the old one no
        // longer applies.
        state_.Forget();
    } else if (same(anchor, range.Start)) {
        target = range.End;
    } else if (same(anchor, range.End)) {
        target = range.Start;
    } else {
        // The anchor lies strictly inside the range or outside it. In a table the caret then stays
        // where it is; elsewhere the range's start becomes the moving end.
        if (TableOf(doc_, anchor.Par) >= 0) return;
        target = range.Start;
    }
    // A caret already on the same boundary is left alone, which keeps its line and its side of a
    // paragraph break.
    if (!same(target, doc_.Caret)) doc_.SetCaret(target.Par, target.Offset, target.Line, 0);
}

// Finds the target one character, word or row back, or the start of a selection that is being
// given up. The target starts with Line INT32_MAX, where Right starts with 0, because an offset at
// a line's edge alone does not say which line is meant.
void TCaretMover::Left() {
    const TDocPosition caret = doc_.Caret;
    const TDocPosition anchor = doc_.SelectionAnchor;
    TDocPosition target = caret;
    target.Line = INT32_MAX;
    const bool afterAnchor =
        caret.Par > anchor.Par || (caret.Par == anchor.Par && caret.Offset > anchor.Offset);
    // Giving up a selection is the whole move: with 3 to 8 selected, Left ends at 3 and not at 2.
    // The first range counts here, even if Prepare chose another one.
    if (hadSelection_ && !shift_) {
        target = doc_.Selection->GetItem(0).Start;
        target.Line = INT32_MAX;
        Move(target, 1);
        return;
    }
    const int32_t caretTable = TableOf(doc_, caret.Par);
    TDocRange row;
    // The selection began before this table and shrinks back through it. It gives up the whole row
    // at once by going to the end of the paragraph before the row.
    if (shift_ && afterAnchor && caretTable >= 0 && caretTable != TableOf(doc_, anchor.Par) &&
        doc_.GetRowRange(caret.Par, row) && row.Start.Par > 0) {
        target = {row.Start.Par - 1, Length(doc_, row.Start.Par - 1), 0, INT32_MAX};
    } else if (ctrl_) {
        target = doc_.FindPrevWordStart(caret);
        target.Line = INT32_MAX;
    } else if (caret.Offset > 0) {
        // The order matters: the row case and the word step come first, then a step within the
        // paragraph, and at offset 0 the step to the paragraph before.
        target.Offset = caret.Offset - 1;
    } else if (caret.Par > story_.First) {
        int32_t previous = caret.Par - 1;
        if (!shift_ && doc_.IsInMergedCell(previous)) {
            // Into the merged cell: its first cell holds what the eye sees there.
            TDocRange cell;
            if (doc_.GetCellRange(doc_.GetMergedCellStart(previous), cell)) previous = cell.End.Par;
        }
        previous = SkipMerged(doc_, previous, -1, story_);
        // Stops before the paragraph mark: in a paragraph of 6 characters including the mark, the
        // caret lands at 5. Offset 6 would be the same boundary as the one it came from, so the
        // key would seem to do nothing.
        target = {previous, std::max(0, Length(doc_, previous) - 1), 0, INT32_MAX};
    }
    const bool targetAfterAnchor =
        target.Par > anchor.Par || (target.Par == anchor.Par && target.Offset > anchor.Offset);
    // While the selection still extends to the right of the anchor, the caret is its right end, so
    // the line is asked for as Right does it.
    if (shift_ && hadSelection_ && targetAfterAnchor) target.Line = 0;
    doc_.PushFlagOn(flScrollMode3); // a character step scrolls as a typed character does
    Move(target, Mode());
    doc_.PopFlag();
}

// The mirror image of Left, except at the end of a paragraph, where the step depends on whether
// Shift lets the caret stand after the mark.
void TCaretMover::Right() {
    const TDocPosition caret = doc_.Caret;
    const TDocPosition anchor = doc_.SelectionAnchor;
    TDocPosition target = caret;
    target.Line = 0;
    if (hadSelection_ && !shift_) {
        const TCompoundFragment& s = *doc_.Selection;
        target = s.GetItem(s.GetCount() - 1).End;
        target.Line = 0;
        Move(target, 1);
        return;
    }
    const bool beforeAnchor =
        caret.Par < anchor.Par || (caret.Par == anchor.Par && caret.Offset < anchor.Offset);
    const int32_t caretTable = TableOf(doc_, caret.Par);
    TDocRange row;
    if (shift_ && beforeAnchor && caretTable >= 0 && caretTable != TableOf(doc_, anchor.Par) &&
        doc_.GetRowRange(caret.Par, row)) {
        // A selection that began after this table shrinks by the whole row: the caret goes to the
        // first paragraph past it that does not continue a merged cell.
        target = {SkipMerged(doc_, row.End.Par + 1, 1, story_), 0, 0, 0};
    } else if (ctrl_) {
        target = doc_.FindNextWordStart(caret);
        target.Line = 0;
    } else {
        const int32_t length = Length(doc_, caret.Par);
        // Take a length of 6 including the mark. Without Shift, offset 5 gives 5 + 2 > 6 and moves
        // on to the next paragraph. With Shift, offset 5 may still go to 6, taking in the mark;
        // from 6 it goes to offset 1 of the next paragraph, since offset 0 there is the same
        // boundary.
        if (caret.Offset + 1 + (shift_ ? 0 : 1) > length && caret.Par < story_.Last) {
            const int32_t next = SkipMerged(doc_, caret.Par + 1, 1, story_);
            target = {next, shift_ ? 1 : 0, 0, 0};
        } else {
            target.Offset = std::min(caret.Offset + 1, length);
        }
    }
    const bool targetBeforeAnchor =
        target.Par < anchor.Par || (target.Par == anchor.Par && target.Offset < anchor.Offset);
    // The counterpart of the rule in Left: a caret that is still the left end of the selection
    // asks for its line as Left does.
    if (shift_ && hadSelection_ && targetBeforeAnchor) target.Line = INT32_MAX;
    doc_.PushFlagOn(flScrollMode3); // a character step scrolls as a typed character does
    Move(target, Mode());
    doc_.PopFlag();
}

bool SpotlightCentred(const TDoc& doc) {
    return doc.IsSpotlightActive() && (Options().View.Spotlight & SpotlightCentredBit) != 0;
}

// Ctrl+Home and Ctrl+End in the main text of a long document: the view jumps to the
// document's top (end) at once instead of scrolling to the caret step by step.
void TCaretMover::JumpTo(const TDocPosition& target, bool top) {
    TDocRange edited;
    const bool mainText =
        !doc_.GetEditedHeaderFooterRange(edited) && doc_.GetStoryOfParagraph(target.Par) == 0;
    TDocRange there{target, target};
    // Gives the visibility test one character to look for where there is one at the target; at the
    // very end the range stays empty.
    if (target.Offset < Length(doc_, target.Par)) ++there.End.Offset;
    const bool differs = target.Par != doc_.Caret.Par || target.Offset != doc_.Caret.Offset;
    // Going up, a view that is scrolled at all is reason enough to jump, even with the caret
    // already at the start. Going down, the target must differ from the caret. A target already in
    // view needs an ordinary move.
    const bool jump =
        mainText && (top ? doc_.ScrollPos[1] > 0 : differs) && !doc_.IsRangeVisible(there);
    if (!jump) {
        Move(target, Mode());
        return;
    }
    // The long jump neither scrolls nor paints on the way; one scroll and paint follow.
    doc_.PushFlagOn(flStoreScrollOnly);
    doc_.PushFlagOn(flHideSelectionChanges);
    Move(target, Mode());
    if (!SpotlightCentred(doc_)) doc_.ScrollToY(top ? 0 : INT32_MAX);
    doc_.ScrollToCaret(top ? 6 : 5);
    // Takes off exactly the two flags pushed above, and before Repaint. Another push there needs a
    // higher count here, or a flag stays on after the key.
    doc_.PopFlags(2);
    doc_.Repaint();
}

void TCaretMover::Home() {
    if (ctrl_) {
        JumpTo({story_.First, 0, 0, 0}, true);
        return;
    }
    // An in-between step: the caret first goes to the start of the selection, so that the line
    // looked up below is the one where the selection begins.
    if (hadSelection_ && !shift_) {
        const TDocPosition start = doc_.Selection->GetItem(0).Start;
        doc_.PushFlagOn(flKeepView);
        doc_.SetCaret(start.Par, start.Offset, start.Line, 0);
        doc_.PopFlag();
    }
    TLine* line = LineOf(doc_, doc_.Caret);
    if (!line) return;
    // The exact line index is passed along because the line's first offset is also the end of the
    // line before it.
    Move({doc_.Caret.Par, line->FirstChar, 0, LineIndex(line)}, Mode());
}

void TCaretMover::End() {
    if (ctrl_) {
        const int32_t length = Length(doc_, story_.Last);
        // Without Shift the caret stops before the story's last paragraph mark, with Shift the
        // selection includes it: a last paragraph of 6 gives 5 or 6.
        JumpTo({story_.Last, shift_ ? length : std::max(0, length - 1), 0, INT32_MAX}, false);
        return;
    }
    if (hadSelection_ && !shift_) {
        const TCompoundFragment& s = *doc_.Selection;
        const TDocPosition end = s.GetItem(s.GetCount() - 1).End;
        // As in Home, this settles which line is meant: the one where the last range ends.
        doc_.SetCaret(end.Par, end.Offset, end.Line, 0);
    }
    TLine* line = LineOf(doc_, doc_.Caret);
    if (!line) return;
    int32_t offset = line->FirstChar + line->CharCount;
    // The caret stands before a break that ends the line, since the offset after it belongs to the
    // next line as well.
    if (line->EndsWithBreak()) --offset;
    Move({doc_.Caret.Par, offset, 0, LineIndex(line)}, Mode());
}

// ---- vertical moves ----

void TCaretMover::RememberGoalX() {
    // The column is measured once and then kept, so a caret that started at 200 pixels, passed a
    // short line at 80 and reaches a long one is back at 200.
    if (state_.GoalX != NoGoalX) return;
    TLine* line = LineOf(doc_, doc_.Caret);
    if (!line) return;
    state_.GoalX = line->CharX(doc_.Caret.Offset - line->FirstChar);
    state_.GoalBoxX = BoxChainX(doc_, line->Box);
    // Remembers the table when the caret starts at a row's end mark, so that FindAdjacentLine can
    // go from row end to row end.
    state_.GoalTable = InRowEnd(line->Box) ? TableOf(doc_, doc_.Caret.Par) : -1;
}

// Finds the first character at or beyond the goal column and then takes the nearer of it and the
// one before. A goal past the line's text ends at the last allowed offset.
int32_t TCaretMover::CharIndexAtGoalX(TLine* line, bool extending) {
    const int32_t first = line->FirstChar;
    int32_t last = first + line->CharCount;
    // The caret does not go past a line's final break or paragraph mark unless extending.
    if (!extending && last > first && (IsLastLine(line) || line->EndsWithBreak())) --last;
    // A plain move compares places on the page, an extending one compares places within the line.
    // With GoalX 50, GoalBoxX 100 and a line box at 120 the correction is 20, so characters at 24
    // and 33 count as 44 and 53.
    const int32_t correction = extending ? 0 : BoxChainX(doc_, line->Box) - state_.GoalBoxX;
    int32_t index = last;
    for (int32_t i = first; i < last; ++i)
        if (line->CharX(i - first) + correction >= state_.GoalX) {
            index = i;
            break;
        }
    if (index > first) {
        const int32_t before = state_.GoalX - (line->CharX(index - 1 - first) + correction);
        const int32_t at = line->CharX(index - first) + correction - state_.GoalX;
        // In that example the distances are 6 and 3, so the character at 33 stays. At equal
        // distances the later one is kept.
        if (std::abs(before) < std::abs(at)) --index;
    }
    return index;
}

void TCaretMover::UpDown() {
    const bool up = key_ == VkUp;
    if (ctrl_) {
        ParagraphStep();
        return;
    }
    TDocRange edited;
    const bool editingHeaderFooter = doc_.GetEditedHeaderFooterRange(edited);
    // At the first or last paragraph of a header or footer being edited, the move goes by
    // paragraph order, which stops at the story's bounds instead of looking further over the page.
    const bool atEdge =
        editingHeaderFooter && doc_.Caret.Par == (up ? edited.Start.Par : edited.End.Par);
    if (!shift_ && !atEdge)
        Visual();
    else
        Logical();
}

// Moves to what the eye sees above or below, even if it is far away in paragraph order, as with
// the cell under this one. It serves plain moves alone, hence the fixed mode 1.
void TCaretMover::Visual() {
    RememberGoalX();
    TLine* line = LineOf(doc_, doc_.Caret);
    if (!line || state_.GoalX == NoGoalX) return;
    TLine* target = FindAdjacentLine(line, key_ == VkUp, false);
    if (!target) return;
    Move({target->Paragraph->Index, CharIndexAtGoalX(target, false), 0, LineIndex(target)}, 1);
}

// Moves by paragraph order, which a selection needs because it covers what lies between anchor and
// caret. Cells are the exception: from a cell's edge with Shift it looks for the line above or
// below in the layout.
void TCaretMover::Logical() {
    const bool up = key_ == VkUp;
    // The first step of a new selection measures the column afresh at the caret, so an earlier
    // plain run does not decide where it extends to.
    if (shift_ && !hadSelection_) state_.GoalX = NoGoalX;
    RememberGoalX();
    TLine* line = LineOf(doc_, doc_.Caret);
    if (!line || state_.GoalX == NoGoalX) return;
    const TDocPosition caret = doc_.Caret;
    const TDocPosition anchor = doc_.SelectionAnchor;
    TPar* p = line->Paragraph;
    const int32_t index = LineIndex(line);
    TDocRange cell;
    const bool inCell = doc_.GetCellRange(caret.Par, cell);
    auto at = [&](TLine* target, int32_t offset) {
        return TDocPosition{target->Paragraph->Index, offset, 0, LineIndex(target)};
    };
    // Keeps the caret before the target paragraph's mark: with a length of 6 the offset is at most
    // 5.
    auto limited = [&](TLine* target) {
        return std::min(CharIndexAtGoalX(target, true), Length(doc_, target->Paragraph->Index) - 1);
    };
    if (up) {
        if (index > 0) {
            TLine* target = p->Lines[static_cast<size_t>(index - 1)];
            Move(at(target, CharIndexAtGoalX(target, true)), Mode());
        } else if (shift_ && inCell && caret.Par == cell.Start.Par) {
            if (TLine* target = FindAdjacentLine(line, true, true))
                Move(at(target, limited(target)), 0);
        } else if (caret.Par > story_.First) {
            const int32_t previous = SkipMerged(doc_, caret.Par - 1, -1, story_);
            doc_.EnsureParagraphLaidOut(previous);
            TPar* before = doc_.GetParagraph(previous);
            if (!before || before->Lines.empty()) return;
            TLine* target = before->Lines.back();
            // A caret ahead of the anchor stays before the mark of the paragraph it enters;
            // otherwise it may stand after the mark.
            const bool beforeAnchor = previous < anchor.Par;
            Move(at(target, beforeAnchor ? limited(target) : CharIndexAtGoalX(target, true)),
                 Mode());
        } else if (shift_) {
            // Nothing lies above the story's first line, so Shift takes the rest of that line up
            // to its start.
            Move({story_.First, 0, 0, 0}, 0);
        }
        return;
    }
    if (index + 1 < p->LineCount()) {
        TLine* target = p->Lines[static_cast<size_t>(index + 1)];
        Move(at(target, CharIndexAtGoalX(target, true)), Mode());
    } else if (shift_ && inCell && caret.Par == cell.End.Par) {
        if (TLine* target = FindAdjacentLine(line, false, true))
            Move(at(target, std::max(1, CharIndexAtGoalX(target, true))), 0);
    } else if (caret.Par < story_.Last) {
        const int32_t next = SkipMerged(doc_, caret.Par + 1, 1, story_);
        doc_.EnsureParagraphLaidOut(next);
        TPar* after = doc_.GetParagraph(next);
        if (!after || after->Lines.empty()) return;
        TLine* target = after->Lines.front();
        int32_t offset = CharIndexAtGoalX(target, true);
        if (offset == 0 && shift_ && caret.Offset == p->CharCount()) {
            // The caret after the mark already shows at the next paragraph's start: go one
            // line further, so that the key moves something.
            if (after->LineCount() > 1) {
                target = after->Lines[1];
                offset = CharIndexAtGoalX(target, true);
            } else if (next < story_.Last) {
                const int32_t further = SkipMerged(doc_, next + 1, 1, story_);
                doc_.EnsureParagraphLaidOut(further);
                TPar* f = doc_.GetParagraph(further);
                if (!f || f->Lines.empty()) return;
                target = f->Lines.front();
                offset = CharIndexAtGoalX(target, true);
            } else {
                // No line is left to go to, so the selection takes the last paragraph whole.
                Move({next, after->CharCount(), 0, after->LineCount() - 1}, 0);
                return;
            }
        }
        Move(at(target, offset), Mode());
    } else if (shift_) {
        Move({story_.Last, Length(doc_, story_.Last), 0, INT32_MAX}, 0);
    }
}

// Ctrl+Up goes to the start of the caret's paragraph and, if already there, to the paragraph
// before: from paragraph 7, offset 4, to the start of 7, then of 6. Ctrl+Down goes to the start of
// the next paragraph or, in the last one, to its end.
void TCaretMover::ParagraphStep() {
    const TDocPosition caret = doc_.Caret;
    const TDocPosition anchor = doc_.SelectionAnchor;
    if (key_ == VkUp) {
        if (caret.Par == story_.First && caret.Offset == 0) return;
        TDocPosition target{caret.Par, 0, 0, 0};
        if (caret.Offset == 0) target.Par = SkipMerged(doc_, caret.Par - 1, -1, story_);
        const bool afterAnchor =
            target.Par > anchor.Par || (target.Par == anchor.Par && target.Offset > anchor.Offset);
        // A selection that shrinks upward but still ends after the anchor stops after the mark of
        // the paragraph before, instead of at the start of the next one.
        if (shift_ && afterAnchor && target.Par > story_.First) {
            const int32_t before = SkipMerged(doc_, target.Par - 1, -1, story_);
            TPar* p = doc_.GetParagraph(before);
            target = {before, Length(doc_, before), 0, p ? p->LineCount() - 1 : 0};
        }
        Move(target, Mode());
        return;
    }
    const int32_t length = Length(doc_, caret.Par);
    // Without Shift the place before the mark already counts as the end: with a length of 6,
    // offset 5 suffices, while Shift has to reach 6.
    const bool atEnd = shift_ ? caret.Offset >= length : caret.Offset >= length - 1;
    if (caret.Par >= story_.Last) {
        if (atEnd) return;
        TPar* p = doc_.GetParagraph(caret.Par);
        Move({caret.Par, length, 0, p ? p->LineCount() - 1 : 0}, Mode());
        return;
    }
    Move({SkipMerged(doc_, caret.Par + 1, 1, story_), 0, 0, 0}, Mode());
}

// The line that the eye finds right above (below) the line: the next one in its box, else
// the nearest line box in that direction on the page, the pages before (after) it next.
TLine* TCaretMover::FindAdjacentLine(TLine* line, bool up, bool sameStory) {
    TBox* box = line->Box;
    if (!box) return nullptr;
    auto& lines = box->Lines;
    auto it = std::find(lines.begin(), lines.end(), line);
    if (it != lines.end()) {
        if (up) {
            for (auto j = it; j != lines.begin();)
                if (*--j) return *j;
        } else {
            for (auto j = it + 1; j != lines.end(); ++j)
                if (*j) return *j;
        }
    }
    const TBox* from = box;
    // A box that opens (closes) its cell starts the search from the cell's edge, so empty space in
    // the cell does not count as distance.
    if (from->Parent && from->Parent->Kind == bkCell && !from->Parent->Children.empty() &&
        (up ? from->Parent->Children.front() : from->Parent->Children.back()) == from)
        from = from->Parent;
    const gdi::TRect rect = BoxRectOnPage(from);
    const int32_t position = up ? rect.Top : rect.Bottom;
    if (!box->Page || box->Page->Kind != bkPage) return nullptr; // not placed on a page
    const auto* page = static_cast<const TPage*>(box->Page);
    const int32_t story = sameStory ? doc_.GetStoryOfParagraph(line->Paragraph->Index) : -1;
    // From a row's end mark the search first accepts nothing but row ends of the remembered table.
    // Past the table's last (first) row that finds nothing, and the ordinary search follows.
    if ((from->Flags & bfRowEnd) && state_.GoalTable >= 0)
        if (TLine* found =
                SearchPages(page->PageIndex, position, up, true, state_.GoalTable, story))
            return found;
    return SearchPages(page->PageIndex, position, up, false, -1, story);
}

// Goes page by page, beginning with the caret's, until SearchPage finds a line. Going up it ends
// before page 0, going down when pagination yields no further page.
TLine* TCaretMover::SearchPages(int32_t pageIndex, int32_t position, bool up, bool rowEndsOnly,
                                int32_t table, int32_t story) {
    for (int32_t index = pageIndex;; index += up ? -1 : 1) {
        if (index < 0) return nullptr;
        if (index >= static_cast<int32_t>(doc_.Pages.size())) {
            const size_t had = doc_.Pages.size();
            doc_.Paginate(index, index + PagesAhead);
            // Without new pages the document has ended; this test is what stops the endless loop
            // on the way down.
            if (doc_.Pages.size() <= had || index >= static_cast<int32_t>(doc_.Pages.size()))
                return nullptr;
        }
        const TBox* page = doc_.Pages[static_cast<size_t>(index)];
        // On another page the whole page lies in the direction of the move, so the starting edge
        // is put beyond it: the lowest box wins going up, the highest going down.
        const int32_t at = index == pageIndex ? position : (up ? INT32_MAX : INT32_MIN);
        if (TLine* found = SearchPage(*page, at, up, rowEndsOnly, table, story)) return found;
    }
}

// Walks all boxes of the page and compares one line from each, its last going up and its first
// going down. The nearest box by height wins, and the distance from the goal column decides
// between boxes at the same height.
TLine* TCaretMover::SearchPage(const TBox& page, int32_t position, bool up, bool rowEndsOnly,
                               int32_t table, int32_t story) {
    const int32_t caretStory = doc_.GetStoryOfParagraph(doc_.Caret.Par);
    const bool fromHeaderFooter = caretStory >= FirstHeaderFooterStory;
    // The goal column in twips on the page.
    const int32_t goal = doc_.ScreenPixelsToTwips(state_.GoalX + state_.GoalBoxX);
    TLine* best = nullptr;
    int64_t bestVertical = 0, bestHorizontal = 0;
    // Children are visited from the last to the first; at equal distances the box found
    // first is kept.
    auto visit = [&](const TBox* box, auto&& self) -> void {
        for (auto it = box->Children.rbegin(); it != box->Children.rend(); ++it)
            self(*it, self);
        TLine* line = up ? LastLineOf(box) : FirstLineOf(box);
        if (!line || !line->Paragraph) return;
        const int32_t paragraph = line->Paragraph->Index;
        if (story >= 0 && doc_.GetStoryOfParagraph(paragraph) != story) return;
        // Text and headers or footers stay apart even when the caller accepts any story.
        if (IsHeaderFooter(doc_, paragraph) != fromHeaderFooter) return;
        if (rowEndsOnly) {
            // The two searches exclude each other: one sees row ends of a single table, the other
            // skips row ends along with hidden cells and cells that continue a merged one.
            if (!InRowEnd(box) || TableOf(doc_, paragraph) != table) return;
        } else if (InRowEnd(box) || InHiddenCell(box) || doc_.IsInMergedCell(paragraph)) {
            return;
        }
        // A line box that opens (closes) its cell is measured by the cell, so that the cells
        // of one row stand level whatever they hold.
        const TBox* measured = box;
        if (box->Parent && box->Parent->Kind == bkCell && !box->Parent->Children.empty() &&
            (up ? box->Parent->Children.back() : box->Parent->Children.front()) == box)
            measured = box->Parent;
        const gdi::TRect rect = BoxRectOnPage(measured);
        const int32_t lineTop = BoxOrigin(box).Y + box->Padding.Top + line->Top;
        // The line's own top decides whether it lies in the direction at all, while the distance
        // is measured from the box or cell.
        if (up ? lineTop >= position : lineTop < position) return;
        // 64 bits are needed because position can be INT32_MAX or INT32_MIN on another page, where
        // a 32-bit difference could overflow.
        const int64_t vertical =
            up ? int64_t(position) - rect.Bottom : int64_t(rect.Top) - position;
        const int64_t horizontal = goal < rect.Left    ? rect.Left - goal
                                   : goal > rect.Right ? goal - rect.Right
                                                       : 0;
        // Overlapping boxes count as distance 0. Going down from 1000 with two cells whose top is
        // 1010, both have 10; if they span 0 to 2500 and 2500 to 5000 and the goal is 3000, the
        // horizontal distances are 500 and 0, so the second wins.
        const int64_t v = std::max<int64_t>(0, vertical);
        if (!best || v < bestVertical || (v == bestVertical && horizontal < bestHorizontal)) {
            best = line;
            bestVertical = v;
            bestHorizontal = horizontal;
        }
    };
    visit(&page, visit);
    return best;
}

// After a vertical or page key the caret stands at an end of its range, never inside it.
void TCaretMover::SnapCaretToSelectionEnd() {
    if (key_ == VkLeft || key_ == VkRight) return;
    const TCompoundFragment& s = *doc_.Selection;
    // Several ranges, as in a block of cells, have no single inside, and an empty range has
    // nothing to snap to.
    if (s.GetCount() != 1 || s.IsEmpty()) return;
    const TDocRange r = s.GetItem(0);
    const TDocPosition caret = doc_.Caret;
    auto less = [](const TDocPosition& a, const TDocPosition& b) {
        return a.Par < b.Par || (a.Par == b.Par && a.Offset < b.Offset);
    };
    if (!less(r.Start, caret) || !less(caret, r.End)) return;
    const TDocPosition anchor = doc_.SelectionAnchor;
    // The caret goes to the end on its own side of the anchor; a caret exactly at the anchor goes
    // to the start.
    const TDocPosition target = !less(anchor, caret) ? r.Start : r.End;
    doc_.SetCaret(target.Par, target.Offset, target.Line, 0);
}

// ---- blocks of whole cells ----

// Shift with arrows on a block of whole cells grows or shrinks the block by a column or a
// row on the caret's side; past the table's first or last row the selection leaves the
// table and goes on as text.
void TCaretMover::CellBlock() {
    const TCompoundFragment& selection = *doc_.Selection;
    const TDocPosition anchor = doc_.SelectionAnchor;
    TDocRange table;
    if (!doc_.GetTableRange(selection.GetItem(0).Start.Par, table)) return;
    // The block is described by two rows and two column edges: the anchor's row and the far row,
    // left and right. The key changes one of these values, and the cells are then collected anew
    // from them.
    const int32_t anchorRow = doc_.GetRowOrdinal(anchor.Par);
    int32_t left = INT32_MAX, right = INT32_MIN, top = anchorRow, bottom = anchorRow;
    int32_t leftPar = anchor.Par, rightPar = anchor.Par;
    for (int32_t i = 0; i < selection.GetCount(); ++i) {
        const TDocRange& r = selection.GetItem(i);
        for (int32_t par = r.Start.Par; par <= r.End.Par && par < doc_.ParagraphCount(); ++par) {
            // A row's end mark is no cell and would distort the edges.
            if (doc_.IsRowEndParagraph(par)) continue;
            const int32_t row = doc_.GetRowOrdinal(par);
            top = std::min(top, row);
            bottom = std::max(bottom, row);
            // Rows may be divided differently, so the edges and the outermost cells come from the
            // anchor's row alone, where neighbour later looks for the next cell.
            if (row != anchorRow) continue;
            int32_t l = 0, rt = 0;
            doc_.GetCellEdges(par, l, rt);
            if (l < left) {
                left = l;
                leftPar = par;
            }
            if (rt > right) {
                right = rt;
                rightPar = par;
            }
        }
    }
    if (left == INT32_MAX) return;
    // The row at the other end from the anchor: with the anchor in row 3, a block of rows 1 to 3
    // gives 1 and one of rows 3 to 5 gives 5.
    int32_t far = top != anchorRow ? top : bottom;
    int32_t anchorLeft = 0, anchorRight = 0;
    doc_.GetCellEdges(anchor.Par, anchorLeft, anchorRight);
    int32_t caretLeft = 0, caretRight = 0;
    doc_.GetCellEdges(doc_.Caret.Par, caretLeft, caretRight);
    // Tells whether the caret holds the right side of a block wider than the anchor's cell; if so,
    // Left shrinks the block and does not widen it.
    const bool caretRightSide = caretRight >= right && right > anchorRight;
    const int32_t lastRow = doc_.GetRowOrdinal(table.End.Par > 0 ? table.End.Par - 1 : 0);
    // Gives the edges of the next cell in the anchor's row. It answers false, leaving l and r
    // alone, at the row's end mark, in another row or where there is no cell.
    auto neighbour = [&](int32_t paragraph, int32_t step, int32_t& l, int32_t& r) {
        TDocRange cell;
        if (!doc_.GetCellRangeByOffset(paragraph, step, cell) ||
            doc_.IsRowEndParagraph(cell.Start.Par) ||
            doc_.GetRowOrdinal(cell.Start.Par) != anchorRow)
            return false;
        doc_.GetCellEdges(cell.Start.Par, l, r);
        return true;
    };
    const TDocPosition caret = doc_.Caret;
    const bool caretAfterAnchor =
        caret.Par > anchor.Par || (caret.Par == anchor.Par && caret.Offset > anchor.Offset);
    if (key_ == VkLeft && top == bottom && left == anchorLeft && right == anchorRight &&
        caretAfterAnchor) {
        // One cell: Shift+Left turns it into a selection of characters.
        TDocPosition end = selection.GetItem(selection.GetCount() - 1).End;
        if (end.Offset > 0) --end.Offset;
        Move(end, 0);
        return;
    }
    int32_t l = 0, r = 0;
    switch (key_) {
    case VkLeft:
        if (caretRightSide) {
            // Shrinking takes the right edge of the cell before the outermost one: with the
            // anchor's cell at 1000 to 2000 and a block reaching 3000, right becomes 2000.
            if (neighbour(rightPar, -1, l, r)) right = r;
        } else if (neighbour(leftPar, -1, l, r)) {
            left = l;
        } else {
            // With no cell further left in the row, the block grows or shrinks by a row, as Up
            // does.
            --far;
        }
        break;
    case VkRight:
        if (!caretRightSide && left < anchorLeft) {
            if (neighbour(leftPar, 1, l, r)) left = l;
        } else if (neighbour(rightPar, 1, l, r)) {
            right = r;
        } else {
            ++far;
        }
        break;
    case VkUp:
        // The same step shrinks a block below the anchor and grows one above it: with the anchor
        // in row 2, far goes from 4 to 3, or from 2 to 1.
        --far;
        break;
    default:
        ++far;
        break;
    }
    if (far < 0 || far > lastRow) {
        // Out of the table: the selection goes on as text from the anchor.
        RememberGoalX();
        if (far < 0) {
            const int32_t previous = table.Start.Par - 1;
            // A table that opens the story has no text before it; the block stays as it is.
            if (previous < story_.First) return;
            Move({previous, Length(doc_, previous), 0, INT32_MAX}, 0);
        } else {
            // The table's range may end inside its last paragraph or at offset 0 of the one after;
            // either way this is the first paragraph past the table.
            const int32_t next = table.End.Par + (table.End.Offset > 0 ? 1 : 0);
            if (next > story_.Last) return;
            doc_.EnsureParagraphLaidOut(next);
            TPar* p = doc_.GetParagraph(next);
            TLine* line = p && !p->Lines.empty() ? p->Lines.front() : nullptr;
            // At least one character is taken, since offset 0 would add nothing of the paragraph.
            // Right takes exactly one, Down goes to the goal column.
            const int32_t offset =
                key_ == VkRight || !line ? 1 : std::max(1, CharIndexAtGoalX(line, true));
            Move({next, std::min(offset, Length(doc_, next)), 0, 0}, 0);
        }
        return;
    }
    TCompoundFragment* cells = doc_.CollectColumnCells(table, std::min(anchorRow, far), left, right,
                                                       std::max(anchorRow, far));
    if (!cells) return;
    // The collected cells are handed back right after Assign, so cells must not be used below this
    // point.
    doc_.Selection->Assign(*cells);
    TCompoundFragment::Recycle(cells);
    doc_.AdjustSelectionToTables();
    doc_.UpdateSelectionFormat();
    // Picks the block's end for the caret, which the next key reads as the side to move. Up and
    // Down look at the rows; Left and Right look at the columns first and at the rows when the
    // block does not reach right of the anchor's cell.
    bool towardStart = key_ == VkUp || key_ == VkDown
                           ? far < anchorRow
                           : left < anchorLeft || (right <= anchorRight && far < anchorRow);
    if (far == anchorRow && left == anchorLeft && right == anchorRight)
        towardStart = key_ == VkLeft || key_ == VkUp; // the anchor's cell alone
    // Read after AdjustSelectionToTables, which may have changed the ranges assigned above.
    const TCompoundFragment& now = *doc_.Selection;
    TDocPosition target = towardStart ? now.GetItem(0).Start : now.GetItem(now.GetCount() - 1).End;
    Move(target, 2);
    doc_.Repaint();
}

// ---- Page Up and Page Down ----

void TCaretMover::Page() {
    const bool up = key_ == VkPageUp;
    if (ctrl_) {
        if (environment_.Execute) environment_.Execute(up ? BrowsePrevious : BrowseNext);
        return;
    }
    if (doc_.ZoomMode == 3 || doc_.ZoomMode == 4) {
        // Whole pages in view: the key turns pages (two at a time in the two-page view).
        if (!environment_.Execute) return;
        const int32_t before = doc_.Caret.Page;
        environment_.Execute(up ? BrowsePrevious : BrowseNext);
        // A second turn follows when the first moved the caret by exactly one page; at the
        // document's edge, where it did not move, there is none.
        if (doc_.ZoomMode == 4 && std::abs(doc_.Caret.Page - before) == 1)
            environment_.Execute(up ? BrowsePrevious : BrowseNext);
        return;
    }
    const int32_t y = doc_.ScrollPos[1];
    const int32_t height = std::max(1, doc_.ClientSize[1]);
    const bool canScroll = up ? y > 0 : y < doc_.ViewSize[1] - height;
    // The view is already at its edge, so the caret alone moves, to the start or end of its story.
    // Without Shift it stops before the last mark.
    if (!canScroll) {
        doc_.PushFlagOn(flKeepView);
        if (up) {
            Move({story_.First, 0, 0, 0}, Mode());
        } else {
            TPar* p = doc_.GetParagraph(story_.Last);
            Move({story_.Last, Length(doc_, story_.Last) - (shift_ ? 0 : 1), 0,
                  p ? std::max(0, p->LineCount() - 1) : 0},
                 Mode());
        }
        doc_.PopFlag();
        return;
    }
    // The caret keeps its place on the screen while the text moves by nine tenths of it.
    RememberGoalX();
    const TCaretState& c = doc_.CaretState;
    // The screen place is taken at the first page key and reused by the ones that follow.
    // Measuring it again each time would add up the small shifts from settling on whole lines.
    if (!state_.HasLastRange) {
        state_.LastRange = {c.X - doc_.ScrollPos[0], c.Y - y, c.X - doc_.ScrollPos[0] + c.Width,
                            c.Y - y + c.Height};
        // A caret outside the view has no place to keep, so one is made up 10 pixels from the
        // edge: Page Down in a view of 800 with a caret of 20 gives 770 to 790.
        if (state_.LastRange.Bottom <= 0 || state_.LastRange.Top >= height) {
            state_.LastRange.Top = up ? 10 : height - 10 - c.Height;
            state_.LastRange.Bottom = state_.LastRange.Top + c.Height;
        }
        state_.HasLastRange = true;
    }
    int32_t distance = height * 9 / 10;
    // Going up, the step is cut to what is left above, so the caret does not move further than the
    // view. Going down, the view is limited by ClampScrollPosition.
    if (up) distance = std::min(y, distance);
    // With LastRange 100 to 120, y 1000 and a height of 800, Page Down looks at 110 + 1000 + 720 =
    // 1830.
    const int32_t viewY =
        (state_.LastRange.Top + state_.LastRange.Bottom) / 2 + y + (up ? -distance : distance);
    // The line of the caret's story nearest to that point of the view.
    TLine* best = nullptr;
    int32_t bestDistance = INT32_MAX;
    const int32_t story = doc_.GetStoryOfParagraph(doc_.Caret.Par);
    for (TPage* page : doc_.Pages) {
        const gdi::TRect r = doc_.GetPageRect(page->PageIndex);
        // Pages more than a view's height away from the point are skipped, to spare collecting
        // their lines.
        if (viewY < r.Top - height || viewY > r.Bottom + height) continue;
        for (TLine* line : page->CollectLines(0xFF)) {
            if (!line->Paragraph || doc_.GetStoryOfParagraph(line->Paragraph->Index) != story)
                continue;
            if (InRowEnd(line->Box) || InHiddenCell(line->Box)) continue;
            const gdi::TPoint at = line->Box->LocalToGlobal({0, 0});
            const int32_t top = at.Y + line->Box->PixelPadding.Top + doc_.TwipsToPixelsY(line->Top);
            const int32_t bottom = top + line->PixelHeight();
            // Inside the line the distance is 0. The bottom pixel row is exclusive, hence the + 1:
            // a point exactly at bottom is 1 away and goes to a line that starts there.
            const int32_t d = viewY < top ? top - viewY : viewY >= bottom ? viewY - bottom + 1 : 0;
            if (d < bestDistance) {
                bestDistance = d;
                best = line;
            }
        }
    }
    // With no suitable line nearby the caret stays and just the view moves.
    if (best) {
        doc_.PushFlagOn(flKeepView);
        Move({best->Paragraph->Index, CharIndexAtGoalX(best, false), 0, LineIndex(best)}, Mode());
        doc_.PopFlag();
    }
    // The view moves with the text: its pixels move and only the uncovered strip is painted.
    int32_t toX = doc_.ScrollPos[0], toY = up ? y - distance : y + distance;
    doc_.ClampScrollPosition(toX, toY);
    // Compared after the clamp, so a view that cannot move further is not scrolled.
    if (toY != doc_.ScrollPos[1]) doc_.ScrollVertTo(toY);
}

} // namespace

bool IsCaretKey(uint8_t virtualKey) {
    // Relies on the codes of the page keys, End, Home and the arrows forming one unbroken run.
    return virtualKey >= VkPageUp && virtualKey <= VkDown;
}

// Returns true when the key is used up, which includes an empty document where nothing can move.
// Keys with Alt and keys that do not move the caret give false and are left to the caller.
bool HandleCaretKey(TDoc& doc, TCaretKeyState& state, uint8_t virtualKey, uint8_t modifiers,
                    const TCaretKeyEnvironment& environment) {
    if (!IsCaretKey(virtualKey) || (modifiers & AltBit) != 0) return false;
    if (doc.ParagraphCount() == 0) return true;
    // A caret that is not where the last key left it was moved by something else, such as a click
    // or typing, so the old goal column must not pull it back.
    if (doc.Caret.Par != state.LeftAtPar || doc.Caret.Offset != state.LeftAtOffset)
        state.Forget();
    TCaretMover(doc, state, virtualKey, modifiers, environment).Run();
    // Stored after Run, so that the next key can make the comparison above.
    state.LeftAtPar = doc.Caret.Par;
    state.LeftAtOffset = doc.Caret.Offset;
    return true;
}

} // namespace vel
