// LibreOffice, a real peer, and the table operations: LibreOffice writes RTF from a flat ODT
// table with horizontal and vertical merges, a cell of several paragraphs, a list and a
// hyperlink; we read it, run one table operation on each copy and save RTF; LibreOffice
// turns our files into flat ODT, and the grid it reads (rows, cells, spans, covered cells)
// and the cells' texts are the grid we hold. Two conversions for all operations: slow.

#include "core/Languages.h"
#include "core/Xml.h"
#include "engine/model/CompoundFragment.h"
#include "engine/model/DocHelpers.h"
#include "engine/model/Paragraph.h"
#include "engine/model/RunBuffer.h"
#include "engine/ops/Operation.h"
#include "engine/ops/TableEdit.h"
#include "engine/readers/Load.h"
#include "engine/writers/Save.h"
#include "platform/system/Process.h"
#include "platform/text/CodePage.h"
#include "tests/engine/RtfTestSupport.h"
#include "tests/engine/SaveTestSupport.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

using namespace vel;
using namespace vel::test;

namespace {

namespace fs = std::filesystem;

// The test has soffice turn a small flat ODT table into RTF, loads that RTF afresh for each table
// operation, and saves each result under the case's name. Both sides are reduced to the same TGrid
// form: OurGrids computes it from the document model before saving, and TheirGrids parses it from
// the flat ODT that soffice makes of the saved files. Covered cells are left out on both sides, so
// cells are matched by their order among the visible ones. The first conversion must succeed
// before any load, and the second runs once, after every case has been saved.
bool FindProgram(const char* name) {
    std::istringstream path(getenv("PATH") ? getenv("PATH") : "");
    for (std::string folder; std::getline(path, folder, ':');)
        if (access((folder + "/" + name).c_str(), X_OK) == 0) return true;
    return false;
}

// Before the table, three rows over three columns: "a" across two columns; "c" (two
// paragraphs) down two rows; a list item; a hyperlink.
constexpr const char* kTableFodt =
    R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"
 xmlns:xlink="http://www.w3.org/1999/xlink" office:version="1.2"
 office:mimetype="application/vnd.oasis.opendocument.text">
<office:body><office:text>
<text:p>before</text:p>
<table:table table:name="T">
<table:table-column table:number-columns-repeated="3"/>
<table:table-row>
<table:table-cell table:number-columns-spanned="2"><text:p>a</text:p></table:table-cell>
<table:covered-table-cell/>
<table:table-cell table:number-rows-spanned="2"><text:p>c</text:p><text:p>c2</text:p></table:table-cell>
</table:table-row>
<table:table-row>
<table:table-cell><text:p>d</text:p></table:table-cell>
<table:table-cell><text:list><text:list-item><text:p>e</text:p></text:list-item></text:list></table:table-cell>
<table:covered-table-cell/>
</table:table-row>
<table:table-row>
<table:table-cell><text:p><text:a xlink:type="simple" xlink:href="https://example.org/">link</text:a></text:p></table:table-cell>
<table:table-cell><text:p>h</text:p></table:table-cell>
<table:table-cell><text:p>i</text:p></table:table-cell>
</table:table-row>
</table:table>
<text:p>after</text:p>
</office:text></office:body></office:document>
)";

// A cell as a grid shows it: its text (paragraphs on lines), the columns and rows it spans.
struct TGridCell {
    std::string Text;
    // A span starts at 1, which is also what IntAttribute returns when the attribute is absent, so
    // unmerged cells compare equal.
    int32_t Columns = 1, Rows = 1;
    bool operator==(const TGridCell&) const = default;
};
using TGrid = std::vector<std::vector<TGridCell>>; // per row, the cells that are not covered

// Lets a failed comparison print readable cells: "a" over two columns appears as [a 2x1], columns
// first.
std::ostream& operator<<(std::ostream& out, const TGridCell& c) {
    return out << "[" << c.Text << " " << c.Columns << "x" << c.Rows << "]";
}

// Control characters below 32 are dropped, so paragraph and cell end marks do not reach the
// comparison. The remaining bytes are copied without conversion, while XmlText yields UTF-8.
std::string ParagraphText(const TDoc& doc, int32_t paragraph) {
    std::string text;
    for (uint8_t c : doc.GetParagraph(paragraph)->Companion.View())
        if (c >= 32) text += static_cast<char>(c);
    return text;
}

