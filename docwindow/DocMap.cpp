/*
 * Keeps the state of an outline of headings and turns actions on its rows into document changes.
 * Items are indexed in document order, while rows are the item indexes VisibleRows lets through,
 * so a row number must be translated before it is used as an item. CollectSelectedItems widens the
 * selection by what collapsed headings hide, and the moving, level, delete and select functions
 * work on its result. Items store paragraph numbers that these operations do not update, so the
 * list has to be rebuilt after a change that shifts paragraphs.
 */
#include "docwindow/DocMap.h"

#include "core/Languages.h"
#include "engine/layout/Box.h"
#include "engine/layout/Line.h"
#include "engine/model/CompoundFragment.h"
#include "engine/model/DocHelpers.h"
#include "engine/model/Document.h"
#include "engine/model/DocumentFlags.h"
#include "engine/model/Field.h"
#include "engine/model/Paragraph.h"
#include "engine/model/RunBuffer.h"
#include "engine/model/Section.h"
#include "engine/model/StyleSheet.h"
#include "engine/ops/Operation.h"
#include "engine/ops/OwnOperation.h"
#include "engine/ops/Perform.h"
#include "engine/ops/TableOfContents.h"
#include "engine/ops/UndoSteps.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace vel {

namespace {

// The three flags share the byte State[0], so each setter must leave the other bits alone.
constexpr uint8_t kMapCollapsed = 1, kMapSelected = 2, kMapMarked = 4;
// Headings have the levels 0 to 8; 9 is what ConvertSelectedToBody passes for ordinary text.
constexpr int32_t kMapBodyLevel = 9;

bool MapItemShown(const TDocMapItem& item, int32_t shownLevels) {
    // shownLevels is the deepest level shown, not a count: 2 shows the levels 0, 1 and 2.
    return item.Level <= shownLevels;
}

// The caret and selection as they were, for after the operation.
void KeepCaretAndSelection(TDoc& doc, const TDocPosition& caret, const TCompoundFragment& sel) {
    doc.Caret = caret;
    doc.Selection->Assign(sel);
    // The post actions get the same values as the document, so that they do not bring back a caret
    // or selection set during the operation.
    TPostActions& post = doc.GetPostActions();
    post.Caret = caret;
    post.Selection->Assign(sel);
}

bool HasHeadingStyle(const TDoc& doc, const TPar& p) {
    const TStyle* style = doc.Styles ? doc.Styles->Get(p.Format[paStyle]) : nullptr;
    return style && style->IsHeading();
}

// A paragraph that starts a row of its own and so ends the body of the heading before it:
// a heading-styled paragraph or one whose outline level shows in the map.
bool EndsMapBody(const TDoc& doc, int32_t paragraph, int32_t shownLevels) {
    const TPar* p = doc.GetParagraph(paragraph);
    // A paragraph that does not exist ends the body too, so the walk cannot run on past the text.
    if (!p) return true;
    // The style counts at any level, even one the map does not show. A body therefore stops before
    // a deeper heading, which moves along only if it is collected as an item itself.
    return HasHeadingStyle(doc, *p) || p->Format[paOutlineLevel] <= shownLevels;
}

// The end (one past the last paragraph) of the heading's body: tables are passed whole.
int32_t MapBodyEnd(const TDoc& doc, int32_t heading, int32_t shownLevels) {
    const int32_t end = doc.GetStoryLastParagraph(0) + 1;
    int32_t p = heading + 1;
    while (p < end) {
        TDocRange table;
        if (InTable(doc, p) && doc.GetTableRange(p, table)) {
            // At least one paragraph is passed each time, so the loop advances whatever range the
            // table reports. With heading 4, text 5, a table from 6 to 9 and heading 10 the answer
            // is 10, and headings inside the table do not end the body.
            p = std::max(p + 1, table.End.Par + 1);
            continue;
        }
        if (EndsMapBody(doc, p, shownLevels)) break;
        ++p;
    }
    return std::min(p, end);
}

// Paragraph numbers shift with each move and insertion, so MoveBlocks remembers the objects and
// looks up their numbers here afterwards.
int32_t IndexOfPar(const TDoc& doc, const TPar* par) {
    for (int32_t i = 0; i < doc.ParagraphCount(); ++i)
        if (doc.GetParagraph(i) == par) return i;
    return -1;
}

uint8_t LastCharOf(const TPar& p) {
    const int32_t n = p.CharCount();
    return n > 0 ? p.Companion.Bytes()[n - 1] : 0;
}

// A block that ends its section but does not begin it leaves the section break where it is:
// the section keeps its place and its page settings, and the text dropped elsewhere takes
// the settings there. A block that is its section's whole text takes the break along.
bool LeavesSectionEndBehind(TDoc& doc, int32_t first, int32_t count) {
    const TPar* last = doc.GetParagraph(first + count - 1);
    if (!last || LastCharOf(*last) != scSectionBreak) return false;
    const TSection* section = doc.GetSectionOfParagraph(first + count - 1);
    // A block starting at the section's first paragraph is the whole section and answers false.
    return section && first > section->FirstParagraph;
}

// The block's last paragraph gives its section break to an empty paragraph of its own after
// it; that paragraph is returned.
const TPar* SplitOffSectionEnd(TDoc& doc, int32_t last) {
    const TPar* p = doc.GetParagraph(last);
    // The new mark goes in just before the break, the paragraph's last character. The text then
    // ends in the new mark, and the break sits alone in paragraph last + 1.
    const TDocPosition at{last, std::max(0, p->CharCount() - 1), 0, 0};
    doc.ComputeInsertionFormat(at, true); // the new mark in the format of the text there
    TMemory mark;
    mark.AppendByte('\r');
    doc.InsertPlainText(mark, at, 0);
    return doc.GetParagraph(last + 1);
}

// The paragraph before the break left behind takes it, so that the section ends where its
// text now ends; after a table the empty paragraph stays, as a break cannot end a row.
void JoinSectionEnd(TDoc& doc, const TPar* end) {
    const int32_t at = IndexOfPar(doc, end);
    const TPar* before = at > 0 ? doc.GetParagraph(at - 1) : nullptr;
    // The join needs an ordinary paragraph mark to remove. If another section break or a table row
    // now stands before it, the empty paragraph stays.
    if (!before || LastCharOf(*before) != scParagraphMark || InTable(doc, at - 1)) return;
    // Deleting from the mark of the paragraph before up to the start of this one merges the two,
    // and the break becomes the end of the merged paragraph.
    doc.DeleteText(nullptr, {at - 1, before->CharCount() - 1, 0, 0}, {at, 0, 0, 0}, 0);
}

} // namespace

