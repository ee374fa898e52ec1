// Flowing paragraphs and lines into boxes: boxes start with no height and grow as lines go
// in; the flow stops where a box cannot grow further, at a break, or where a keep rule moves
// text on, and leaves the rest of the range to the caller's next box.

#include "engine/layout/Flow.h"
#include "engine/layout/ViewGeometry.h"

#include "engine/layout/Line.h"
#include "engine/model/CompoundFragment.h"
#include "engine/model/Document.h"
#include "engine/model/Field.h"
#include "engine/model/Paragraph.h"
#include "engine/model/RunBuffer.h"
#include "engine/model/TableRow.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace vel {

namespace {

constexpr uint8_t kBreakFlags = frPageBreak | frColumnBreak | frSectionBreak;
constexpr int32_t kAutoSpacing = -20; // space before or after chosen by the context
constexpr int32_t kAutoSpacingTwips = 280;

uint8_t LastCompanion(const TPar& p) {
    return p.CharCount() > 0 ? p.Companion.Bytes()[p.CharCount() - 1] : 0;
}

bool HasLines(const TBox& box) {
    return std::any_of(box.Lines.begin(), box.Lines.end(), [](const TLine* l) { return l; });
}

bool InTable(const TPar& p) {
    return p.Format[paInTable] != 0;
}

// A table paragraph that ends its cell (or is the row-end paragraph).
bool EndsCell(const TPar& p) {
    const uint8_t last = LastCompanion(p);
    return last == scCellEnd || last == scRowEnd;
}

bool HoldsBreak(const TPar& p) {
    const uint8_t* c = p.Companion.Bytes();
    const size_t n = static_cast<size_t>(p.CharCount());
    return std::memchr(c, scPageBreak, n) || std::memchr(c, scColumnBreak, n) ||
           std::memchr(c, scSectionBreak, n);
}

bool SameList(const TPar& a, const TPar& b) {
    return a.Format[paList] != 0 && a.Format[paList] == b.Format[paList];
}

int32_t FullSpacing(int32_t value) {
    return value == kAutoSpacing ? kAutoSpacingTwips : value;
}

// The applied space before and after of a paragraph about to be flowed into a line box.
void ComputeSpacing(const TDoc& doc, const TPar& p, int32_t index, const TBox& lineBox, bool atTop,
                    int32_t& before, int32_t& after) {
    const int32_t story = doc.GetStoryOfParagraph(index);
    const bool inTable = InTable(p);
    const TPar* previous =
        index > doc.GetStoryFirstParagraph(story) ? doc.GetParagraph(index - 1) : nullptr;
    const TPar* next =
        index < doc.GetStoryLastParagraph(story) ? doc.GetParagraph(index + 1) : nullptr;
    // The first (last) paragraph of its story, or of its cell.
    const bool first = !previous || (inTable && (!InTable(*previous) || EndsCell(*previous)));
    const bool last = !next || (inTable && EndsCell(p));
    const bool contextual = p.Format[paContextualSpacing] != 0;

    before = p.Format[paSpaceBefore];
    if (before != 0) {
        if (!inTable && FollowsTable(lineBox)) {
            before = FullSpacing(before);
        } else {
            if (contextual && !first && previous && previous->Format[paStyle] == p.Format[paStyle])
                before = 0;
            else if (before == kAutoSpacing)
                before = !HasLines(lineBox) || (previous && SameList(*previous, p))
                             ? 0
                             : kAutoSpacingTwips;
            if (IsDraft(doc)) {
                if (!first && previous) before = std::max(0, before - previous->AppliedSpaceAfter);
            } else {
                if (HasLines(lineBox)) {
                    const TLine* above = lineBox.LastLine(0);
                    if (above && above->Paragraph)
                        before = std::max(0, before - above->Paragraph->AppliedSpaceAfter);
                }
                // A column that starts by itself does not open with space; one that starts
                // after a page or column break does.
                if (atTop && index != 0 && !inTable && lineBox.Area == akMain &&
                    !p.Format[paPageBreakBefore] && previous && !previous->Lines.empty() &&
                    !previous->Lines.back()->EndsWithPageOrColumnBreak())
                    before = 0;
            }
        }
    }

    after = p.Format[paSpaceAfter];
    if (after != 0) {
        if (!inTable && next && InTable(*next)) {
            after = FullSpacing(after);
        } else if (contextual && !last && next && next->Format[paStyle] == p.Format[paStyle]) {
            after = 0;
        } else if (after == kAutoSpacing) {
            after = last || (next && SameList(*next, p)) ? 0 : kAutoSpacingTwips;
        }
    }
}

// The line of the paragraph that starts at the offset, or the one holding it.
int32_t LineStartingAt(const TPar& p, int32_t offset) {
    const int32_t count = p.LineCount();
    int32_t low = 0, high = count - 1;
    while (low < high) {
        const int32_t middle = (low + high + 1) / 2;
        if (p.Lines[static_cast<size_t>(middle)]->FirstChar <= offset)
            low = middle;
        else
            high = middle - 1;
    }
    return std::max(0, low);
}

bool HasNotes(const TDoc& doc) {
    return doc.StoryCounts[1] > 0 || doc.StoryCounts[2] > 0;
}

// Flows the first pending footnote range into the footnote area of the line box's column;
// true when it was placed whole.
bool FlowFirstPendingFootnote(TPage& page, TBox& lineBox) {
    TBox* area = lineBox.GetArea(akFootnotes);
    TCompoundFragment& pending = *page.PendingFootnotes;
    if (!area || pending.IsEmpty()) return true;
    if (area->Children.empty() && area->HeightTwips() == 0) {
        // Room for the separator line above the first note.
        int32_t granted = 0;
        if (!area->Parent->GrowChild(area, 270, false, granted)) return false;
        area->Padding.Top = 270;
    }
    TDocRange range = pending.GetItem(0);
    const uint8_t result = area->FlowParagraphs(range);
    if (RangeEmpty(range)) {
        if (pending.GetCount() > 1)
            pending.Delete(0);
        else
            pending.Clear();
    } else {
        pending.GetItem(0).Start = range.Start;
    }
    return (result & frRangeDone) != 0;
}

bool LinesIn(const TBox& box, uint8_t areas, int32_t first, int32_t last) {
    if (box.Area != akNone && (box.Area > 7 || !((areas >> box.Area) & 1))) return true;
    for (const TLine* line : box.Lines)
        if (line && line->Paragraph &&
            (line->Paragraph->Index < first || line->Paragraph->Index > last))
            return false;
    for (const TBox* child : box.Children)
        if (!LinesIn(*child, areas, first, last)) return false;
    return true;
}

} // namespace

