// Paragraphs made into a table, and a table made back into paragraphs. Both work row by row
// through the ordinary text steps, so one undo takes the whole conversion back.

#include "engine/ops/TableConvert.h"

#include "core/Memory.h"
#include "core/Units.h"
#include "engine/model/CompoundFragment.h"
#include "engine/model/DocHelpers.h"
#include "engine/model/Document.h"
#include "engine/model/Paragraph.h"
#include "engine/model/RunBuffer.h"
#include "engine/ops/InsDelOperation.h"
#include "engine/ops/SectionCommands.h"
#include "engine/ops/TableEdit.h"
#include "ui/Tabs.h"

#include <algorithm>

namespace vel {

namespace {

// Compares a character's kind byte with a separator code. Tab is matched through its own kind, '-'
// through four kinds, and other codes from 32 up by plain equality. Remaining codes below 32 match
// nothing, so kSeparatorParagraphs never splits a paragraph.
bool IsSeparator(uint8_t kind, int32_t separator) {
    if (separator == kSeparatorTab) return kind == scTab;
    if (separator == '-')
        return kind == '-' || kind == scNonBreakingHyphen || kind == scEmDash || kind == scEnDash;
    return separator >= 32 && kind == separator;
}

// Gives 0 for a missing paragraph or an offset outside it, so callers may probe at CharCount() - 1
// or run past the end without a check of their own.
uint8_t KindAt(const TDoc& doc, int32_t paragraph, int32_t offset) {
    const TPar* p = doc.GetParagraph(paragraph);
    return p && offset >= 0 && offset < p->CharCount() ? p->Companion.Bytes()[offset] : 0;
}

// The selected paragraphs: first and last index, and the bounds within the two.
struct TSelectedText {
    // First 0 with Last -1 is the empty result: loops from First to Last do not run, and the
    // conversion refuses it.
    int32_t First = 0, Last = -1;
    TDocPosition Start, End;
};

TSelectedText SelectedParagraphs(const TDoc& doc) {
    TSelectedText t;
    if (!doc.HasSelection()) return t;
    t.Start = doc.Selection->GetItem(0).Start;
    t.End = doc.Selection->GetItem(doc.Selection->GetCount() - 1).End;
    t.First = t.Start.Par;
    // A selection that ends at offset 0 of a later paragraph does not take that paragraph in: from
    // paragraph 3 to {6, 0} gives Last 5. End itself stays at paragraph 6, so callers comparing
    // with End.Par treat paragraph 5 as selected to its end.
    t.Last = t.End.Offset == 0 && t.End.Par > t.First ? t.End.Par - 1 : t.End.Par;
    t.Last = std::min(t.Last, doc.ParagraphCount() - 1);
    return t;
}

} // namespace

std::vector<int32_t> CountSeparators(const TDoc& doc, int32_t separator) {
    const TSelectedText t = SelectedParagraphs(doc);
    std::vector<int32_t> counts;
    for (int32_t p = t.First; p <= t.Last; ++p) {
        const TPar* par = doc.GetParagraph(p);
        const int32_t from = p == t.Start.Par ? t.Start.Offset : 0;
        const int32_t to =
            p == t.End.Par ? std::min(t.End.Offset, par->CharCount()) : par->CharCount();
        int32_t n = 0;
        for (int32_t o = from; o < to; ++o)
            n += IsSeparator(par->Companion.Bytes()[o], separator) ? 1 : 0;
        counts.push_back(n);
    }
    return counts;
}

int32_t DetectTableSeparator(const TDoc& doc) {
    for (int32_t candidate : {kSeparatorTab, kSeparatorComma, static_cast<int32_t>('-')}) {
        const std::vector<int32_t> counts = CountSeparators(doc, candidate);
        // Counts of 2, 2, 2 accept the candidate; 2, 2, 1 or 0, 0, 0 move on to the next one. The
        // check on an empty list comes first because front() needs an element.
        if (!counts.empty() && counts.front() > 0 &&
            std::all_of(counts.begin(), counts.end(), [&](int32_t n) { return n == counts[0]; }))
            return candidate;
    }
    return kSeparatorParagraphs;
}

// ---- text to table ----

namespace {

// The record the new rows copy: the row just above the text, else just below, with as many
// cells as columns (extra cells copy its last, edges spread over its width). Nullptr when
// there is none: the rows are then new ones in the default table's formatting.
const TTableRow* NeighbourRow(TDoc& doc, int32_t first, int32_t last) {
    if (first > 0 && doc.IsRowEndParagraph(first - 1)) return doc.GetTableRow(first - 1);
    const TPar* after = doc.GetParagraph(last + 1);
    if (after && after->Format[paInTable]) return doc.GetTableRow(last + 1);
    return nullptr;
}

// Fits the neighbour's record to the wanted number of columns. With the same count it is copied
// whole, merge marks and edges included; otherwise the old total width is shared out evenly.
TRowFormat RowTemplate(const TTableRow* near, int32_t columns) {
    TRowFormat f = near->Format;
    const int32_t cells = std::clamp(f.CellCount, 0, MAX_ROW_CELLS);
    if (cells == columns) return f;
    if (cells == 0) return NewRowTemplate(columns, f.LeftEdge, 9360);
    // Measured from the old last cell, before the count changes. A row from 0 with edges 3000 and
    // 6000 made into three columns keeps width 6000 and gets the edges 2000, 4000 and 6000. With
    // fewer columns the surplus cells simply fall outside CellCount.
    const int32_t width = f.Cells[static_cast<size_t>(cells - 1)].RightEdge - f.LeftEdge;
    for (int32_t c = cells; c < columns; ++c)
        f.Cells[static_cast<size_t>(c)] = f.Cells[static_cast<size_t>(cells - 1)];
    f.CellCount = columns;
    for (int32_t c = 0; c < columns; ++c) {
        f.Cells[static_cast<size_t>(c)].RightEdge = f.LeftEdge + MulDiv(width, c + 1, columns);
        // The edges have moved, so merge marks copied from the neighbour no longer describe these
        // cells.
        f.Cells[static_cast<size_t>(c)].MergeFirst = f.Cells[static_cast<size_t>(c)].Merged = 0;
    }
    return f;
}

// Paragraph p split at its first columns - 1 separators; the parts' marks become cell ends.
// The index of the last part.
int32_t SplitAtSeparators(TDoc& doc, int32_t p, int32_t columns, int32_t separator) {
    std::vector<int32_t> at;
    const TPar* par = doc.GetParagraph(p);
    // Stops after columns - 1 hits, so further separators stay as text in the last part: "a,b,c,d"
    // in three columns records offsets 1 and 3 and becomes "a", "b" and "c,d".
    for (int32_t o = 0; o < par->CharCount() && static_cast<int32_t>(at.size()) < columns - 1; ++o)
        if (IsSeparator(par->Companion.Bytes()[o], separator)) at.push_back(o);
    const TParFormat pf = CellParFormat(par->Format);
    // Worked from the last offset back, so that the earlier offsets still hold and the text before
    // them remains in paragraph p.
    for (auto it = at.rbegin(); it != at.rend(); ++it) {
        doc.DeleteText(nullptr, {p, *it, 0, 0}, {p, *it + 1, 0, 0}, 0);
        InsertBreakAt(doc, p, *it, pf, true);
    }
    const int32_t lastPart = p + static_cast<int32_t>(at.size());
    // Surplus tabs at the start of the last part are dropped: "a", two tabs, "b" in two columns
    // gives "a" and "b", not a cell starting with a tab. With one column nothing is split, and the
    // paragraph's own leading tabs go.
    if (separator == kSeparatorTab) {
        int32_t tabs = 0;
        while (KindAt(doc, lastPart, tabs) == scTab)
            ++tabs;
        if (tabs > 0) doc.DeleteText(nullptr, {lastPart, 0, 0, 0}, {lastPart, tabs, 0, 0}, 0);
    }
    // The last part still ends in the paragraph's original mark, which none of the breaks above
    // made, so it is turned into a cell end separately.
    SetParagraphEnd(doc, lastPart, true);
    return lastPart;
}

// A table lies in one section: each section break among the paragraphs goes, the section
// after it taking the formatting of the one before. The paragraphs keep their indices.
void MergeSectionsAway(TDoc& doc, int32_t first, int32_t last) {
    // From the end back, each merge hands the earlier section's formatting on, so after several
    // breaks the whole run has the formatting of the section before the first.
    for (int32_t p = last; p >= first; --p) {
        const TPar* par = doc.GetParagraph(p);
        if (KindAt(doc, p, par->CharCount() - 1) != scSectionBreak) continue;
        TSection* before = par->GetSectionBreak();
        TSection* after = doc.GetSectionOfParagraph(p + 1);
        if (before && after && before != after) MergeSections(doc, after, before);
    }
}

// Page and column breaks in cells would break the table: they become line breaks.
void BreaksToLineBreaks(TDoc& doc, int32_t first, int32_t last) {
    for (int32_t p = first; p <= last; ++p) {
        const TPar* par = doc.GetParagraph(p);
        for (int32_t o = 0; o < par->CharCount(); ++o) {
            const uint8_t kind = par->Companion.Bytes()[o];
            // One character stands in for one, which the walk relies on: offsets and length stay
            // as they were.
            if (kind == scPageBreak || kind == scColumnBreak)
                doc.AddFastReplaceStep(p, o, scLineBreak);
        }
    }
}

} // namespace

// Refusals all come before the first change and return false. After that the selected text is cut
// off into whole paragraphs, cleared of section, page and column breaks, and turned into rows from
// the top down. Paragraphs left over when `rows` is reached stay as text below the table.
bool TDoc::ConvertTextToTable(int32_t columns, int32_t rows, int32_t separator) {
    if (columns < 1 || columns > MAX_ROW_CELLS || rows < 1 || !HasSelection()) return false;
    TSelectedText t = SelectedParagraphs(*this);
    if (t.Last < t.First) return false;
    const int32_t story = GetStoryOfParagraph(t.First);
    if (GetStoryOfParagraph(t.Last) != story) return false;
    for (int32_t p = t.First; p <= t.Last; ++p) {
        if (GetParagraph(p)->Format[paInTable]) return false;
    }
    PushFlagOn(flKeepTypingLanguage);
    const int32_t storyLast = GetStoryLastParagraph(story);
    const TPar* endPar = GetParagraph(t.End.Par);
    // The end is cut before the start, while End.Offset still counts from the original paragraph
    // start. In "abcdef" (CharCount 7 with its mark) an end at 3 leaves "def" outside the table;
    // an end at 6 or 7 needs no cut. If the text then reaches the story's last paragraph, a break
    // before its mark leaves an empty paragraph to follow the table.
    if (t.End.Par == t.Last && t.End.Offset > 0 && t.End.Offset < endPar->CharCount() - 1)
        InsertBreakAt(*this, t.End.Par, t.End.Offset, endPar->Format, false);
    else if (t.Last == storyLast)
        InsertBreakAt(*this, t.Last, GetParagraph(t.Last)->CharCount() - 1,
                      GetParagraph(t.Last)->Format, false);
    if (t.Start.Offset > 0) {
        InsertBreakAt(*this, t.First, t.Start.Offset, GetParagraph(t.First)->Format, false);
        // The text before the selection now has a paragraph of its own, so the range moves down by
        // one.
        ++t.First;
        ++t.Last;
    }
    MergeSectionsAway(*this, t.First, t.Last);
    BreaksToLineBreaks(*this, t.First, t.Last);
    const TTableRow* near = NeighbourRow(*this, t.First, t.Last);
    // The format is copied before rows are inserted; from here on `near` is only tested for null,
    // not read through.
    const TRowFormat rowTemplate = near ? RowTemplate(near, columns) : TRowFormat{};
    std::vector<std::unique_ptr<TTableRow>> defaults;
    if (!near) defaults = LoadDefaultTableFormat(nullptr);
    const TSection* section = GetSectionOfParagraph(t.First);
    const int32_t width =
        section && section->PageSetup[psTextWidth] > 0 ? section->PageSetup[psTextWidth] : 9360;

    int32_t p = t.First, last = t.Last;
    // p is the first paragraph not yet converted and last the end of the remaining text; last has
    // to grow with each split and inserted paragraph, or the loop would stop early.
    for (int32_t r = 0; r < rows && p <= last; ++r) {
        int32_t lastCell = p, present = 1;
        if (separator == kSeparatorParagraphs) {
            // The final row may get fewer paragraphs than columns: five paragraphs in two columns
            // make rows of 2, 2 and 1, the last filled up with an empty cell below.
            present = std::min(columns, last - p + 1);
            lastCell = p + present - 1;
            for (int32_t c = p; c <= lastCell; ++c)
                SetParagraphEnd(*this, c, true);
        } else {
            lastCell = SplitAtSeparators(*this, p, columns, separator);
            present = lastCell - p + 1;
            last += present - 1;
        }
        TParFormat request = UndefinedParFormat;
        request[paInTable] = 1;
        request[paKeepWithNext] = request[paKeepTogether] = request[paPageBreakBefore] = 0;
        const TDocRange cells{{p, 0, 0, 0}, {lastCell, GetParagraph(lastCell)->CharCount(), 0, 0}};
        FormatParagraphs(nullptr, &cells, request);

        TMemory runs;
        const TCharFormat cf = FormatAtEnd(*this, lastCell);
        const TParFormat pf = CellParFormat(GetParagraph(lastCell)->Format);
        for (int32_t c = present; c < columns; ++c)
            AppendEmptyParagraph(runs, cf, pf, true);
        THeldObjects held;
        auto row = std::make_unique<TTableRow>(this);
        row->Format = near ? rowTemplate : DefaultRowRecord(defaults, r, rows, columns, width);
        AppendRowEnd(runs, *row, cf);
        held.Rows.emplace_back(-1, std::move(row));
        // The missing cells plus the row end: with four columns and two parts present, three
        // paragraphs go in after lastCell, and p then moves past them to the next text.
        const int32_t added = columns - present + 1;
        InsertParagraphs(*this, runs, added, lastCell + 1, &held);
        last += added;
        p = lastCell + added + 1;
    }
    PopFlag();
    ClearTableCache();
    const int32_t tableLast = p - 1;
    Caret = {t.First, 0, 0, 0};
    GetPostActions().Caret = Caret;
    GetPostActions().Selection->SetSingle(t.First, 0, tableLast,
                                          GetParagraph(tableLast)->CharCount());
    return true;
}

// ---- table to text ----

void TDoc::ConvertTableToText(int32_t separator) {
    const int32_t from = HasSelection() ? Selection->GetItem(0).Start.Par : Caret.Par;
    TTableMap map;
    if (!MapTable(*this, from, map)) return;
    std::vector<size_t> rows;
    if (HasSelection() && GetTableSelectionKind() == 2) {
        for (size_t r = 0; r < map.Rows.size(); ++r)
            for (int32_t i = 0; i < Selection->GetCount(); ++i) {
                const TDocRange& s = Selection->GetItem(i);
                // Any overlap with a selected range takes the row; the break keeps a row touched
                // by several ranges from being listed twice.
                if (s.Start.Par <= map.Rows[r].End && s.End.Par >= map.Rows[r].First) {
                    rows.push_back(r);
                    break;
                }
            }
    } else {
        for (size_t r = 0; r < map.Rows.size(); ++r)
            rows.push_back(r);
    }
    if (rows.empty()) return;
    PushFlagOn(flNoTableNormalize);
    const int32_t first = map.Rows[rows.front()].First;
    int32_t lastText = map.Rows[rows.back()].End;
    // Rows go from the bottom up because the map's paragraph indexes were taken before any change;
    // removing paragraphs in a lower row leaves those of the rows above valid. lastText follows
    // each removal.
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
        const TRowMap& row = map.Rows[*it];
        TParFormat request = UndefinedParFormat;
        request[paInTable] = 0;
        if (separator == kSeparatorTab) {
            TTabTable stops;
            // A stop at each cell's right edge lets the tabbed text keep to the old column
            // positions.
            for (int32_t c = 0; c < row.Row->CellCountClamped(); ++c)
                stops.AddTab(
                    PackTabStop(row.Row->Format.Cells[static_cast<size_t>(c)].RightEdge, 0, 0));
            if (TTabManager* tabs = TabManager(); tabs && stops.Count() > 0)
                request[paTabs] = tabs->RegisterTable(stops);
        }
        const TDocRange range{{row.First, 0, 0, 0}, {row.End, 1, 0, 0}};
        // The range takes in the row end paragraph as well, so the flag is raised just for this
        // call.
        PushFlagOn(flRowEndsFormattable);
        FormatParagraphs(nullptr, &range, request);
        PopFlag();
        RemoveParagraphs(*this, row.End, row.End);
        --lastText;
        // Also back to front, since joining a cell to the next removes a paragraph. A row of three
        // cells takes four paragraphs; with commas it becomes one, "a,b,c", and lastText drops by
        // three.
        for (auto cell = row.Cells.rbegin(); cell != row.Cells.rend(); ++cell) {
            SetParagraphEnd(*this, cell->Last, false);
            // The last cell's mark stays to end the row's text; with paragraph marks as separator
            // every cell keeps its own.
            if (separator == kSeparatorParagraphs || cell == row.Cells.rbegin()) continue;
            TMemory text;
            text.AppendByte(static_cast<uint8_t>(separator == kSeparatorTab ? 9 : separator));
            const int32_t length = GetParagraph(cell->Last)->CharCount();
            // Overwriting the cell's closing mark with the separator is what joins it to the
            // following cell's text.
            ReplaceRangeWithText({cell->Last, length - 1, 0, 0}, {cell->Last, length, 0, 0}, text,
                                 0);
            --lastText;
        }
    }
    PopFlag();
    ClearTableCache();
    // What is left of the table below the converted rows is put right.
    const TPar* after = GetParagraph(lastText + 1);
    if (after && after->Format[paInTable]) NormalizeTable(lastText + 1);
    // The rows above the cut are put right too; the test on first keeps the index from going below
    // 0.
    if (first > 0 && GetParagraph(first - 1)->Format[paInTable]) NormalizeTable(first - 1);
    Caret = {first, 0, 0, 0};
    GetPostActions().Caret = Caret;
    GetPostActions().Selection->SetSingle(first, 0, lastText, GetParagraph(lastText)->CharCount());
}

} // namespace vel
