// The RTF reader's sections (breaks, page setup, columns, page numbers, note settings) and
// table rows (row and cell definitions, borders, shading, padding, cell and row ends).

#include "engine/model/Document.h"
#include "engine/model/Paragraph.h"
#include "engine/model/RunBuffer.h"
#include "engine/model/Section.h"
#include "engine/model/TableRow.h"
#include "engine/readers/LoadState.h"
#include "engine/readers/rtf/RtfReaderImpl.h"

#include <algorithm>

namespace vel {

namespace {

// Border words and the border styles they give.
struct TBorderWord {
    int32_t Word;
    int32_t Style;
};
constexpr TBorderWord BorderWords[] = {
    {rwBrdrs, 1},       {rwBrdrth, 2},          {rwBrdrdb, 3},        {rwBrdrhair, 5},
    {rwBrdrdot, 6},     {rwBrdrdash, 7},        {rwBrdrdashd, 8},     {rwBrdrdashdd, 9},
    {rwBrdrtriple, 10}, {rwBrdrtnthsg, 11},     {rwBrdrthtnsg, 12},   {rwBrdrtnthtnsg, 13},
    {rwBrdrtnthmg, 14}, {rwBrdrthtnmg, 15},     {rwBrdrtnthtnmg, 16}, {rwBrdrtnthlg, 17},
    {rwBrdrthtnlg, 18}, {rwBrdrtnthtnlg, 19},   {rwBrdrwavy, 20},     {rwBrdrwavydb, 21},
    {rwBrdrdashsm, 22}, {rwBrdrdashdotstr, 23}, {rwBrdremboss, 24},   {rwBrdrengrave, 25},
    {rwBrdroutset, 26}, {rwBrdrinset, 27},      {rwBrdrnone, 255},
};

// A row end that paragraphs outside the table came between its row's cells and it is put
// right after the cells, before those paragraphs: no other format holds a row end anywhere
// but at its row, and a save there would move it past them. Only a row end with nothing else
// in its paragraph moves, so no mark or character changes places with the text.
void MoveRowEndToItsCells(std::vector<TPar*>& pars, int32_t rowEnd) {
    if (rowEnd < 2 || rowEnd >= static_cast<int32_t>(pars.size())) return;
    const TPar& end = *pars[static_cast<size_t>(rowEnd)];
    if (end.CharCount() != 1) return;
    const uint8_t* b = end.RunBuffer.Bytes();
    for (int32_t o = 0; o + RECORD_SIZE <= end.RunBuffer.Size; o += RECORD_SIZE)
        if (b[o] != 0 || IsMarkCode(RecordCode(b + o))) return;
    int32_t first = rowEnd;
    while (first > 0 && pars[static_cast<size_t>(first - 1)]->Format[paInTable] != 1)
        --first;
    if (first == rowEnd || first == 0) return;
    const TPar& cell = *pars[static_cast<size_t>(first - 1)];
    const int32_t n = cell.CharCount();
    if (n == 0 || cell.Companion.Bytes()[n - 1] != scCellEnd) return;
    std::rotate(pars.begin() + first, pars.begin() + rowEnd, pars.begin() + rowEnd + 1);
}

// A shading of the steps the other formats hold (those of 5 % and the eighths between them):
// a pattern of no percent is none, a whole one is its colour, and any other takes the
// nearest step; an automatic pattern colour is none given.
void SettleShading(int32_t& fill, int32_t* further) {
    int32_t& percent = further[fwShadingPercent];
    int32_t& pattern = further[fwPatternColor];
    if (pattern == AUTOMATIC_COLOR) pattern = UNDEFINED_VALUE; // the colour no file names
    if (percent == UNDEFINED_VALUE) return;
    const bool eighth = percent % 1250 == 0 && percent / 1250 % 2 == 1;
    if (!eighth) percent = (percent + 250) / 500 * 500;
    if (percent >= 10000) fill = pattern != UNDEFINED_VALUE ? pattern : AUTOMATIC_COLOR;
    if (percent <= 0 || percent >= 10000) percent = pattern = UNDEFINED_VALUE;
}

int32_t NoteNumberFormat(int32_t index) {
    switch (index) {
    case rwFtnnar:
    case rwSftnnar:
    case rwAftnnar:
    case rwSaftnnar:
        return 0;
    case rwFtnnruc:
    case rwSftnnruc:
    case rwAftnnruc:
    case rwSaftnnruc:
        return 1;
    case rwFtnnrlc:
    case rwSftnnrlc:
    case rwAftnnrlc:
    case rwSaftnnrlc:
        return 2;
    case rwFtnnauc:
    case rwSftnnauc:
    case rwAftnnauc:
    case rwSaftnnauc:
        return 3;
    case rwFtnnalc:
    case rwSftnnalc:
    case rwAftnnalc:
    case rwSaftnnalc:
        return 4;
    case rwFtnnchi:
    case rwSftnnchi:
    case rwAftnnchi:
    case rwSaftnnchi:
        return 9;
    default:
        return -1;
    }
}

bool IsEndnoteFormatWord(int32_t index) {
    return (index >= rwAftnnalc && index <= rwAftnnruc) ||
           (index >= rwSaftnnalc && index <= rwSaftnnruc);
}

} // namespace

void TRtfReader::UpdateTextWidth(TSection& section) {
    TPageSetup& p = section.PageSetup;
    // Page and margins come from the file as they stand: worked out wide, then kept in range.
    const int64_t width = int64_t{p[psWidth]} - p[psLeft] - p[psRight];
    p[psTextWidth] = static_cast<int32_t>(std::clamp<int64_t>(width, INT32_MIN, INT32_MAX));
}

// ---- sections ----

void TRtfReader::EndSection() {
    // Inside notes, headers and tables (and text read into them) a section break is only a
    // paragraph end.
    if (doc_.Flag(flReadIntoNote) || doc_.Flag(flReadNoBreaks) ||
        st_.CurPar->Format[paInTable] == 1 || storyDepth_ > 0) {
        EndParagraph(ccSpecialChar, scParagraphMark);
        return;
    }
    if (flags_ & sfFieldInstruction) return;
    EndParagraph(ccSectionBreak, static_cast<int32_t>(section_->Handle()), true);
    Charge(sizeof(TSection));
    TSection* next = doc_.AddSection();
    next->AssignFormat(*section_);
    section_ = next;
    column_ = 1;
}

bool TRtfReader::HandleSectionWord(const TRtfToken& token, int32_t index) {
    const int32_t n = RtfGetControlParam(token);
    TSection& s = *section_;
    TPageSetup& page = s.PageSetup;
    TSection& first = *doc_.Sections.front();
    auto pageWord = [&](int32_t word) {
        page[word] = n;
        UpdateTextWidth(s);
    };
    const int32_t noteFormat = NoteNumberFormat(index);
    if (noteFormat >= 0) {
        (IsEndnoteFormatWord(index) ? s.Endnotes : s.Footnotes).NumberFormat = noteFormat;
        return true;
    }
    switch (index) {
    case rwSect:
        EndSection();
        return true;
    case rwSectd:
        if (doc_.Sections.size() >= 2 && storyDepth_ == 0) {
            const bool mirror = page.FlagByte(0), facing = page.FlagByte(1);
            const TNoteSettings footnotes = s.Footnotes, endnotes = s.Endnotes;
            s.SetDefaults();
            s.PageSetup.SetFlagByte(0, mirror);
            s.PageSetup.SetFlagByte(1, facing);
            s.Footnotes = footnotes;
            s.Endnotes = endnotes;
            for (int32_t w : {psWidth, psHeight, psLeft, psRight, psTop, psBottom})
                s.PageSetup[w] = first.PageSetup[w];
            UpdateTextWidth(s);
        }
        return true;
    case rwSbknone:
    case rwSbkpage:
    case rwSbkeven:
    case rwSbkodd:
        // The break type belongs to the section the break ended.
        if (doc_.Sections.size() >= 2)
            doc_.Sections[doc_.Sections.size() - 2]->Format[sfBreakType] = index == rwSbknone   ? 0
                                                                           : index == rwSbkpage ? 1
                                                                           : index == rwSbkeven ? 2
                                                                                                : 3;
        return true;
    case rwSbkcol:
        return true;
    case rwPaperw:
    case rwPgwsxn:
        pageWord(psWidth);
        return true;
    case rwPaperh:
    case rwPghsxn:
        page[psHeight] = n;
        return true;
    case rwLandscape:
    case rwLndscpsxn:
        page[psLandscape] = 1;
        return true;
    case rwMargl:
    case rwMarglsxn:
        pageWord(psLeft);
        return true;
    case rwMargr:
    case rwMargrsxn:
        pageWord(psRight);
        return true;
    case rwMargt:
    case rwMargtsxn:
        page[psTop] = n;
        return true;
    case rwMargb:
    case rwMargbsxn:
        page[psBottom] = n;
        return true;
    case rwHeadery:
        page[psHeaderDistance] = n;
        return true;
    case rwFootery:
        page[psFooterDistance] = n;
        return true;
    case rwMargmirror:
        first.PageSetup.SetFlagByte(0, true);
        return true;
    case rwFacingp:
        first.PageSetup.SetFlagByte(1, true);
        return true;
    case rwTitlepg:
        page.SetFlagByte(2, true);
        return true;
    case rwCols:
        s.Format[sfColumnCount] = std::clamp(n, 1, MAX_COLUMNS);
        return true;
    case rwColno:
        column_ = std::clamp(n, 1, std::clamp(s.Format[sfColumnCount], 1, MAX_COLUMNS));
        return true;
    case rwColw:
        s.Format.Column(column_ - 1, clWidth) = n;
        s.Format[sfEqualColumns] = 0;
        return true;
    case rwColsr:
        s.Format.Column(column_ - 1, clGap) = n;
        s.Format[sfEqualColumns] = 0;
        return true;
    case rwColsx:
        s.Format[sfColumnGap] = n;
        return true;
    case rwLinebetcol:
        s.Format[sfLineBetween] = 1;
        return true;
    case rwPgnstarts:
        s.FirstPageNumber = n;
        return true;
    case rwPgnrestart:
        s.FirstPageNumber = 1;
        return true;
    case rwPgncont:
        s.FirstPageNumber = -1;
        return true;
    case rwPgndec:
    case rwPgnlcltr:
    case rwPgnucltr:
    case rwPgnlcrm:
    case rwPgnucrm:
        s.PageNumberFormat = index == rwPgndec     ? 0
                             : index == rwPgnlcltr ? 1
                             : index == rwPgnucltr ? 2
                             : index == rwPgnlcrm  ? 3
                                                   : 4;
        return true;
    case rwFtnrestart:
    case rwSftnrestart:
        s.Footnotes.Restart = 1;
        return true;
    case rwFtnrstcont:
    case rwSftnrstcont:
        s.Footnotes.Restart = 0;
        return true;
    case rwFtnrstpg:
    case rwSftnrstpg:
        s.Footnotes.Restart = 2;
        return true;
    case rwFtnstart:
    case rwSftnstart:
        s.Footnotes.StartNumber = std::clamp(n, 1, 16383);
        return true;
    case rwFtnbj:
    case rwSftnbj:
        s.Footnotes.Position = 1;
        return true;
    case rwFtntj:
    case rwSftntj:
        s.Footnotes.Position = 2;
        return true;
    case rwAftnrestart:
    case rwSaftnrestart:
        s.Endnotes.Restart = 1;
        return true;
    case rwAftnrstcont:
    case rwSaftnrstcont:
        s.Endnotes.Restart = 0;
        return true;
    case rwAftnstart:
    case rwSaftnstart:
        s.Endnotes.StartNumber = std::clamp(n, 1, 16383);
        return true;
    case rwAenddoc:
        s.Endnotes.Position = 3;
        return true;
    case rwAendnotes:
        s.Endnotes.Position = 0;
        return true;
    case rwEndnhere:
        page.SetFlagByte(3, false);
        return true;
    case rwSectfullsaved:
        s.FullySaved = 1;
        return true;
    default:
        return false;
    }
}

// ---- tables ----

TRtfReader::TRowScope::TRowScope(TRtfReader& reader)
    : reader_(reader), row_(std::move(reader.row_)), cell_(reader.cell_),
      cellEnds_(reader.cellEnds_) {
    reader_.NewRow();
    TDocLoadState::AddTableCell(reader_.cell_);
    reader_.cellEnds_ = 0;
}

TRtfReader::TRowScope::~TRowScope() {
    reader_.borderTarget_ = -1;
    reader_.row_ = std::move(row_);
    reader_.cell_ = cell_;
    reader_.cellEnds_ = cellEnds_;
}

void TRtfReader::NewRow() {
    borderTarget_ = -1;
    // The row being defined is the reader's own until a row end hands it to the document:
    // it is defined anew in place.
    if (row_) {
        row_->Format = TRowFormat{};
    } else {
        Charge(sizeof(TTableRow));
        row_ = std::make_unique<TTableRow>(&doc_);
    }
    TRowFormat& f = row_->Format;
    for (TBorderRec& b : f.TableBorders)
        b.Color = AUTOMATIC_COLOR;
    f.Shading = AUTOMATIC_COLOR;
    f.Further[fwPatternColor] = UNDEFINED_VALUE;
    f.Further[fwShadingPercent] = UNDEFINED_VALUE;
}

void TRtfReader::EndCell() {
    if ((flags_ & sfFieldInstruction) || SkippingText()) return;
    if (doc_.Flag(flTablesAsText) || cellEnds_ >= MAX_ROW_CELLS) {
        EndParagraph(ccSpecialChar, scParagraphMark);
        return;
    }
    // A cell end puts its paragraph in the table, whether the file said \intbl or not.
    st_.CurPar->Format[paInTable] = 1;
    doc_.SetFlag(flReadTables, true);
    EndParagraph(ccCellEnd, 0);
    ++cellEnds_;
}

void TRtfReader::EndRow() {
    if (doc_.Flag(flTablesAsText) || (flags_ & sfFieldInstruction) || SkippingText()) return;
    TRowFormat& f = row_->Format;
    // A row end with no cell outside a table ends a paragraph: a row of no cells holds nothing
    // a file could give back.
    if (f.CellCount == 0 && cellEnds_ == 0 && st_.CurPar->Format[paInTable] != 1) {
        EndParagraph(ccSpecialChar, scParagraphMark);
        return;
    }
    while (cellEnds_ < f.CellCount)
        EndCell();
    // A table paragraph that a row end closes with no cell before it is the row's one cell:
    // a row of no cells holds nothing a file could give back. Text between the row's last
    // cell and its end is a cell of its own: no other format holds text in a row end.
    if (cellEnds_ == 0 || st_.CurPar->CharCount() > 0) EndCell();
    // A row with more cell ends than cell definitions gets cells 720 twips wide.
    while (f.CellCount < cellEnds_ && f.CellCount < MAX_ROW_CELLS) {
        TCellRecord cell;
        TDocLoadState::AddTableCell(cell);
        const int32_t left = f.CellCount > 0 ? f.Cells[f.CellCount - 1].RightEdge : f.LeftEdge;
        cell.RightEdge = std::min(left + 720, kMaxTwips);
        f.Cells[f.CellCount++] = cell;
    }
    SettleShading(f.Shading, f.Further.data());
    for (int32_t c = 0; c < std::min(f.CellCount, MAX_ROW_CELLS); ++c) {
        TCellRecord& cell = f.Cells[static_cast<size_t>(c)];
        SettleShading(cell.Shading, cell.Further.data());
    }
    TTableRow* row = row_.get();
    doc_.Rows.push_back(std::move(row_));
    borderTarget_ = -1;
    // Rows without their own \trowd repeat this one's definition.
    Charge(sizeof(TTableRow));
    row_ = std::make_unique<TTableRow>(&doc_);
    row_->Format = row->Format;
    cellEnds_ = 0;
    // The end of a row of cells is a table paragraph, though a \pard came between: a row
    // end outside its table loses the row's own definition on a save.
    TParFormat& format = st_.CurPar->Format;
    const int32_t inTable = format[paInTable];
    format[paInTable] = 1;
    EndParagraph(ccRowEnd, static_cast<int32_t>(row->Handle()));
    st_.CurPar->Format[paInTable] = inTable;
    MoveRowEndToItsCells(doc_.Paragraphs, st_.CurParIndex() - 1);
}

void TRtfReader::EndOpenRow() {
    if (cellEnds_ == 0) return;
    // Every other format ends a table's rows, and every writer ends this one after its last
    // cell, with what follows after the table: the text gets that row end now, so a save
    // gives back what was read.
    std::vector<TPar*>& pars = doc_.Paragraphs;
    size_t lastCell = pars.size() - 1;
    auto endsCell = [](const TPar& p) {
        const int32_t n = p.CharCount();
        return n > 0 && p.Companion.Bytes()[n - 1] == scCellEnd;
    };
    while (lastCell > 0 && !endsCell(*pars[lastCell]))
        --lastCell;
    for (size_t i = lastCell + 1; i < pars.size(); ++i)
        pars[i]->Format[paInTable] = 0;
    if (st_.CurPar->CharCount() > 0) EndParagraph(ccSpecialChar, scParagraphMark);
    TRowFormat& f = row_->Format;
    f.CellCount = std::min(f.CellCount, cellEnds_); // the row has the cells the text gave it
    EndRow();
}

void TRtfReader::TableBreaksAsLines() {
    // A page or column break in a table is a line break. Whether the paragraph is in a table
    // is known only at its end: a group can leave the table for a moment (\intbl{\pard\page}).
    TPar& p = *st_.CurPar;
    if (p.Format[paInTable] != 1) return;
    uint8_t* bytes = p.RunBuffer.Bytes();
    const int32_t size = p.RunBuffer.Size;
    bool changed = false;
    for (int32_t at = 0; at + RECORD_SIZE <= size;) {
        if (bytes[at] != 0) {
            ++at;
            continue;
        }
        const int32_t value = RecordValue(bytes + at);
        if (RecordCode(bytes + at) == ccSpecialChar &&
            (value == scPageBreak || value == scColumnBreak)) {
            WriteRecord(bytes + at, ccSpecialChar, scLineBreak);
            changed = true;
        }
        at += RECORD_SIZE;
    }
    if (changed) p.RebuildCompanion();
}

bool TRtfReader::HandleTableWord(const TRtfToken& token, int32_t index) {
    const int32_t n = RtfGetControlParam(token);
    TRowFormat& row = row_->Format;
    // The border the last border target word named: rows 0..5, cells 6..9. It is found
    // again in the row being defined each time, so it never outlives that row.
    auto setBorder = [&](int32_t target) {
        borderTarget_ = target;
        borderPending_ = bpStyle | bpWidth | bpColor;
    };
    auto take = [&](uint8_t part) -> int32_t* {
        if (borderTarget_ < 0 || !(borderPending_ & part)) return nullptr;
        borderPending_ = static_cast<uint8_t>(borderPending_ & ~part);
        TBorderRec& border = borderTarget_ < 6
                                 ? row.TableBorders[static_cast<size_t>(borderTarget_)]
                                 : cell_.Borders[static_cast<size_t>(borderTarget_ - 6)];
        return part == bpStyle ? &border.Style : part == bpWidth ? &border.Width : &border.Color;
    };
    for (const TBorderWord& b : BorderWords)
        if (b.Word == index) {
            if (int32_t* style = take(bpStyle)) *style = b.Style;
            return true;
        }
    switch (index) {
    case rwCell:
        EndCell();
        return true;
    case rwRow:
        EndRow();
        return true;
    case rwTrowd:
        NewRow();
        rowWidthUnit_ = 0;
        return true;
    case rwTrleft:
        row.LeftEdge = std::clamp(n, -kMaxTwips, kMaxTwips);
        return true;
    case rwTrrh:
        row.RowHeight = std::clamp(n, -kMaxTwips, kMaxTwips);
        return true;
    case rwTrqc:
        row.Alignment = 1;
        return true;
    case rwTrql:
        row.Alignment = 0;
        return true;
    case rwTrqr:
        row.Alignment = 2;
        return true;
    case rwTrhdr:
        row.HeadingRow = 1;
        return true;
    case rwTrkeep:
        row.CantSplit = 1;
        return true;
    case rwTrgaph:
        row.CellPadding[0] = row.CellPadding[2] = std::clamp(n, 0, kMaxTwips);
        return true;
    case rwTrpaddl:
        row.CellPadding[0] = std::clamp(n, 0, kMaxTwips);
        return true;
    case rwTrpaddt:
        row.CellPadding[1] = std::clamp(n, 0, kMaxTwips);
        return true;
    case rwTrpaddr:
        row.CellPadding[2] = std::clamp(n, 0, kMaxTwips);
        return true;
    case rwTrpaddb:
        row.CellPadding[3] = std::clamp(n, 0, kMaxTwips);
        return true;
    case rwTrpaddfl:
    case rwTrpaddft:
    case rwTrpaddfr:
    case rwTrpaddfb:
    case rwClpadfl:
    case rwClpadft:
    case rwClpadfr:
    case rwClpadfb:
        return true;
    case rwTrcbpat:
        row.Shading = ColorAt(n);
        return true;
    case rwTrcfpat:
        row.Further[fwPatternColor] = ColorAt(n);
        return true;
    case rwTrshdng:
        if (n >= 0 && n <= 10000) row.Further[fwShadingPercent] = n;
        return true;
    case rwTrftswidth:
        rowWidthUnit_ = n;
        return true;
    case rwTrwwidth:
        row.PreferredWidth = rowWidthUnit_ == 2 ? n : 0;
        return true;
    case rwTrbrdrl:
        setBorder(0);
        return true;
    case rwTrbrdrt:
        setBorder(1);
        return true;
    case rwTrbrdrr:
        setBorder(2);
        return true;
    case rwTrbrdrb:
        setBorder(3);
        return true;
    case rwTrbrdrh:
        setBorder(4);
        return true;
    case rwTrbrdrv:
        setBorder(5);
        return true;
    case rwClbrdrl:
        setBorder(6);
        return true;
    case rwClbrdrt:
        setBorder(7);
        return true;
    case rwClbrdrr:
        setBorder(8);
        return true;
    case rwClbrdrb:
        setBorder(9);
        return true;
    case rwBrdrw:
        if (int32_t* width = take(bpWidth)) *width = n;
        return true;
    case rwBrdrcf:
        if (int32_t* color = take(bpColor)) *color = ColorAt(n);
        return true;
    case rwClcbpat:
        cell_.Shading = ColorAt(n);
        return true;
    case rwClcfpat:
        cell_.Further[fwPatternColor] = ColorAt(n);
        return true;
    case rwClshdng:
        if (n >= 0 && n <= 10000) cell_.Further[fwShadingPercent] = n;
        return true;
    // Other programs write the top padding as \clpadl and the left one as \clpadt, and so
    // does our writer: read them that way, so cells keep their padding both ways.
    case rwClpadl:
        cell_.Padding[1] = std::clamp(n, 0, kMaxTwips);
        return true;
    case rwClpadt:
        cell_.Padding[0] = std::clamp(n, 0, kMaxTwips);
        return true;
    case rwClpadr:
        cell_.Padding[2] = std::clamp(n, 0, kMaxTwips);
        return true;
    case rwClpadb:
        cell_.Padding[3] = std::clamp(n, 0, kMaxTwips);
        return true;
    case rwClvertalt:
    case rwClvertalc:
    case rwClvertalb:
        cell_.VerticalAlignment = index == rwClvertalt ? 0 : index == rwClvertalc ? 1 : 2;
        return true;
    case rwClvmgf:
        cell_.MergeFirst = cell_.Merged = 1;
        return true;
    case rwClvmrg:
        cell_.Merged = 1;
        return true;
    case rwClrltvwdth:
        cell_.RelativeWidth = 1;
        return true;
    case rwCellx:
        if (!doc_.Flag(flTablesAsText) && row.CellCount < MAX_ROW_CELLS) {
            // A cell's right edge lies past its left one (the row's, or the cell's before);
            // an edge that does not (a smaller number, or none) gives the cell the narrowest
            // width a cell is given, as no other format holds such a cell.
            const int32_t left = row.CellCount > 0
                                     ? row.Cells[static_cast<size_t>(row.CellCount - 1)].RightEdge
                                     : row.LeftEdge;
            constexpr int32_t narrowest = 180;
            cell_.RightEdge = std::min(n, kMaxTwips);
            if (cell_.RightEdge <= left) cell_.RightEdge = std::min(left + narrowest, kMaxTwips);
            row.Cells[row.CellCount++] = cell_;
            TDocLoadState::AddTableCell(cell_);
        }
        borderTarget_ = -1;
        return true;
    default:
        return false;
    }
}

} // namespace vel