// ---- helpers shared with the table flow and pagination ----

TPage& PageOf(TBox& box) {
    return static_cast<TPage&>(box.Page ? *box.Page : box);
}

void RestoreTo(TPage& page, TCheckpoint* record) {
    while (!page.Checkpoints.empty() && page.Checkpoints.back().get() != record)
        page.DiscardLastCheckpoint();
    page.RestoreCheckpoint();
}

int32_t LineLayoutWidth(const TDoc& doc, const TPar& paragraph, int32_t widthTwips) {
    int32_t rightIndent = paragraph.Format[paRightIndent];
    if (rightIndent < 0 && IsDraft(doc)) rightIndent = 0;
    const int64_t twips =
        std::clamp<int64_t>(int64_t{widthTwips} - rightIndent, -(1 << 24), 1 << 24);
    return TDoc::TwipsToScreenPixels(DocScaleY(static_cast<int32_t>(twips), nullptr));
}

// ---- growing boxes ----

bool TBox::GrowChild(TBox* child, int32_t wanted, bool force, int32_t& granted) {
    granted = 0;
    if (!child || wanted <= 0) return wanted <= 0;
    if (Document && Document->Flag(flForceGrowth)) force = true;
    const int32_t childHeight = child->HeightTwips();
    int64_t grant = wanted;
    if (int64_t{childHeight} + wanted > child->AvailableHeight) {
        if (!force) return false;
        grant = int64_t{child->AvailableHeight} - childHeight;
        if (grant <= 0) return false;
    }

    // What this box must hold once the child has grown.
    int64_t content = childHeight;
    if (Kind == bkTable) {
        content = child->Bounds.Bottom;
        if (child->Kind == bkCell && child->IsRealCell()) {
            const auto& cell = static_cast<const TCellBox&>(*child);
            if (cell.Row && cell.CellIndex >= 0 && cell.CellIndex < MAX_ROW_CELLS)
                content += cell.Row->BorderWidths[static_cast<size_t>(cell.CellIndex)][bsBottom]
                               .CollapsedWidth /
                           2;
        }
    } else if ((Flags & (bfColumn | bfArea)) || Kind == bkPage) {
        content = 0;
        for (const TBox* c : Children)
            content += c->HeightTwips();
    }
    int64_t need = grant + content + Bounds.Top + Padding.Top + Padding.Bottom - Bounds.Bottom;
    if (Kind == bkCell && IsRealCell()) {
        // The row's height: at least h grows an empty cell by h at once; exactly |h| fixes
        // the cell's height, whatever its lines need.
        const auto& cell = static_cast<const TCellBox&>(*this);
        const int32_t rowHeight = cell.Row ? cell.Row->Format.RowHeight : 0;
        const bool empty = HeightTwips() == 0;
        if (rowHeight < 0)
            need = empty ? -int64_t{rowHeight} : 0;
        else if (rowHeight > 0 && empty)
            need = std::max<int64_t>(need, rowHeight);
    }

    if (need > 0) {
        int32_t boxGranted = 0;
        bool ok = false;
        if (Parent)
            ok = Parent->GrowChild(this,
                                   static_cast<int32_t>(std::min<int64_t>(need, INT32_MAX / 2)),
                                   force, boxGranted);
        if (!ok) {
            if (!force) return false;
            boxGranted = 0;
        }
        grant = std::max<int64_t>(0, grant - std::max<int64_t>(0, need - boxGranted));
    }
    child->Bounds.Bottom += static_cast<int32_t>(grant);
    granted = static_cast<int32_t>(grant);
    return force || grant == wanted;
}

