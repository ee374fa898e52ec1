// What the command states ask of the selection beyond the selection model's own queries:
// whether it crosses paragraphs, cells and notes, holds breaks, the rows of a table it
// covers, and the list and table commands' tests.

#include "engine/layout/CommandQueries.h"

#include "engine/model/AutoList.h"
#include "engine/model/CompoundFragment.h"
#include "engine/model/DocObject.h"
#include "engine/model/Document.h"
#include "engine/model/Field.h"
#include "engine/model/FieldCodes.h"
#include "engine/model/Paragraph.h"
#include "engine/model/RunBuffer.h"
#include "engine/model/TableRow.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>

namespace vel {

namespace {

// The note text (kind 2) whose range holds the position; nullptr outside notes.
const TField* NoteAt(const TDoc& doc, const TDocPosition& position) {
    // Both ends of a note's range count as inside it, and the first match in index order wins. The
    // scan takes FieldIndex as it stands, so a caller has to rebuild the index beforehand, as
    // SelectionInOneNote does.
    for (const TField* f : doc.FieldIndex.Fields)
        if (f->Kind == fkNote && ComparePositions(f->Start, position) <= 0 &&
            ComparePositions(position, f->End) <= 0)
            return f;
    return nullptr;
}

} // namespace

// Without a selection the result is one empty range at the clamped caret, so the loops built on
// this run once for the caret's paragraph and need no caret case of their own.
std::vector<TDocRange> GetSelectionOrCaretRanges(const TDoc& doc) {
    std::vector<TDocRange> ranges;
    if (doc.HasSelection()) {
        for (int32_t i = 0; i < doc.Selection->GetCount(); ++i)
            ranges.push_back(doc.Selection->GetItem(i));
    } else {
        const TDocPosition caret = doc.ClampPosition(doc.Caret);
        ranges.push_back({caret, caret});
    }
    return ranges;
}

bool SelectionSpansParagraphs(const TDoc& doc) {
    if (!doc.HasSelection()) return false;
    const TDocRange first = doc.Selection->GetItem(0);
    // Only the outermost ends are compared. Fragments in paragraphs 3 and 5 span paragraphs
    // although neither crosses a paragraph end by itself, while two fragments inside paragraph 3
    // do not.
    const TDocRange last = doc.Selection->GetItem(doc.Selection->GetCount() - 1);
    return first.Start.Par != last.End.Par;
}

bool SelectionEndsInDifferentCells(const TDoc& doc) {
    if (!doc.HasSelection()) return false;
    const TDocPosition start = doc.Selection->GetItem(0).Start;
    const TDocPosition end = doc.Selection->GetItem(doc.Selection->GetCount() - 1).End;
    TDocRange cell;
    // A start outside table cells differs from the end as soon as the end's paragraph belongs to a
    // table row. Otherwise the end is held against the start's cell: for a cell over paragraphs 4
    // to 6, an end in 6 is the same cell and one in 7 is not.
    if (!doc.GetCellRange(start.Par, cell)) return doc.GetTableRow(end.Par) != nullptr;
    return end.Par < cell.Start.Par || end.Par > cell.End.Par;
}

bool SelectionInOneNote(const TDoc& doc) {
    // A bare caret passes, unlike in the neighbouring tests, which answer false without a
    // selection.
    if (!doc.HasSelection()) return true;
    // Has to run before both lookups: NoteAt reads the index, and the two results are compared as
    // pointers into it. The cast is there because the rebuild changes the document's index while
    // this query takes a const document.
    const_cast<TDoc&>(doc).RebuildFieldIndex();
    const TField* first = NoteAt(doc, doc.Selection->GetItem(0).Start);
    const TField* last = NoteAt(doc, doc.Selection->GetItem(doc.Selection->GetCount() - 1).End);
    // Two ends outside notes both give nullptr, which must not pass for the same note; hence the
    // test of first.
    return first && first == last;
}

bool SelectedParagraphsHaveHardBreaks(const TDoc& doc) {
    for (const TDocRange& r : GetSelectionOrCaretRanges(doc)) {
        // Both bounds are limited because Paragraphs is indexed directly. With no paragraphs last
        // becomes -1 and the loop does not run.
        const int32_t last = std::min(r.End.Par, doc.ParagraphCount() - 1);
        for (int32_t p = std::max(0, r.Start.Par); p <= last; ++p) {
            const TPar& par = *doc.Paragraphs[static_cast<size_t>(p)];
            // The whole paragraph is searched, so a break outside the selected characters counts
            // too.
            if (ContainsHardBreakChar(par.Companion.Bytes(), par.CharCount())) return true;
        }
    }
    return false;
}

bool SelectedParagraphsCrossFields(const TDoc& doc) {
    for (const TDocRange& r : GetSelectionOrCaretRanges(doc)) {
        TDocRange whole = r;
        // The copy is widened to whole paragraphs, from offset 0 to the last paragraph's character
        // count, so that a field beside the selected characters but within their paragraphs is
        // seen as well.
        whole.Start.Offset = 0;
        const TPar* last = doc.GetParagraph(std::min(r.End.Par, doc.ParagraphCount() - 1));
        whole.End.Offset = last ? last->CharCount() : 0;
        if (doc.RangeCrossesMultiParagraphField(whole)) return true;
    }
    return false;
}

int32_t GetCaretSectionBreakType(const TDoc& doc) {
    const TPar* par = doc.GetParagraph(doc.ClampPosition(doc.Caret).Par);
    const TSection* section = par ? par->GetSectionBreak() : nullptr;
    // -1 stands both for a caret paragraph that was not found and for one without a section break.
    return section ? section->BreakType() : -1;
}

bool SelectionHasUnlockedFragment(const TDoc& doc) {
    if (!doc.HasSelection()) return false;
    // With no locked selection to compare against, any selection counts as unlocked.
    if (!doc.LockedSelection) return true;
    for (int32_t i = 0; i < doc.Selection->GetCount(); ++i) {
        const TDocRange& r = doc.Selection->GetItem(i);
        bool locked = false;
        // Each selected fragment looks for its equal among the locked ones and stops at the first;
        // a single fragment without an equal settles the answer.
        for (int32_t j = 0; j < doc.LockedSelection->GetCount() && !locked; ++j)
            locked = SameFragments(r, doc.LockedSelection->GetItem(j));
        if (!locked) return true;
    }
    return false;
}

int32_t CountMergedCellsOfRow(const TDoc& doc, int32_t paragraph) {
    const TTableRow* row = doc.GetTableRow(paragraph);
    if (!row) return 0;
    int32_t count = 0;
    for (int32_t c = 0; c < row->CellCountClamped(); ++c)
        if (row->Format.Cells[static_cast<size_t>(c)].Merged) ++count;
    return count;
}

std::vector<int32_t> GetSelectedRowOrdinals(const TDoc& doc) {
    // The set drops the repeats that arise because every paragraph of a row reports the same
    // ordinal, and it keeps them ascending. CanDistributeRows and CanRepeatHeaderRows depend on
    // that order when they compare neighbours. Paragraphs with a negative ordinal are left out.
    std::set<int32_t> rows;
    for (const TDocRange& r : GetSelectionOrCaretRanges(doc)) {
        const int32_t last = std::min(r.End.Par, doc.ParagraphCount() - 1);
        for (int32_t p = std::max(0, r.Start.Par); p <= last; ++p) {
            const int32_t ordinal = doc.GetRowOrdinal(p);
            if (ordinal >= 0) rows.insert(ordinal);
        }
    }
    return {rows.begin(), rows.end()};
}

bool CanMergeCells(const TDoc& doc, uint8_t& reason) {
    // The command's own test: the menu never offers a merge the command would refuse.
    const TMergeBlock block = doc.GetMergeBlock();
    // Written on both outcomes, so a code from an earlier test does not linger after a success.
    reason = block.Possible ? 0 : block.Reason;
    return block.Possible;
}

bool CanDistributeRows(const TDoc& doc, uint8_t& reason) {
    reason = 0;
    if (!doc.HasSelection()) {
        TDocRange table;
        // At a bare caret the command concerns the whole table around it, which needs at least two
        // rows.
        const std::vector<TTableRow*>* rows =
            doc.GetTableRows(doc.ClampPosition(doc.Caret).Par, table);
        if (!rows || rows->size() < 2) {
            reason = 53;
            return false;
        }
        return true;
    }
    const std::vector<int32_t> rows = GetSelectedRowOrdinals(doc);
    // Gaps are tested before the count: rows 2, 3, 4 pass, rows 2 and 4 are refused with 51. An
    // empty or single-row list makes no comparison here and falls through to 52.
    for (size_t i = 1; i < rows.size(); ++i)
        if (rows[i] != rows[i - 1] + 1) {
            reason = 51;
            return false;
        }
    if (rows.size() < 2) {
        reason = 52;
        return false;
    }
    return true;
}

bool CanDistributeColumns(const TDoc& doc, uint8_t& reason) {
    reason = 0;
    TDocRange table;
    // The start of the first fragment decides which table is looked up.
    const TDocPosition at =
        doc.HasSelection() ? doc.Selection->GetItem(0).Start : doc.ClampPosition(doc.Caret);
    const std::vector<TTableRow*>* rows = doc.GetTableRows(at.Par, table);
    if (!rows || rows->empty()) {
        reason = 86;
        return false;
    }
    if (doc.HasSelection()) {
        // The selected columns form a region: at least two neighbouring cells of a row.
        std::map<int32_t, std::set<int32_t>> cells;
        // Gathers the selected cell indices per row ordinal. Row-end paragraphs and paragraphs
        // outside tables hold no cell and are passed over.
        for (int32_t i = 0; i < doc.Selection->GetCount(); ++i) {
            const TDocRange& r = doc.Selection->GetItem(i);
            for (int32_t p = r.Start.Par; p <= std::min(r.End.Par, doc.ParagraphCount() - 1); ++p)
                if (!doc.IsRowEndParagraph(p) && doc.GetTableRow(p))
                    cells[doc.GetRowOrdinal(p)].insert(doc.GetCellIndex(p));
        }
        // The indices are distinct and sorted, so they have no gap when their span equals their
        // number: cells 1, 2, 3 give 3 - 1 + 1 = 3, but cells 1 and 3 give 3 against a size of 2.
        // One such row is enough, and the edge checks further down apply to a bare caret only.
        for (const auto& [row, set] : cells)
            if (set.size() >= 2 && *set.rbegin() - *set.begin() + 1 == static_cast<int>(set.size()))
                return true;
        reason = 54;
        return false;
    }
    bool severalCells = false;
    for (size_t i = 0; i < rows->size(); ++i) {
        const TTableRow& row = *(*rows)[i];
        if (row.CellCountClamped() > 1) severalCells = true;
        bool mergedBelow = false;
        for (int32_t c = 0; c < row.CellCountClamped(); ++c)
            mergedBelow |= row.Format.Cells[static_cast<size_t>(c)].MergeFirst != 0;
        // Only a row in which a merge begins is compared with the row below it; single-cell rows
        // and the table's last row have nothing to compare.
        if (!mergedBelow || row.CellCountClamped() < 2 || i + 1 >= rows->size()) continue;
        const TTableRow& next = *(*rows)[i + 1];
        if (next.CellCountClamped() != row.CellCountClamped()) {
            reason = 55;
            return false;
        }
        constexpr int32_t tolerance = 15; // twips: edges a screen pixel apart count as one
        // The equal cell counts checked above make the index valid in both rows. Right edges at
        // 3000 and 3015 still match; 3000 and 3016 are refused with 56.
        for (int32_t c = 0; c < row.CellCountClamped(); ++c)
            if (std::abs(row.Format.Cells[static_cast<size_t>(c)].RightEdge -
                         next.Format.Cells[static_cast<size_t>(c)].RightEdge) > tolerance) {
                reason = 56;
                return false;
            }
    }
    if (!severalCells) {
        reason = 57;
        return false;
    }
    return true;
}

bool SelectionHasCellContent(const TDoc& doc) {
    if (!doc.HasSelection()) return !doc.IsAtTableRowEnd();
    for (int32_t i = 0; i < doc.Selection->GetCount(); ++i) {
        const TDocRange& r = doc.Selection->GetItem(i);
        TDocRange cell;
        // A fragment is without content only if it starts in a row-end paragraph and stays within
        // that one cell range. One that runs on into further cells counts even when it starts at a
        // row end.
        const bool singleCell = doc.GetCellRange(r.Start.Par, cell) && r.End.Par <= cell.End.Par;
        if (!singleCell || !doc.IsRowEndParagraph(r.Start.Par)) return true;
    }
    return false;
}

bool CanRepeatHeaderRows(const TDoc& doc) {
    TDocRange table;
    const TDocPosition at =
        doc.HasSelection() ? doc.Selection->GetItem(0).Start : doc.ClampPosition(doc.Caret);
    const std::vector<TTableRow*>* rows = doc.GetTableRows(at.Par, table);
    if (!rows || rows->empty()) return false;
    const std::vector<int32_t> selected = GetSelectedRowOrdinals(doc);
    if (selected.empty()) return false;
    // Comes before the contiguity test on purpose: one heading row among the selected rows is
    // enough, even if those rows have gaps.
    for (int32_t ordinal : selected)
        if (ordinal < static_cast<int32_t>(rows->size()) &&
            (*rows)[static_cast<size_t>(ordinal)]->Format.HeadingRow)
            return true;
    for (size_t i = 1; i < selected.size(); ++i)
        if (selected[i] != selected[i - 1] + 1) return false;
    const int32_t first = selected.front();
    // Testing for row 0 first keeps first - 1 from going negative. With rows 2 and 3 selected, row
    // 1 has to be a heading row.
    return first == 0 || (first <= static_cast<int32_t>(rows->size()) &&
                          (*rows)[static_cast<size_t>(first - 1)]->Format.HeadingRow);
}

int32_t MostColoursOfSelectedPictures(TDoc& doc) {
    std::vector<TDocObject*> objects;
    doc.CollectSelectedObjects(&objects, nullptr, 1);
    int32_t most = 0;
    // Horizontal lines are passed over; if nothing else was collected the result is 0.
    for (TDocObject* object : objects)
        if (!object->IsHorizontalLine()) most = std::max(most, object->Image.CountColors());
    return most;
}

bool CanMoveListLevel(const TDoc& doc, bool promote, uint8_t& reason) {
    // Set in advance for the case that no paragraph qualifies. It stays set when the answer is
    // true, so it means something only after a refusal.
    reason = promote ? 42 : 43;
    for (const TDocRange& r : GetSelectionOrCaretRanges(doc)) {
        const int32_t last = std::min(r.End.Par, doc.ParagraphCount() - 1);
        for (int32_t p = std::max(0, r.Start.Par); p <= last; ++p) {
            const TParFormat& format = doc.Paragraphs[static_cast<size_t>(p)]->Format;
            const TAutoList* list = TAutoList::FromHandle(static_cast<THandle>(format[paList]));
            if (!list || list->OwnerDocument() != &doc) continue;
            const int32_t level = format[paListLevel];
            const int32_t target = promote ? level - 1 : level + 1;
            // Promoting from level 0 gives -1, and demoting from the last level gives LEVEL_COUNT;
            // such a paragraph is passed over and leaves the reason as it is.
            if (target < 0 || target >= TAutoList::LEVEL_COUNT) continue;
            // A list that styles control moves only to a level that has a style of its own.
            const TStyle* style = list->UsedLevel(level).LinkedStyle;
            if (!style || list->UsedLevel(target).LinkedStyle) return true;
            // The search goes on, since a later paragraph may still be movable; 44 is reported
            // only if none is.
            reason = 44;
        }
    }
    return false;
}

bool CanRestartOrResumeList(const TDoc& doc, bool resume) {
    const TAutoList* list =
        TAutoList::FromHandle(static_cast<THandle>(doc.SelectionParFormat[paList]));
    if (!list || list->OwnerDocument() != &doc) return false;
    bool numbered = false;
    for (int32_t level = 0; level < list->UsedLevelCount() && !numbered; ++level)
        numbered = list->IsNumberedLevel(level);
    if (!numbered) return false;
    const int32_t first = doc.GetFirstSelectedParagraph();
    const int32_t storyStart = doc.GetStoryFirstParagraph(doc.GetStoryOfParagraph(first));
    // Walks back from the paragraph just above the selection to the start of its story, so lists
    // in other stories are not considered.
    for (int32_t p = first - 1; p >= storyStart && p >= 0; --p) {
        const TParFormat& format = doc.Paragraphs[static_cast<size_t>(p)]->Format;
        const TAutoList* other = TAutoList::FromHandle(static_cast<THandle>(format[paList]));
        if (!other || other->OwnerDocument() != &doc) continue;
        // Restarting looks for the very same list object, resuming for a different one that
        // compares equal with the start numbers ignored.
        if (!resume && other == list) return true;
        if (resume && other != list && other->SameAs(*list, lcIgnoreStart | lcFormatsOnly))
            return true;
    }
    return false;
}

bool HyperlinkHistoryAvailable(const TDoc& doc, bool forward) {
    const std::vector<TField*>& history = doc.FieldIndex.HyperlinkHistory;
    const int32_t current = doc.FieldIndex.HyperlinkHistoryIndex;
    const int32_t size = static_cast<int32_t>(history.size());
    // History entries are bare pointers, so each is first matched against the fields the document
    // owns and read only after a match.
    const auto alive = [&doc](const TField* f) {
        return std::any_of(
            doc.Fields.begin(), doc.Fields.end(), [f](const std::unique_ptr<TField>& own) {
                return own.get() == f && f->Kind == fkField && f->Type == ftHyperlink;
            });
    };
    if (forward) {
        // Forward starts after the current entry, backward at the entry itself. In a history of 3,
        // index -1 searches forward from 0, and index 5 searches backward from 2.
        for (int32_t i = std::max(current + 1, 0); i < size; ++i)
            if (alive(history[static_cast<size_t>(i)])) return true;
        return false;
    }
    for (int32_t i = std::min(current, size - 1); i >= 0; --i)
        if (alive(history[static_cast<size_t>(i)])) return true;
    return false;
}

bool SelectedTocHasPageRefs(TDoc& doc) {
    // Fills FieldIndex.Selected, which the loop reads, and is the reason this query needs a
    // document it can change.
    doc.CollectSelectedFields(255);
    for (TField* toc : doc.FieldIndex.Selected.Tocs) {
        TDocRange range;
        if (!doc.GetFieldRange(toc, range)) continue;
        std::vector<TField*> inside;
        doc.CollectFieldsInRange(range, inside);
        for (const TField* f : inside)
            if (f->Kind == fkField && f->Type == ftPageRef) return true;
    }
    return false;
}

bool SomeHyperlinkShowsOtherText(TDoc& doc) {
    doc.CollectSelectedFields(255);
    for (TField* link : doc.FieldIndex.Selected.Hyperlinks) {
        THyperlinkInfo info;
        ParseHyperlinkField(link->Instruction, info);
        // Rebuilds the target in the form the shown text is compared with: address "a.htm" and
        // location "x" give "a.htm#x", a location alone gives "#x". The comparison is exact, so a
        // difference in letter case counts as other text.
        std::u16string target = info.Address;
        if (!info.Location.empty()) target += u"#" + info.Location;
        TDocRange range;
        if (!doc.GetFieldRange(link, range)) continue;
        if (doc.GetRangeTextW(range, tmOneLine) != target) return true;
    }
    return false;
}

} // namespace vel
