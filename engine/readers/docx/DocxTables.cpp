// The DOCX reader's sections and tables: section properties, table rows and cells with
// their grid, table styles and the conditional formats that "w:cnfStyle" selects.

#include "engine/model/Document.h"
#include "engine/model/Paragraph.h"
#include "engine/model/RunBuffer.h"
#include "engine/model/Section.h"
#include "engine/readers/LoadState.h"
#include "engine/readers/docx/DocxReaderImpl.h"
#include "engine/readers/docx/DocxVocabulary.h"

#include <algorithm>

namespace vel {

namespace {

// The limits apply to the default as well as to the value read, so sums of a few such values stay
// well within range for the callers.
int32_t Twips(std::string_view text, int32_t defaultValue) {
    return std::clamp(DocxMeasure(text, defaultValue, 20), -kMaxTwips, kMaxTwips);
}

// Positions 1..12 of a "w:cnfStyle" value.
constexpr std::string_view CnfConditions[12] = {
    "firstRow",  "lastRow",   "firstCol", "lastCol", "band1Vert", "band2Vert",
    "band1Horz", "band2Horz", "nwCell",   "neCell",  "swCell",    "seCell",
};

} // namespace

// ---- sections ----

void TDocxReader::ReadColumns(TSection& section, TXML* cols) {
    TSectionFormat& f = section.Format;
    bool flag = false;
    if (ReadDocxOnOffAttribute(cols, "w:equalWidth", flag)) f[sfEqualColumns] = flag ? 1 : 0;
    // The count is held to 1..MAX_COLUMNS, the range the format has room for. It is provisional:
    // for columns of unequal width, the number of widths found replaces it below.
    f[sfColumnCount] = std::clamp(NumAttr(cols, "w:num", 1), 1, MAX_COLUMNS);
    if (ReadDocxOnOffAttribute(cols, "w:sep", flag)) f[sfLineBetween] = flag ? 1 : 0;
    f[sfColumnGap] = std::max(0, Twips(Attr(cols, "w:space"), 720));
    if (f[sfEqualColumns]) return;
    // Counts the columns stored, not the elements seen. Elements without a positive width take no
    // place: widths of 3000, 0 and 2000 give two columns, whatever "w:num" said.
    int32_t column = 0;
    for (TXML* col : cols->Children()) {
        if (Index(col) != deCol || column >= MAX_COLUMNS) continue;
        const int32_t width = std::max(0, Twips(Attr(col, "w:w"), 0));
        if (width == 0) continue;
        section.Format.Column(column, clWidth) = width;
        section.Format.Column(column, clGap) = std::max(0, Twips(Attr(col, "w:space"), 720));
        ++column;
    }
    // Without a width of their own, the columns share the text width equally.
    if (column == 0)
        f[sfEqualColumns] = 1;
    else
        f[sfColumnCount] = column;
}

// Fills the newest section. The note settings start from those of the whole document and are then
// changed by what the section says itself.
void TDocxReader::ReadDocxSectionProps(TXML* sectPr) {
    TSection& s = *doc_.Sections.back();
    TPageSetup& page = s.PageSetup;
    s.Footnotes = footnoteProps_;
    s.Endnotes = endnoteProps_;
    // An attribute that is missing leaves the page's present value alone; the default goes to
    // Twips for a value that cannot be read. Of negative values, top and bottom margins keep the
    // size without the sign, so -1440 gives 1440, while the others become 0.
    auto pageWord = [&](TXML* node, std::string_view name, int32_t word, int32_t defaultValue,
                        bool absolute) {
        if (!HasAttr(node, name)) return;
        const int32_t value = Twips(Attr(node, name), defaultValue);
        page[word] = absolute ? std::abs(value) : std::max(0, value);
    };
    for (TXML* child : sectPr->Children()) {
        const std::string value = GetDocxVal(child);
        switch (Index(child)) {
        case deCols:
            ReadColumns(s, child);
            break;
        case deEndnotePr:
            ReadDocxNoteProps(s.Endnotes, child);
            break;
        case deFootnotePr:
            ReadDocxNoteProps(s.Footnotes, child);
            break;
        case deHeaderReference:
        case deFooterReference: {
            std::u16string type, id;
            // Both the type and the relationship id are needed. A type other than "even" or
            // "first" goes to the odd slot.
            if (!child->GetAttribute("w:type", type) || !child->GetAttribute("r:id", id)) break;
            const bool header = Index(child) == deHeaderReference;
            const int32_t slot = type == u"even"    ? (header ? hfEvenHeader : hfEvenFooter)
                                 : type == u"first" ? (header ? hfFirstHeader : hfFirstFooter)
                                                    : (header ? hfOddHeader : hfOddFooter);
            ReadDocxHeaderFooter(slot, id);
            break;
        }
        case deNoEndnote:
            page.SetFlagByte(3, ReadDocxOnOff(child) != 0);
            break;
        case dePgMar:
            pageWord(child, "w:top", psTop, 1440, true);
            pageWord(child, "w:bottom", psBottom, 1440, true);
            pageWord(child, "w:left", psLeft, 1800, false);
            pageWord(child, "w:right", psRight, 1800, false);
            pageWord(child, "w:header", psHeaderDistance, 720, false);
            pageWord(child, "w:footer", psFooterDistance, 720, false);
            break;
        case dePgNumType:
            if (HasAttr(child, "w:start")) s.FirstPageNumber = NumAttr(child, "w:start", -1);
            if (HasAttr(child, "w:fmt")) {
                const std::string fmt = Attr(child, "w:fmt");
                s.PageNumberFormat = fmt == "lowerLetter"   ? 1
                                     : fmt == "lowerRoman"  ? 3
                                     : fmt == "upperLetter" ? 2
                                     : fmt == "upperRoman"  ? 4
                                                            : 0;
            }
            break;
        case dePgSz:
            pageWord(child, "w:h", psHeight, 15840, false);
            pageWord(child, "w:w", psWidth, 12240, false);
            if (Attr(child, "w:orient") == "landscape") page[psLandscape] = 1;
            break;
        case deTitlePg:
            page.SetFlagByte(2, ReadDocxOnOff(child) != 0);
            break;
        case deType:
            // The type says how this section begins, but the model keeps the break with the
            // section before it, so the first section has nowhere to store one. Values other than
            // the three named here count as a break to a new page.
            if (doc_.Sections.size() >= 2) {
                const int32_t kind = DocxValueIndex(value);
                doc_.Sections[doc_.Sections.size() - 2]->Format[sfBreakType] =
                    kind == dvContinuous ? 0
                    : kind == dvEvenPage ? 2
                    : kind == dvOddPage  ? 3
                                         : 1;
            }
            break;
        default:
            break;
        }
    }
    // Computed after the loop because page size and margins may come in either order. A width of
    // 12240 with margins of 1800 on both sides leaves 8640. The sum is done in 64 bits and may be
    // negative when the margins exceed the page.
    const int64_t width = int64_t{page[psWidth]} - page[psLeft] - page[psRight];
    page[psTextWidth] = static_cast<int32_t>(std::clamp<int64_t>(width, INT32_MIN, INT32_MAX));
}

// ---- tables ----

void TDocxReader::InitDocxBorder(TBorderRec& border) {
    // The width of 10 matches what ReadDocxBorder makes of a missing "w:sz": 4 * 20 / 8. The
    // border's style is left as it is.
    border.Width = 10;
    border.Color = AUTOMATIC_COLOR;
}

// A missing element leaves the border untouched, which lets callers lay a table's or cell's own
// borders over those of its styles. An unknown kind likewise keeps the style already there.
void TDocxReader::ReadDocxBorder(TXML* node, TBorderRec& border) {
    if (node == XmlEmptyNode()) return;
    const int32_t kind = DocxBorderKind(GetDocxVal(node));
    if (kind >= 0) border.Style = kind;
    // Eighths of a point become twips: a size of 12, one and a half points, gives 12 * 20 / 8 =
    // 30. The upper limit of 255 gives 637.
    border.Width = std::clamp(NumAttr(node, "w:sz", 4), 0, 255) * 20 / 8;
    if (HasAttr(node, "w:color")) border.Color = ParseDocxColor(Attr(node, "w:color"));
}

// Just the types "dxa" and "nil" change the target. Percentages, automatic widths and a missing
// element keep the value from the layer below.
void TDocxReader::ReadDocxWidth(TXML* node, int32_t& target) {
    const std::string type = Attr(node, "w:type");
    if (type == "dxa") target = Twips(Attr(node, "w:w"), target);
    if (type == "nil") target = 0;
}

// Later writers name the sides "start" and "end"; "left" and "right" win.
void TDocxReader::ReadCellMargins(TXML* margins, std::array<int32_t, 4>& padding) {
    // The order of this table decides: "w:left" is read after "w:start" into the same side, so it
    // overwrites it. The indexes are left, top, right and bottom.
    static constexpr std::pair<const char*, size_t> sides[] = {
        {"w:start", 0}, {"w:left", 0}, {"w:top", 1}, {"w:end", 2}, {"w:right", 2}, {"w:bottom", 3}};
    for (const auto& [name, side] : sides)
        ReadDocxWidth(margins->FindChild(name), padding[side]);
}

// Searched once. The flag is kept apart from the result so that a document without a default table
// style is not searched again. Going backwards makes the last style marked as default win.
TXML* TDocxReader::DefaultTableStyle() {
    if (defaultTableStyleSearched_) return defaultTableStyle_;
    defaultTableStyleSearched_ = true;
    defaultTableStyle_ = XmlEmptyNode();
    const auto kids = styles_->Children();
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) {
        bool isDefault = false;
        if (Index(*it) == deStyle && Attr(*it, "w:type") == "table" &&
            ReadDocxOnOffAttribute(*it, "w:default", isDefault) && isDefault) {
            defaultTableStyle_ = *it;
            break;
        }
    }
    return defaultTableStyle_;
}