// ---- tree questions of the flow ----

bool TBox::IsAtColumnTop() const {
    if (!IsEmpty()) return false;
    const TBox* column = FindColumn();
    if (!column) return true;
    if (const TBox* region = column->Parent; region && region->Parent)
        for (const TBox* c : region->Parent->Children) {
            if (c == region) break;
            if (c->Flags & bfRegion) return false;
        }
    for (const TBox* b = this; b != column; b = b->Parent) {
        const TBox* parent = b->Parent;
        if (!parent) return false;
        if (b->Kind == bkCell) {
            // A cell is at the top when no cell of the table part starts higher.
            for (const TBox* sibling : parent->Children)
                if (sibling != b && sibling->Kind == bkCell && !(sibling->Flags & bfHiddenCell) &&
                    sibling->Bounds.Top < b->Bounds.Top)
                    return false;
        } else if (parent->Children.empty() || parent->Children.front() != b) {
            return false;
        }
    }
    return true;
}

bool TBox::LinesWithinRange(uint8_t areas, const TDocRange& range) const {
    for (const TBox* child : Children)
        if (!LinesIn(*child, areas, range.Start.Par, range.End.Par)) return false;
    for (const TLine* line : Lines)
        if (line && line->Paragraph &&
            (line->Paragraph->Index < range.Start.Par || line->Paragraph->Index > range.End.Par))
            return false;
    return true;
}

bool IsAtPageFoot(const TBox& lineBox) {
    const TBox* area = lineBox.Parent;
    if (!area || area->Children.empty() || area->Children.back() != &lineBox) return false;
    const TBox* column = area->Parent;
    if (!column || !(column->Flags & bfColumn) || column->Children.back() != area) return false;
    const TBox* region = column->Parent;
    const TBox* page = region ? region->Parent : nullptr;
    if (!page || page->Children.empty()) return false;
    const auto& children = page->Children;
    if (children.back() == region) return true;
    return children.size() >= 2 && children[children.size() - 2] == region &&
           children.back()->Area == akHeaderFooter;
}

bool FollowsTable(const TBox& box) {
    const TBox* area = box.FindTextArea();
    if (!area) return false;
    const uint8_t mask = box.Area <= 7 ? static_cast<uint8_t>(1 << box.Area) : 0;
    const TLine* line = area->LastLine(mask);
    return line && line->Paragraph && InTable(*line->Paragraph);
}

// ---- lines ----

namespace {

// What the steps of one TBox::FlowLines share: the line box, the paragraph, the lines to
// place and the checkpoints the keep rules may go back to.
struct TLineFlow {
    TLineFlow(TBox& box, TPar& paragraph, TDocRange& range)
        : Box(box), Doc(*box.Document), Page(PageOf(box)), P(paragraph), Range(range),
          Origin(range.Start), Index(range.Start.Par), Print(Doc.ViewMode == 0),
          TableParagraph(InTable(paragraph)), AtTop(box.IsAtColumnTop()) {}

