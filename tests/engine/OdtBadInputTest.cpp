// Damaged and hostile OpenDocument packages: each ends in a clear message or a sane partial
// document, never in a hang, a crash, a read outside the package or an empty document that
// looks opened.

#include "core/Languages.h"
#include "engine/model/AutoList.h"
#include "engine/model/Document.h"
#include "engine/model/Field.h"
#include "engine/model/TableRow.h"
#include "engine/readers/odt/OdtReader.h"
#include "tests/engine/OdtTestSupport.h"
#include "tests/engine/PackageBomb.h"

#include <functional>

using namespace vel;
using namespace vel::test;

namespace {

// Joins count copies of the text. The size is known beforehand, so one reserve covers the whole
// result and the appends do not reallocate. A count of 0 gives an empty string. The count must not
// be negative, because the cast to size_t would turn it into a huge size.
std::string Repeat(const std::string& text, int32_t count) {
    std::string out;
    out.reserve(text.size() * static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i)
        out += text;
    return out;
}

// The text repeated, each "#" standing for the repeat's number.
std::string Numbered(const std::string& text, int32_t count) {
    // Numbering starts at 0, so "c#" repeated 3 times gives "c0c1c2". The Check functions below
    // count on this: the last of k things carries the number k - 1.
    std::string out;
    for (int32_t i = 0; i < count; ++i) {
        // A fresh copy for each round, because the replacement uses up the "#" marks and the next
        // round needs them again.
        std::string one = text;
        // The search starts from the front each time and still ends, since the digits put in hold
        // no "#". All marks within one copy get the same number, so a style's name and its value
        // agree.
        for (size_t at; (at = one.find('#')) != std::string::npos;)
            one.replace(at, 1, std::to_string(i));
        out += one;
    }
    return out;
}

class OdtBadInput : public OdtTest {};

// Runs every case of the table through the same steps: open the parts, compare the outcome and the
// message box with what the case expects, then, for a document that opened, check its run buffers
// and look for a piece of its text.
TEST_F(OdtBadInput, EachCaseEndsInAMessageOrASaneDocument) {
    // The manifest's entry for content.xml holds encryption-data, which is how an OpenDocument
    // package marks an enciphered part. The case that uses it expects the message about a
    // password, not the general one, although its content.xml is no XML at all.
    const std::string encryptedManifest =
        "<manifest:manifest><manifest:file-entry manifest:full-path=\"content.xml\">"
        "<manifest:encryption-data manifest:checksum=\"x\"/></manifest:file-entry>"
        "</manifest:manifest>";
    // Built from the inside out: each pass wraps what is there, so the paragraph ends up under
    // 5000 sections. The case looks for the paragraph after the nest and leaves open whether the
    // text at the bottom is kept.
    std::string deep = "<text:p>deep</text:p>";
    for (int32_t i = 0; i < 5000; ++i)
        deep = "<text:section>" + deep + "</text:section>";
    // A list level takes two elements, the list and its item, so 5000 passes nest the markup
    // 10,000 elements deep.
    std::string lists = "<text:p>deep</text:p>";
    for (int32_t i = 0; i < 5000; ++i)
        lists = "<text:list><text:list-item>" + lists + "</text:list-item></text:list>";
    // The innermost thing is bare text and not a paragraph, because the spans are put inside one
    // paragraph. That case asks merely for the paragraph's end, "[par]", in the dump.
    std::string spans = "x";
    for (int32_t i = 0; i < 5000; ++i)
        spans = "<text:span>" + spans + "</text:span>";
    // One package with its expected outcome. Opens and Message are independent: a document may
    // open and still show a message, as the one with too many spaces does.
    struct Case {
        const char* Name;
        TOdtParts Parts;
        bool Opens;
        const char* Message; // part of the one message shown, or "" for none
        const char* Text;    // part of the main text's dump when it opens
    };
    // Some sizes behind the cases: 2000 runs of 65,535 spaces ask for 131,070,000 characters from
    // 48,000 bytes of markup. The entity b stands for 10 times 10 letters, and its check stops at
    // the "x" before it, so the entity may be expanded or dropped. In "\x11 cipher" the space ends
    // the hex escape; without it the "c" would be read as another hex digit.
    const Case cases[] = {
        {"no content", {{"styles.xml", OdtStyles("")}}, false, "Error opening document", ""},
        {"content without a text body",
         {{"content.xml", "<office:document-content><office:body><office:spreadsheet/>"
                          "</office:body></office:document-content>"}},
         false,
         "Error opening document",
         ""},
        {"enciphered content",
         {{"content.xml", "\x93\x11 cipher text"}, {"META-INF/manifest.xml", encryptedManifest}},
         false,
         "protected by a password",
         ""},
        {"picture outside the package",
         {{"content.xml",
           OdtContent("<text:p>a<draw:frame svg:width=\"1in\" svg:height=\"1in\"><draw:image "
                      "xlink:href=\"../../etc/passwd\"/>"
                      "</draw:frame>b</text:p>")}},
         true,
         "",
         "\"ab\""},
        {"entity bomb",
         {{"content.xml", "<?xml version=\"1.0\"?><!DOCTYPE d [<!ENTITY a \"aaaaaaaaaa\">"
                          "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">]>" +
                              OdtContent("<text:p>x&b;y</text:p>")}},
         true,
         "",
         "\"x"},
        {"deep sections",
         {{"content.xml", OdtContent(deep + "<text:p>after</text:p>")}},
         true,
         "",
         "\"after\""},
        {"deep spans",
         {{"content.xml", OdtContent("<text:p>" + spans + "</text:p>")}},
         true,
         "",
         "[par]"},
        {"thousands of runs of 65,535 spaces",
         {{"content.xml",
           OdtContent("<text:p>start" + Repeat("<text:s text:c=\"65535\"/>", 2000) + "</text:p>")}},
         true,
         "only its first part",
         "\"start"},
        {"deep lists",
         {{"content.xml", OdtContent(lists + "<text:p>after</text:p>")}},
         true,
         "",
         "\"after\""},
        {"a row of a thousand cells",
         {{"content.xml",
           OdtContent("<table:table><table:table-row>" +
                      Repeat("<table:table-cell><text:p>c</text:p></table:table-cell>", 1000) +
                      "</table:table-row></table:table><text:p>after</text:p>")}},
         true,
         "",
         "[row #0]"},
        {"columns repeated a billion times",
         {{"content.xml", OdtContent("<table:table><table:table-column "
                                     "table:number-columns-repeated=\"1000000000\"/>"
                                     "<table:table-row><table:table-cell table:number-columns-"
                                     "spanned=\"99999999999\"><text:p>c</text:p>"
                                     "</table:table-cell></table:table-row></table:table>")}},
         true,
         "",
         "\"c\" [cell]"},
        {"a note inside a note, ends without starts, a list continuing none",
         {{"content.xml",
           OdtContent("<text:p>a<text:note text:note-class=\"footnote\"><text:note-body><text:p>"
                      "n<text:note text:note-class=\"footnote\"><text:note-body><text:p>inner"
                      "</text:p></text:note-body></text:note></text:p></text:note-body>"
                      "</text:note><text:bookmark-end text:name=\"x\"/>b</text:p>"
                      "<text:list text:continue-list=\"none\"><text:list-item><text:p>item"
                      "</text:p></text:list-item></text:list>",
                      "<text:list-style style:name=\"L\"><text:list-level-style-number "
                      "text:level=\"0\"/><text:list-level-style-number "
                      "text:level=\"99999999999\"/></text:list-style>")}},
         true,
         "",
         "\"item\""},
        {"a style that is its own parent",
         {{"content.xml", OdtContent("<text:p text:style-name=\"L\">loop</text:p>",
                                     "<style:style style:name=\"L\" style:family=\"paragraph\" "
                                     "style:parent-style-name=\"L\"/>")}},
         true,
         "",
         "\"loop\""},
    };
    for (const Case& c : cases) {
        // The box belongs to the fixture and gathers messages over the whole loop. Without
        // clearing it, the message of one case would be counted against the next.
        box_.Asked.clear();
        bool ok = false;
        auto doc = Open(c.Parts, &ok);
        EXPECT_EQ(ok, c.Opens) << c.Name << "\n" << Asked();
        // An empty Message means that no box may appear at all, so a needless warning fails the
        // case just as a missing one does.
        if (*c.Message) {
            // An ASSERT, since the next check indexes the first message. Exactly one is wanted: a
            // second box for the same failure is an error too. A failure here ends the test, and
            // the cases after it do not run.
            ASSERT_EQ(box_.Asked.size(), 1u) << c.Name << "\n" << Asked();
            EXPECT_NE(box_.Asked[0].Text.find(c.Message), std::string::npos) << c.Name << "\n"
                                                                             << Asked();
        } else {
            EXPECT_TRUE(box_.Asked.empty()) << c.Name << "\n" << Asked();
        }
        // What follows reads the document's text, which is expected of an opened document alone.
        if (!ok) continue;
        EXPECT_TRUE(CheckRunBuffers(*doc).empty()) << c.Name;
        // The failure output shows the first 400 characters of the dump, as some of these
        // documents are very long.
        EXPECT_NE(Text(*doc).find(c.Text), std::string::npos) << c.Name << "\n"
                                                              << Text(*doc).substr(0, 400);
    }
}

