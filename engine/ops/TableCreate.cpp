// New tables and a table cut in two. A new table never continues the text of a paragraph,
// never joins the table above unless AutoCorrect asks, and always has a paragraph after it
// in its story; its rows take the default table's formats where the user has made one.

#include "engine/model/DocHelpers.h"
#include "engine/model/Document.h"
#include "engine/model/Paragraph.h"
#include "engine/model/Section.h"
#include "engine/ops/InsDelOperation.h"
#include "engine/ops/TableEdit.h"

namespace vel {

namespace {

constexpr int32_t kMaxNewRows = 16384;

// Where the table goes: after the selection's last range, or at the caret.
TDocPosition InsertionPoint(const TDoc& doc) {
    if (!doc.HasSelection()) return doc.Caret;
    const TDocRange& last = doc.Selection->GetItem(doc.Selection->GetCount() - 1);
    const TPar* p = doc.GetParagraph(last.End.Par);
    if (p && last.End.Offset >= p->CharCount()) return {last.End.Par + 1, 0, 0, 0};
    return last.End;
}

// The default row or cell for position r of n, from a list of `count`.
int32_t DefaultIndex(int32_t r, int32_t n, int32_t count) {
    if (count <= 0) return -1;
    if (r == 0) return 0;
    if (r == n - 1) return count - 1;
    return std::clamp(std::min(r, count - 2), 0, count - 1);
}

struct TDefaultTable {
    std::vector<std::unique_ptr<TTableRow>> Rows;
    std::vector<TDefaultCellFormat> CellFormats; // the cells of Rows, in order
    std::vector<size_t> FirstCell;               // per row, its first entry in CellFormats