    TBox& Box;
    TDoc& Doc;
    TPage& Page;
    TPar& P;
    TDocRange& Range;
    const TDocPosition Origin;
    const int32_t Index;
    const bool Print;
    const bool TableParagraph;
    bool AtTop;
    int32_t LineWidth = 0; // layout units
    int32_t First = 0;     // the lines to place: First..Last of Count
    int32_t Last = 0;
    int32_t Count = 0;
    bool Balancing = false;
    bool WidowControl = false;
    bool KeepTogether = false;
    bool KeepRules = false;
    TCheckpoint* Orphan = nullptr; // before line 0: the whole paragraph may move on
    // Before the second-to-last line: two lines move on together. With one line before it,
    // the orphan rule then takes that line too, so no last line starts a page alone.
    TCheckpoint* Widow = nullptr;
    int32_t WidowLine = -1;
    int32_t Placed = 0;
    bool PlacedLast = false;
    uint8_t Breaks = 0;
};

// A page break before the paragraph, unless the page has no main text yet (inside a table:
// none outside the paragraph's row).
bool BreaksPageBefore(const TLineFlow& flow) {
    if (flow.Box.Area != akMain || !flow.Print || !flow.P.Format[paPageBreakBefore] ||
        !flow.Page.FirstLine(1 << akMain))
        return false;
    if (!flow.TableParagraph || HasLines(flow.Box)) return true;
    TDocRange row;
    return flow.Doc.GetRowRange(flow.Index, row) && !flow.Page.LinesWithinRange(1 << akMain, row);
}

// The paragraph's spacing is settled where the paragraph starts, as its neighbours here ask;
// its lines are built again when that spacing changed or they are out of date.
void PrepareLines(TLineFlow& flow) {
    TPar& p = flow.P;
    const int32_t width = flow.Box.GetTextWidth(p);
    flow.LineWidth = LineLayoutWidth(flow.Doc, p, width);
    if (flow.Range.Start.Offset != 0 && p.HasFlag(pfLinesValid) && !p.Lines.empty()) return;
    int32_t before = p.AppliedSpaceBefore, after = p.AppliedSpaceAfter;
    if (flow.Range.Start.Offset == 0)
        ComputeSpacing(flow.Doc, p, flow.Index, flow.Box, flow.AtTop, before, after);
    if (before != p.AppliedSpaceBefore || after != p.AppliedSpaceAfter ||
        !p.HasFlag(pfLinesValid) || p.Lines.empty()) {
        p.AppliedSpaceBefore = before;
        p.AppliedSpaceAfter = after;
        p.RebuildLines(true, width);
    }
}

// The number marks of a note's paragraph take the text of the note's reference. The note is
// looked up in the field index by its start, not by a walk of every field of the document:
// the notes story of a document with thousands of notes is laid out paragraph by paragraph.
bool SyncNoteNumberMarks(TDoc& doc, TPar& p) {
    const uint8_t* b = p.RunBuffer.Bytes();
    std::vector<TField*> marks;
    for (int32_t o = 0; o < p.RunBuffer.Size;) {
        if (b[o] != 0) {
            o += TextRunLength(b + o, p.RunBuffer.Size - o);
            continue;
        }
        if (RecordCode(b + o) == ccMarkStart) {
            TField* mark = TField::FromHandle(RecordValue(b + o));
            if (mark && mark->Kind == fkNoteNumberMark) marks.push_back(mark);
        }
        o += RECORD_SIZE;
    }
    if (marks.empty()) return false;
    const TDocPosition first{p.Index, 0};
    std::vector<TField*> near;
    doc.CollectFieldsInRange({first, first}, near);
    const auto holder = std::find_if(near.begin(), near.end(), [&](const TField* f) {
        return f->Kind == fkNote && PosInFragment(first, {f->Start, f->End});
    });
    if (holder == near.end()) return false;
    const TField* reference = (*holder)->Reference;
    if (!reference || !reference->IsAutoNumbered()) return false;
    bool changed = false;
    for (TField* mark : marks)
        if (mark->ResultText != reference->ResultText) {
            mark->ResultText = reference->ResultText;
            changed = true;
        }
    return changed;
}

// The lines from the one the range starts in to the one it ends in, broken for this box.
// Numbers that depend on the page come first: notes are numbered where they are placed, and
// a changed number breaks the lines again. The keep rules apply only when printing.
void ChooseLines(TLineFlow& flow) {
    TPar& p = flow.P;
    int32_t first = flow.Range.Start.Offset == 0 ? 0 : LineStartingAt(p, flow.Range.Start.Offset);
    bool renumbered = false;
    if (flow.Box.Area == akFootnotes || flow.Box.Area == akEndnotes) {
        renumbered = SyncNoteNumberMarks(flow.Doc, p);
    } else if (HasNotes(flow.Doc)) {
        int32_t footnote = flow.Page.NextFootnote, endnote = flow.Page.NextEndnote;
        renumbered = p.UpdateNoteNumbers(p.Lines[static_cast<size_t>(first)], footnote, endnote);
    }
    if (renumbered) {
        p.BreakLines(first, flow.LineWidth);
    } else {
        for (int32_t k = first; k < p.LineCount(); ++k) {
            const TLine* line = p.Lines[static_cast<size_t>(k)];
            if (line->AvailableWidth != flow.LineWidth || (line->Flags & lfFitObject)) {
                p.BreakLines(k, flow.LineWidth);
                break;
            }
            // The lines after it are as it is: a paragraph of thousands of lines is not
            // read to its end for every page it fills.
            if (line->Flags & lfSameWidthToEnd) break;
        }
    }

    const int32_t count = p.LineCount();
    first = std::min(first, count - 1);
    int32_t last = count - 1;
    if (flow.Range.End.Par == flow.Index) {
        // The first line that reaches the range's end; the lines' ends grow line by line.
        const auto reaches =
            std::partition_point(p.Lines.begin() + first, p.Lines.end(), [&](const TLine* line) {
                return line->FirstChar + line->CharCount < flow.Range.End.Offset;
            });
        if (reaches != p.Lines.end()) last = static_cast<int32_t>(reaches - p.Lines.begin());
    }
    flow.First = first;
    flow.Last = last;
    flow.Count = count;
    flow.Balancing = flow.Doc.Flag(flBalancingColumns) != 0;
    flow.WidowControl = p.Format[paWidowControl] != 0;
    flow.KeepTogether = p.Format[paKeepTogether] != 0;
    flow.KeepRules = flow.Print && count > 1 && flow.Box.Area <= akEndnotes;
}

// The checkpoints of the keep rules, taken before the line they may move on from.
void SaveKeepCheckpoints(TLineFlow& flow, int32_t i) {
    if (i == 0 && !flow.AtTop && (flow.WidowControl || flow.KeepTogether))
        flow.Orphan = flow.Page.SaveCheckpoint();
    if (i == flow.Count - 2 && flow.WidowControl && !flow.KeepTogether && i >= 1 &&
        flow.Placed > 0 && flow.Last == flow.Count - 1) {
        flow.Widow = flow.Page.SaveCheckpoint();
        flow.WidowLine = i;
    }
}

// Room for the line, growing the box when it lacks some (needed: twips the box's lines take
// with it). A line at the column top or a lone break line is forced in; boxes that must
// hold their text whatever its height take it anyway.
bool LineFits(TLineFlow& flow, const TLine& line, int32_t needed) {
    TBox& box = flow.Box;
    const int32_t room = box.HeightTwips() - box.Padding.Top - box.Padding.Bottom;
    if (needed <= room) return true;
    const bool lone = line.IsLoneBreakLine();
    const bool force = !flow.Balancing && (flow.AtTop || lone);
    int32_t granted = 0;
    if (box.Parent && box.Parent->GrowChild(&box, needed - room, force, granted)) return true;
    const bool forcedCell =
        box.Parent && box.Parent->Kind == bkCell && (box.Parent->Flags & (bfRowEnd | bfHiddenCell));
    bool fits = box.Area == akHeaderFooter || forcedCell || (!flow.Balancing && lone);
    // Only what lies below the text overflows at the page foot, the room that multiple
    // spacing adds there and the space after: the line stays.
    const int32_t below = line.SpaceBelowTextTwips();
    if (!fits && below > 0 && box.Area == akMain && flow.Print && !flow.TableParagraph &&
        !flow.Balancing && IsAtPageFoot(box)) {
        const int32_t without = needed - below;
        const int32_t space = box.HeightTwips() - box.Padding.Top - box.Padding.Bottom;
        fits = without <= space ||
               (box.Parent && box.Parent->GrowChild(&box, without - space, false, granted));
    }
    return fits;
}

// The line goes below the box's lines. A line stands in one box only: should it still be
// listed elsewhere, it leaves.
void TakeLine(TBox& box, TLine& line, int32_t needed) {
    if (TBox* listing = line.Box.Raw(); listing && listing != &box) {
        auto& held = listing->Lines;
        if (line.BoxIndex >= 0 && line.BoxIndex < static_cast<int32_t>(held.size()) &&
            held[static_cast<size_t>(line.BoxIndex)] == &line)
            held[static_cast<size_t>(line.BoxIndex)] = nullptr;
    }
    line.Box = &box;
    line.BoxIndex = static_cast<int32_t>(box.Lines.size());
    box.Lines.push_back(&line);
    line.Top = box.FilledHeight;
    box.FilledHeight = needed;
}

// The placed line's footnotes go to its column's foot with it. When they do not fit the line
// moves on with them (back to noteCheckpoint), except at the column top, where the line stays
// and its notes wait for the next page. False when the line moved on; stopAfter when notes
// are left waiting, so that nothing more is placed on this page.
bool PlaceFootnotes(TLineFlow& flow, const TLine& line, TCheckpoint* noteCheckpoint,
                    bool& stopAfter) {
    TPage& page = flow.Page;
    line.CollectNoteRanges(false, *page.PendingFootnotes);
    TCheckpoint* withLine = flow.AtTop ? page.SaveCheckpoint() : nullptr;
    // Notes of one line whose texts are not adjacent are ranges of their own: every one of
    // them goes with the line, or the line's later notes would end the page early.
    bool placed = FlowFirstPendingFootnote(page, flow.Box);
    while (placed && !page.PendingFootnotes->IsEmpty())
        placed = FlowFirstPendingFootnote(page, flow.Box);
    if (placed) {
        page.NextFootnote = line.FootnoteRef->Number + 1;
    } else if (!withLine) {
        RestoreTo(page, noteCheckpoint);
        page.DiscardCheckpoint(noteCheckpoint);
        --flow.Placed;
        return false;
    } else {
        RestoreTo(page, withLine);
    }
    if (withLine) page.DiscardCheckpoint(withLine);
    stopAfter = !page.PendingFootnotes->IsEmpty();
    return true;
}

// The range moves past the placed line; a break character ending it, or a picture scaled
// to the page, ends the flow after it (column and page breaks only when printing).
void MovePastLine(TLineFlow& flow, const TLine& line, int32_t i) {
    flow.AtTop = false;
    flow.PlacedLast = i == flow.Count - 1;
    if (flow.PlacedLast)
        MakePosition(flow.Index + 1, 0, flow.Range.Start);
    else
        MakePosition(flow.Index, line.FirstChar + line.CharCount, flow.Range.Start);
    const uint8_t c =
        line.CharCount > 0 ? flow.P.Companion.Bytes()[line.FirstChar + line.CharCount - 1] : 0;
    if (c == scSectionBreak) flow.Breaks |= frSectionBreak;
    if (flow.Print && c == scColumnBreak) flow.Breaks |= frColumnBreak;
    if (flow.Print && c == scPageBreak) flow.Breaks |= frPageBreak;
    if (flow.Print && line.IsStandaloneFitObjectLine(&flow.Box)) flow.Breaks |= frPageBreak;
}

// Places line i of the paragraph with its notes; false when the flow ends at it: the line
// did not fit or moved on with its notes, or it ends with a break.
bool PlaceLine(TLineFlow& flow, int32_t i) {
    TPage& page = flow.Page;
    TLine* line = flow.P.Lines[static_cast<size_t>(i)];
    TCheckpoint* noteCheckpoint = nullptr;
    if (flow.Print) {
        // A picture scaled to the page stands on a page of its own.
        if (HasLines(flow.Box) && line->IsStandaloneFitObjectLine(&flow.Box)) {
            flow.Breaks |= frPageBreak;
            return false;
        }
        if (flow.KeepRules) SaveKeepCheckpoints(flow, i);
        if (line->FootnoteRef) noteCheckpoint = page.SaveCheckpoint();
    }

    const int32_t needed = flow.Box.FilledHeight + line->HeightTwips;
    if (!LineFits(flow, *line, needed)) {
        if (noteCheckpoint) page.DiscardCheckpoint(noteCheckpoint);
        return false;
    }
    TakeLine(flow.Box, *line, needed);
    ++flow.Placed;

    bool stopAfter = false;
    if (line->FootnoteRef) {
        if (!flow.Print)
            page.NextFootnote = line->FootnoteRef->Number + 1;
        else if (!PlaceFootnotes(flow, *line, noteCheckpoint, stopAfter))
            return false;
    }
    if (noteCheckpoint) page.DiscardCheckpoint(noteCheckpoint);
    if (line->EndnoteRef) page.NextEndnote = line->EndnoteRef->Number + 1;

    MovePastLine(flow, *line, i);
    return !flow.Breaks && !stopAfter;
}

// Unless a break ended the flow: a last line that would stand alone takes the line before it
// on (widow), and a paragraph that leaves fewer than two lines here, or kept together leaves
// any line behind, moves on whole (orphan).
void ApplyKeepRules(TLineFlow& flow) {
    if (!flow.Breaks) {
        if (flow.Widow && !flow.PlacedLast) {
            RestoreTo(flow.Page, flow.Widow);
            MakePosition(flow.Index, flow.P.Lines[static_cast<size_t>(flow.WidowLine)]->FirstChar,
                         flow.Range.Start);
            flow.Placed = flow.WidowLine - flow.First;
        }
        if (flow.Orphan && (flow.Placed < 2 || (flow.KeepTogether && !flow.PlacedLast))) {
            RestoreTo(flow.Page, flow.Orphan);
            MakePosition(flow.Index, 0, flow.Range.Start);
        }
    }
    if (flow.Widow) flow.Page.DiscardCheckpoint(flow.Widow);
    if (flow.Orphan) flow.Page.DiscardCheckpoint(flow.Orphan);
}

} // namespace