// The grid of every table of our document, in order.
std::vector<TGrid> OurGrids(const TDoc& doc) {
    std::vector<TGrid> grids;
    for (int32_t p = 0; p < doc.StoryCounts[0]; ++p) {
        TTableMap map;
        // A paragraph outside a table, or one whose table cannot be mapped, adds no grid.
        if (!doc.GetParagraph(p)->Format[paInTable] || !MapTable(doc, p, map)) continue;
        std::vector<TTableRow*> rows;
        for (const TRowMap& row : map.Rows)
            rows.push_back(row.Row);
        // One list of column edges serves all the rows, so a cell's span can be counted even where
        // its own row has fewer cells.
        const std::vector<int32_t> edges = TableColumnGrid(rows, true);
        const int32_t tableRight = edges.empty() ? 0 : edges.back();
        TGrid grid;
        for (size_t r = 0; r < map.Rows.size(); ++r) {
            const TRowFormat& f = map.Rows[r].Row->Format;
            // The row is added before its cells are looked at, so a row with nothing but
            // continuation cells still counts as an empty row.
            grid.emplace_back();
            for (size_t c = 0; c < map.Rows[r].Cells.size(); ++c) {
                const TCellRecord& cell = f.Cells[c];
                // A continuation belongs to the merged cell above it, which counts it in Rows. It
                // is skipped here just as TableRows skips covered cells.
                if (IsContinuation(cell)) continue;
                TGridCell g;
                const int32_t left = LeftEdgeOf(f, static_cast<int32_t>(c));
                // A grid of whole rows shows a row that ends short of the others with its
                // last cell reaching to the table's right edge.
                const int32_t right =
                    c + 1 == map.Rows[r].Cells.size() ? tableRight : cell.RightEdge;
                // The span is the number of grid edges beyond the cell's left edge, up to and
                // including its right one. With edges at 1, 2 and 3 and the table starting at 0,
                // "a" runs from 0 to 2 and meets edges 1 and 2, giving 2 columns.
                g.Columns =
                    static_cast<int32_t>(std::count_if(edges.begin(), edges.end(), [&](int32_t e) {
                        // The comparisons allow a tolerance, so edges that differ slightly between
                        // rows do not add or lose a column. The left edge itself is excluded
                        // because it closes the previous column.
                        return CompareWithTolerance(e, left) > 0 &&
                               CompareWithTolerance(e, right) <= 0;
                    }));
                // Only a cell that begins a vertical merge looks downwards. For "c" the next row
                // has a continuation with the same right edge, so Rows becomes 2; the row after
                // holds "i", an ordinary cell, and ends the walk.
                for (size_t below = r + 1; cell.MergeFirst && below < map.Rows.size(); ++below) {
                    const int32_t k =
                        CellWithRightEdge(map.Rows[below].Row->Format, cell.RightEdge);
                    // A negative index means that no cell of the row below ends at this edge; it
                    // must be tested before it is used as an index.
                    if (k < 0 ||
                        !IsContinuation(map.Rows[below].Row->Format.Cells[static_cast<size_t>(k)]))
                        break;
                    ++g.Rows;
                }
                // First and Last are both inclusive. Paragraphs are joined by line feeds with none
                // at the end, so the cell "c" reads "c\nc2", the same form TableRows builds.
                for (int32_t i = map.Rows[r].Cells[c].First; i <= map.Rows[r].Cells[c].Last; ++i)
                    g.Text += (i > map.Rows[r].Cells[c].First ? "\n" : "") + ParagraphText(doc, i);
                grid.back().push_back(g);
            }
        }
        grids.push_back(grid);
        // Jumps to the table's last paragraph; the loop's own increment then steps past it, so a
        // table is not mapped again from its later paragraphs.
        p = map.Last;
    }
    return grids;
}

// Takes the node's own text and then that of its children, depth first, which is how "link" is
// found inside the hyperlink element of its paragraph.
std::string XmlText(const TXML* node) {
    std::string text = WideToUtf8(std::u16string(node->Text));
    for (const TXML* child : node->Children())
        text += XmlText(child);
    return text;
}

