// Damaged and hostile OpenDocument packages: each ends in a clear message or a sane partial
// document, never in a hang, a crash, a read outside the package or an empty document that
// looks opened.

#include "engine/model/Document.h"
#include "engine/readers/odt/OdtReader.h"
#include "tests/engine/OdtTestSupport.h"
#include "tests/engine/PackageBomb.h"

using namespace vel;
using namespace vel::test;

namespace {

std::string Repeat(const std::string& text, int32_t count) {
    std::string out;
    out.reserve(text.size() * static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i)
        out += text;
    return out;
}

class OdtBadInput : public OdtTest {};

TEST_F(OdtBadInput, EachCaseEndsInAMessageOrASaneDocument) {
    const std::string encryptedManifest =
        "<manifest:manifest><manifest:file-entry manifest:full-path=\"content.xml\">"
        "<manifest:encryption-data manifest:checksum=\"x\"/></manifest:file-entry>"
        "</manifest:manifest>";
    std::string deep = "<text:p>deep</text:p>";
    for (int32_t i = 0; i < 5000; ++i)
        deep = "<text:section>" + deep + "</text:section>";
    std::string lists = "<text:p>deep</text:p>";
    for (int32_t i = 0; i < 5000; ++i)
        lists = "<text:list><text:list-item>" + lists + "</text:list-item></text:list>";
    std::string spans = "x";
    for (int32_t i = 0; i < 5000; ++i)
        spans = "<text:span>" + spans + "</text:span>";
    struct Case {
        const char* Name;
        TOdtParts Parts;
        bool Opens;
        const char* Message; // part of the one message shown, or "" for none
        const char* Text;    // part of the main text's dump when it opens
    };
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
        box_.Asked.clear();
        bool ok = false;
        auto doc = Open(c.Parts, &ok);
        EXPECT_EQ(ok, c.Opens) << c.Name << "\n" << Asked();
        if (*c.Message) {
            ASSERT_EQ(box_.Asked.size(), 1u) << c.Name << "\n" << Asked();
            EXPECT_NE(box_.Asked[0].Text.find(c.Message), std::string::npos) << c.Name << "\n"
                                                                             << Asked();
        } else {
            EXPECT_TRUE(box_.Asked.empty()) << c.Name << "\n" << Asked();
        }
        if (!ok) continue;
        EXPECT_TRUE(CheckRunBuffers(*doc).empty()) << c.Name;
        EXPECT_NE(Text(*doc).find(c.Text), std::string::npos) << c.Name << "\n"
                                                              << Text(*doc).substr(0, 400);
    }
}

TEST_F(OdtBadInput, ZipBombIsRefused) {
    // 64 MB of spaces pack to a few dozen kilobytes: far past the ratio the reader allows
    bool ok = true;
    Open({{"content.xml", OdtContent("<text:p>a</text:p>" + std::string(64 << 20, ' '))}}, &ok);
    EXPECT_FALSE(ok);
    ASSERT_EQ(box_.Asked.size(), 1u) << Asked();
    EXPECT_NE(box_.Asked[0].Text.find("Error opening document"), std::string::npos);
}

TEST_F(OdtBadInput, ParagraphBombIsRefusedNamingTheLimit) {
    // Empty paragraphs pack a thousand to one; two megabytes of noise beside them lift the
    // archive past the ratio check (the benchmark opens such a package of 150 MB)
    const std::string content = OdtContent("<text:p>a</text:p>");
    const size_t split = content.find("</office:text>");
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

TEST_F(OdtBadInput, NoPackageOpensNothing) {
    for (std::string_view bytes : {std::string_view(""), std::string_view("PK\x03\x04 damaged")}) {
        bool ok = true;
        LoadMemory(bytes, dfODT, nullptr, &ok);
        EXPECT_FALSE(ok) << bytes;
    }
    EXPECT_TRUE(box_.Asked.empty()) << Asked();
}

} // namespace