// Many named things each asking for their style, or for an earlier list or bookmark: every
// question is answered without a walk over all the others, so a few megabytes of them open
// in moments, each with its own style.
TEST_F(OdtBadInput, ManyNamedThingsOpenInLinearTime) {
    // Being constexpr, it can be used in the lambdas below without a capture, and size_t{n} is
    // allowed although braces refuse a narrowing conversion of a variable.
    constexpr int32_t n = 20000;
    // One paragraph per item and one item per list, so in the list cases a paragraph's index is
    // also the index of its list element in the body.
    const std::string item = "<text:list-item><text:p>x</text:p></text:list-item>";
    // Body goes into the document's text and Automatic into its automatic styles. Check holds what
    // is particular to the case. An ASSERT failing inside Check returns from that function alone,
    // so the loop goes on with its other cases.
    struct Case {
        const char* Name;
        std::string Body, Automatic;
        std::function<void(TDoc&)> Check;
    };
    // Each case pairs n users of a name with n definitions, or with names that nothing defines. No
    // time is measured here: a lookup that walks over all the others shows as a test that takes
    // very long. The lower bound of 1000 in some checks leaves room for a load that stops before
    // all n are read.
    const Case cases[] = {
        {"a style for each cell",
         "<table:table>" +
             Numbered("<table:table-row><table:table-cell table:style-name=\"c#\"><text:p>x"
                      "</text:p></table:table-cell></table:table-row>",
                      n) +
             "</table:table>",
         Numbered("<style:style style:name=\"c#\" style:family=\"table-cell\"><style:table-"
                  "cell-properties fo:padding=\"#\"/></style:style>",
                  n),
         [](TDoc& doc) {
             // as many rows as the load's budget allows, each with its own cell's padding
             ASSERT_GT(doc.Rows.size(), 1000u);
             // Row k uses style "ck", whose padding is the bare number k, taken as k twips. The
             // last row must therefore show its own index, which fails if the rows share a style
             // or the lookup finds a wrong one.
             EXPECT_EQ(doc.Rows.back()->Format.Cells[0].Padding[0],
                       static_cast<int32_t>(doc.Rows.size() - 1));
         }},
        {"a style for each column",
         "<table:table>" + Numbered("<table:table-column table:style-name=\"k#\"/>", n) +
             "<table:table-row><table:table-cell><text:p>x</text:p></table:table-cell>"
             "<table:table-cell><text:p>y</text:p></table:table-cell></table:table-row>"
             "</table:table>",
         Numbered("<style:style style:name=\"k#\" style:family=\"table-column\"><style:table-"
                  "column-properties style:column-width=\"1in\"/></style:style>",
                  n),
         [](TDoc& doc) {
             ASSERT_EQ(doc.Rows.size(), 1u);
             // Both of the first two columns are one inch wide, so the second cell ends at 2 *
             // 1440 = 2880. The other 19,998 columns have no cell in the row and must not widen
             // it.
             EXPECT_EQ(doc.Rows[0]->Format.Cells[1].RightEdge, 2880);
         }},
        {"a list style for each list",
         Numbered("<text:list text:style-name=\"L#\">" + item + "</text:list>", n),
         Numbered("<text:list-style style:name=\"L#\"><text:list-level-style-number "
                  "text:level=\"1\" style:num-format=\"A\" text:start-value=\"#\"/>"
                  "</text:list-style>",
                  n),
         [](TDoc& doc) {
             ASSERT_GT(doc.Lists.size(), 1000u);
             // List k starts at k, so the last list's start number is its index. A list that took
             // another's style would show a different number.
             EXPECT_EQ(doc.Lists.back()->Levels[0].StartNumber,
                       static_cast<int32_t>(doc.Lists.size() - 1));
         }},
        {"lists continuing the numbers of a list of another style",
         "<text:list text:style-name=\"A\">" + item + "</text:list>" +
             Numbered("<text:list text:style-name=\"B\" text:continue-numbering=\"true\">" + item +
                          "</text:list>",
                      n),
         "",
         [](TDoc& doc) {
             // The style B of the continuing lists does not make a new list: continuing means to
             // go on in the list that began with style A.
             EXPECT_EQ(doc.Lists.size(), 1u);
             // The body has n + 1 paragraphs: index 0 is in the list being continued, and index n
             // is in the last list continuing it.
             EXPECT_EQ(doc.GetParagraph(n)->Format[paList], doc.GetParagraph(0)->Format[paList]);
         }},
        {"lists continuing a list never read",
         Numbered("<text:list text:continue-list=\"gone\">" + item + "</text:list>", n), "",
         [](TDoc& doc) { EXPECT_GT(doc.Lists.size(), 1000u); }},
        {"bookmarks begun, then ends of others",
         "<text:p>" + Numbered("<text:bookmark-start text:name=\"b#\"/>", n) +
             Numbered("<text:bookmark-end text:name=\"q#\"/>", n) + "x</text:p>",
         "",
         [](TDoc& doc) {
             // No end names any of the bookmarks begun, as the ends all say "q". The last one
             // begun, b19999, must still exist in the document.
             EXPECT_TRUE(doc.BookmarkNameExists(u"b" + Utf8ToWide(std::to_string(n - 1))));
         }},
        {"a date style for each date",
         "<text:p>" + Numbered("<text:date style:data-style-name=\"N#\">d</text:date>", n) +
             "</text:p>",
         Numbered("<number:date-style style:name=\"N#\"><number:year/></number:date-style>", n),
         [](TDoc& doc) {
             ASSERT_FALSE(doc.Fields.empty());
             // A year without a style attribute is written with four digits, "yyyy".
             EXPECT_EQ(doc.Fields.back()->Instruction, u"DATE \\@ \"yyyy\"");
         }},
        {"a style with columns for each section",
         Numbered("<text:section text:style-name=\"S#\"><text:p>x</text:p></text:section>"
                  "<text:p>y</text:p>",
                  n),
         Numbered("<style:style style:name=\"S#\" style:family=\"section\"><style:section-"
                  "properties><style:columns fo:column-count=\"2\"/></style:section-"
                  "properties></style:style>",
                  n),
         [](TDoc& doc) { EXPECT_GT(doc.Sections.size(), size_t{n}); }},
    };
    for (const Case& c : cases) {
        // The Check functions do not print the case's name, so the trace adds it to whatever fails
        // within this round.
        SCOPED_TRACE(c.Name);
        const auto doc = OpenBody(c.Body, c.Automatic);
        ASSERT_TRUE(doc);
        EXPECT_TRUE(CheckRunBuffers(*doc).empty());
        c.Check(*doc);
    }
}