uint8_t TBox::FlowLines(TDocRange& range) {
    TPar* p = Document ? Document->GetParagraph(range.Start.Par) : nullptr;
    if (!p || RangeEmpty(range)) return frPlacedNothing;
    TLineFlow flow(*this, *p, range);
    p->Index = flow.Index;
    if (BreaksPageBefore(flow)) return frPlacedNothing | frPageBreak;
    PrepareLines(flow);
    if (p->Lines.empty()) return frPlacedNothing;
    ChooseLines(flow);
    for (int32_t i = flow.First; i <= flow.Last; ++i)
        if (!PlaceLine(flow, i)) break;
    ApplyKeepRules(flow);

    uint8_t result = flow.Breaks;
    if (ComparePositions(range.Start, flow.Origin) == 0)
        result |= frPlacedNothing;
    else
        result |= RangeEmpty(range) ? frRangeDone : frPartial;
    return result;
}

// ---- paragraphs ----

uint8_t TBox::FlowParagraphs(TDocRange& range) {
    if (!Document) return frPlacedNothing;
    TFlow flow(*this, range);
    return flow.Run();
}

TFlow::TFlow(TBox& box, TDocRange& range)
    : box_(box), range_(range), doc_(*box.Document), page_(PageOf(box)) {}

TFlow::~TFlow() {
    // Every entry is committed or rolled back before the run ends; none outlives it.
    for (const TEntry& e : stack_)
        page_.DiscardCheckpoint(e.Record);
}

