// Commands on whole paragraphs: joining lines and paragraphs, splitting displayed lines into
// paragraphs, sorting and moving paragraphs; and the two single-step helpers that the table
// commands record their paragraph moves and mark exchanges with.

#include "engine/ops/ParagraphOps.h"
#include "core/DisplayText.h"
#include "core/Memory.h"
#include "core/Settings.h"
#include "engine/layout/Line.h"
#include "engine/model/CompoundFragment.h"
#include "engine/model/DocHelpers.h"
#include "engine/model/Document.h"
#include "engine/model/Paragraph.h"
#include "engine/ops/EditHelpers.h"
#include "engine/ops/EditorHost.h"
#include "engine/ops/Operation.h"
#include "engine/ops/UndoSteps.h"
#include "ui/MessageBox.h"

#include <algorithm>
#include <set>

namespace vel {

// Rearranges the paragraphs of a document and leaves behind the selection and caret to show
// afterwards. The command functions at the end unpack their parameters and call the TDoc methods,
// which check the range and then edit. Joining and splitting delete and insert marks as text;
// sorting and moving build a step object, run its Redo once and hand it to the current operation.
// Paragraph numbers and offsets shift with such edits, so the loops run from the end towards the
// start or correct their own bounds. The resulting selection goes into the document's post
// actions.
const char* const MsgJoinNeedsParagraphs =
    "The \"%s\" operation can only be applied to a multiple selection of paragraphs.\r"
    "Make a selection of paragraphs and try again.";
const char* const MsgMoveNotInNotes = "This operation is not possible on footnotes/endnotes.";
const char* const MsgMoveNotOnTables = "This operation is not possible on tables.";
const char* const MsgMoveNotOnMultipleSelection =
    "Currently, a number of non-contiguous fragments are selected in this document. This "
    "operation cannot be applied to such a multiple selection.\r\rPlease, select a single "
    "fragment and try again.";

namespace {

// The bit tested in the editing options. kSmartSpacingFlag has the same value but belongs to
// another set of bits, those passed to DeleteText and InsertPlainText, so the two are kept as
// separate constants.
constexpr int32_t kSmartSpacingOption = 0x20;
constexpr uint16_t kSmartSpacingFlag = 0x0020;
// Above this many paragraphs a join shows its progress.
constexpr int32_t kJoinProgressThreshold = 50;

bool SmartSpacing() {
    return (Options().Edit.EditFlags & kSmartSpacingOption) != 0;
}

// An empty paragraph gives 0, which spares the callers a test before they compare the result with
// a mark code.
uint8_t LastChar(const TPar& p) {
    return p.CharCount() > 0 ? p.Companion.Bytes()[p.CharCount() - 1] : 0;
}

bool EndsWithParagraphMark(const TDoc& doc, int32_t paragraph) {
    const TPar* p = doc.GetParagraph(paragraph);
    return p && LastChar(*p) == scParagraphMark;
}

bool EndsCellOrRow(const TDoc& doc, int32_t paragraph) {
    const TPar* p = doc.GetParagraph(paragraph);
    return p && (LastChar(*p) == scCellEnd || LastChar(*p) == scRowEnd);
}

bool EndsSection(const TDoc& doc, int32_t paragraph) {
    const TPar* p = doc.GetParagraph(paragraph);
    return p && LastChar(*p) == scSectionBreak;
}

// The offset after the paragraph's text: before its end mark, when it has one.
int32_t TextEnd(const TDoc& doc, int32_t paragraph) {
    // Counts a paragraph mark, section break, cell end or row end as the end mark. "abc" with its
    // mark has four characters and gives 3; an open last paragraph "abc" without one also gives 3.
    // A missing paragraph gives 0.
    const TPar* p = doc.GetParagraph(paragraph);
    if (!p) return 0;
    const uint8_t last = LastChar(*p);
    const bool marked =
        last == scParagraphMark || last == scSectionBreak || last == scCellEnd || last == scRowEnd;
    return std::max(0, p->CharCount() - (marked ? 1 : 0));
}

// Offsets outside the paragraph read as 0 instead of failing, so IsSingleLineBreak may look one
// character before the start and one past the end.
uint8_t CharAt(const TDoc& doc, int32_t paragraph, int32_t offset) {
    const TPar* p = doc.GetParagraph(paragraph);
    return p && offset >= 0 && offset < p->CharCount() ? p->Companion.Bytes()[offset] : 0;
}

// A line break with no line break directly before or after it.
bool IsSingleLineBreak(const TDoc& doc, int32_t paragraph, int32_t offset) {
    return CharAt(doc, paragraph, offset) == scLineBreak &&
           CharAt(doc, paragraph, offset - 1) != scLineBreak &&
           CharAt(doc, paragraph, offset + 1) != scLineBreak;
}

// Deletes the characters from "from" up to but not including "to". With smart set, the deletion
// may also adjust the spaces around the gap, so callers must measure the text again afterwards.
void DeleteChars(TDoc& doc, int32_t paragraph, int32_t from, int32_t to, bool smart) {
    doc.DeleteText(nullptr, {paragraph, from, 0, 0}, {paragraph, to, 0, 0},
                   smart ? kSmartSpacingFlag : 0);
}

// A paragraph mark typed at the position, in the format of the text there.
void InsertParagraphMark(TDoc& doc, const TDocPosition& at, bool smart) {
    doc.ComputeInsertionFormat(at, true);
    TMemory mark;
    mark.AppendByte('\r');
    // 0x0020 is kSmartSpacingFlag written out; the two must stay equal.
    doc.InsertPlainText(mark, at, smart ? 0x0020 : 0);
}

// The single line breaks of a paragraph are deleted, last first; lines are joined with one
// space under smart spacing. Double breaks stay. True when one was deleted.
bool JoinLinesOf(TDoc& doc, int32_t paragraph, bool smart) {
    // Works from the end so that offsets still to be searched keep their meaning. In "a|b|c", with
    // | for a line break, the break at 3 goes first, then the one at 1; in "a||b" neither break is
    // single and the text stays as it is.
    bool changed = false;
    int32_t limit = TextEnd(doc, paragraph);
    // Each round deletes one break, so the loop ends.
    for (;;) {
        int32_t found = -1;
        // The text end is read again each round because a smart deletion can remove more than the
        // break itself, which would leave the old limit past the end.
        for (int32_t i = std::min(limit, TextEnd(doc, paragraph)) - 1; i >= 0; --i)
            if (IsSingleLineBreak(doc, paragraph, i)) {
                found = i;
                break;
            }
        if (found < 0) return changed;
        DeleteChars(doc, paragraph, found, found + 1, smart);
        changed = true;
        limit = found;
    }
}

// The block of lines holding [start, end) in one paragraph becomes a paragraph of its own:
// the line break after it and the one before it are replaced by paragraph marks. Returns
// the block's paragraph.
int32_t IsolateLineBlock(TDoc& doc, int32_t paragraph, int32_t start, int32_t end, bool smart,
                         bool& changed) {
    // In "a|b|c|d" with offsets 2 to 5 selected, the breaks found are the ones at 5 and 1. The
    // later one is replaced first, so the earlier offset is still right when its turn comes. The
    // result is "a", "b|c" and "d", and the paragraph after the given one is returned.
    const int32_t textEnd = TextEnd(doc, paragraph);
    int32_t after = -1, before = -1;
    for (int32_t i = std::max(end, start); i < textEnd; ++i)
        if (CharAt(doc, paragraph, i) == scLineBreak) {
            after = i;
            break;
        }
    for (int32_t i = std::min(start, textEnd) - 1; i >= 0; --i)
        if (CharAt(doc, paragraph, i) == scLineBreak) {
            before = i;
            break;
        }
    if (after >= 0) {
        int32_t from = after;
        // Under smart spacing the spaces that stood before the line break go with it, so the block
        // does not end in blanks. The walk back stops right after the earlier break, or at the
        // paragraph start when there is none.
        if (smart)
            while (from > std::max(before + 1, 0) && CharAt(doc, paragraph, from - 1) == ' ')
                --from;
        // Deleted without smart spacing so that exactly these characters go and "from" remains the
        // place for the mark.
        DeleteChars(doc, paragraph, from, after + 1, false);
        InsertParagraphMark(doc, {paragraph, from, 0, 0}, false);
        changed = true;
    }
    if (before >= 0) {
        DeleteChars(doc, paragraph, before, before + 1, false);
        InsertParagraphMark(doc, {paragraph, before, 0, 0}, false);
        changed = true;
        // The mark just inserted ends the text before the block, which pushes the block into the
        // next paragraph.
        return paragraph + 1;
    }
    return paragraph;
}

// Owns the progress display for one command. If a display is already running, the object stays
// passive: it neither moves that display nor ends it, so an outer command keeps control of its
// own.
class TProgress {
public:
    TProgress(int32_t maximum, const std::string& text) {
        if (EditorHost().ProgressRunning()) return;
        EditorHost().BeginProgress(maximum, text);
        running_ = true;
    }
    ~TProgress() {
        if (running_) EditorHost().EndProgress();
    }
    // Not copyable, because a copy with running_ set would end the same display twice.
    TProgress(const TProgress&) = delete;
    TProgress& operator=(const TProgress&) = delete;
    void Set(int32_t position) {
        if (running_) EditorHost().SetProgress(position);
    }

private:
    bool running_ = false;
};

// Records the selection in the post actions; the document's own Selection is left as it is.
void SelectInPostActions(TDoc& doc, const TDocPosition& start, const TDocPosition& end) {
    doc.GetPostActions().Selection->SetSingle(start.Par, start.Offset, end.Par, end.Offset);
}

} // namespace

// A missing paragraph counts as blank, so the join test can ask about a neighbour without checking
// that it exists.
bool IsBlankParagraph(const TDoc& doc, int32_t paragraph) {
    const TPar* p = doc.GetParagraph(paragraph);
    if (!p) return true;
    // The end mark is not examined, so a paragraph or cell holding nothing but its mark is blank.
    const int32_t end = TextEnd(doc, paragraph);
    const uint8_t* c = p->Companion.Bytes();
    for (int32_t i = 0; i < end; ++i)
        if (c[i] != ' ' && c[i] != scNonBreakingSpace && c[i] != scEnSpace && c[i] != scEmSpace &&
            c[i] != scQuarterEmSpace)
            return false;
    return true;
}

// ---- join ----

void TDoc::JoinParagraphs(int32_t first, int32_t last) {
    // Works in two stages. With a selection, single line breaks inside the paragraphs are removed
    // first; then the marks between neighbouring paragraphs are deleted. A selection inside one
    // paragraph gets the first stage alone, limited to the selected lines.
    if (first > last) std::swap(first, last);
    if (!GetParagraph(first) || !GetParagraph(last)) return;
    const bool smart = SmartSpacing();
    const std::string name = UndoName(24);
    std::unique_ptr<TProgress> progress;
    // The distance is compared, not the number of paragraphs: 51 paragraphs give 50 and show
    // nothing, 52 give 51 and show progress.
    if (last - first > kJoinProgressThreshold)
        progress = std::make_unique<TProgress>(last - first,
                                               FillPlaceholders("Performing %s ...", {name}));
    bool changed = false;
    int32_t changedParagraph = -1;
    if (HasSelection()) {
        // With one range in one paragraph, the lines touched by the selection are first cut out as
        // a paragraph of their own, so that lines outside it keep their breaks.
        if (Selection->GetCount() == 1 && first == last) {
            const TDocRange range = Selection->GetItem(0);
            if (range.Start.Par == range.End.Par) {
                const int32_t block = IsolateLineBlock(*this, first, range.Start.Offset,
                                                       range.End.Offset, smart, changed);
                if (JoinLinesOf(*this, block, smart)) changed = true;
                if (changed) changedParagraph = block;
                if (block != first) {
                    // The block's own paragraph is the one the rest of the command means.
                    first = last = block;
                }
            }
        } else {
            // Removing line breaks leaves the paragraph count unchanged, so "first" and "last"
            // still hold for the second stage.
            for (int32_t i = last; i >= first; --i) {
                if (progress) progress->Set(last - i);
                if (JoinLinesOf(*this, i, smart)) changed = true;
            }
        }
        if (changed && changedParagraph >= 0)
            SelectInPostActions(*this, {changedParagraph, 0, 0, 0},
                                {changedParagraph, TextEnd(*this, changedParagraph), 0, 0});
        else if (changed)
            SelectInPostActions(*this, {first, 0, 0, 0}, {last, TextEnd(*this, last), 0, 0});
    }

    if (first != last) {
        // Blank paragraphs, table paragraphs and section breaks separate what is joined. From A,
        // B, blank, C, D come AB, blank, CD.
        auto joinable = [&](int32_t i) {
            return !IsBlankParagraph(*this, i) && !IsBlankParagraph(*this, i + 1) &&
                   EndsWithParagraphMark(*this, i) && !InTable(*this, i) && !InTable(*this, i + 1);
        };
        // Looked up in advance so that a range with nothing to join leaves the selection and caret
        // of the post actions untouched.
        bool any = false;
        for (int32_t i = first; i < last && !any; ++i)
            any = joinable(i);
        if (any) {
            if (!changed) GetPostActions().Selection->Clear();
            int32_t i = first, end = last;
            while (i < end) {
                if (progress) progress->Set(i - first);
                if (!joinable(i)) {
                    ++i;
                    continue;
                }
                // After a join "i" stays where it is, because the longer paragraph may take in the
                // next one too. The range shrinks by one instead.
                const int32_t markAt = TextEnd(*this, i);
                DeleteText(nullptr, {i, markAt, 0, 0}, {i + 1, 0, 0, 0},
                           smart ? kSmartSpacingFlag : 0);
                --end;
                changed = true;
            }
            SelectInPostActions(*this, {first, 0, 0, 0}, {end, TextEnd(*this, end), 0, 0});
            GetPostActions().Caret = {end, TextEnd(*this, end), 0, 0};
        }
    }
    // A range of several paragraphs in which nothing could be joined ends without a message.
    if (!changed && first == last)
        ShowInfoMessage(FillPlaceholders(MsgJoinNeedsParagraphs, {name}));
}

// ---- split ----

void TDoc::SplitParagraphs(int32_t first, int32_t last) {
    // Turns the displayed lines of each paragraph into paragraphs. The result depends on the
    // current layout, since the line starts come from it.
    if (first > last) std::swap(first, last);
    if (!GetParagraph(first) || !GetParagraph(last)) return;
    // A single paragraph that cannot be laid out is given up here, before the selection is
    // touched.
    if (first == last) {
        EnsureParagraphLaidOut(first);
        const TPar* p = GetParagraph(first);
        if (!p->IsLaidOut() || p->LineCount() == 0) return;
    }
    // Kept so that the selection can be put back if no paragraph turns out to have a second line.
    TPooledFragment saved;
    saved->Assign(*Selection);
    ClearSelection(ssNoUIUpdate);
    GetPostActions().Selection->Clear();
    const bool smart = SmartSpacing();
    int32_t lastResult = last;
    bool split = false;
    // From the last paragraph back, because marks inserted in one paragraph renumber those after
    // it but not those before it.
    for (int32_t i = last; i >= first; --i) {
        EnsureParagraphLaidOut(i);
        const TPar* p = GetParagraph(i);
        if (!p || p->LineCount() < 2) continue;
        // The starts are copied out before the first insertion, which changes the very paragraph
        // whose lines are being read.
        std::vector<int32_t> starts;
        for (int32_t l = 1; l < p->LineCount(); ++l)
            if (p->Lines[static_cast<size_t>(l)]->FirstChar > 0)
                starts.push_back(p->Lines[static_cast<size_t>(l)]->FirstChar);
        for (auto it = starts.rbegin(); it != starts.rend(); ++it)
            InsertParagraphMark(*this, {i, *it, 0, 0}, smart);
        // Every mark adds a paragraph. Paragraphs 4 and 5 with three and two lines get two marks
        // and one, so the last result is 5 + 3 = 8.
        lastResult += static_cast<int32_t>(starts.size());
        split = split || !starts.empty();
    }
    if (!split) {
        Selection->Assign(*saved);
        GetPostActions().Selection->Assign(*saved);
        return;
    }
    const TDocPosition end{lastResult, TextEnd(*this, lastResult), 0, 0};
    Caret = end;
    GetPostActions().Caret = end;
    SelectInPostActions(*this, {first, 0, 0, 0}, end);
}

// ---- sort ----

bool TDoc::SortParagraphs(int32_t first, int32_t last, uint8_t order) {
    // Cuts the range into blocks that are sorted separately: the paragraphs of one cell, or a run
    // outside tables up to a section break. Text therefore stays in its cell and its section.
    // Returns whether at least one block changed order.
    if (first > last) std::swap(first, last);
    first = std::max(first, 0);
    last = std::min(last, ParagraphCount() - 1);
    bool recorded = false;
    auto sortBlock = [&](int32_t from, int32_t to) {
        // An open last paragraph (no end mark) must stay last.
        while (to > from && LastChar(*GetParagraph(to)) != scParagraphMark &&
               !EndsCellOrRow(*this, to))
            --to;
        if (to - from < 1) return;
        // The order is compared by paragraph pointers, which relies on the sort exchanging the
        // paragraphs themselves and not their contents.
        const std::vector<TPar*> before(Paragraphs.begin() + from, Paragraphs.begin() + to + 1);
        auto step = std::make_unique<TSortParsOperation>(this, from, to, order == 1);
        // Run before it is recorded, since the outcome decides whether the step is kept. A step
        // that moved nothing is dropped without an undo.
        step->Redo();
        // The sort's exchanges may leave every paragraph where it was: nothing to record.
        if (std::equal(before.begin(), before.end(), Paragraphs.begin() + from)) return;
        AddSubOperation(std::move(step));
        recorded = true;
    };
    for (int32_t i = first; i <= last;) {
        int32_t end = i;
        if (EndsCellOrRow(*this, i)) {
            end = i;
        } else if (InTable(*this, i)) {
            while (end < last && !EndsCellOrRow(*this, end))
                ++end;
        } else {
            while (end < last && !InTable(*this, end + 1))
                ++end;
            // A section break ends what may be reordered: sections keep their places.
            for (int32_t k = i; k < end; ++k)
                if (EndsSection(*this, k)) {
                    end = k;
                    break;
                }
            // The paragraph that carries the section break is left out. If paragraph 5 of 3 to 5
            // ends a section, 3 and 4 are sorted and the next block starts at 6.
            if (EndsSection(*this, end) && end > i) {
                sortBlock(i, end - 1);
                i = end + 1;
                continue;
            }
        }
        sortBlock(i, end);
        i = end + 1;
    }
    if (recorded) {
        // The paragraph at the caret may now be another one, so the old offset is given up for 0.
        GetPostActions().Caret = {Caret.Par, 0, 0, 0};
        SelectInPostActions(*this, {first, 0, 0, 0}, {last, TextEnd(*this, last), 0, 0});
    }
    return recorded;
}

// ---- move ----

void TDoc::MoveParagraphs(int32_t direction) {
    // Moves the selection or the caret's paragraph one place up or down within its story. In a
    // table the unit is the whole row, both for what moves and for what is passed. The checks come
    // before the single step, so a refused move changes nothing.
    if (direction == 0) return;
    TPooledFragment block(CopySelectionOrCaretParagraph());
    const bool selected = HasSelection();
    bool inTable = false;
    if (selected && IsSelectionInOneTable()) {
        inTable = true;
        for (int32_t r = 0; r < block->GetCount(); ++r) {
            TDocRange& range = block->GetItem(r);
            TDocRange row;
            // A range is widened to the row when it lies within one; a range reaching past the row
            // stays as it is.
            if (GetRowRange(range.Start.Par, row) && row.Start.Par <= range.End.Par &&
                range.End.Par <= row.End.Par)
                range = row;
        }
    } else if (!selected && InTable(*this, Caret.Par)) {
        TDocRange row;
        if (GetRowRange(Caret.Par, row)) {
            inTable = true;
            block->SetSingle(row.Start.Par, row.Start.Offset, row.End.Par, row.End.Offset);
        }
    }
    // Widening can leave the same row in several ranges, while more than one range after this call
    // is refused below.
    NormalizeFragment(*block);
    const TDocRange range = block->GetItem(0);
    const int32_t story = GetStoryOfParagraph(range.Start.Par);
    if (story == 1 || story == 2) {
        ShowInfoMessage(MsgMoveNotInNotes);
        return;
    }
    if (block->GetCount() > 1) {
        ShowInfoMessage(inTable ? MsgMoveNotOnTables : MsgMoveNotOnMultipleSelection);
        return;
    }
    const int32_t first = range.Start.Par;
    int32_t last = range.End.Par;
    // A selection that ends at the start of a paragraph does not take that paragraph.
    if (last > first && range.End.Offset == 0) --last;
    const int32_t storyFirst = GetStoryFirstParagraph(story);
    const int32_t storyLast = GetStoryLastParagraph(story);
    int32_t destination = -1;
    if (direction < 0) {
        if (first <= storyFirst) return;
        // Moving the story's last paragraph up would leave the paragraph above it in last place. A
        // table row or a section break may not end up there, so this and the next test stop the
        // move.
        if (last >= storyLast && InTable(*this, first - 1)) return;
        if (EndsSection(*this, first - 1) && last >= storyLast) return;
        destination = first - 1;
        TDocRange row;
        if (InTable(*this, destination) && GetRowRange(destination, row))
            destination = row.Start.Par;
    } else {
        if (last + 1 > storyLast) return;
        // The same rule for moving down: with one paragraph left below, a table row or section
        // break would become the story's last.
        if (InTable(*this, last) && last + 2 > storyLast) return;
        if (EndsSection(*this, last) && last + 1 == storyLast) return;
        // The destination is counted before the move and names the paragraph the block goes in
        // front of. last + 1 would be where the block already is, so passing one paragraph takes
        // last + 2.
        destination = last + 2;
        TDocRange row;
        if (InTable(*this, last + 1) && GetRowRange(last + 1, row)) destination = row.End.Par + 1;
        destination = std::min(destination, storyLast + 1);
    }
    const int32_t count = last - first + 1;
    AddMoveParsStep(first, last, destination, 0);
    // Moving 3 to 4 down past 5 has destination 6; taking out the two paragraphs lowers that to 4,
    // so the block ends at 4 to 5. Moving up to 2 needs no correction.
    const int32_t newFirst = destination < first ? destination : destination - count;
    const int32_t newLast = newFirst + count - 1;
    if (inTable || selected) {
        const TDocPosition start{newFirst, 0, 0, 0};
        const TDocPosition end{newLast, TextEnd(*this, newLast), 0, 0};
        SelectInPostActions(*this, start, end);
        GetPostActions().Caret = direction < 0 ? start : end;
        Caret = GetPostActions().Caret;
    } else {
        GetPostActions().Selection->Clear();
        // A lone paragraph keeps the caret at its offset in the text, at most just before the end
        // mark.
        const int32_t offset = std::min(Caret.Offset, TextEnd(*this, newFirst));
        Caret = {newFirst, offset, 0, 0};
        GetPostActions().Caret = Caret;
    }
    // A row moved away from a vertical merge or from the header rows, or into another
    // table, leaves tables the rest of the program cannot take: the tables at the old place
    // and at the new one are put right, the later ones first so that rows one of them loses
    // do not move the others.
    std::set<int32_t> tables;
    // These are the edges of the old place and of the new one. Several can lie in the same table,
    // which the set holds once under its first paragraph.
    for (const int32_t p : {first - 1, first, last + 1, newFirst, newLast}) {
        TDocRange table;
        if (p >= storyFirst && p <= GetStoryLastParagraph(story) && InTable(*this, p) &&
            GetTableRange(p, table))
            tables.insert(table.Start.Par);
    }
    for (auto it = tables.rbegin(); it != tables.rend(); ++it)
        NormalizeTable(*it);
}

// ---- single steps for other commands ----

void TDoc::AddMoveParsStep(int32_t first, int32_t last, int32_t destination, uint8_t fieldMarks) {
    // A destination inside the block is refused, as are numbers outside the document;
    // ParagraphCount() itself is valid and means the end. Refused calls do nothing and report
    // nothing.
    if (first < 0 || last < first || last >= ParagraphCount() || destination < 0 ||
        destination > ParagraphCount() || (destination > first && destination <= last))
        return;
    auto step = std::make_unique<TMoveParsOperation>(this, first, last - first + 1, destination);
    step->FieldMarks = fieldMarks;
    step->Redo();
    AddSubOperation(std::move(step));
}

// Replaces one character code in place, so no offset or paragraph number shifts. A position
// outside the text does nothing.
void TDoc::AddFastReplaceStep(int32_t paragraph, int32_t offset, uint8_t code) {
    const TPar* p = GetParagraph(paragraph);
    if (!p || offset < 0 || offset >= p->CharCount()) return;
    auto step = std::make_unique<TFastReplaceTextOperation2>(this, paragraph, offset, code);
    step->Redo();
    AddSubOperation(std::move(step));
}

// ---- the table's commands ----

void JoinParagraphsCommand(TDoc& doc, const TOpParams& p) {
    const TDocPosition* first = p.Get<TDocPosition>(0);
    const TDocPosition* last = p.Get<TDocPosition>(1);
    if (first && last) doc.JoinParagraphs(first->Par, last->Par);
}

// The bounds span the whole fragment, so paragraphs lying between separate ranges are split as
// well.
void SplitParagraphsCommand(TDoc& doc, const TOpParams& p) {
    const TCompoundFragment* fragment = p.Get<TCompoundFragment>(0);
    if (!fragment) return;
    TDocRange bounds;
    fragment->GetBounds(bounds);
    doc.SplitParagraphs(bounds.Start.Par, bounds.End.Par);
}

void SortParagraphsCommand(TDoc& doc, const TOpParams& p) {
    if (const TDocRange* range = p.Get<TDocRange>(0))
        doc.SortParagraphs(range->Start.Par, range->End.Par,
                           static_cast<uint8_t>(p.Int(1, 0) != 0 ? 1 : 0));
}

// A missing direction reads as 0, which MoveParagraphs ignores.
void MoveParagraphsCommand(TDoc& doc, const TOpParams& p) {
    doc.MoveParagraphs(static_cast<int32_t>(p.Int(0, 0)));
}

} // namespace vel