// The content is a valid document apart from its size, so a refusal here comes from the packing
// and not from the markup.
TEST_F(OdtBadInput, ZipBombIsRefused) {
    // 64 MB of spaces pack to a few dozen kilobytes: far past the ratio the reader allows
    bool ok = true;
    // 64 << 20 is 67,108,864 spaces, placed in the text body after the one paragraph. The flag
    // starts as true, so a false afterwards was set by the load.
    Open({{"content.xml", OdtContent("<text:p>a</text:p>" + std::string(64 << 20, ' '))}}, &ok);
    EXPECT_FALSE(ok);
    ASSERT_EQ(box_.Asked.size(), 1u) << Asked();
    EXPECT_NE(box_.Asked[0].Text.find("Error opening document"), std::string::npos);
}

// The count of paragraphs has to stop this package, so it is built to get through the earlier
// check on the packing ratio. The message must state the limit, which tells this refusal from the
// general "Error opening document".
TEST_F(OdtBadInput, ParagraphBombIsRefusedNamingTheLimit) {
    // Empty paragraphs pack a thousand to one; two megabytes of noise beside them lift the
    // archive past the ratio check (the benchmark opens such a package of 150 MB)
    const std::string content = OdtContent("<text:p>a</text:p>");
    // The content is cut just before the body's end tag, so that the repeated paragraphs land
    // inside the text and the markup stays well formed.
    const size_t split = content.find("</office:text>");
    // The second entry gives a beginning, a unit, how often to repeat it, and an end: 1,500,000
    // times the 9 bytes of "<text:p/>" make 13.5 MB of markup and half a million paragraphs more
    // than the limit.
    const std::string archive = BombArchive(
        {{"mimetype", "application/vnd.oasis.opendocument.text"},
         {"content.xml", content.substr(0, split), "<text:p/>", 1500000, content.substr(split)},
         {"Pictures/noise.bin", NoiseBytes(2 << 20)}});
    bool ok = true;
    LoadFile(Write("bomb.odt", archive), dfDetect, &ok);
    EXPECT_FALSE(ok);
    ASSERT_EQ(box_.Asked.size(), 1u) << Asked();
    EXPECT_NE(box_.Asked[0].Text.find("cannot be opened: it holds more than 1,000,000 paragraphs"),
              std::string::npos)
        << Asked();
}

// Loading from memory reports failure through the flag alone, unlike the cases above, which open a
// file and show a box. The two inputs are no bytes at all, and bytes that begin like a zip entry
// but hold nothing behind it.
TEST_F(OdtBadInput, NoPackageOpensNothing) {
    for (std::string_view bytes : {std::string_view(""), std::string_view("PK\x03\x04 damaged")}) {
        bool ok = true;
        // The format is given as dfODT, so the bytes go to this reader although nothing in them
        // could identify them. The flag is set to true before each load, so each must set it to
        // false itself.
        LoadMemory(bytes, dfODT, nullptr, &ok);
        EXPECT_FALSE(ok) << bytes;
    }
    // One check after the loop covers both loads, because the box is not cleared between them.
    EXPECT_TRUE(box_.Asked.empty()) << Asked();
}

} // namespace