// Adds a style after its bases and lays their properties over the row in the same order, so a
// derived style overrides what it is based on. For C based on B based on A the chain ends as A, B,
// C.
void TDocxReader::CollectTableStyleChain(std::string_view id, TRowFormat& row, int32_t depth) {
    if (id.empty() || depth > 64) return;
    TXML* style = XmlEmptyNode();
    for (TXML* child : styles_->Children())
        if (Index(child) == deStyle && Attr(child, "w:styleId") == id) {
            style = child;
            break;
        }
    // A chain of bases that loops is collected once.
    auto& chain = table_.Chain;
    if (style == XmlEmptyNode() || std::find(chain.begin(), chain.end(), style) != chain.end())
        return;
    chain.push_back(style); // held while its bases are collected, so a loop ends here
    // An index and not an iterator, because the recursive call adds to the vector and may move its
    // storage. Bases are added behind this position, so it still names this style.
    const size_t at = chain.size() - 1;
    CollectTableStyleChain(GetDocxVal(style->FindChild("w:basedOn")), row, depth + 1);
    chain.erase(chain.begin() + static_cast<std::ptrdiff_t>(at));
    ReadDocxTableProps(style->FindChild("w:tblPr"), row);
    ReadDocxRowProps(style->FindChild("w:trPr"), row);
    chain.push_back(style);
}

