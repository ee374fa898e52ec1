// Reading OpenDocument structure: the style sheet, lists and their levels, tables, notes,
// bookmarks, links, fields and tab stops.

#include "core/Languages.h"
#include "engine/model/AutoList.h"
#include "engine/model/DocObject.h"
#include "engine/model/Document.h"
#include "engine/model/Field.h"
#include "engine/model/ShapeProperties.h"
#include "engine/model/StyleSheet.h"
#include "engine/model/TableRow.h"
#include "engine/readers/odt/OdtReader.h"
#include "engine/writers/Save.h"
#include "tests/engine/OdtTestSupport.h"
#include "ui/Tabs.h"

#include <fstream>
#include <iterator>

using namespace vel;
using namespace vel::test;

namespace {

// Adds nothing to the shared fixture; the name groups the tests of document structure.
class OdtStructure : public OdtTest {};

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// Wraps configuration items in the markup of a settings.xml. The prefixes are bound to "o" and
// "c", which are not the OpenDocument namespace names, so the reader has to know these elements by
// their prefixes.
std::string Settings(const std::string& items) {
    return "<office:document-settings xmlns:office=\"o\" xmlns:config=\"c\"><office:settings>"
           "<config:config-item-set config:name=\"ooo:configuration-settings\">" +
           items + "</config:config-item-set></office:settings></office:document-settings>";
}

// Follows common paragraph styles into the style sheet: their order, the links between them, their
// formats, and which of them a paragraph ends up with.
TEST_F(OdtStructure, CommonParagraphStylesBecomeTheStyleSheet) {
    // "Text body" stands before its parent "Standard", and its next style is itself. The names
    // carry "_20_" for a space, while the sheet is expected to use the display names.
    const std::string common =
        "<style:style style:name=\"Text_20_body\" style:display-name=\"Text body\" "
        "style:family=\"paragraph\" style:parent-style-name=\"Standard\" "
        "style:next-style-name=\"Text_20_body\"><style:paragraph-properties "
        "fo:margin-bottom=\"0.1in\"/></style:style>"
        "<style:style style:name=\"Standard\" style:family=\"paragraph\"><style:text-properties "
        "fo:font-size=\"11pt\"/></style:style>"
        "<style:style style:name=\"Heading_20_2\" style:display-name=\"Heading 2\" "
        "style:family=\"paragraph\" style:parent-style-name=\"Standard\" "
        "style:next-style-name=\"Text_20_body\" style:default-outline-level=\"2\">"
        "<style:text-properties fo:font-size=\"150%\"/></style:style>"
        "<style:style style:name=\"Emphasis\" style:family=\"text\"/>";
    const std::string automatic =
        "<style:style style:name=\"P1\" style:family=\"paragraph\" "
        "style:parent-style-name=\"Text_20_body\"><style:paragraph-properties "
        "fo:text-align=\"center\"/></style:style>";
    auto doc = OpenBody("<text:p text:style-name=\"P1\">a</text:p>"
                        "<text:h text:style-name=\"Heading_20_2\">b</text:h><text:p>c</text:p>",
                        automatic, {{"styles.xml", OdtStyles(common)}});
    const TStyleList& styles = *doc->Styles;
    // Finds a style by its name in the sheet, or gives -1. Both returns must have the same type
    // for the lambda's result to be deduced, which holds because i is an int32_t.
    auto index = [&](const std::string& name) {
        for (int32_t i = 0; i < styles.Count(); ++i)
            if (styles.Get(i)->Name == name) return i;
        return -1;
    };
    const int32_t standard = index("Standard"), body = index("Text body"),
                  heading = index("Heading 2");
    // These three checks together make sure that each style was found before it is used as an
    // index. They also fix the order: a parent comes before the styles based on it, even where the
    // markup has them the other way round.
    ASSERT_GE(standard, 0);
    ASSERT_GT(body, standard);
    ASSERT_GT(heading, body);
    EXPECT_EQ(index("Emphasis"), -1); // text styles are no paragraph styles
    EXPECT_EQ(styles.Get(body)->BaseStyle, standard);
    EXPECT_EQ(styles.Get(body)->NextStyle, body);
    EXPECT_EQ(styles.Get(heading)->NextStyle, body);
    // 0.1 in is 144 twips.
    EXPECT_EQ(styles.Get(body)->ParFormat[paSpaceAfter], 144);
    EXPECT_EQ(styles.Get(heading)->CharFormat[cfSize], 33); // 150 % of 11 pt
    EXPECT_EQ(styles.Get(heading)->ParFormat[paOutlineLevel], 1);
    // An automatic style's paragraphs belong to the style it is based on.
    EXPECT_EQ(doc->Paragraphs[0]->Format[paStyle], body);
    // The centring set by the automatic style itself stays on the paragraph as its own format,
    // while the style number is that of the parent.
    EXPECT_EQ(doc->Paragraphs[0]->Format[paAlignment], 1);
    EXPECT_EQ(doc->Paragraphs[1]->Format[paStyle], heading);
    // The heading element gives no outline level, so this one comes from the style's default level
    // 2, stored as 1.
    EXPECT_EQ(doc->Paragraphs[1]->Format[paOutlineLevel], 1);
    // A paragraph that names no style gets style 0.
    EXPECT_EQ(doc->Paragraphs[2]->Format[paStyle], 0);
}

// Shared by the next two tests. The levels are not in order, 1, 3, 4, 2 and 12, so each has to be
// placed by its number and not by its position. Level 1 starts at 3, which the labels in the
// second test show.
const std::string kListStyles =
    "<text:list-style style:name=\"L1\">"
    "<text:list-level-style-number text:level=\"1\" style:num-suffix=\".\" "
    "style:num-format=\"1\" text:start-value=\"3\"><style:list-level-properties "
    "text:list-level-position-and-space-mode=\"label-alignment\">"
    "<style:list-level-label-alignment text:label-followed-by=\"space\" "
    "fo:text-indent=\"-0.25in\" fo:margin-left=\"0.5in\"/></style:list-level-properties>"
    "</text:list-level-style-number>"
    "<text:list-level-style-number text:level=\"3\" style:num-prefix=\"(\" "
    "style:num-suffix=\".\" style:num-format=\"a\" text:display-levels=\"3\"/>"
    "<text:list-level-style-number text:level=\"4\" style:num-prefix=\"[\" "
    "style:num-suffix=\"]\" style:num-format=\"\"/>"
    "<text:list-level-style-bullet text:level=\"2\" text:bullet-char=\"\u2022\">"
    "<style:list-level-properties text:space-before=\"0.25in\" "
    "text:min-label-width=\"0.25in\"/></text:list-level-style-bullet>"
    "<text:list-level-style-number text:level=\"12\" style:num-format=\"I\"/>"
    "</text:list-style>";

// Checks what each kind of level definition becomes: a number, a bullet, a number with its outer
// numbers, and a level with no number.
TEST_F(OdtStructure, ListStylesGiveTheLevels) {
    auto doc = OpenBody("<text:list text:style-name=\"L1\"><text:list-item><text:p>a</text:p>"
                        "</text:list-item></text:list>",
                        kListStyles);
    ASSERT_EQ(doc->Lists.size(), 1u);
    const TAutoList& list = *doc->Lists[0];
    const TListLevel& first = list.Levels[0];
    // 0 is the format for plain digits, num-format "1".
    EXPECT_EQ(first.NumberFormat, 0);
    // The level text is a pattern in which the character with code n - 1 stands for the number of
    // level n. Level 1 is thus the character 0, and the length 2 has to be given, since a plain
    // literal would end at that zero.
    EXPECT_EQ(first.LevelText, std::u16string(u"\0.", 2));
    EXPECT_EQ(first.StartNumber, 3);
    // The label is followed by a space here, as label-followed-by asks.
    EXPECT_EQ(first.Follow, 1);
    // The label-alignment mode gives the indents directly: 0.5 in is 720 twips, and -0.25 in is
    // -360 for the first line.
    EXPECT_EQ(first.ParFormat[paLeftIndent], 720);
    EXPECT_EQ(first.ParFormat[paFirstIndent], -360);
    // 23 marks a bullet, and the level text is then the bullet itself, with no number in it.
    EXPECT_EQ(list.Levels[1].NumberFormat, 23);
    EXPECT_EQ(list.Levels[1].LevelText, u"\u2022");
    EXPECT_EQ(list.Levels[1].ParFormat[paLeftIndent], 360); // relative to the paragraph's
    // Display levels put the outer numbers in front: (\0.\1.\2.
    EXPECT_EQ(list.Levels[2].NumberFormat, 4);
    // Seven characters: the opening bracket, then three times a level's character and a full stop.
    // The suffix serves as the separator between the numbers, and the prefix appears once.
    EXPECT_EQ(list.Levels[2].LevelText, std::u16string(u"(\0.\1.\2.", 7));
    // No number format: no number, but the prefix and suffix stay.
    EXPECT_EQ(list.Levels[3].NumberFormat, 255);
    // With nothing between prefix and suffix, the pattern holds no character that stands for a
    // number.
    EXPECT_EQ(list.Levels[3].LevelText, u"[]");
    // Index 8 is checked because a reader that moved level 12 to the last level would leave its
    // roman format there.
    EXPECT_EQ(list.Levels[8].NumberFormat, 255); // level 12 is no level
}

// Follows which list each paragraph joins, then the numbers that result. List 0 means that the
// paragraph belongs to no list.
TEST_F(OdtStructure, ListItemsTakeNumbersAndListsContinue) {
    // Four lists in the markup: the first, one that continues it by its id after a plain
    // paragraph, a new one of the same style, and one that goes on with the list just before it.
    // The first also holds a second paragraph in an item, an inner list and a list header.
    const std::string body =
        "<text:list xml:id=\"list1\" text:style-name=\"L1\">"
        "<text:list-item><text:p>one</text:p><text:p>more</text:p></text:list-item>"
        "<text:list-item><text:list><text:list-item><text:p>inner</text:p></text:list-item>"
        "</text:list></text:list-item>"
        "<text:list-header><text:p>header</text:p></text:list-header></text:list>"
        "<text:p>plain</text:p>"
        "<text:list text:continue-list=\"list1\" text:style-name=\"L1\"><text:list-item>"
        "<text:p>two</text:p></text:list-item></text:list>"
        "<text:list text:style-name=\"L1\"><text:list-item><text:p>new</text:p>"
        "</text:list-item></text:list>"
        "<text:list text:continue-numbering=\"true\" text:style-name=\"L1\"><text:list-item>"
        "<text:p>again</text:p></text:list-item></text:list>";
    auto doc = OpenBody(body, kListStyles);
    // Continuing a list makes no new one, so four list elements leave two lists.
    ASSERT_EQ(doc->Lists.size(), 2u);
    // A paragraph refers to its list by handle and not by its index in Lists, so the expected
    // values have to be taken from the loaded document.
    const int32_t first = static_cast<int32_t>(doc->Lists[0]->Handle());
    const int32_t second = static_cast<int32_t>(doc->Lists[1]->Handle());
    // One row for each paragraph, in document order. "more" and "header" take no number but still
    // stand at their level's left indent, with no hanging first line.
    const struct {
        int32_t List, Level, Left, FirstIndent;
    } expected[] = {
        {first, 0, 720, -360},  // one
        {0, 0, 720, 0},         // more: the level's indent, no number
        {first, 1, 360, 0},     // inner: the relative indent adds to the paragraph's 0
        {0, 0, 720, 0},         // header
        {0, 0, 0, 0},           // plain
        {first, 0, 720, -360},  // two: the first list goes on
        {second, 0, 720, -360}, // new
        {second, 0, 720, -360}, // again: the last list goes on
    };
    // The loop below indexes eight paragraphs, so they must exist first.
    ASSERT_GE(doc->StoryCounts[0], 8);
    for (size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(i);
        const TParFormat& f = doc->Paragraphs[i]->Format;
        EXPECT_EQ(f[paList], expected[i].List);
        EXPECT_EQ(f[paListLevel], expected[i].Level);
        EXPECT_EQ(f[paLeftIndent], expected[i].Left);
        EXPECT_EQ(f[paFirstIndent], expected[i].FirstIndent);
    }
    // The labels depend on the items before them, so the lists are numbered before any label is
    // read.
    doc->RenumberLists();
    EXPECT_EQ(doc->Paragraphs[0]->GetListLabelText(), u"3. "); // a space follows
    // The count goes on from "3." across the plain paragraph. The inner item, the second paragraph
    // and the header in between have not used up a number.
    EXPECT_EQ(doc->Paragraphs[5]->GetListLabelText(), u"4. "); // a space follows
    // The same style without a request to continue begins again at the style's start value, 3.
    EXPECT_EQ(doc->Paragraphs[6]->GetListLabelText(), u"3. "); // a space follows
    EXPECT_EQ(doc->Paragraphs[7]->GetListLabelText(), u"4. "); // a space follows
}

// Numbers as LibreOffice shows them: an outermost item that gives its start begins the numbers
// again there, also in a list that continues another, and the lists that continue it go on
// from there; a list without a style shows bullets; a heading with an outline level numbers
// in the outline whatever its style, unless it is a list header.
TEST_F(OdtStructure, ListNumbersRestartContinueAndDefault) {
    // One level of plain digits that gives no start value, so a number other than 1 at the start
    // of a list comes from an item or from continuing.
    const std::string numbered =
        "<text:list-style style:name=\"N\"><text:list-level-style-number text:level=\"1\" "
        "style:num-suffix=\".\" style:num-format=\"1\"/></text:list-style>";
    // The numbering of headings. Its second level shows two levels, so the first heading below
    // "1." reads "1.1.".
    const std::string outline =
        "<text:outline-style style:name=\"Outline\"><text:outline-level-style text:level=\"1\" "
        "style:num-format=\"1\" style:num-suffix=\".\"/><text:outline-level-style "
        "text:level=\"2\" style:num-format=\"1\" text:display-levels=\"2\" "
        "style:num-suffix=\".\"/></text:outline-style>";
    // Builds one list item. A start of 0 leaves the attribute out, which is the item that just
    // takes the next number.
    auto item = [](int32_t start = 0) {
        return "<text:list-item" +
               (start ? " text:start-value=\"" + std::to_string(start) + "\"" : std::string()) +
               "><text:p>x</text:p></text:list-item>";
    };
    // The attributes say how the list is related to others, such as an id or the list to continue;
    // the style is the same for all of them.
    auto list = [](const std::string& attributes, const std::string& items) {
        return "<text:list " + attributes + " text:style-name=\"N\">" + items + "</text:list>";
    };
    // The extra text follows directly on the level's closing quote, so it has to begin with a
    // space.
    auto heading = [](int32_t level, const char* more = "") {
        return "<text:h text:outline-level=\"" + std::to_string(level) + "\"" + more +
               ">h</text:h>";
    };
    // The expected labels stand in one string, one for each paragraph, with "-" for a paragraph
    // without a number. In the third case the item numbered 5 moves the count, so the list
    // continuing it gives 6. In the last, the list header takes no number, and the heading after
    // it is 2, not 3.
    const struct {
        std::string Body;
        const char* Labels;
    } cases[] = {
        {list("xml:id=\"a\"", item() + item()) + "<text:p>gap</text:p>" +
             list("text:continue-list=\"a\"", item(1) + item()),
         "1.|2.|-|1.|2."},
        {list("", item() + item() + item(1) + item()), "1.|2.|1.|2."},
        {list("xml:id=\"a\"", item() + item(5)) + list("text:continue-list=\"a\"", item()),
         "1.|5.|6."},
        {list("", item(3) + item()), "3.|4."},
        {list("", item() + item(1)) + list("text:continue-numbering=\"true\"", item()), "1.|1.|2."},
        {heading(1) + heading(2) + heading(1, " text:is-list-header=\"true\"") + heading(1),
         "1.|1.1.|-|2."},
    };
    for (const auto& c : cases) {
        // Each case gets both the list style and the outline, so the headings are numbered with a
        // list style present, and the lists with an outline present.
        auto doc = OpenBody(c.Body, numbered, {{"styles.xml", OdtStyles(outline)}});
        EXPECT_EQ(ListLabels(*doc), c.Labels) << c.Body;
    }
    // From here on, a list that names no style. The second paragraph sits in an inner list, so the
    // two show the first two default levels.
    auto doc = OpenBody("<text:list><text:list-item><text:p>a</text:p></text:list-item>"
                        "<text:list-item><text:list><text:list-item><text:p>b</text:p>"
                        "</text:list-item></text:list></text:list-item></text:list>");
    const std::u16string bullets[] = {u"\u2022", u"\u25E6"};
    for (int32_t i = 0; i < 2; ++i) {
        const TParFormat& format = doc->Paragraphs[static_cast<size_t>(i)]->Format;
        // The format stores the handle as an integer, and it is turned back into the list to reach
        // its levels.
        const TAutoList* own = TAutoList::FromHandle(static_cast<THandle>(format[paList]));
        // Stops the test before the level is read, because a paragraph without a list has no
        // object behind its handle.
        ASSERT_NE(own, nullptr) << i;
        const TListLevel& level = own->Levels[static_cast<size_t>(format[paListLevel])];
        EXPECT_EQ(level.LevelText, bullets[i]);
        // Each level moves half a level's width on from 0.5 in: 720 for the first and 1080 for the
        // second, with the bullet hanging 360 to the left.
        EXPECT_EQ(format[paLeftIndent], 720 + 360 * i);
        EXPECT_EQ(format[paFirstIndent], -360);
    }
}

// Covers a table with a heading row, a cell over two columns, a cell over two rows, a cell of two
// paragraphs and a table inside a cell.
TEST_F(OdtStructure, TablesBecomeRowsOfCells) {
    // The padding is given once for all sides and again for the left one, so the left must win
    // over the general value. The borders, background and vertical position belong to the one cell
    // that names this style.
    const std::string automatic =
        "<style:style style:name=\"T1\" style:family=\"table\"><style:table-properties "
        "style:width=\"4in\" table:align=\"center\"/></style:style>"
        "<style:style style:name=\"T1.A\" style:family=\"table-column\">"
        "<style:table-column-properties style:column-width=\"1in\"/></style:style>"
        "<style:style style:name=\"T1.B\" style:family=\"table-column\">"
        "<style:table-column-properties style:column-width=\"2in\"/></style:style>"
        "<style:style style:name=\"T1.C1\" style:family=\"table-cell\">"
        "<style:table-cell-properties fo:border=\"0.5pt solid #000000\" "
        "fo:background-color=\"#FF0000\" style:vertical-align=\"middle\" fo:padding=\"0.1in\" "
        "fo:padding-left=\"0.25in\"/></style:style>";
    // Three columns, of 1 in, 2 in and 2 in; the second definition is repeated. The covered cells
    // are the places that a spanning cell takes up, one beside "wide" and one below "tall".
    const std::string body =
        "<table:table table:style-name=\"T1\"><table:table-column table:style-name=\"T1.A\"/>"
        "<table:table-column table:style-name=\"T1.B\" table:number-columns-repeated=\"2\"/>"
        "<table:table-header-rows><table:table-row>"
        "<table:table-cell table:style-name=\"T1.C1\" table:number-columns-spanned=\"2\">"
        "<text:p>wide</text:p></table:table-cell><table:covered-table-cell/>"
        "<table:table-cell table:number-rows-spanned=\"2\"><text:p>tall</text:p>"
        "</table:table-cell></table:table-row></table:table-header-rows>"
        "<table:table-row><table:table-cell><text:p>a</text:p><text:p>b</text:p>"
        "</table:table-cell><table:table-cell><table:table><table:table-row><table:table-cell>"
        "<text:p>nested</text:p></table:table-cell></table:table-row></table:table>"
        "</table:table-cell><table:covered-table-cell/></table:table-row></table:table>"
        "<text:p>after</text:p>";
    auto doc = OpenBody(body, automatic);
    // A cell's last paragraph ends in "[cell]", the ones before it in "[par]". The inner table
    // leaves just its text: "nested" ends the outer cell, and the empty "[cell]" after it is the
    // covered place under "tall".
    EXPECT_EQ(Text(*doc), "\"wide\" [cell]\n\"tall\" [cell]\n[row #0]\n\"a\" [par]\n\"b\" [cell]\n"
                          "\"nested\" [cell]\n[cell]\n[row #1]\n\"after\" [par]\n");
    // The inner table adds no row of its own.
    ASSERT_EQ(doc->Rows.size(), 2u);
    const TRowFormat& head = doc->Rows[0]->Format;
    // A place covered from the side is folded into the cell that spans it, so three columns give
    // two cells.
    ASSERT_EQ(head.CellCount, 2);
    EXPECT_EQ(head.HeadingRow, 1);
    EXPECT_EQ(head.Alignment, 1);
    // A spanning cell ends where its last column ends: 1440 + 2880 = 4320. The next column adds
    // 2880 more, up to 7200.
    EXPECT_EQ(head.Cells[0].RightEdge, 4320); // 1 in + 2 in
    EXPECT_EQ(head.Cells[1].RightEdge, 7200);
    EXPECT_EQ(head.Cells[0].Borders[0].Style, 1);
    // Red, #FF0000, with the bytes in reverse order.
    EXPECT_EQ(head.Cells[0].Shading, 0x0000FF);
    EXPECT_EQ(head.Cells[0].VerticalAlignment, 1);
    // The left side comes first: 0.25 in is 360, and the other three sides keep the general 0.1
    // in, 144.
    EXPECT_EQ(head.Cells[0].Padding, (std::array<int32_t, 4>{360, 144, 144, 144}));
    // This cell names no style, and its padding stays marked as not given, which is different from
    // a padding of 0.
    EXPECT_EQ(head.Cells[1].Padding[bsLeft], UNDEFINED_VALUE);
    // A cell over several rows keeps its place in each of them: the top one is marked as the
    // first, and the covered one below as merged.
    EXPECT_EQ(head.Cells[1].MergeFirst, 1);
    const TRowFormat& body2 = doc->Rows[1]->Format;
    // Unlike a place covered from the side, one covered from above counts as a cell, so this row
    // has three.
    ASSERT_EQ(body2.CellCount, 3);
    EXPECT_EQ(body2.Cells[2].Merged, 1);
    // Eight paragraphs belong to the table: the six cell ends and paragraphs with text or without,
    // and the two row ends. The first one outside is "after", at index 8.
    for (int32_t i = 0; i < 8; ++i)
        EXPECT_EQ(doc->Paragraphs[i]->Format[paInTable], 1) << i;
    EXPECT_EQ(doc->Paragraphs[8]->Format[paInTable], 0);
}

// Column widths: given, or shares of the table's width by the relative widths (what
// LibreOffice gives every table after the first whose columns look alike), or equal shares.
TEST_F(OdtStructure, TableColumnsTakeTheirWidthsOrTheirShares) {
    // The table is 4 in wide, 5760 twips. Relative widths of 1000 and 3000 share it one to three,
    // so the first column ends at 1440. When one of the two is missing there is no ratio to go by,
    // and both get 2880.
    const struct {
        const char* what;
        const char* narrow; // the column properties of the two columns
        const char* wide;
        int32_t edges[2];
    } cases[] = {
        {"widths", "style:column-width=\"1in\"", "style:column-width=\"3in\"", {1440, 5760}},
        {"relative widths",
         "style:rel-column-width=\"1000*\"",
         "style:rel-column-width=\"3000*\"",
         {1440, 5760}},
        {"one relative width missing", "style:rel-column-width=\"1000*\"", "", {2880, 5760}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Writes a column style around the given properties, so that each case varies nothing
        // else. Empty properties give a style that sets no width.
        auto column = [](const char* name, const char* properties) {
            return "<style:style style:name=\"" + std::string(name) +
                   "\" style:family=\"table-column\"><style:table-column-properties " + properties +
                   "/></style:style>";
        };
        auto doc = OpenBody(
            "<table:table table:style-name=\"T\"><table:table-column table:style-name=\"A\"/>"
            "<table:table-column table:style-name=\"B\"/><table:table-row><table:table-cell>"
            "<text:p>a</text:p></table:table-cell><table:table-cell><text:p>b</text:p>"
            "</table:table-cell></table:table-row></table:table>",
            "<style:style style:name=\"T\" style:family=\"table\"><style:table-properties "
            "style:width=\"4in\"/></style:style>" +
                column("A", c.narrow) + column("B", c.wide));
        ASSERT_EQ(doc->Rows.size(), 1u);
        const TRowFormat& row = doc->Rows[0]->Format;
        ASSERT_EQ(row.CellCount, 2);
        // Measured from the row's left edge, so the check holds wherever the row begins.
        EXPECT_EQ(row.Cells[0].RightEdge - row.LeftEdge, c.edges[0]);
        EXPECT_EQ(row.Cells[1].RightEdge - row.LeftEdge, c.edges[1]);
        // a cell without padding of its own has none
        EXPECT_EQ(row.CellPadding[bsLeft], 0);
        EXPECT_EQ(row.CellPadding[bsRight], 0);
    }
}

// Notes leave a mark in the main text, and their paragraphs go to stories of their own. A note
// without a class goes to neither.
TEST_F(OdtStructure, NotesGoToTheirStoriesWithTheirMarks) {
    auto doc = OpenBody(
        "<text:p>a<text:note text:note-class=\"footnote\"><text:note-citation>1"
        "</text:note-citation><text:note-body><text:p>first <text:bookmark-start "
        "text:name=\"open\"/>note</text:p><text:p>second</text:p></text:note-body></text:note>"
        "b<text:note text:note-class=\"endnote\"><text:note-citation text:label=\"*\">*"
        "</text:note-citation><text:note-body/></text:note><text:note><text:note-body>"
        "<text:p>no class</text:p></text:note-body></text:note></text:p>");
    // Story 0 is the main text, 1 the footnotes and 2 the endnotes. The endnote's body is empty in
    // the markup but still gets one paragraph, which holds its mark.
    EXPECT_EQ(doc->StoryCounts[0], 1);
    EXPECT_EQ(doc->StoryCounts[1], 2);
    EXPECT_EQ(doc->StoryCounts[2], 1);
    const std::string text = Text(*doc);
    EXPECT_TRUE(Contains(text, "[note]")) << text;
    // The endnote gives its own label, so the main text shows "*" instead of an automatic mark.
    EXPECT_TRUE(Contains(text, "\"*\"")) << text;
    EXPECT_FALSE(Contains(text, "no class"));
    std::string notes;
    // The stories follow one another in the paragraph numbering, so after the single main
    // paragraph come 1 and 2 for the footnote and 3 for the endnote.
    for (int32_t i = 1; i < 4; ++i)
        notes += DumpRunBuffer(*doc, *doc->GetParagraph(i)) + "\n";
    // The note begins with its own raised mark, and the raised position ends before the text.
    EXPECT_TRUE(Contains(notes, "<vpos=1> [note] <vpos=0> \"first \" [start #3] \"note\""))
        << notes;
    EXPECT_TRUE(Contains(notes, "\"second\"")) << notes;
    // The bookmark the note left open ends in the note.
    const TField* open = nullptr;
    // The document has one bookmark, so whichever field of that kind is found must be the one the
    // note left open.
    for (const auto& field : doc->Fields)
        if (field->Kind == fkBookmark) open = field.get();
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(open->Instruction, u"open");
    int32_t references = 0, bodies = 0;
    for (const auto& field : doc->Fields) {
        // A comparison adds 1 when it holds and 0 when it does not. Two marks and two bodies show
        // that references and notes pair up, and that the note without a class gave neither.
        references += field->Kind == fkNoteReference;
        bodies += field->Kind == fkNote;
    }
    EXPECT_EQ(references, 2);
    EXPECT_EQ(bodies, 2);
}

// One paragraph holds each kind of mark, and the instruction built for every field is compared.
TEST_F(OdtStructure, LinksBookmarksAndFields) {
    // The parts of the date style, in their order, become the date picture of the field: a long
    // day is "dd", the texts are the full stops, the month is "MM" and a short year is "yy".
    const std::string automatic =
        "<number:date-style style:name=\"N1\" xmlns:number=\"n\"><number:day "
        "number:style=\"long\"/><number:text>.</number:text><number:month/><number:text>."
        "</number:text><number:year number:style=\"short\"/></number:date-style>";
    auto doc = OpenBody(
        "<text:p><text:bookmark-start text:name=\"here\"/>x<text:bookmark-end text:name=\"here\"/>"
        "<text:bookmark text:name=\"point\"/><text:a "
        "xlink:href=\"http://e.org/p#part\">link</text:a>"
        "<text:page-number style:num-format=\"i\">iv</text:page-number>"
        "<text:date style:data-style-name=\"N1\">01.02.03</text:date><text:title/>"
        "<text:chapter text:outline-level=\"2\">Two</text:chapter></text:p>",
        automatic);
    // Bookmarks and fields are kept in one collection and told apart by their kind. They are split
    // here with their order kept, so the instructions can be matched to the markup by position.
    std::vector<std::u16string> instructions, bookmarks;
    for (const auto& field : doc->Fields) {
        if (field->Kind == fkBookmark) bookmarks.push_back(field->Instruction);
        if (field->Kind == fkField) instructions.push_back(field->Instruction);
    }
    // A bookmark with a start and an end and one that is a single point both become bookmarks.
    EXPECT_EQ(bookmarks, (std::vector<std::u16string>{u"here", u"point"}));
    ASSERT_EQ(instructions.size(), 5u);
    // The address is divided at the "#": what is before it stays the address, and what follows
    // becomes the place within the document. Checking the beginning alone leaves room for further
    // switches.
    EXPECT_TRUE(instructions[0].starts_with(u"HYPERLINK \"http://e.org/p\" \\l \"part\""))
        << WideToUtf8(instructions[0]);
    // The number format "i" becomes a switch of the page field.
    EXPECT_EQ(instructions[1], u"PAGE \\* roman");
    EXPECT_EQ(instructions[2], u"DATE \\@ \"dd.MM.yy\"");
    EXPECT_EQ(instructions[3], u"TITLE");
    // The chapter at outline level 2 is looked up through the heading style of that level.
    EXPECT_EQ(instructions[4], u"STYLEREF \"Heading 2\"");
    const std::string text = Text(*doc);
    EXPECT_TRUE(Contains(text, "\"link\"")) << text;
    // The text shown for a field in the markup is kept as its result, here the "iv" of the page
    // number.
    EXPECT_TRUE(Contains(text, "\"iv\"")) << text;
}

// A link looks as its character style says; one without a style takes the "Internet link"
// style, or that style's usual look when the document does not define it.
TEST_F(OdtStructure, LinksTakeTheirCharacterStyle) {
    // The two styles differ in every property, one with colour and underline and the other with
    // bold, so the dump shows which one a link took.
    const std::string styles = OdtStyles(
        "<style:style style:name=\"Internet_20_link\" style:family=\"text\"><style:text-properties "
        "fo:color=\"#FF0000\" style:text-underline-style=\"solid\"/></style:style>"
        "<style:style style:name=\"Plain\" style:family=\"text\"><style:text-properties "
        "fo:font-weight=\"bold\"/></style:style>");
    // The same address twice: first without a style name, then with one.
    const std::string body =
        "<text:p><text:a xlink:href=\"http://e.org\">a</text:a> <text:a "
        "xlink:href=\"http://e.org\" text:style-name=\"Plain\">b</text:a></text:p>";
    auto defined = OpenBody(body, "", {{"styles.xml", styles}});
    const std::string text = Text(*defined);
    // The link that names "Plain" gets bold and nothing else: a named style replaces the look of a
    // link and is not added to it. Each link's format ends with the link.
    EXPECT_EQ(text,
              "[start #0] <ul=1> <cf=FF0000> \"a\" [end #0] <ul=0> <cf=auto> \" \" [start #1] "
              "<b=1> \"b\" [end #1] <b=0> [par]\n");
    // The same body without the styles. The first link falls back to the usual underlined blue.
    // The second names a style that does not exist and stays plain, without that fallback.
    auto undefined = OpenBody(body);
    EXPECT_EQ(Text(*undefined),
              "[start #0] <ul=1> <cf=000080> \"a\" [end #0] <ul=0> <cf=auto> \" \" "
              "[start #1] \"b\" [end #1] [par]\n");
}

// A table that begins a page names the page's master page in its own style.
TEST_F(OdtStructure, ATableBeginsTheMasterPageItsStyleNames) {
    // Two page layouts, an upright one and a wide one, so the page width shows which of them a
    // section took.
    const std::string styles =
        OdtStyles("", "<style:page-layout style:name=\"pm1\"><style:page-layout-properties "
                      "fo:page-width=\"8.5in\" fo:page-height=\"11in\"/></style:page-layout>"
                      "<style:page-layout style:name=\"pm2\"><style:page-layout-properties "
                      "fo:page-width=\"11in\" fo:page-height=\"8.5in\" "
                      "style:print-orientation=\"landscape\"/></style:page-layout>");
    const std::string masters =
        "<office:master-styles><style:master-page style:name=\"Standard\" "
        "style:page-layout-name=\"pm1\"/><style:master-page style:name=\"Wide\" "
        "style:page-layout-name=\"pm2\"/></office:master-styles>";
    // The master pages are put in just before the end tag of the styles, so they are inside the
    // document element and come after the layouts they name.
    const std::string withMasters = styles.substr(0, styles.find("</office:document-styles>")) +
                                    masters + "</office:document-styles>";
    const std::string automatic = "<style:style style:name=\"Table1\" style:family=\"table\" "
                                  "style:master-page-name=\"Wide\"/>";
    const std::string table = "<table:table table:style-name=\"Table1\"><table:table-row>"
                              "<table:table-cell><text:p>cell</text:p></table:table-cell>"
                              "</table:table-row></table:table>";
    // Run twice: with a paragraph before the table and with the table as the first thing in the
    // text.
    for (const std::string& before : {std::string("<text:p>portrait</text:p>"), std::string()}) {
        auto doc = OpenBody(before + table + "<text:p>after</text:p>", automatic,
                            {{"styles.xml", withMasters}});
        const TSection& last = *doc->Sections.back();
        // With text before it, the table begins a second section. At the start of the document its
        // master page applies to the first section, and no empty section is left in front.
        EXPECT_EQ(doc->Sections.size(), before.empty() ? 1u : 2u) << before;
        EXPECT_EQ(last.PageSetup[psLandscape], 1) << before;
        EXPECT_EQ(last.PageSetup[psWidth], 15840) << before;
        // The paragraph before the table keeps the standard page, 8.5 in or 12240 twips. Without
        // it the only section is already the wide one, 11 in or 15840.
        EXPECT_EQ(doc->Sections[0]->PageSetup[psWidth], before.empty() ? 15840 : 12240);
    }
}

// The first page layout's background colour is the document's page colour; RTF and DOCX
// written from it give it back.
TEST_F(OdtStructure, PageColourSurvivesRtfAndDocx) {
    // A colour and the value expected for it, in the model's byte order: #ffeecc is 0xCCEEFF.
    // Black is 0 and must not be taken for a colour that is missing, and both "transparent" and no
    // attribute mean automatic.
    struct TCase {
        const char* Attribute;
        int32_t Color;
    } const cases[] = {
        {" fo:background-color=\"#ffeecc\"", 0xCCEEFF},
        {" fo:background-color=\"#000000\"", 0x000000},
        {" fo:background-color=\"transparent\"", AUTOMATIC_COLOR},
        {"", AUTOMATIC_COLOR},
    };
    for (const TCase& c : cases) {
        const std::string styles = OdtStyles(
            "", std::string("<style:page-layout style:name=\"pm1\"><style:page-layout-properties "
                            "fo:page-width=\"8.5in\" fo:page-height=\"11in\"") +
                    c.Attribute + "/></style:page-layout>");
        const std::string masters = "<office:master-styles><style:master-page "
                                    "style:name=\"Standard\" style:page-layout-name=\"pm1\"/>"
                                    "</office:master-styles>";
        const std::string withMasters = styles.substr(0, styles.find("</office:document-styles>")) +
                                        masters + "</office:document-styles>";
        auto doc = OpenBody("<text:p>text</text:p>", "", {{"styles.xml", withMasters}});
        EXPECT_EQ(doc->Settings.PageColor, c.Color) << c.Attribute;
        // Each format gets its own trip from the same loaded document, so a failure points to one
        // writer and its reader.
        for (const int32_t format : {dfRTF, dfDOCX}) {
            // Save takes its target from the document, so the name is set before each call.
            doc->FileName = (folder_ / (format == dfRTF ? "page.rtf" : "page.docx")).string();
            TDocSavingOptions options;
            // The range covers the main text, so the page colour has to be written from the
            // document's settings and not from the text.
            options.Range = doc->GetMainTextRange();
            options.Format = format;
            // Save returns 0 when it succeeds. Going on after a failure would read a file that is
            // absent or incomplete.
            ASSERT_EQ(doc->Save(options), 0) << c.Attribute;
            bool read = false;
            // The format is detected when reading, so the file must also be recognisable as what
            // it was saved as.
            auto again = LoadFile(doc->FileName, dfDetect, &read);
            ASSERT_TRUE(read) << doc->FileName;
            EXPECT_EQ(again->Settings.PageColor, c.Color) << c.Attribute << " " << doc->FileName;
        }
    }
}

// A fixed date or time is the text it holds; only a live one becomes a field.
TEST_F(OdtStructure, FixedDatesStayAsWritten) {
    auto doc = OpenBody(
        "<text:p>on <text:date text:fixed=\"true\" text:date-value=\"2001-02-03\">"
        "03/02/2001</text:date> at <text:time text:fixed=\"true\">10:20</text:time>, now "
        "<text:date text:fixed=\"false\">01/01/2020</text:date><text:date>x</text:date></text:p>");
    // Two fields are expected: the date marked as not fixed, and the date that says nothing about
    // it. They name no date style, so the instruction is a bare DATE.
    std::vector<std::u16string> instructions;
    for (const auto& field : doc->Fields)
        if (field->Kind == fkField) instructions.push_back(field->Instruction);
    EXPECT_EQ(instructions, (std::vector<std::u16string>{u"DATE", u"DATE"}));
    const std::string text = Text(*doc);
    // The text is one unbroken run, so no mark was left at the fixed date and time. The date reads
    // as it is shown in the markup and not as its date-value.
    EXPECT_TRUE(Contains(text, "\"on 03/02/2001 at 10:20, now \"")) << text;
}

// The same tab stop is read under both meanings of its position: counted from the paragraph's left
// indent, or from the margin.
TEST_F(OdtStructure, TabStopsCountFromTheIndentUnlessTheSettingsSayNot) {
    // The indent is half an inch, so the two meanings differ by 720 twips. The second stop, at 0
    // in, is there to be dropped.
    const std::string automatic =
        "<style:style style:name=\"P1\" style:family=\"paragraph\"><style:paragraph-properties "
        "fo:margin-left=\"0.5in\"><style:tab-stops><style:tab-stop style:position=\"1in\" "
        "style:type=\"right\" style:leader-text=\".\"/><style:tab-stop style:position=\"0in\"/>"
        "</style:tab-stops></style:paragraph-properties></style:style>";
    for (const bool relative : {true, false}) {
        SCOPED_TRACE(relative);
        TOdtParts parts;
        // Counting from the indent is what holds without any settings, so a settings part is added
        // for the other case alone.
        if (!relative)
            parts["settings.xml"] = Settings("<config:config-item config:name="
                                             "\"TabsRelativeToIndent\">false</config:config-item>");
        auto doc =
            OpenBody("<text:p text:style-name=\"P1\">a<text:tab/>b</text:p>", automatic, parts);
        // The paragraph's format holds a reference to a table of stops kept by the tab manager,
        // which has to be asked for the stops themselves.
        const TTabTable* table = TabManager()->Table(doc->Paragraphs[0]->Format[paTabs]);
        ASSERT_NE(table, nullptr);
        // One stop is left of the two, since the stop at 0 in is not kept in either case.
        ASSERT_EQ(table->Count(), 1);
        // 0.5 in + 1 in is 2160 from the margin, or 1 in alone is 1440. Position and alignment are
        // read out of the same stored value.
        EXPECT_EQ(TabPosition((*table)[0]), relative ? 2160 : 1440);
        EXPECT_EQ(TabAlignment((*table)[0]), taRight);
    }
}

} // namespace

// Page styles: the first paragraph's master page lays out the first section; a paragraph
// asking for another starts a section of its own, and a header it lacks is an empty one
// rather than the previous section's.
TEST_F(OdtStructure, MasterPagesGiveSectionsWithHeadersAndFooters) {
    // Written out in full because it needs header styles and master pages. The first master page
    // has a header and a footer, the second has neither, and the second layout gives no margins.
    const std::string styles =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document-styles " + std::string(kOdtNs) +
        "><office:styles/><office:automatic-styles>"
        "<style:style style:name=\"MP1\" style:family=\"paragraph\"><style:paragraph-properties "
        "fo:text-align=\"center\"/></style:style>"
        "<style:page-layout style:name=\"pm1\"><style:page-layout-properties "
        "fo:page-width=\"8.5in\" "
        "fo:page-height=\"11in\" fo:margin-top=\"1in\" fo:margin-bottom=\"1in\" "
        "fo:margin-left=\"1in\" fo:margin-right=\"1in\" style:print-orientation=\"portrait\"/>"
        "<style:header-style><style:header-footer-properties fo:min-height=\"0in\" "
        "fo:margin-bottom=\"0.25in\"/></style:header-style></style:page-layout>"
        "<style:page-layout style:name=\"pm2\"><style:page-layout-properties "
        "fo:page-width=\"11in\" "
        "fo:page-height=\"8.5in\" style:num-format=\"i\" "
        "style:print-orientation=\"landscape\"/></style:page-layout>"
        "</office:automatic-styles><office:master-styles>"
        "<style:master-page style:name=\"Standard\" style:page-layout-name=\"pm1\">"
        "<style:header><text:p text:style-name=\"MP1\">Top of the page</text:p></style:header>"
        "<style:footer><text:p>Foot</text:p></style:footer></style:master-page>"
        "<style:master-page style:name=\"Landscape\" style:page-layout-name=\"pm2\"/>"
        "</office:master-styles></office:document-styles>";
    // The style does nothing but name a master page, which is enough to begin a new section at the
    // paragraph that uses it.
    const std::string automatic = "<style:style style:name=\"P2\" style:family=\"paragraph\" "
                                  "style:master-page-name=\"Landscape\"/>";
    auto doc = OpenBody("<text:p>portrait</text:p><text:p text:style-name=\"P2\">wide</text:p>",
                        automatic, {{"styles.xml", styles}});
    ASSERT_EQ(doc->Sections.size(), 2u);
    const TSection& first = *doc->Sections[0];
    const TSection& second = *doc->Sections[1];
    EXPECT_EQ(first.PageSetup[psWidth], 12240);
    // The header stands where the page's top margin ends, 1 in from the edge.
    EXPECT_EQ(first.PageSetup[psHeaderDistance], 1440);
    // 1440 for the margin, 0 for the header's least height and 360 for the gap below it make 1800,
    // where the body text begins.
    EXPECT_EQ(first.PageSetup[psTop], 1800); // the header's quarter inch joins the margin
    EXPECT_EQ(first.BreakType(), 1);
    EXPECT_EQ(second.PageSetup[psLandscape], 1);
    EXPECT_EQ(second.PageSetup[psWidth], 15840);
    // The layout's number format "i" gives 3.
    EXPECT_EQ(second.PageNumberFormat, 3);
    EXPECT_EQ(second.FirstPageNumber, 1);
    ASSERT_NE(first.HeaderFooter[hfOddHeader], nullptr);
    ASSERT_NE(first.HeaderFooter[hfOddFooter], nullptr);
    // The second master page has no header, yet the section must own one. With none of its own it
    // would show the header of the section before it.
    ASSERT_NE(second.HeaderFooter[hfOddHeader], nullptr);
    // Even pages get no header of their own, because the master page does not give them a
    // different one.
    EXPECT_EQ(first.HeaderFooter[hfEvenHeader], nullptr);
    std::string stories;
    // The header paragraphs come after the main text, the footnotes and the endnotes, so the
    // counts of these three add up to the first one's index.
    for (int32_t i = 0; i < doc->StoryCounts[3]; ++i)
        stories +=
            DumpRunBuffer(*doc, *doc->GetParagraph(doc->StoryCounts[0] + doc->StoryCounts[1] +
                                                   doc->StoryCounts[2] + i)) +
            "\n";
    EXPECT_TRUE(Contains(stories, "\"Top of the page\"")) << stories;
    EXPECT_TRUE(Contains(stories, "\"Foot\"")) << stories;
    EXPECT_EQ(doc->StoryCounts[3], 4) << stories; // header, footer and the two empty ones
    // The header's text must be in its own story and not in the main text as well.
    EXPECT_EQ(Text(*doc).find("Top of"), std::string::npos);
}

// A frame's picture from the package stands in the text at the frame's size; one linked
// from outside the package is left out.
TEST_F(OdtStructure, FramePicturesComeFromThePackage) {
    // Read as binary, so that no byte of the picture is changed on the way in. The brackets around
    // the first iterator keep the next statement from being taken for a function declaration.
    std::ifstream in(std::string(VELMORAN_TEST_DATA) + "/pictures/seed-rgb.png", std::ios::binary);
    const std::string png((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A picture file that could not be opened gives an empty string, and the test stops here
    // instead of failing later for a reason that is harder to see.
    ASSERT_FALSE(png.empty());
    // Builds a frame of a given width around a picture's address. The height stays the same, so
    // the width alone decides the horizontal scale.
    auto frame = [](const std::string& href, const std::string& width) {
        return "<draw:frame svg:width=\"" + width +
               "\" svg:height=\"0.5in\"><draw:image "
               "xlink:href=\"" +
               href + "\"/></draw:frame>";
    };
    TOdtParts parts{{"Pictures/seed.png", png}};
    // Four frames: a picture in the package, a path outside it, a web address, and the packaged
    // picture again with a width of 0.
    auto doc = OpenBody("<text:p>a" + frame("Pictures/seed.png", "1in") +
                            frame("/etc/hosts", "1in") + frame("http://example.com/x.png", "1in") +
                            frame("Pictures/seed.png", "0in") + "b</text:p>",
                        "", parts);
    // The path and the web address leave no object, so the second object is the frame of no width.
    ASSERT_EQ(doc->Objects.size(), 2u) << Text(*doc);
    const TDocObjFormatParams& sized = doc->Objects[0]->Params;
    // The scale is worked out by dividing by this width, so it must not be 0.
    ASSERT_GT(sized.GoalWidth, 0);
    // The scale is the percentage that brings the picture to 1 in, 1440 twips. Adding half the
    // divisor rounds to the nearest: a picture 700 wide would give 206, where plain division gives
    // 205.
    EXPECT_EQ(sized.ScaleX,
              static_cast<int32_t>((1440 * 100 + sized.GoalWidth / 2) / sized.GoalWidth));
    // A frame of no width keeps the picture's own width.
    EXPECT_EQ(doc->Objects[1]->Params.ScaleX, 100);
    EXPECT_TRUE(Contains(Text(*doc), "\"a\"")) << Text(*doc);
}

// A table of contents is a TOC field over its entries; entries that link to a heading by its
// text get a bookmark at that heading, and a chapter field names the heading style in use.
TEST_F(OdtStructure, TableOfContentsLinksAndChapterFields) {
    const std::string common =
        "<style:style style:name=\"Heading_20_1\" style:display-name=\"Heading 1\" "
        "style:family=\"paragraph\" style:default-outline-level=\"1\"/>";
    // The entries point to anchors that no heading in the body carries, so the headings have to be
    // found in another way, by the text "First" and "Second". Each entry ends in a tab and a page
    // number, which are not part of the heading.
    const std::string toc =
        "<text:table-of-content text:name=\"Contents\"><text:table-of-content-source "
        "text:outline-level=\"2\"/><text:index-body>"
        "<text:p><text:a xlink:href=\"#__RefHeading___Toc1|outline\">First\t1</text:a></text:p>"
        "<text:p><text:a xlink:href=\"#__RefHeading___Toc2|outline\">Second\t1</text:a></text:p>"
        "</text:index-body></text:table-of-content>";
    // The contents come before the headings they point to, so the links are read before their
    // targets are known.
    auto doc = OpenBody(toc + "<text:h text:style-name=\"Heading_20_1\" text:outline-level=\"1\">"
                              "First</text:h><text:p>body <text:chapter text:display=\"name\" "
                              "text:outline-level=\"1\">First</text:chapter></text:p>"
                              "<text:h text:style-name=\"Heading_20_1\" text:outline-level=\"1\">"
                              "Second</text:h>",
                        "", {{"styles.xml", OdtStyles(common)}});
    // Sorted by what they are: bookmarks, hyperlinks, and the remaining fields, which should be
    // the table of contents and the chapter. The marks of notes or other kinds are passed over.
    std::vector<std::u16string> links, bookmarks, others;
    for (const auto& field : doc->Fields) {
        if (field->Kind == fkBookmark) bookmarks.push_back(field->Instruction);
        if (field->Kind != fkField) continue;
        (field->Type == ftHyperlink ? links : others).push_back(field->Instruction);
    }
    // The bookmarks made at the two headings are named in the order of the headings.
    EXPECT_EQ(bookmarks, (std::vector<std::u16string>{u"h1", u"h2"}));
    ASSERT_EQ(links.size(), 2u);
    // The link goes to the bookmark that was made, in place of the anchor written in the markup.
    EXPECT_NE(links[0].find(u"\\l \"h1\""), std::u16string::npos) << WideToUtf8(links[0]);
    EXPECT_NE(links[1].find(u"\\l \"h2\""), std::u16string::npos) << WideToUtf8(links[1]);
    ASSERT_EQ(others.size(), 2u);
    // The source's outline level 2 is the deepest one listed, so the range is "1-2".
    EXPECT_EQ(others[0], u"TOC \\h \\o \"1-2\"");
    // The field uses the style's display name, with a space, and not the encoded name of the
    // markup.
    EXPECT_EQ(others[1], u"STYLEREF \"Heading 1\"");
    // The entries lie between the TOC field's marks; the headings after it.
    const std::string text = Text(*doc);
    // Field 0 is the table of contents and field 2 the second link. The link ends first and the
    // table right after it, before the last entry's paragraph mark, so the fields are properly
    // nested and the headings stay outside.
    EXPECT_TRUE(Contains(text, "[end #2] [end #0] <ul=0> <cf=auto> [par]")) << text;
    // A field that spans several paragraphs is where start and end marks can get out of step, so
    // the buffers are checked as a whole.
    EXPECT_TRUE(CheckRunBuffers(*doc).empty()) << CheckRunBuffers(*doc);
}