// ---- state ----

bool IsCollapsed(const TDocMapItem& item) {
    return (item.State[0] & kMapCollapsed) != 0;
}
void SetCollapsed(TDocMapItem& item, bool on) {
    item.State[0] =
        static_cast<uint8_t>(on ? item.State[0] | kMapCollapsed : item.State[0] & ~kMapCollapsed);
}
bool IsSelected(const TDocMapItem& item) {
    return (item.State[0] & kMapSelected) != 0;
}
void SetSelected(TDocMapItem& item, bool on) {
    item.State[0] =
        static_cast<uint8_t>(on ? item.State[0] | kMapSelected : item.State[0] & ~kMapSelected);
}
int32_t CurrentItem(const TDocMapList& list) {
    // The answer is the item's index, not its row; -1 means no item is marked.
    for (size_t i = 0; i < list.Items.size(); ++i)
        if (list.Items[i].State[0] & kMapMarked) return static_cast<int32_t>(i);
    return -1;
}
void SetCurrentItem(TDocMapList& list, int32_t index) {
    // All items are visited, so at most one stays marked; an index of -1 clears the mark
    // everywhere.
    for (size_t i = 0; i < list.Items.size(); ++i) {
        uint8_t& s = list.Items[i].State[0];
        s = static_cast<uint8_t>(static_cast<int32_t>(i) == index ? s | kMapMarked
                                                                  : s & ~kMapMarked);
    }
}
int32_t TopIndex(const TDocMapList& list) {
    return static_cast<int32_t>(list.Words[0]);
}
void SetTopIndex(TDocMapList& list, int32_t top) {
    // The words are unsigned, so a negative position is raised to 0 before it is stored.
    list.Words[0] = static_cast<uint32_t>(std::max(0, top));
}
int32_t HorzPos(const TDocMapList& list) {
    return static_cast<int32_t>(list.Words[1]);
}
void SetHorzPos(TDocMapList& list, int32_t pos) {
    list.Words[1] = static_cast<uint32_t>(std::max(0, pos));
}
int32_t SelectedCount(const TDocMapList& list) {
    return static_cast<int32_t>(std::count_if(list.Items.begin(), list.Items.end(),
                                              [](const TDocMapItem& i) { return IsSelected(i); }));
}
void ClearSelection(TDocMapList& list) {
    for (TDocMapItem& item : list.Items)
        SetSelected(item, false);
}
int32_t IndexOfParagraph(const TDocMapList& list, const void* paragraph) {
    // The object is compared, not the paragraph number, so an item is found again even when its
    // number has changed.
    for (size_t i = 0; i < list.Items.size(); ++i)
        if (list.Items[i].ParagraphObject == paragraph) return static_cast<int32_t>(i);
    return -1;
}