// Lays one set of table properties over the row, for a style, the table itself or a row's
// exceptions. A named style is read first, so the properties written beside it win over it.
void TDocxReader::ReadDocxTableProps(TXML* tblPr, TRowFormat& row) {
    if (tblPr == XmlEmptyNode()) return;
    TXML* style = tblPr->FindChild("w:tblStyle");
    if (style != XmlEmptyNode()) CollectTableStyleChain(GetDocxVal(style), row, 0);
    TXML* borders = tblPr->FindChild("w:tblBorders");
    // The position in the list is the index into TableBorders: 0 to 3 are left, top, right and
    // bottom, 4 and 5 the inner ones. "w:start" and "w:end" stand in when "w:left" or "w:right" is
    // missing.
    int32_t side = 0;
    for (const char* name : {"w:left", "w:top", "w:right", "w:bottom", "w:insideH", "w:insideV"}) {
        TXML* border = borders->FindChild(name);
        if (border == XmlEmptyNode() && side == 0) border = borders->FindChild("w:start");
        if (border == XmlEmptyNode() && side == 2) border = borders->FindChild("w:end");
        ReadDocxBorder(border, row.TableBorders[static_cast<size_t>(side++)]);
    }
    ReadCellMargins(tblPr->FindChild("w:tblCellMar"), row.CellPadding);
    std::string jc = GetDocxVal(tblPr->FindChild("w:jc"));
    TXML* floating = tblPr->FindChild("w:tblpPr");
    // A floating table's own horizontal placement replaces "w:jc". A value that is none of those
    // below keeps the alignment of the layer before.
    if (HasAttr(floating, "w:tblpXSpec")) jc = Attr(floating, "w:tblpXSpec");
    if (jc == "center") row.Alignment = 1;
    if (jc == "right" || jc == "end") row.Alignment = 2;
    if (jc == "left" || jc == "start") row.Alignment = 0;
    // A centred or right-aligned table is placed by its width alone; its indent still says
    // where its cells' edges stand.
    ReadDocxWidth(tblPr->FindChild("w:tblInd"), row.TableIndent);
    TXML* width = tblPr->FindChild("w:tblW");
    if (HasAttr(width, "w:type")) {
        // fiftieths of a percent, or a percentage as Strict documents write it
        const std::string w = Attr(width, "w:w");
        // "50%" gives 50 * 50 = 2500, the same as a plain "2500". A type other than "pct" sets the
        // preferred width to 0, while a missing type leaves it alone.
        const int32_t fiftieths =
            w.ends_with('%') ? std::clamp(DocxPercent(w, 0), 0, 100) * 50 : DocxNumber(w, 0);
        row.PreferredWidth = Attr(width, "w:type") == "pct" ? std::clamp(fiftieths, 0, 5000) : 0;
    }
    TXML* shading = tblPr->FindChild("w:shd");
    if (shading != XmlEmptyNode()) ReadTableShading(shading, row.Shading, row.Further.data());
}