void TFlow::Push(uint8_t id) {
    stack_.push_back({page_.SaveCheckpoint(), id, result_, range_.Start});
}

bool TFlow::HasEntry(uint8_t id) const {
    return std::any_of(stack_.begin(), stack_.end(), [&](const TEntry& e) { return e.Id == id; });
}

bool TFlow::RollBack(uint8_t id) {
    if (id == fcKeepChain) chainEnd_ = INT32_MIN;
    auto it =
        std::find_if(stack_.rbegin(), stack_.rend(), [&](const TEntry& e) { return e.Id == id; });
    if (it == stack_.rend()) return false;
    const auto at = std::prev(it.base());
    RestoreTo(page_, at->Record);
    page_.DiscardCheckpoint(at->Record);
    result_ = at->Result;
    range_.Start = at->RangeStart;
    stack_.erase(at, stack_.end());
    return true;
}

void TFlow::Commit(uint8_t id) {
    if (id == fcKeepChain) chainEnd_ = INT32_MIN;
    auto it =
        std::find_if(stack_.rbegin(), stack_.rend(), [&](const TEntry& e) { return e.Id == id; });
    if (it == stack_.rend()) return;
    const auto at = std::prev(it.base());
    page_.DiscardCheckpoint(at->Record);
    stack_.erase(at);
}