// ---- rows and arrangement ----

int32_t FindHeadingAt(const TDocMapList& list, int32_t paragraph, int32_t shownLevels) {
    if (list.Items.empty()) return -1;
    // Text before the first heading belongs to item 0 if that one is shown. With headings at
    // paragraphs 3, 10 and 20, paragraph 12 gives item 1 and paragraph 1 gives item 0. The loop
    // stops at the first later heading and so needs the items in document order.
    int32_t found = MapItemShown(list.Items[0], shownLevels) ? 0 : -1;
    for (size_t i = 1; i < list.Items.size() && list.Items[i].Paragraph <= paragraph; ++i)
        if (MapItemShown(list.Items[i], shownLevels)) found = static_cast<int32_t>(i);
    return found;
}

std::vector<int32_t> VisibleRows(const TDocMapList& list, int32_t shownLevels) {
    std::vector<int32_t> rows;
    const size_t n = list.Items.size();
    for (size_t i = 0; i < n;) {
        const TDocMapItem& item = list.Items[i];
        // An item too deep to show is passed before its collapsed flag is looked at, so a hidden
        // item cannot hide others.
        if (!MapItemShown(item, shownLevels)) {
            ++i;
            continue;
        }
        rows.push_back(static_cast<int32_t>(i));
        ++i;
        // Everything deeper that follows a collapsed item is skipped, up to the next item of its
        // own level or higher.
        if (IsCollapsed(item))
            while (i < n && list.Items[i].Level > item.Level)
                ++i;
    }
    return rows;
}