// A missing span attribute means 1 in OpenDocument. A value that does not start with a number
// makes std::stoi throw.
int32_t IntAttribute(const TXML* node, std::string_view name) {
    std::u16string value;
    return node->GetAttribute(name, value) ? std::stoi(WideToUtf8(value)) : 1;
}

// The paragraphs of a cell, however deep (lists), in order.
void CellParagraphs(const TXML* node, std::vector<std::string>& out) {
    for (const TXML* child : node->Children()) {
        // A paragraph is taken whole and not searched further, as XmlText already gathers what is
        // nested in it. Other elements are descended into, so "e" is reached through its list and
        // list item.
        if (child->Tag == "text:p" || child->Tag == "text:h")
            out.push_back(XmlText(child));
        else
            CellParagraphs(child, out);
    }
}

void TableRows(const TXML* node, TGrid& grid) {
    for (const TXML* child : node->Children()) {
        if (child->Tag == "table:table-row") {
            grid.emplace_back();
            for (const TXML* cell : child->Children()) {
                // Covered cells have a tag of their own and are dropped here; the spans of the
                // cell covering them carry that information.
                if (cell->Tag != "table:table-cell") continue;
                TGridCell g;
                g.Columns = IntAttribute(cell, "table:number-columns-spanned");
                g.Rows = IntAttribute(cell, "table:number-rows-spanned");
                std::vector<std::string> paragraphs;
                CellParagraphs(cell, paragraphs);
                for (size_t i = 0; i < paragraphs.size(); ++i)
                    g.Text += (i ? "\n" : "") + paragraphs[i];
                grid.back().push_back(g);
            }
        } else if (child->Tag == "table:table-rows" || child->Tag == "table:table-header-rows") {
            // Header rows and row groups are only wrappers, so their rows go into the same grid in
            // document order.
            TableRows(child, grid);
        }
    }
}

// The search does not continue inside a table it has found. A table nested in a cell would
// therefore get no grid of its own; its paragraphs would count as text of the outer cell.
void TheirGrids(const TXML* node, std::vector<TGrid>& grids) {
    for (const TXML* child : node->Children()) {
        if (child->Tag == "table:table") {
            grids.emplace_back();
            TableRows(child, grids.back());
        } else {
            TheirGrids(child, grids);
        }
    }
}

// The profile lies in the test's folder, so the run neither shares settings with nor is handed
// over to a LibreOffice the user has open. Results land in "out" under the source's base name with
// the new extension.
bool Convert(const fs::path& folder, const std::string& to, const std::vector<fs::path>& files) {
    std::vector<std::string> arguments = {"-env:UserInstallation=file://" +
                                              (folder / "profile").string(),
                                          "--headless",
                                          "--convert-to",
                                          to,
                                          "--outdir",
                                          (folder / "out").string()};
    for (const fs::path& f : files)
        arguments.push_back(f.string());
    int pid = 0;
    if (!StartProgram("soffice", arguments, {}, &pid)) return false;
    int status = 0;
    waitpid(pid, &status, 0);
    // An end by signal counts as failure, as does any exit code but zero.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

class TableInterop : public RtfReaderTest {};

} // namespace