bool TFlow::KeepsWithNext(int32_t index) const {
    const TPar* p = doc_.GetParagraph(index);
    if (!p) return false;
    if (!InTable(*p)) return p->Format[paKeepWithNext] != 0 && !HoldsBreak(*p);
    // A table row keeps with the next while its table starts in the draft views, when it is
    // a heading row, or when any of its paragraphs keeps with the next.
    if (IsDraft(doc_) && table_ && (table_->Flags & bfTableStart)) return true;
    if (const TTableRow* row = doc_.GetTableRow(index); row && row->Format.HeadingRow) return true;
    TDocRange row;
    if (!doc_.GetRowRange(index, row)) return false;
    for (int32_t i = row.Start.Par; i <= row.End.Par; ++i)
        if (const TPar* q = doc_.GetParagraph(i); q && q->Format[paKeepWithNext]) return true;
    return false;
}

void TFlow::BeginKeepChain() {
    if (ChainOpen() || range_.Start.Offset != 0 || box_.Area > akEndnotes) return;
    if (!KeepsWithNext(range_.Start.Par)) return;
    chainAtTop_ = box_.IsAtColumnTop();
    int32_t end = range_.Start.Par;
    for (;;) {
        TDocRange row;
        if (const TPar* p = doc_.GetParagraph(end); p && InTable(*p) && doc_.GetRowRange(end, row))
            end = std::max(end, row.End.Par);
        if (end + 1 <= range_.End.Par && KeepsWithNext(end + 1))
            ++end;
        else
            break;
    }
    chainEnd_ = end;
    Push(fcKeepChain);
}

