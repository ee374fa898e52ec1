// The OpenDocument reader's tables (rows of cells with their column widths, borders and
// merges) and notes (the reference in the text, the note's paragraphs in their story).

#include "core/Languages.h"
#include "engine/model/Document.h"
#include "engine/model/DocumentFlags.h"
#include "engine/model/Field.h"
#include "engine/model/Paragraph.h"
#include "engine/model/RunBuffer.h"
#include "engine/model/Section.h"
#include "engine/readers/LoadState.h"
#include "engine/readers/odt/OdtReaderImpl.h"
#include "platform/text/CodePage.h"

#include <algorithm>
#include <utility>

namespace vel {

namespace {

// Turns table and note elements into the document's flat run of paragraphs, where the ends of
// cells, rows and notes are records inside those paragraphs. ReadTable prepares table_, then reads
// the columns before the rows, because ReadTableCell adds up the column widths to place cell
// edges. The last entry of doc_.Paragraphs is the paragraph still being filled, so the last
// finished one is the second to last. ReadOdtNote writes the reference first, then has TNoteScope
// set the reader's state aside while the note's body is read as a story of its own.
constexpr int32_t kMaxColumns = 4096;

// Tells a drawn border from an absent or zero-width one by its first characters: "0.5pt solid
// #000000" matches none of the prefixes and counts, "0pt solid #000000" does not.
bool HasLine(std::string_view border) {
    return !border.empty() && border != "none" && !border.starts_with("0 ") &&
           !border.starts_with("0pt") && !border.starts_with("0cm") && !border.starts_with("0in");
}

} // namespace

// ---- tables ----

void TOdtReader::ReadTable(TXML* table, int32_t depth) {
    if (depth > kOdtMaxNesting) return;
    // A table in a table's cell, or where tables cannot be, gives its cells' paragraphs.
    if (table_.Depth >= 1 || doc_.Flag(flTablesAsText)) {
        // For a table inside a cell, Depth goes from 1 to 2, and ReadTableRow builds rows only at
        // depth 1, so the inner cells' text flows into the outer cell.
        ++table_.Depth;
        ReadTableRows(table, depth);
        --table_.Depth;
        return;
    }
    // A table that begins a page names the page's master page.
    const std::string style = OdtAttr(table, "table:style-name");
    StartMasterPage("table", style, doc_.Paragraphs.size() == 1);
    // The inner state starts fresh so that no column widths or cell pointers of another table
    // reach this one; the last line of the method puts the old state back.
    TTableState saved = std::move(table_);
    table_ = TTableState{};
    table_.Depth = 1;
    ReadTableColumns(table);
    const std::string align =
        OdtAttr(OdtStyleProps(style, "style:table-properties"), "table:align");
    table_.Alignment = align == "center" ? 1 : align == "right" ? 2 : 0;
    // Index of the paragraph open when the table begins; it becomes the first cell's paragraph.
    const size_t first = doc_.Paragraphs.size() - 1;
    ReadTableRows(table, depth);
    // The bound i + 1 leaves out the open paragraph after the last row, which belongs to the text
    // that follows the table.
    for (size_t i = first; i + 1 < doc_.Paragraphs.size(); ++i)
        doc_.Paragraphs[i]->Format[paInTable] = 1;
    // Holds only if the rows finished at least one paragraph; an empty table leaves the flag
    // alone.
    if (doc_.Paragraphs.size() - 1 > first) doc_.SetFlag(flReadTables, true);
    table_ = std::move(saved);
}

// The widths of the columns: their styles' widths, else shares of the table's width (or of
// the text's) in proportion to their relative widths, else equal shares. A table whose
// columns look like an earlier table's gives only the relative widths.
void TOdtReader::ReadTableColumns(TXML* table) {
    std::vector<TXML*> columns;
    for (TXML* child : table->Children()) {
        if (child->Tag == "table:table-column") columns.push_back(child);
        if (child->Tag == "table:table-columns" || child->Tag == "table:table-header-columns" ||
            child->Tag == "table:table-column-group")
            for (TXML* column : child->Children())
                if (column->Tag == "table:table-column") columns.push_back(column);
    }
    // One column without a width is enough to need the fallback below, but that fallback then
    // fills only the columns whose width is 0.
    bool missing = false;
    std::vector<int64_t> relative; // per column; empty when a column has none
    for (TXML* column : columns) {
        // The repeat count comes from the file, so it is held to 1 to 4096, and the loop below
        // also caps the table's total: two columns repeated 3000 times give 4096 entries, not
        // 6000.
        const int32_t repeat = std::clamp(
            OdtNumber(OdtAttr(column, "table:number-columns-repeated"), 1), 1, kMaxColumns);
        TXML* props = OdtStyleProps(OdtAttr(column, "table:style-name"),
                                    "style:table-column-properties");
        const std::string width = OdtAttr(props, "style:column-width");
        const int32_t twips = width.empty() ? 0 : std::clamp(ParseOdtLength(width), 0, 31680);
        std::string rel = OdtAttr(props, "style:rel-column-width");
        if (rel.ends_with('*')) rel.pop_back();
        // A share of 0 stands for none. With the upper limit of 2^24, the sum of 4096 shares and
        // the product with the table's width both fit in 64 bits.
        const int32_t share = std::clamp(OdtNumber(rel, 0), 0, 1 << 24);
        missing = missing || twips == 0;
        for (int32_t i = 0; i < repeat && table_.Columns.size() < kMaxColumns; ++i) {
            table_.Columns.push_back(twips);
            relative.push_back(share);
        }
    }
    // Also keeps the division by the number of columns below from dividing by zero.
    if (!missing || table_.Columns.empty()) return;
    int32_t whole = ParseOdtLength(
        OdtAttr(OdtStyleProps(OdtAttr(table, "table:style-name"), "style:table-properties"),
                "style:width"));
    if (whole <= 0 && !doc_.Sections.empty()) whole = doc_.Sections.front()->PageSetup[psTextWidth];
    whole = std::clamp(whole, 0, 31680);
    int64_t total = 0;
    // Once a column has no share, total stays at -1 for the rest, which selects equal widths:
    // shares 1, 0, 3 give 1, -1, -1.
    for (const int64_t share : relative)
        total = share > 0 && total >= 0 ? total + share : -1;
    // No filled-in column is narrower than 360: a width of 9000 gives 4 columns 2250 each, but 30
    // columns 360 rather than 300.
    const int32_t equal = std::max(360, whole / static_cast<int32_t>(table_.Columns.size()));
    // With a width of 9000 and shares 1 and 2, the columns become 3000 and 6000. Widths the styles
    // gave are kept, though their shares still count in total.
    for (size_t i = 0; i < table_.Columns.size(); ++i)
        if (table_.Columns[i] == 0)
            table_.Columns[i] =
                total > 0 ? std::max(360, static_cast<int32_t>(whole * relative[i] / total))
                          : equal;
}

// Descends through the row groups, going one level deeper each time so that the nesting limit ends
// the recursion. A row is a heading only when its direct parent is the header group.
void TOdtReader::ReadTableRows(TXML* holder, int32_t depth) {
    if (depth > kOdtMaxNesting) return;
    for (TXML* child : holder->Children()) {
        const std::string_view tag = child->Tag.View();
        if (tag == "table:table-row") {
            ReadTableRow(child, depth + 1, holder->Tag == "table:table-header-rows");
        } else if (tag == "table:table-header-rows" || tag == "table:table-rows" ||
                   tag == "table:table-row-group") {
            ReadTableRows(child, depth + 1);
        }
    }
}

// Builds one row: its cells fill table_.Row through ReadTableCell, then a paragraph of its own
// carries the row-end record with the row's handle.
void TOdtReader::ReadTableRow(TXML* row, int32_t depth, bool heading) {
    if (table_.Depth != 1 || table_.Row) {
        for (TXML* cell : row->Children())
            if (cell->Tag == "table:table-cell") ReadOdtBody(cell, depth + 1);
        return;
    }
    ChargeWork(sizeof(TTableRow));
    table_.Row = std::make_unique<TTableRow>(&doc_);
    TRowFormat& format = table_.Row->Format;
    format.CellCount = 0;
    format.Alignment = table_.Alignment;
    format.HeadingRow = heading ? 1 : 0;
    format.CellPadding = {0, 0, 0, 0}; // a cell's style gives its padding; none is none
    // Column counts grid columns, not cells, and starts again with the row. LastCellEnd is cleared
    // so that an overfull row cannot change a cell end of the row before it.
    table_.Column = 0;
    table_.LastCellEnd = nullptr;
    int32_t covered = 0; // cells a span to the left covers
    for (TXML* cell : row->Children()) {
        if (cell->Tag == "table:table-cell") {
            // A cell spanning 3 columns sets covered to 2, so the next two covered cells are
            // skipped as part of it; a third covered cell lies under a row span and gets a merged
            // cell of its own.
            covered = std::clamp(OdtNumber(OdtAttr(cell, "table:number-columns-spanned"), 1), 1,
                                 kMaxColumns) -
                      1;
            ReadTableCell(cell, depth + 1, false);
        } else if (cell->Tag == "table:covered-table-cell") {
            if (covered > 0)
                --covered;
            else
                ReadTableCell(cell, depth + 1, true); // under a cell that spans rows
        }
    }
    // Taking the row out of table_ leaves Row null, which the next row needs: ReadTableRow treats
    // an open row as a sign to read cells as plain text.
    std::unique_ptr<TTableRow> done = std::move(table_.Row);
    if (done->Format.CellCount == 0) return;
    // The plain pointer is kept because ownership moves to doc_.Rows, while the row-end record
    // still needs the handle.
    TTableRow* added = done.get();
    doc_.Rows.push_back(std::move(done));
    st_.CurPar->Format = DefaultParFormat;
    AppendRecord(ccRowEnd, static_cast<int32_t>(added->Handle()));
    st_.CurPar->Companion.AppendByte(scRowEnd);
    st_.AppendParagraph();
}

// Adds one cell to the open row: works out its right edge, reads its text, then turns the last
// paragraph mark of that text into a cell end. A merged cell skips its content and gets an empty
// paragraph.
void TOdtReader::ReadTableCell(TXML* cell, int32_t depth, bool merged) {
    TRowFormat& row = table_.Row->Format;
    TCellRecord record;
    TDocLoadState::AddTableCell(record);
    ReadCellStyle(OdtAttr(cell, "table:style-name"), record);
    if (merged) record.Merged = 1;
    if (OdtNumber(OdtAttr(cell, "table:number-rows-spanned"), 1) > 1) record.MergeFirst = 1;
    const int32_t span =
        merged ? 1
               : std::clamp(OdtNumber(OdtAttr(cell, "table:number-columns-spanned"), 1), 1,
                            kMaxColumns);
    // A cell begins where the one before it ends. With a left edge of 0 and columns of 1000, 2000
    // and 1500, a first cell spanning two columns ends at 3000 and the next at 4500.
    int64_t edge = row.CellCount > 0 ? row.Cells[static_cast<size_t>(row.CellCount - 1)].RightEdge
                                     : row.LeftEdge;
    for (int32_t i = 0; i < span; ++i) {
        const size_t column = static_cast<size_t>(table_.Column);
        // Columns the table did not declare count as 1440 twips, one inch.
        edge += column < table_.Columns.size() ? table_.Columns[column] : 1440;
        ++table_.Column;
    }
    record.RightEdge = static_cast<int32_t>(std::clamp<int64_t>(edge, -kMaxEdge, kMaxEdge));
    const size_t before = doc_.Paragraphs.size();
    if (!merged) ReadOdtBody(cell, depth + 1);
    // A cell always holds a paragraph.
    if (doc_.Paragraphs.size() <= before) {
        // No paragraph was finished, so the open one is ended here; the lookup of the second to
        // last paragraph below relies on it.
        st_.CurPar->Format = DefaultParFormat;
        EndParagraph();
    }
    TPar& last = *doc_.Paragraphs[doc_.Paragraphs.size() - 2];
    uint8_t* bytes = last.RunBuffer.Bytes();
    const int32_t at = last.RunBuffer.Size - RECORD_SIZE;
    // Only a closing paragraph mark may be overwritten. If the text ends in anything else, the
    // cell is not counted and its paragraphs stay as they are.
    if (at < 0 || bytes[at] != 0 || RecordCode(bytes + at) != ccSpecialChar ||
        RecordValue(bytes + at) != scParagraphMark)
        return;
    if (row.CellCount >= MAX_ROW_CELLS) {
        // The row has room for no more cells: the text joins the last cell it has.
        row.Cells[MAX_ROW_CELLS - 1].RightEdge = record.RightEdge;
        if (table_.LastCellEnd) {
            TPar& previous = *table_.LastCellEnd;
            uint8_t* end = previous.RunBuffer.Bytes() + previous.RunBuffer.Size - RECORD_SIZE;
            WriteRecord(end, ccSpecialChar, scParagraphMark);
            previous.Companion.Bytes()[previous.CharCount() - 1] = scParagraphMark;
        }
    } else {
        row.Cells[static_cast<size_t>(row.CellCount++)] = record;
    }
    // The mark is held twice, as a record in the run buffer and as a byte in Companion; both must
    // change together.
    WriteRecord(bytes + at, ccCellEnd, 0);
    last.Companion.Bytes()[last.CharCount() - 1] = scCellEnd;
    table_.LastCellEnd = &last;
}

// Borders, paddings, background and vertical alignment of a cell's automatic style.
void TOdtReader::ReadCellStyle(std::string_view name, TCellRecord& record) const {
    TXML* props = OdtStyleProps(name, "style:table-cell-properties");
    if (props == XmlEmptyNode()) return;
    const std::string all = OdtAttr(props, "fo:border");
    static constexpr std::string_view sides[4] = {"fo:border-left", "fo:border-top",
                                                  "fo:border-right", "fo:border-bottom"};
    // A side's own attribute wins over the shorthand: fo:border with a line and fo:border-left of
    // "none" leaves three sides drawn. The index order is left, top, right, bottom, and the line's
    // width in the file is not carried over.
    for (size_t side = 0; side < 4; ++side) {
        const std::string own = OdtAttr(props, sides[side]);
        if (!HasLine(own.empty() ? all : own)) continue;
        record.Borders[side].Style = 1;
        record.Borders[side].Width = 10;
    }
    const std::string padding = OdtAttr(props, "fo:padding");
    static constexpr std::string_view paddings[4] = {"fo:padding-left", "fo:padding-top",
                                                     "fo:padding-right", "fo:padding-bottom"};
    for (size_t side = 0; side < 4; ++side) {
        const std::string own = OdtAttr(props, paddings[side]);
        const std::string& value = own.empty() ? padding : own;
        // A side with neither value keeps the padding already in the record.
        if (!value.empty()) record.Padding[side] = std::clamp(ParseOdtLength(value), 0, 31680);
    }
    const std::string background = OdtAttr(props, "fo:background-color");
    // Seven characters is the length of "#rrggbb"; a value such as "transparent" is passed over.
    if (background.size() == 7) record.Shading = ParseOdtColor(background);
    const std::string vertical = OdtAttr(props, "style:vertical-align");
    record.VerticalAlignment = vertical == "middle" ? 1 : vertical == "bottom" ? 2 : 0;
}

// ---- notes ----

// The reference in the text (the note's number, or its own label), then the note's
// paragraphs in the footnote or endnote story, beginning with the same mark.
void TOdtReader::ReadOdtNote(TXML* node, int32_t depth) {
    const std::string noteClass = OdtAttr(node, "text:note-class");
    // A note inside a note is dropped whole, reference included, since the reader handles one note
    // story at a time.
    if (noteClass.empty() || inNote_ || doc_.Flag(flReadIntoNote)) return;
    const int32_t kind = noteClass == "footnote" ? 1 : 2;
    // A space still pending belongs before the reference, and the run format must be written out
    // before WriteOdtNoteCitation compares against emitted_.
    FlushPendingSpace();
    EmitOdtRunFormat();
    TXML* citation = node->FindChild("text:note-citation");
    std::u16string label;
    // A text:label attribute means the note has its own mark; without one it is numbered, and the
    // citation's text, or "?", is only kept as its label.
    const bool numbered = !citation->GetAttribute("text:label", label);
    if (!numbered) {
        label.clear();
        for (TXML* piece : citation->Children())
            if (piece->Tag == XmlTextNodeTag) label += std::u16string(piece->Text);
        if (label.empty()) label.push_back(u'?');
    }
    auto reference = std::make_unique<TField>(fkNoteReference);
    if (numbered) reference->Flags |= FIELD_AUTO_NUMBERED;
    TField* ref = doc_.AddField(std::move(reference));
    AppendRecord(ccMarkStart, static_cast<int32_t>(ref->Handle()));
    WriteOdtNoteCitation(numbered, label);
    AppendRecord(ccMarkEnd, static_cast<int32_t>(ref->Handle()));
    ChargeWork(256);

    // Begins only after the reference is closed, so that its two marks stay in the main text. If
    // reading the body throws, the scope's destructor restores the reader.
    TNoteScope scope(*this);
    auto holder = std::make_unique<TField>(fkNote);
    // The two fields point at each other: the holder's Reference leads to the mark in the text,
    // and that mark's Note leads back.
    holder->Reference = ref;
    holder->Endnote = kind == 2 ? 1 : 0;
    TField* body = doc_.AddField(std::move(holder));
    ref->Note = body;
    AppendRecord(ccMarkStart, static_cast<int32_t>(body->Handle()));
    notePrefix_ = true;
    noteNumbered_ = numbered;
    noteLabel_ = label;
    ReadOdtBody(node->FindChild("text:note-body"), depth + 1);
    // Cleared here too, in case the body had no paragraph to use the prefix.
    notePrefix_ = false;
    std::vector<TPar*> story = scope.Leave(body);
    // Footnotes go to entry 0 and endnotes to entry 1, in the order they are read.
    auto& target = st_.StoryPars[kind - 1];
    target.insert(target.end(), story.begin(), story.end());
}

void TOdtReader::WriteOdtNoteCitation(bool numbered, std::u16string_view label) {
    // The raise is written only if the text is not raised already, and is undone from emitted_,
    // which stays unchanged and so still matches the format in force afterwards.
    const bool raise = emitted_[cfVertPos] != 1;
    if (raise) AppendRecord(cfVertPos, 1);
    if (numbered)
        AppendSpecial(scNoteNumber);
    else
        AppendText(label);
    if (raise) AppendRecord(cfVertPos, emitted_[cfVertPos]);
}

// Saves the reader's state and resets what must not leak into the note, such as the list, the
// table and the open paragraph. The run format is copied but not reset.
TOdtReader::TNoteScope::TNoteScope(TOdtReader& reader) : r_(reader) {
    saved_ = r_.BeginStory();
    list_ = std::exchange(r_.list_, nullptr);
    listDepth_ = std::exchange(r_.listDepth_, -1);
    numberedItem_ = std::exchange(r_.numberedItem_, false);
    listHeader_ = std::exchange(r_.listHeader_, false);
    inParagraph_ = std::exchange(r_.inParagraph_, false);
    // Fields already open belong to the surrounding text; Leave closes only those above this base.
    openBase_ = std::exchange(r_.openBase_, r_.st_.OpenFields.size());
    table_ = std::exchange(r_.table_, TTableState{});
    trail_ = std::exchange(r_.trail_, TListTrail{});
    run_ = r_.run_;
    emitted_ = r_.emitted_;
    lastWasSpace_ = r_.lastWasSpace_;
    pendingSpace_ = r_.pendingSpace_;
    r_.pendingSpace_ = false;
    r_.inNote_ = true;
}

// Runs its work only when Leave was not reached, as after an exception. Nobody takes the
// paragraphs then, so they are recycled.
TOdtReader::TNoteScope::~TNoteScope() {
    if (!active_) return;
    std::vector<TPar*> story = Leave(nullptr);
    for (TPar* p : story)
        TPar::Recycle(p);
}

std::vector<TPar*> TOdtReader::TNoteScope::Leave(TField* body) {
    // Set first, so that the destructor does not leave the story a second time.
    active_ = false;
    if (body) {
        r_.DropTrailingParagraph();
        // A note without content still gets a paragraph: a space and a paragraph mark.
        if (r_.st_.CurPar->CharCount() == 0) {
            r_.AppendText(u" ");
            r_.AppendSpecial(scParagraphMark);
        }
    }
    // Marks the note left open end with it.
    auto& open = r_.st_.OpenFields;
    // Closes from the innermost outwards, before the note's own mark, so marks nest properly. The
    // bookmark's entry is erased before the pop because its key is read from the field.
    while (open.size() > r_.openBase_) {
        r_.EndMark(open.back());
        if (open.back()->Kind == fkBookmark) r_.openBookmarks_.erase(open.back()->Instruction);
        open.pop_back();
    }
    if (body) r_.EndMark(body);
    // From here the caller holds the story's paragraphs and must place or recycle them.
    std::vector<TPar*> story = r_.EndStory(std::move(saved_));
    r_.list_ = list_;
    r_.listDepth_ = listDepth_;
    r_.numberedItem_ = numberedItem_;
    r_.listHeader_ = listHeader_;
    r_.inParagraph_ = inParagraph_;
    r_.openBase_ = openBase_;
    r_.table_ = std::move(table_);
    r_.trail_ = std::move(trail_);
    r_.run_ = run_;
    r_.emitted_ = emitted_;
    r_.lastWasSpace_ = lastWasSpace_;
    r_.pendingSpace_ = pendingSpace_;
    // Plainly false rather than a saved value, because ReadOdtNote does not start a note while
    // another is being read.
    r_.inNote_ = false;
    r_.notePrefix_ = false;
    return story;
}

// The empty paragraph after the story's last paragraph mark goes.
void TOdtReader::DropTrailingParagraph() {
    auto& pars = doc_.Paragraphs;
    if (pars.size() < 2 || pars.back()->CharCount() > 0) return;
    TPar* last = pars.back();
    const TPar& previous = *pars[pars.size() - 2];
    // After a row end the empty paragraph stays, so a note closing with a table still has a
    // paragraph behind it.
    if (previous.CharCount() == 0 ||
        previous.Companion.Bytes()[previous.CharCount() - 1] != scParagraphMark)
        return;
    pars.pop_back();
    TPar::Recycle(last);
    // The current paragraph must not remain the one just recycled; later text and marks go to the
    // new last one.
    st_.CurPar = pars.back();
}

} // namespace vel