    void Load() {
        Rows = LoadDefaultTableFormat(&CellFormats);
        size_t next = 0;
        for (const auto& row : Rows) {
            FirstCell.push_back(next);
            next += static_cast<size_t>(row->Format.CellCount);
        }
        if (next != CellFormats.size()) CellFormats.clear();
    }
    // The default cell for cell c of `columns` in new row r of `rows`; nullptr without one.
    const TDefaultCellFormat* Cell(int32_t r, int32_t rows, int32_t c, int32_t columns) const {
        if (Rows.empty() || CellFormats.empty()) return nullptr;
        const int32_t d = DefaultIndex(r, rows, static_cast<int32_t>(Rows.size()));
        const int32_t k = DefaultIndex(c, columns, Rows[static_cast<size_t>(d)]->Format.CellCount);
        if (k < 0) return nullptr;
        return &CellFormats[FirstCell[static_cast<size_t>(d)] + static_cast<size_t>(k)];
    }
};

// The formats of a new cell: the default cell's, except what belongs to where the table goes
// (font, size, character style and language; page break, style, outline and list).
void ApplyDefaultCell(const TDefaultCellFormat& cell, TCharFormat& cf, TParFormat& pf) {
    for (int32_t w = 0; w < CHAR_FORMAT_WORDS; ++w)
        if (w != cfFont && w != cfSize && w != cfCharStyle && w != cfLanguage) cf[w] = cell.Char[w];
    for (int32_t w = 0; w < PAR_FORMAT_WORDS; ++w)
        if (w != paPageBreakBefore && w != paStyle && w != paOutlineLevel && w != paList &&
            w != paListLevel)
            pf[w] = cell.Par[w];
    pf[paInTable] = 1;
}

} // namespace

int32_t TextWidthAt(const TDoc& doc, int32_t paragraph) {
    const TSection* section = doc.GetSectionOf(paragraph);
    const int32_t width = section ? section->PageSetup[psTextWidth] : 0;
    return width > 0 ? width : 9360;
}

TRowFormat DefaultRowRecord(const std::vector<std::unique_ptr<TTableRow>>& defaults, int32_t r,
                            int32_t rows, int32_t columns, int32_t width) {
    TRowFormat f = NewRowTemplate(columns, 0, width);
    const int32_t count = static_cast<int32_t>(defaults.size());
    if (count == 0) return f;
    const TRowFormat& first = defaults.front()->Format;
    f.Alignment = first.Alignment;
    f.LeftEdge = first.LeftEdge;
    f.PreferredWidth = first.PreferredWidth;
    const TRowFormat& d = defaults[static_cast<size_t>(DefaultIndex(r, rows, count))]->Format;
    f.CantSplit = d.CantSplit;
    f.HeadingRow = d.HeadingRow;
    f.RowHeight = d.RowHeight;
    f.CellPadding = d.CellPadding;
    const int32_t cells = std::clamp(d.CellCount, 0, MAX_ROW_CELLS);
    for (int32_t c = 0; c < columns && cells > 0; ++c) {
        const TCellRecord& dc = d.Cells[static_cast<size_t>(DefaultIndex(c, columns, cells))];
        TCellRecord& cell = f.Cells[static_cast<size_t>(c)];
        cell.Padding = dc.Padding;
        cell.VerticalAlignment = dc.VerticalAlignment;
        cell.Borders = dc.Borders;
        cell.Shading = dc.Shading;
    }
    // The edges follow the default table's left edge over the same width.
    for (int32_t c = 0; c < columns; ++c)
        f.Cells[static_cast<size_t>(c)].RightEdge = f.LeftEdge + MulDiv(width, c + 1, columns);
    return f;
}

bool TDoc::InsertTable(int32_t rows, int32_t columns, bool join,
                       const std::vector<TRowFormat>* records) {
    if (rows < 1 || rows > kMaxNewRows || columns < 1 || columns > MAX_ROW_CELLS) return false;
    if (records && static_cast<int32_t>(records->size()) < rows) return false;
    TDocPosition at = InsertionPoint(*this);
    if (!GetParagraph(at.Par) && at.Par != ParagraphCount()) return false;
    const int32_t story = GetStoryOfParagraph(std::min(at.Par, ParagraphCount() - 1));
    const int32_t storyFirst = GetStoryFirstParagraph(story);
    const int32_t storyLast = GetStoryLastParagraph(story);
    // Inside a table only a row start takes rows, and only to join that table.
    if (at.Par <= storyLast && InTable(*this, at.Par) && (at.Offset > 0 || !join)) return false;

    if (at.Par <= storyLast &&
        (at.Offset > 0 || (!join && at.Par > storyFirst && InTable(*this, at.Par - 1)))) {
        InsertBreakAt(*this, at.Par, at.Offset, GetParagraph(at.Par)->Format, false);
        at = {at.Par + 1, 0, 0, 0};
    }
    const int32_t lastNow = GetStoryLastParagraph(story);
    if (at.Par > lastNow) {
        const TPar* last = GetParagraph(lastNow);
        InsertBreakAt(*this, lastNow, std::max(0, last->CharCount() - 1), last->Format, false);
        at = {lastNow + 1, 0, 0, 0};
    }

    TCharFormat cf;
    GetCharFormatAt(at, cf);
    const TParFormat pf = CellParFormat(GetParagraph(at.Par)->Format);
    TDefaultTable defaults;
    if (!records) defaults.Load();
    const int32_t width = TextWidthAt(*this, at.Par);

    TMemory runs;
    THeldObjects held;
    for (int32_t r = 0; r < rows; ++r) {
        auto row = std::make_unique<TTableRow>(this);
        row->Format = records ? (*records)[static_cast<size_t>(r)]
                              : DefaultRowRecord(defaults.Rows, r, rows, columns, width);
        if (records && row->Format.CellCount <= 0) row->Format = NewRowTemplate(columns, 0, width);
        row->Format.CellCount = std::clamp(row->Format.CellCount, 1, MAX_ROW_CELLS);
        for (TCellRecord& cell : row->Format.Cells)
            cell.MergeFirst = cell.Merged = 0;
        for (int32_t c = 0; c < row->Format.CellCount; ++c) {
            TCharFormat cellCf = cf;
            TParFormat cellPf = pf;
            if (const TDefaultCellFormat* d = defaults.Cell(r, rows, c, row->Format.CellCount))
                ApplyDefaultCell(*d, cellCf, cellPf);
            AppendEmptyParagraph(runs, cellCf, cellPf, true);
        }
        AppendRowEnd(runs, *row, cf);
        held.Rows.emplace_back(-1, std::move(row));
    }
    int32_t marks = 0;
    for (const auto& [index, row] : held.Rows)
        marks += row->Format.CellCount + 1;
    InsertParagraphs(*this, runs, marks, at.Par, &held);
    ClearTableCache();
    Caret = at;
    GetPostActions().Caret = at;
    GetPostActions().Selection->Clear();
    SetFlag(flKeepTypingFormat, false);
    return true;
}

void TDoc::SplitTable() {
    const int32_t from = HasSelection() ? Selection->GetItem(0).Start.Par : Caret.Par;
    TTableMap map;
    if (!MapTable(*this, from, map)) return;
    const int32_t r = map.RowOf(from);
    if (r < 0) return;
    PushFlagOn(flNormalizingTable);
    // Continuations of the split row take their merged cell's record: each part of the
    // table keeps consistent merges.
    TTableRow* row = map.Rows[static_cast<size_t>(r)].Row;
    TRowFormat f = row->Format;
    bool changed = false;
    const int32_t cells = std::clamp(f.CellCount, 0, MAX_ROW_CELLS);
    for (int32_t c = 0; c < cells; ++c) {
        TCellRecord& cell = f.Cells[static_cast<size_t>(c)];
        if (!IsContinuation(cell)) continue;
        for (int32_t up = r - 1; up >= 0; --up) {
            const TRowFormat& above = map.Rows[static_cast<size_t>(up)].Row->Format;
            const int32_t k = CellWithRightEdge(above, cell.RightEdge);
            if (k >= 0 && above.Cells[static_cast<size_t>(k)].MergeFirst) {
                const int32_t edge = cell.RightEdge;
                cell = above.Cells[static_cast<size_t>(k)];
                cell.RightEdge = edge;
                break;
            }
        }
        cell.Merged = cell.MergeFirst = 1;
        changed = true;
    }
    const int32_t rowFirst = map.Rows[static_cast<size_t>(r)].First;
    if (changed) {
        SetRowFormat(row, rowFirst, f);
        NormalizeTable(rowFirst);
        MapTable(*this, from, map);
    }
    TParFormat pf = GetParagraph(rowFirst)->Format;
    pf[paInTable] = 0;
    InsertBreakAt(*this, rowFirst, 0, pf, false);
    PopFlag();
    ClearTableCache();
    // The rows above lost their continuations at the cut.
    if (rowFirst > 0) NormalizeTable(rowFirst - 1);
    if (rowFirst + 1 < ParagraphCount()) NormalizeTable(rowFirst + 1);
    Caret = {rowFirst, 0, 0, 0};
    GetPostActions().Caret = Caret;
    GetPostActions().Selection->Clear();
}

} // namespace vel