// A pattern of some percent keeps its percent and its colour; a solid one is the colour.
void TDocxReader::ReadTableShading(const TXML* node, int32_t& color, int32_t* further) {
    ReadDocxShading(node, color);
    // Cleared on every shading read. Otherwise the pattern of a style would stay on under a cell
    // that sets a plain fill.
    further[fwShadingPercent] = further[fwPatternColor] = UNDEFINED_VALUE;
    const std::string pattern = GetDocxVal(node);
    if (!pattern.starts_with("pct")) return;
    // The names carry whole numbers, and those off the steps of five stand for a half more:
    // "pct15" is stored as 1500, "pct12" as 1250 and "pct37" as 3750, in hundredths of a percent.
    int32_t percent = DocxNumber(pattern.substr(3), 0);
    if (percent <= 0 || percent >= 100) return;
    // the eighths between the steps of 5 %
    if (percent % 5 != 0)
        percent = percent * 100 + 50;
    else
        percent *= 100;
    further[fwShadingPercent] = percent;
    if (HasAttr(node, "w:color") && Attr(node, "w:color") != "auto")
        further[fwPatternColor] = ParseDocxColor(Attr(node, "w:color"));
}

void TDocxReader::ReadDocxRowProps(TXML* trPr, TRowFormat& row) {
    TXML* height = trPr->FindChild("w:trHeight");
    row.RowHeight = std::max(0, Twips(GetDocxVal(height), 0));
    // The sign carries the rule: a height of 400 that is exact is stored as -400, a positive one
    // is not exact.
    if (Attr(height, "w:hRule") == "exact") row.RowHeight = -row.RowHeight;
    TXML* cantSplit = trPr->FindChild("w:cantSplit");
    // Set only where the element is present, so a row that says nothing keeps what its style gave
    // it. An element that is switched off does override the style.
    if (cantSplit != XmlEmptyNode()) row.CantSplit = ReadDocxOnOff(cantSplit) ? 1 : 0;
    TXML* header = trPr->FindChild("w:tblHeader");
    if (header != XmlEmptyNode()) row.HeadingRow = ReadDocxOnOff(header) ? 1 : 0;
    row.GridColumnsBefore =
        std::clamp(DocxNumber(GetDocxVal(trPr->FindChild("w:gridBefore")), 0), 0, 4096);
}