TDocMapArrangement ArrangeItems(TDocMapList& list, int32_t item, int32_t shownLevels,
                                int32_t pageRows, bool fromRefresh) {
    TDocMapArrangement a;
    const int32_t n = static_cast<int32_t>(list.Items.size());
    int32_t mark = n == 0 ? -1 : std::clamp(item, -1, n - 1);
    // An item inside collapsed headings has no row, so the mark climbs to the outermost collapsed
    // one. With levels 0, 1 and 2 and the first two collapsed, item 2 passes the mark to item 1
    // and then to item 0.
    if (mark >= 0 && list.Items[mark].Level > 0) {
        int32_t level = list.Items[mark].Level;
        for (int32_t i = mark - 1; i >= 0 && level > 0; --i) {
            if (list.Items[i].Level >= level) continue;
            level = list.Items[i].Level;
            if (IsCollapsed(list.Items[i])) mark = i;
        }
    }
    SetCurrentItem(list, mark);
    a.Mark = mark;
    a.Rows = VisibleRows(list, shownLevels);
    const int32_t rows = static_cast<int32_t>(a.Rows.size());
    const int32_t page = std::max(1, pageRows);
    int32_t top = TopIndex(list);
    if (mark >= 0) {
        top = std::min(top, rows - 1);
        // Scrolling goes only as far as needed: if each item has its row and the top is 9, a mark
        // at 6 makes the top 6.
        while (top > 0 && a.Rows[top] > mark)
            --top;
        while (top < std::max(0, rows - page) && a.Rows[std::min(rows - 1, top + page - 1)] < mark)
            ++top;
        // With nothing selected, the marked item is selected. On a refresh a single selected item
        // follows the mark, while a selection of several is the user's own and stays.
        const int32_t selected = SelectedCount(list);
        if (selected == 0) {
            SetSelected(list.Items[mark], true);
        } else if (selected == 1 && fromRefresh) {
            ClearSelection(list);
            SetSelected(list.Items[mark], true);
        }
    }
    // The last page stays full: 20 rows with 5 to a page allow a top of 15 at most.
    top = std::clamp(top, 0, std::max(0, rows - page));
    SetTopIndex(list, top);
    a.TopIndex = top;
    return a;
}

std::vector<int32_t> CollectSelectedItems(const TDocMapList& list, int32_t shownLevels) {
    std::vector<int32_t> out;
    const int32_t n = static_cast<int32_t>(list.Items.size());
    for (int32_t i = 0; i < n; ++i) {
        const TDocMapItem& item = list.Items[i];
        if (!IsSelected(item)) continue;
        out.push_back(i);
        // Deeper items follow only a heading that is really shown collapsed, the same rule as in
        // VisibleRows.
        if (!IsCollapsed(item) || !MapItemShown(item, shownLevels)) continue;
        int32_t j = i + 1;
        for (; j < n && list.Items[j].Level > item.Level; ++j)
            out.push_back(j);
        // The loop goes on behind the hidden items, so one that is selected itself is not
        // collected twice.
        i = j - 1;
    }
    return out;
}

// ---- the move drag ----

std::vector<TParBlock> DragBlocks(const TDoc& doc, const TDocMapList& list,
                                  const std::vector<int32_t>& items, int32_t shownLevels) {
    std::vector<TParBlock> blocks;
    const int32_t mainEnd = doc.GetStoryLastParagraph(0) + 1;
    for (int32_t index : items) {
        if (index < 0 || index >= static_cast<int32_t>(list.Items.size())) continue;
        const int32_t e = list.Items[index].Paragraph;
        // Headings outside the main text or inside a table cannot be moved as blocks and are
        // passed over.
        if (e < 0 || e >= mainEnd || InTable(doc, e)) continue;
        const int32_t f = MapBodyEnd(doc, e, shownLevels);
        // A heading already covered by the block before it moves along with that block. The
        // comparison with the last block alone suffices because the items come in ascending order.
        if (!blocks.empty() && e < blocks.back().First + blocks.back().Count) continue;
        blocks.push_back({e, f - e});
    }
    return blocks;
}

int32_t DropTarget(const TDoc& doc, const TDocMapList& list, const std::vector<int32_t>& rows,
                   int32_t dropRow) {
    // A drop below the last row means the end of the main text, given as one past its last
    // paragraph.
    if (dropRow < 0 || dropRow >= static_cast<int32_t>(rows.size()))
        return doc.GetStoryLastParagraph(0) + 1;
    int32_t t = list.Items[rows[dropRow]].Paragraph;
    TDocRange table;
    // A heading in a table stands for the whole table, so dropped blocks land before it and do not
    // split it.
    if (InTable(doc, t) && doc.GetTableRange(t, table)) t = table.Start.Par;
    return t;
}