TEST_F(TableInterop, LibreOfficeReadsTheTablesOurOperationsLeave) {
    if (!FindProgram("soffice")) GTEST_SKIP() << "LibreOffice is not installed";
    // The process id in the name keeps test runs going on at the same time out of each other's
    // files; what an earlier run left under the same name is cleared first.
    const fs::path folder =
        fs::path(VELMORAN_TEST_OUTPUT) / ("table-interop-" + std::to_string(getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder / "out");
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // soffice reads it.
    std::ofstream(folder / "table.fodt") << kTableFodt;
    ASSERT_TRUE(Convert(folder, "rtf", {folder / "table.fodt"}));

    // Each operation with the caret in a cell (row, cell of the row) and the selection it
    // needs; the table's paragraphs are found again in every copy.
    struct Case {
        // Also the base name of the saved file and the key in the expected map, so it must be
        // unique among the cases.
        const char* Name;
        // Zero performs nothing: that case checks plain loading and saving without an operation.
        uint8_t Type;
        // Row and Cell count from zero in the table as loaded, before the operation.
        int32_t Row, Cell, ToCell; // ToCell >= 0: the cells from Cell to ToCell are selected
        std::vector<int32_t> Params;
    } cases[] = {
        {"unchanged", 0, 0, 0, -1, {}},
        {"rows-above", otInsertRowsAbove, 1, 0, -1, {}},
        {"rows-below", otInsertRowsBelow, 2, 0, -1, {}},
        {"columns-left", otInsertColumnsLeft, 2, 0, -1, {}},
        {"columns-right", otInsertColumnsRight, 0, 0, -1, {}},
        {"cells-down", otInsertCells, 2, 1, -1, {1}},
        {"delete-up", otDeleteTableCells, 1, 0, -1, {0}},
        {"delete-left", otDeleteTableCells, 2, 0, -1, {1}},
        {"delete-rows", otDeleteTableCells, 1, 0, -1, {2}},
        {"merge", otMergeCells, 2, 0, 1, {}},
        {"split", otSplitCells, 2, 2, -1, {2, 2}},
        {"split-table", otSplitTable, 2, 0, -1, {}},
    };
    std::map<std::string, std::vector<TGrid>> expected;
    std::vector<fs::path> ours;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TDoc doc(true);
        TDocOpeningOptions open;
        open.FileName = (folder / "out" / "table.rtf").string();
        open.Format = dfRTF;
        ASSERT_TRUE(doc.Load(open));
        doc.SetFlag(flHidden, false);
        int32_t first = 0;
        while (first < doc.ParagraphCount() && !doc.GetParagraph(first)->Format[paInTable])
            ++first;
        TTableMap map;
        ASSERT_TRUE(MapTable(doc, first, map));
        // The cases index rows up to 2, so a table of another shape must stop the test here.
        ASSERT_EQ(map.Rows.size(), 3u) << "LibreOffice wrote the table we gave it";
        doc.ClearSelection(0);
        const TCellPars at =
            map.Rows[static_cast<size_t>(c.Row)].Cells[static_cast<size_t>(c.Cell)];
        doc.SetCaret(at.First, 0);
        if (c.ToCell >= 0) {
            const TCellPars to =
                map.Rows[static_cast<size_t>(c.Row)].Cells[static_cast<size_t>(c.ToCell)];
            // Selects from the start of the first cell to the end of the last cell's final
            // paragraph; "merge" covers "link" and "h" this way.
            doc.Selection->SetSingle(at.First, 0, to.Last, doc.GetParagraph(to.Last)->CharCount());
            doc.UpdateSelectionFormat();
        }
        if (c.Type != 0) {
            // A kind goes as a byte; split counts as two integers.
            std::vector<int32_t> values = c.Params;
            uint8_t kind = values.empty() ? 0 : static_cast<uint8_t>(values[0]);
            // The number of parameters picks the form of the call. The parameters are passed by
            // address, so kind and values must outlive it.
            const TPerformResult result = values.empty() ? doc.Perform(c.Type)
                                          : values.size() == 1
                                              ? doc.Perform(c.Type, {&kind})
                                              : doc.Perform(c.Type, {&values[0], &values[1]});
            // Without this check a refused operation would leave the table as it was, and the
            // later comparison could still succeed.
            ASSERT_EQ(result, TPerformResult::Done);
        }
        // The grid is taken from the model before saving, so it does not depend on what the writer
        // produces.
        expected[c.Name] = OurGrids(doc);
        doc.FileName = (folder / (std::string(c.Name) + ".rtf")).string();
        TDocSavingOptions save;
        save.Range = doc.GetMainTextRange();
        ASSERT_EQ(doc.Save(save), 0);
        ours.push_back(doc.FileName);
    }
    ASSERT_TRUE(Convert(folder, "fodt", ours));
    for (const auto& [name, grids] : expected) {
        TXML* root = LoadXmlFile((folder / "out" / (name + ".fodt")).string());
        std::vector<TGrid> theirs;
        TheirGrids(root, theirs);
        // The grids hold their own strings, so the tree can go before the comparison.
        FreeXmlTree(root);
        // Whole lists of grids are compared, so the number of tables counts too, which matters for
        // "split-table".
        EXPECT_EQ(theirs, grids) << name;
    }
    // A failed ASSERT returns before this and leaves the files for inspection; a failed EXPECT
    // does not.
    fs::remove_all(folder);
}