// Called once for each matching format and last for the cell itself. Borders, margins and
// alignment that are not given keep the value of the earlier calls.
void TDocxReader::ReadDocxCellProps(TXML* tcPr, TCellRecord& cell) {
    ReadCellMargins(tcPr->FindChild("w:tcMar"), cell.Padding);
    if (tcPr->FindChild("vlm:tcRelativeWidth") != XmlEmptyNode()) cell.RelativeWidth = 1;
    TXML* merge = tcPr->FindChild("w:vMerge");
    // An element without "restart" continues the merge begun above, so Merged is set in both cases
    // and MergeFirst marks the cell that starts it.
    if (merge != XmlEmptyNode()) {
        cell.Merged = 1;
        if (GetDocxVal(merge) == "restart") cell.MergeFirst = 1;
    }
    const std::string align = GetDocxVal(tcPr->FindChild("w:vAlign"));
    if (align == "center") cell.VerticalAlignment = 1;
    if (align == "bottom") cell.VerticalAlignment = 2;
    TXML* borders = tcPr->FindChild("w:tcBorders");
    int32_t side = 0;
    for (const char* name : {"w:left", "w:top", "w:right", "w:bottom"}) {
        TXML* border = borders->FindChild(name);
        if (border == XmlEmptyNode() && side == 0) border = borders->FindChild("w:start");
        if (border == XmlEmptyNode() && side == 2) border = borders->FindChild("w:end");
        ReadDocxBorder(border, cell.Borders[static_cast<size_t>(side++)]);
    }
    TXML* shading = tcPr->FindChild("w:shd");
    if (shading != XmlEmptyNode()) ReadTableShading(shading, cell.Shading, cell.Further.data());
    // A missing or zero span keeps the value the cell already has. The upper limit also bounds the
    // loop over grid columns in ReadDocxCell.
    const int32_t span = DocxNumber(GetDocxVal(tcPr->FindChild("w:gridSpan")), 0);
    if (span > 0) cell.Further[fwColumnSpan] = std::min(span, 4096);
}

// Adds the conditions of a row or cell to those already in force. A row of "100000000000" and a
// cell of "001000000000" give "101000000000", which is firstRow and firstCol. Callers save cnf_
// before and put it back after.
void TDocxReader::MergeCnfStyle(TXML* holder) {
    std::string value;
    if (!holder->FindChild("w:cnfStyle")->GetWmlAttribute("val", value)) return;
    if (cnf_.empty()) {
        cnf_ = value.substr(0, 12);
        return;
    }
    for (size_t i = 0; i < cnf_.size() && i < value.size(); ++i)
        if (value[i] == '1') cnf_[i] = '1';
}

// Lists the conditional formats first and the whole styles last, ending with the most basic one.
// Callers walk the list from the back, so conditional formats are laid over the whole styles.
// Without a style chain the list is empty.
std::vector<TXML*> TDocxReader::ConditionalFormatNodes() const {
    std::vector<TXML*> nodes;
    const auto& chain = table_.Chain;
    if (chain.empty()) return nodes;
    std::vector<std::string_view> active;
    for (size_t i = 0; i < cnf_.size() && i < 12; ++i)
        if (cnf_[i] == '1') active.push_back(CnfConditions[i]);
    if (!active.empty())
        for (TXML* style : chain)
            for (TXML* child : style->Children()) {
                if (child->Tag != "w:tblStylePr") continue;
                const std::string type = Attr(child, "w:type");
                if (std::find(active.begin(), active.end(), type) != active.end())
                    nodes.push_back(child);
            }
    nodes.insert(nodes.end(), chain.rbegin(), chain.rend());
    return nodes;
}