bool MoveBlocks(TDoc& doc, std::vector<TParBlock> blocks, int32_t target) {
    // A target strictly inside a block is refused; its first paragraph and the place just behind
    // it are allowed.
    for (const TParBlock& b : blocks)
        if (b.First < target && target < b.First + b.Count) return false;
    return RunOwnOperation(doc, unDragDrop, [&] {
        int32_t t = target;
        const TPar* first = nullptr;
        std::vector<const TPar*> sectionEnds;
        for (size_t k = 0; k < blocks.size(); ++k) {
            const int32_t e = blocks[k].First, c = blocks[k].Count, f = e + c;
            if (c <= 0) continue;
            // This block already touches the target and stays where it is. The target moves behind
            // it, so the next blocks follow in their order.
            if (e <= t && t <= f) {
                t = f;
                continue;
            }
            if (LeavesSectionEndBehind(doc, e, c)) {
                sectionEnds.push_back(SplitOffSectionEnd(doc, f - 1));
                // The split added a paragraph at f, so later blocks and a target from there on
                // move down by one.
                for (size_t j = k + 1; j < blocks.size(); ++j)
                    if (blocks[j].First >= f) ++blocks[j].First;
                if (t >= f) ++t;
            }
            doc.AddSubOperation([&] {
                // The step is carried out before it is handed over, so what is recorded has
                // already happened to the document.
                auto step = std::make_unique<TMoveParsOperation>(&doc, e, c, t);
                step->Redo();
                return step;
            }());
            // A block moved down closes the gap it left: it lands at t - c, and later blocks
            // before the target move up by c. With blocks 2 to 4 and 8 and target 12, the first
            // lands at 9 and the second is then found at 5. A block moved up pushes the target on
            // by its length instead.
            if (f < t) {
                if (!first) first = doc.GetParagraph(t - c);
                for (size_t j = k + 1; j < blocks.size(); ++j)
                    if (blocks[j].First < t) blocks[j].First -= c;
            } else {
                if (!first) first = doc.GetParagraph(t);
                t += c;
            }
        }
        if (!first) return;
        // The joins wait until all blocks have moved, since only then is it settled which text
        // stands before each break.
        for (const TPar* end : sectionEnds)
            JoinSectionEnd(doc, end);
        // The main text keeps an ordinary last paragraph after a moved section end.
        const int32_t last = doc.GetStoryLastParagraph(0);
        const TPar* lastPar = doc.GetParagraph(last);
        if (lastPar && LastCharOf(*lastPar) == scSectionBreak) {
            TMemory mark;
            mark.AppendByte('\r');
            doc.InsertPlainText(mark, {last, 0, 0, 0}, 0);
            // The inserted mark made an empty paragraph before the one with the break. Moving the
            // latter up by one swaps them, and the empty paragraph becomes the last.
            auto step = std::make_unique<TMoveParsOperation>(&doc, last + 1, 1, last);
            step->Redo();
            doc.AddSubOperation(std::move(step));
        }
        // The caret goes to the start of the first block that was moved, found by its object
        // because later steps may have shifted it.
        const int32_t at = IndexOfPar(doc, first);
        doc.Caret = {std::max(0, at), 0, 0, 0};
        doc.Selection->Clear();
        TPostActions& post = doc.GetPostActions();
        post.Caret = doc.Caret;
        post.Selection->Clear();
    });
}

bool DropSelectedHeadings(TDoc& doc, const TDocMapList& list, int32_t shownLevels,
                          int32_t dropRow) {
    const std::vector<TParBlock> blocks =
        DragBlocks(doc, list, CollectSelectedItems(list, shownLevels), shownLevels);
    if (blocks.empty()) return false;
    return MoveBlocks(doc, blocks, DropTarget(doc, list, VisibleRows(list, shownLevels), dropRow));
}

// ---- levels ----