TBox* TFlow::NewChild(TBoxKind kind, uint16_t flags) {
    // As wide as the box with its side padding, below what it holds so far, no height yet.
    TBox* child = TBox::Allocate(&box_, kind);
    child->Flags = flags;
    child->Area = box_.Area;
    const int32_t top =
        box_.Children.empty() ? box_.Padding.Top : box_.Children.back()->Bounds.Bottom;
    child->Bounds = {0, top, box_.Width(), top};
    child->Padding.Left = box_.Padding.Left;
    child->Padding.Right = box_.Padding.Right;
    box_.Children.push_back(child);
    return child;
}

uint8_t TFlow::Run() {
    if (RangeEmpty(range_)) return frRangeDone;
    bool nothing = false;
    while (!RangeEmpty(range_)) {
        const TPar* p = doc_.GetParagraph(range_.Start.Par);
        if (!p) break;
        bool asText = !InTable(*p);
        if (InTable(*p) && box_.Kind != bkCell) {
            const TTableOutcome outcome = FlowTable();
            if (outcome == TTableOutcome::Continue) continue;
            if (outcome != TTableOutcome::Text) {
                nothing = outcome == TTableOutcome::StopNothing;
                break;
            }
            asText = true;
        }
        if (asText) BeginKeepChain();

        TBox* lineBox = box_.Children.empty() ? nullptr : box_.Children.back();
        if (!lineBox || !(lineBox->Flags & bfLineBox)) {
            Push(fcLineBox);
            lineBox = NewChild(bkBox, bfLineBox);
        }
        // The lines of this paragraph only: up to the start of the next one (a paragraph
        // without characters still has its line).
        TDocRange lines = range_;
        if (lines.End.Par != lines.Start.Par) MakePosition(lines.Start.Par + 1, 0, lines.End);
        const uint8_t r = lineBox->FlowLines(lines);
        result_ |= r & kBreakFlags;
        if (r & frPlacedNothing) {
            RollBack(fcLineBox);
            if (chainAtTop_ || (r & frPageBreak))
                Commit(fcKeepChain);
            else
                RollBack(fcKeepChain);
            nothing = true;
            break;
        }
        Commit(fcLineBox);
        range_.Start = lines.Start;

        // The chain holds once the first line after its end is placed.
        if (ChainOpen() && (RangeEmpty(range_) || range_.Start.Par > chainEnd_ + 1 ||
                            (range_.Start.Par == chainEnd_ + 1 && range_.Start.Offset > 0)))
            Commit(fcKeepChain);

        if (r & frPartial) {
            result_ |= frPartial;
            if (ChainOpen() && chainAtTop_)
                Commit(fcKeepChain);
            else
                RollBack(fcKeepChain);
            break;
        }
        result_ = static_cast<uint8_t>((result_ & ~(frPartial | frRangeDone)) |
                                       (RangeEmpty(range_) ? frRangeDone : frPartial));
        if (result_ & kBreakFlags) {
            Commit(fcKeepChain);
            break;
        }
    }
    if (ChainOpen()) Commit(fcKeepChain);
    if (nothing && !(result_ & frPartial)) result_ |= frPlacedNothing;
    return result_;
}

} // namespace vel