// Sets up the state its rows work from: the grid, a template row with the table's properties, and
// the style chain. Rows and cells are reached through ReadDocxChildren and find all this in
// table_.
void TDocxReader::ReadDocxTable(TXML* tbl) {
    // Read as plain paragraphs: in a text box, or a table inside a table's cell.
    if (doc_.Flag(flTablesAsText)) return ReadDocxChildren(tbl);
    // Rows and cells of a nested table see a depth other than 1 and pass straight on to their
    // children, so its text joins the outer cell as paragraphs.
    if (table_.Depth >= 1) {
        ++table_.Depth;
        ReadDocxChildren(tbl);
        --table_.Depth;
        return;
    }
    TTableState saved = std::move(table_);
    table_ = TTableState{};
    table_.Depth = 1;
    // Columns without a width are skipped and negative widths become 0, so cell edges never run
    // backwards. The limit keeps the grid small whatever the file lists.
    for (TXML* col : tbl->FindChild("w:tblGrid")->Children())
        if (col->Tag == "w:gridCol" && HasAttr(col, "w:w") && table_.Grid.size() < 4096)
            table_.Grid.push_back(std::max(0, Twips(Attr(col, "w:w"), 180)));
    TRowFormat& templ = table_.Template;
    // The defaults must be in place before any properties are read, since the readers below change
    // just what the file gives.
    for (TBorderRec& border : templ.TableBorders)
        InitDocxBorder(border);
    templ.Shading = AUTOMATIC_COLOR;
    templ.Further[fwPatternColor] = UNDEFINED_VALUE;
    templ.Further[fwShadingPercent] = UNDEFINED_VALUE;
    // The document's default table style is laid down first, then the style the table names, then
    // the table's own properties, each over the one before.
    TXML* standard = DefaultTableStyle();
    if (standard != XmlEmptyNode()) {
        table_.Chain.push_back(standard);
        ReadDocxTableProps(standard->FindChild("w:tblPr"), templ);
    }
    ReadDocxTableProps(tbl->FindChild("w:tblPr"), templ);
    // The index of the paragraph still open when the table starts, which its first cell goes on to
    // fill. The last paragraph at the end is the open one after the table: with first at 4 and
    // nine paragraphs at the end, 4 to 7 are marked and 8 is not.
    const size_t first = doc_.Paragraphs.size() - 1;
    ReadDocxChildren(tbl);
    if (doc_.Paragraphs.size() >= 2)
        for (size_t i = first; i + 1 < doc_.Paragraphs.size(); ++i)
            doc_.Paragraphs[i]->Format[paInTable] = 1;
    if (doc_.Paragraphs.size() - 1 > first) doc_.SetFlag(flReadTables, true);
    table_ = std::move(saved);
}

void TDocxReader::ReadDocxRow(TXML* tr) {
    if (table_.Depth != 1) return ReadDocxChildren(tr);
    // A row met while another is being read at the same depth is passed over, so that it cannot
    // replace the unfinished one.
    if (table_.Row) return;
    ChargeWork(sizeof(TTableRow));
    table_.Row = std::make_unique<TTableRow>(&doc_);
    TRowFormat& row = table_.Row->Format;
    // Starts from the table's template, over which the row's exceptions, the matching styles and
    // at last its own properties are laid.
    row = table_.Template;
    row.CellCount = 0;
    table_.LastCellEnd = nullptr;
    // A row's exceptions may name a table style and so lengthen the chain. The length is put back
    // after the row, so the added styles do not reach the next one.
    const size_t chainLength = table_.Chain.size();
    ReadDocxTableProps(tr->FindChild("w:tblPrEx"), row);
    const std::string savedCnf = cnf_;
    TXML* trPr = tr->FindChild("w:trPr");
    MergeCnfStyle(trPr);
    const std::vector<TXML*> nodes = ConditionalFormatNodes();
    for (auto it = nodes.rbegin(); it != nodes.rend(); ++it)
        ReadDocxRowProps((*it)->FindChild("w:trPr"), row);
    ReadDocxRowProps(trPr, row);
    // A grid-before past the grid starts the row after the whole grid.
    const int32_t before =
        std::min(row.GridColumnsBefore, static_cast<int32_t>(table_.Grid.size()));
    // An indent of 100 and a grid of 1000 and 2000 with one column skipped put the left edge at
    // 1100. The sum runs in 64 bits and is cut to the allowed range afterwards.
    int64_t left = row.TableIndent;
    for (int32_t i = 0; i < before; ++i)
        left += table_.Grid[static_cast<size_t>(i)];
    row.LeftEdge = static_cast<int32_t>(std::clamp<int64_t>(left, -kMaxEdge, kMaxEdge));
    table_.GridColumn = before;
    ReadDocxChildren(tr);
    table_.Chain.resize(std::min(chainLength, table_.Chain.size()));
    // Taking the row out leaves table_.Row empty, which lets the next row be read. A row that got
    // no cells is dropped without a row end in the text.
    std::unique_ptr<TTableRow> done = std::move(table_.Row);
    cnf_ = savedCnf;
    if (done->Format.CellCount == 0) return;
    TTableRow* added = done.get();
    doc_.Rows.push_back(std::move(done));
    // The row end stands in a paragraph of its own, after the last cell's. Its layout is reset so
    // nothing from the cell text sticks to it, and a fresh paragraph is opened for what follows.
    st_.CurPar->Format = DefaultParFormat;
    AppendCharacterRecord(ccRowEnd, static_cast<int32_t>(added->Handle()), scRowEnd);
    st_.AppendParagraph();
}