TLevelTravel LevelTravel(const TDocMapList& list, const std::vector<int32_t>& items,
                         int32_t shownLevels) {
    TLevelTravel r;
    if (items.empty()) return r;
    int32_t smallest = 8, room = 8;
    for (int32_t i : items) {
        const int32_t level = list.Items[i].Level;
        // The item with the least room limits them all. Levels 1 and 2 with shownLevels 4 give
        // Left -1 and Right 2. An item already too deep to show may go down to level 8.
        smallest = std::min(smallest, level);
        room = std::min(room, level > shownLevels ? 8 - level : shownLevels - level);
    }
    r.Left = -smallest;
    r.Right = std::max(0, room);
    return r;
}

int32_t LevelsForTravel(int32_t pixels, int32_t indent, const TLevelTravel& range) {
    if (indent <= 0) return 0;
    // Rounding is done on the distance without its sign, so both directions behave alike: with an
    // indent of 20, 29 pixels make one level and 30 make two, to the left as well.
    const int32_t magnitude = (std::abs(pixels) + indent / 2) / indent;
    return std::clamp(pixels < 0 ? -magnitude : magnitude, range.Left, range.Right);
}

bool ApplyLevels(TDoc& doc, const TDocMapList& list, const std::vector<int32_t>& items,
                 int32_t delta, uint8_t undoName) {
    if (delta == 0 || items.empty()) return false;
    const TDocPosition caret = doc.Caret;
    TCompoundFragment selection;
    selection.Assign(*doc.Selection);
    return RunOwnOperation(doc, undoName, [&] {
        for (int32_t i : items) {
            const TDocMapItem& item = list.Items[i];
            // Each level is clamped on its own, so a delta too large for some items would flatten
            // their differences; callers that must keep them check the range first.
            const int32_t level = std::clamp(item.Level + delta, 0, 8);
            if (level != item.Level) SetHeadingLevel(doc, item.Paragraph, item.Paragraph, level);
        }
        KeepCaretAndSelection(doc, caret, selection);
    });
}

bool CanShiftLevels(const TDocMapList& list, int32_t delta, int32_t shownLevels) {
    const std::vector<int32_t> items = CollectSelectedItems(list, shownLevels);
    if (items.empty()) return false;
    for (int32_t i : items) {
        // The shift is all or nothing: one item leaving the range from 0 to shownLevels forbids
        // it, including items hidden under a collapsed heading.
        const int32_t level = list.Items[i].Level + delta;
        if (level < 0 || level > shownLevels) return false;
    }
    return true;
}

bool ApplyShiftedLevels(TDoc& doc, const TDocMapList& list, int32_t delta, int32_t shownLevels) {
    if (!CanShiftLevels(list, delta, shownLevels)) return false;
    return ApplyLevels(doc, list, CollectSelectedItems(list, shownLevels), delta,
                       unFormatParagraph);
}

bool ConvertSelectedToBody(TDoc& doc, const TDocMapList& list, int32_t shownLevels) {
    const std::vector<int32_t> items = CollectSelectedItems(list, shownLevels);
    if (items.empty()) return false;
    // Caret and selection are copied before the operation begins, as the level changes may alter
    // them.
    const TDocPosition caret = doc.Caret;
    TCompoundFragment selection;
    selection.Assign(*doc.Selection);
    return RunOwnOperation(doc, unFormatParagraph, [&] {
        for (int32_t i : items)
            SetHeadingLevel(doc, list.Items[i].Paragraph, list.Items[i].Paragraph, kMapBodyLevel);
        KeepCaretAndSelection(doc, caret, selection);
    });
}

// ---- commands on the selection ----

void GetSelectionFragment(const TDoc& doc, const TDocMapList& list, int32_t shownLevels,
                          bool withBody, TCompoundFragment& out) {
    out.Clear();
    out.SetCount(0);
    const int32_t mainEnd = doc.GetStoryLastParagraph(0) + 1;
    for (int32_t i : CollectSelectedItems(list, shownLevels)) {
        const int32_t first = list.Items[i].Paragraph;
        if (first < 0 || first >= mainEnd) continue;
        // The body's end is one past its last paragraph, hence the - 1. A heading without a body
        // gives just itself.
        const int32_t last = withBody ? MapBodyEnd(doc, first, shownLevels) - 1 : first;
        for (int32_t p = first; p <= last; ++p) {
            const TPar* par = doc.GetParagraph(p);
            // Each paragraph gets a range of its own, from its start to behind its last character,
            // so its mark is included.
            TDocRange range{};
            range.Start = {p, 0, 0, 0};
            range.End = {p, par ? par->CharCount() : 0, 0, 0};
            out.Insert(out.GetCount(), range);
        }
    }
    if (out.GetCount() > 0) doc.NormalizeFragment(out);
}

bool DeleteSelected(TDoc& doc, const TDocMapList& list, int32_t shownLevels, bool withBody) {
    TCompoundFragment fragment;
    GetSelectionFragment(doc, list, shownLevels, withBody, fragment);
    if (fragment.GetCount() == 0) return false;
    TDocRange bounds;
    fragment.GetBounds(bounds);
    uint16_t flags = 0;
    // The parameters go in as addresses of local variables, in the order fragment, start, end and
    // flags. Any result other than Done is reported as false.
    return doc.Perform(otDeleteText, {&fragment, &bounds.Start, &bounds.End, &flags}) ==
           TPerformResult::Done;
}

bool SelectInDocument(TDoc& doc, const TDocMapList& list, int32_t shownLevels, bool withBody) {
    TCompoundFragment fragment;
    GetSelectionFragment(doc, list, shownLevels, withBody, fragment);
    if (fragment.GetCount() == 0) return false;
    doc.Selection->Assign(fragment);
    doc.UpdateSelectionFormat();
    TDocRange bounds;
    fragment.GetBounds(bounds);
    // The caret goes to the start of the selected range, which can lie far from where it was.
    doc.Caret = bounds.Start;
    return true;
}

std::string CopyOutlineText(const TDocMapList& list, int32_t shownLevels) {
    const std::vector<int32_t> rows = VisibleRows(list, shownLevels);
    if (rows.empty()) return WideToUtf8(kNoHeadingText);
    std::u16string text;
    for (size_t r = 0; r < rows.size(); ++r) {
        if (r) text += u"\r\n";
        const TDocMapItem& item = list.Items[rows[r]];
        // One tab stands for each level, so a heading of level 2 begins with two. Headings hidden
        // under a collapsed one are left out, as the text follows the visible rows.
        text.append(item.Level, u'\t');
        text += item.Text;
    }
    return WideToUtf8(text);
}

int32_t DocMapReferenceParagraph(const TDoc& doc) {
    const int32_t lastMain = std::max(0, doc.StoryCounts[0] - 1);
    if (doc.EditedHeaderFooter) {
        // While a header or footer is edited, the first main text line on that page stands in for
        // the caret, whose own paragraph is not in the main text.
        const int32_t index = doc.EditedPage;
        if (index >= 0 && index < static_cast<int32_t>(doc.Pages.size()))
            if (const TLine* line = doc.Pages[static_cast<size_t>(index)]->FirstLine(1 << akMain);
                line && line->Paragraph)
                return line->Paragraph->Index;
        return lastMain;
    }
    const int32_t story = doc.GetStoryOfParagraph(doc.Caret.Par);
    if (story == 0) return doc.Caret.Par;
    if (story == 1 || story == 2) {
        // For a caret in a footnote or endnote the paragraph holding the note's reference counts,
        // so the map marks the heading under which the note was placed.
        const TField* note = doc.FindFieldAt(doc.Caret, nullptr, nullptr, 255, fkNote);
        TDocRange reference{};
        if (note && note->Reference && doc.GetFieldRange(note->Reference, reference))
            return reference.Start.Par;
    }
    return lastMain;
}

} // namespace vel