// Works out the cell's format and right edge, reads its content into the paragraph list, and then
// turns the last paragraph mark into the cell's end mark.
void TDocxReader::ReadDocxCell(TXML* tc) {
    if (table_.Depth != 1) return ReadDocxChildren(tc);
    if (!table_.Row) return;
    TRowFormat& row = table_.Row->Format;
    TCellRecord cell;
    TDocLoadState::AddTableCell(cell);
    const std::string savedCnf = cnf_;
    TXML* tcPr = tc->FindChild("w:tcPr");
    MergeCnfStyle(tcPr);
    const std::vector<TXML*> nodes = ConditionalFormatNodes();
    for (auto it = nodes.rbegin(); it != nodes.rend(); ++it)
        ReadDocxCellProps((*it)->FindChild("w:tcPr"), cell);
    ReadDocxCellProps(tcPr, cell);
    // Each cell starts where the one before it ended. With a grid of 1000, 2000 and 3000, a
    // previous edge of 1000 and a span of 2, the right edge is 6000.
    int64_t edge = row.CellCount > 0 ? row.Cells[static_cast<size_t>(row.CellCount - 1)].RightEdge
                                     : row.LeftEdge;
    for (int32_t i = 0; i < cell.Further[fwColumnSpan]; ++i) {
        const size_t column = static_cast<size_t>(table_.GridColumn);
        // Columns past the grid count 180 each. GridColumn stops growing one past the grid's size,
        // which is enough to keep later columns outside it.
        edge += column < table_.Grid.size() ? table_.Grid[column] : 180;
        if (table_.Grid.empty()) row.PreferredWidth = 5000;
        if (column <= table_.Grid.size()) ++table_.GridColumn;
    }
    cell.RightEdge = static_cast<int32_t>(std::clamp<int64_t>(edge, -kMaxEdge, kMaxEdge));
    const size_t before = doc_.Paragraphs.size();
    ReadDocxChildren(tc);
    cnf_ = savedCnf;
    if (doc_.Paragraphs.size() <= before) return;
    // The last paragraph in the list is the open one, so the cell's end is the one before it. If
    // its final record is not a paragraph mark, the cell is not added to the row.
    TPar& last = *doc_.Paragraphs[doc_.Paragraphs.size() - 2];
    uint8_t* bytes = last.RunBuffer.Bytes();
    const int32_t at = last.RunBuffer.Size - RECORD_SIZE;
    if (at < 0 || bytes[at] != 0 || RecordCode(bytes + at) != ccSpecialChar ||
        RecordValue(bytes + at) != scParagraphMark)
        return;
    WriteRecord(bytes + at, ccCellEnd, 0);
    // The companion must name the same character as the record just rewritten, or the two would
    // disagree about where the cell ends.
    last.Companion.Bytes()[last.CharCount() - 1] = scCellEnd;
    if (row.CellCount < MAX_ROW_CELLS) {
        row.Cells[static_cast<size_t>(row.CellCount++)] = cell;
    } else if (table_.LastCellEnd) {
        // The row has room for no more cells: the text joins the last cell it has.
        TPar& previous = *table_.LastCellEnd;
        // The previous cell's end goes back to being a paragraph mark, in the buffer and the
        // companion alike, and the last cell is widened to this one's right edge. The row then has
        // as many end marks as cells.
        uint8_t* end = previous.RunBuffer.Bytes() + previous.RunBuffer.Size - RECORD_SIZE;
        WriteRecord(end, ccSpecialChar, scParagraphMark);
        previous.Companion.Bytes()[previous.CharCount() - 1] = scParagraphMark;
        row.Cells[MAX_ROW_CELLS - 1].RightEdge = cell.RightEdge;
    }
    table_.LastCellEnd = &last;
}

} // namespace vel
