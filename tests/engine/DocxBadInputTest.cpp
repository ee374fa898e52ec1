// Damaged and hostile DOCX packages: each ends in a clear message or a sane partial
// document, never in a hang, a crash or a read outside the package.

#include "engine/model/DocObject.h"
#include "engine/model/Field.h"
#include "engine/model/Section.h"
#include "engine/readers/docx/DocxReader.h"
#include "tests/engine/DocxTestSupport.h"
#include "tests/engine/PackageBomb.h"

using namespace vel;
using namespace vel::test;

namespace {

// The inner text goes in unescaped, which lets a case place markup or an entity such as &c;
// straight into the document.
std::string P(const std::string& inner) {
    return "<w:p>" + inner + "</w:p>";
}
std::string R(const std::string& text) {
    return "<w:r><w:t>" + text + "</w:t></w:r>";
}
// Reserving the full size first matters because the cases ask for as many as 100,000 copies.
std::string Repeat(const std::string& text, int32_t count) {
    std::string out;
    out.reserve(text.size() * static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i)
        out += text;
    return out;
}

class DocxBadInput : public DocxTest {};

TEST_F(DocxBadInput, EachCaseEndsInAMessageOrASaneDocument) {
    // The picture refers to the relationship "img", and the header below to "h". A case chooses
    // what those ids point to, so the same body serves a path outside the package and a damaged
    // file. 914400 units are one inch.
    const std::string picture =
        "<w:r><w:drawing><wp:inline><wp:extent cx=\"914400\" cy=\"914400\"/>"
        "<a:graphic><a:graphicData><pic:pic><pic:blipFill>"
        "<a:blip r:embed=\"img\"/></pic:blipFill></pic:pic></a:graphicData>"
        "</a:graphic></wp:inline></w:drawing></w:r>";
    const std::string headerRef = "<w:sectPr><w:headerReference w:type=\"default\" r:id=\"h\"/>"
                                  "</w:sectPr>";
    const std::string header = "<w:hdr " + std::string(kWordNs) + ">" + P(R("header")) + "</w:hdr>";
    const std::string noteRef = "<w:r><w:footnoteReference w:id=\"1\"/></w:r>";
    const std::string notes = "<w:footnotes " + std::string(kWordNs) + "><w:footnote w:id=\"1\">" +
                              P(R("note")) + "</w:footnote></w:footnotes>";
    // Builds a relationships part with a single entry; the external flag marks a target that is a
    // link and not a part of the package.
    auto rels = [](const std::string& id, const std::string& target, bool external = false) {
        return DocxRelationships({DocxRelationship(id, "x", target, external)});
    };
    struct Case {
        const char* Name;
        TDocxParts Parts;
        bool Opens;
        const char* Message; // part of the one message shown, or "" for none
        const char* Text;    // part of the main text's dump when it opens
    };
    // The entity bomb would grow to 10 * 10 * 10 = 1000 letters. Its expected text is just the
    // opening quote and the x, so the case holds whether or not the entity is expanded. The nested
    // tags expect the empty string, which matches whatever was read: there the point is that
    // reading ends with sound run buffers.
    const Case cases[] = {
        {"no main document",
         {{"[Content_Types].xml", DocxContentTypes({{"word/document.xml", ""}})},
          {"word/styles.xml", "<w:styles/>"}},
         false,
         "Error opening document",
         ""},
        {"main document by its usual name",
         {{"[Content_Types].xml", "<Types><Default Extension=\"xml\" ContentType=\"application/"
                                  "vnd.openxmlformats-officedocument.wordprocessingml."
                                  "document.main+xml\"/></Types>"},
          {"word/document.xml", DocxDocument(P(R("found")))}},
         true,
         "",
         "\"found\""},
        {"picture outside the package",
         {{"word/document.xml", DocxDocument(P(picture + R("a")))},
          {"word/_rels/document.xml.rels", rels("img", "../../etc/passwd")}},
         true,
         "",
         "\"a\" [par]"},
        {"header outside the package",
         {{"word/document.xml", DocxDocument(P(R("a")) + headerRef)},
          {"word/_rels/document.xml.rels", rels("h", "/../header1.xml")},
          {"header1.xml", header}},
         true,
         "",
         "\"a\" [par]"},
        {"external header",
         {{"word/document.xml", DocxDocument(P(R("a")) + headerRef)},
          {"word/_rels/document.xml.rels", rels("h", "file:///etc/passwd", true)}},
         true,
         "",
         "\"a\" [par]"},
        {"entity bomb",
         {{"word/document.xml",
           "<?xml version=\"1.0\"?><!DOCTYPE w [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;"
           "&a;&a;&a;&a;&a;&a;&a;\"><!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">]>" +
               DocxDocument(P(R("x&c;y")))}},
         true,
         "",
         "\"x"},
        {"100,000 nested structured tags",
         {{"word/document.xml",
           DocxDocument(Repeat("<w:sdt><w:sdtContent>", 100000) + P(R("deep")) +
                        Repeat("</w:sdtContent></w:sdt>", 100000) + P(R("after")))}},
         true,
         "",
         ""},
        {"damaged picture",
         {{"word/document.xml", DocxDocument(P(picture + R("a")))},
          {"word/_rels/document.xml.rels", rels("img", "media/broken.png")},
          {"word/media/broken.png", "\x89PNG not really"}},
         true,
         "",
         "\"a\" [par]"},
    };
    for (const Case& c : cases) {
        // The message list belongs to the fixture and would otherwise still hold the messages of
        // the case before.
        box_.Asked.clear();
        bool ok = false;
        auto doc = Open(c.Parts, &ok);
        EXPECT_EQ(ok, c.Opens) << c.Name << Asked();
        if (*c.Message) {
            ASSERT_EQ(box_.Asked.size(), 1u) << c.Name << Asked();
            EXPECT_NE(box_.Asked[0].Text.find(c.Message), std::string::npos) << c.Name;
        } else {
            EXPECT_TRUE(box_.Asked.empty()) << c.Name << Asked();
        }
        // A refused package has no document to look into, so the checks below are for the cases
        // that open.
        if (!ok) continue;
        EXPECT_TRUE(CheckRunBuffers(*doc).empty()) << c.Name;
        EXPECT_NE(Text(*doc).find(c.Text), std::string::npos) << c.Name << "\n" << Text(*doc);
        // No case may leave a picture object behind, not even the one whose file is there but
        // damaged. Story 3 is the one for headers and footers, so a count of 0 shows that neither
        // the outside nor the external header was read.
        EXPECT_TRUE(doc->Objects.empty()) << c.Name;
        EXPECT_EQ(doc->StoryCounts[3], 0) << c.Name;
    }
}

TEST_F(DocxBadInput, NoPackageOpensNothing) {
    // Memory is never detected: the reader is asked, and says no without a message
    for (std::string_view bytes : {std::string_view(""), std::string_view("PK\x03\x04 damaged"),
                                   std::string_view("{\\rtf1 not a package}")}) {
        // Starts as true so that the check proves the loader wrote false. The same trick is used
        // below wherever a refusal is expected.
        bool ok = true;
        LoadMemory(bytes, dfDOCX, nullptr, &ok);
        EXPECT_FALSE(ok) << bytes;
    }
    EXPECT_TRUE(box_.Asked.empty()) << Asked();
}

TEST_F(DocxBadInput, ZipBombIsRefused) {
    // 64 MB of spaces pack to a few dozen kilobytes: far past the ratio the reader allows
    TDocxParts parts{{"word/document.xml", DocxDocument(P(R("a")) + std::string(64 << 20, ' '))}};
    bool ok = true;
    Open(parts, &ok);
    EXPECT_FALSE(ok);
    ASSERT_EQ(box_.Asked.size(), 1u) << Asked();
    EXPECT_NE(box_.Asked[0].Text.find("Error opening document"), std::string::npos);
}

TEST_F(DocxBadInput, PackageBombsAreRefusedNamingTheLimit) {
    // Repeated empty elements pack a thousand to one; two megabytes of noise beside them lift
    // the archive past the ratio check, so only the reader's own limits stand in the way (the
    // benchmark opens such a package of 150 MB)
    const std::string head =
        "<?xml version=\"1.0\"?><w:document " + std::string(kWordNs) + "><w:body><w:p>";
    const std::string tail = "</w:p></w:body></w:document>";
    struct Case {
        // The unit is repeated Count times between a head and a tail, and Limit is the wording
        // expected in the message.
        const char* Name;
        std::string Unit;
        int64_t Count;
        const char* Limit;
    };
    // 1,500,000 paragraphs of 6 bytes are 9 MB, about four times the noise, and 8,100,000 elements
    // of 4 bytes are 32 MB, about fifteen times. The first count passes the paragraph limit but
    // stays below the element limit; the second stays in one paragraph, so the element limit is
    // the one that stops it.
    const Case cases[] = {
        {"empty paragraphs", "<w:p/>", 1500000, "more than 1,000,000 paragraphs"},
        {"empty elements in one paragraph", "<a/>", 8100000, "more than 8,000,000 XML elements"},
    };
    for (const Case& c : cases) {
        box_.Asked.clear();
        const std::string archive =
            BombArchive({{"[Content_Types].xml", DocxContentTypes({{"word/document.xml", ""}})},
                         {"word/document.xml", head, c.Unit, c.Count, tail},
                         {"word/media/noise.bin", NoiseBytes(2 << 20)}});
        bool ok = true;
        LoadFile(Write("bomb.docx", archive), dfDetect, &ok);
        EXPECT_FALSE(ok) << c.Name;
        ASSERT_EQ(box_.Asked.size(), 1u) << c.Name << Asked();
        EXPECT_NE(box_.Asked[0].Text.find("cannot be opened: it holds " + std::string(c.Limit)),
                  std::string::npos)
            << c.Name << Asked();
    }

    // A long legitimate document is far inside the limits: more empty paragraphs than
    // 3,000 pages hold
    box_.Asked.clear();
    // This package carries no noise, so it has to pass the ratio check by itself. The head's
    // paragraph is closed at once and another is opened for the tail, which makes two more than
    // the 200,000 repeated ones.
    bool ok = false;
    auto doc = LoadFile(
        Write("long.docx",
              BombArchive(
                  {{"[Content_Types].xml", DocxContentTypes({{"word/document.xml", ""}})},
                   {"word/document.xml", head + "</w:p>", "<w:p/>", 200000, "<w:p>" + tail}})),
        dfDetect, &ok);
    ASSERT_TRUE(ok) << Asked();
    EXPECT_GE(doc->StoryCounts[0], 200000);
    EXPECT_TRUE(box_.Asked.empty()) << Asked();
}

TEST_F(DocxBadInput, RepeatedNotesAndHeadersAreBounded) {
    // One note referenced 100,000 times: read once, the others are empty notes
    const std::string notes = "<w:footnotes " + std::string(kWordNs) + "><w:footnote w:id=\"1\">" +
                              P(R("note")) + "</w:footnote></w:footnotes>";
    auto doc = OpenBody(P(Repeat("<w:r><w:footnoteReference w:id=\"1\"/></w:r>", 100000)),
                        {{"word/footnotes.xml", notes}});
    // Stories follow one another in the paragraph list, so the index StoryCounts[0] is the first
    // paragraph after the main text, which is the first footnote. The other 99,999 notes have a
    // paragraph each but none of the text.
    EXPECT_EQ(doc->StoryCounts[1], 100000);
    const TPar& first = *doc->GetParagraph(doc->StoryCounts[0]);
    EXPECT_NE(DumpRunBuffer(*doc, first).find("\"note\""), std::string::npos);

    // A large header named by thousands of sections: reading stops with a message and keeps
    // what was read
    box_.Asked.clear();
    // 20,000 letters named by 2,000 sections would come to 40 million characters if the header
    // were read for each of them.
    const std::string header =
        "<w:hdr " + std::string(kWordNs) + ">" + P(R(std::string(20000, 'h'))) + "</w:hdr>";
    std::string body;
    for (int32_t i = 0; i < 2000; ++i)
        body += "<w:p><w:pPr><w:sectPr><w:headerReference w:type=\"default\" r:id=\"h\"/>"
                "</w:sectPr></w:pPr><w:r><w:t>s</w:t></w:r></w:p>";
    doc = OpenBody(body, {{"word/header1.xml", header}},
                   {DocxRelationship("h", "header", "header1.xml")});
    ASSERT_EQ(box_.Asked.size(), 1u) << Asked();
    EXPECT_NE(box_.Asked[0].Text.find("only its first part"), std::string::npos);
    // The bounds are loose on purpose of where reading stops: a good part of the sections must be
    // there, but not the full 2,000. The run buffers must still be sound after the early stop.
    EXPECT_GT(doc->Sections.size(), 100u);
    EXPECT_LT(doc->Sections.size(), 2000u);
    EXPECT_TRUE(CheckRunBuffers(*doc).empty());
}

} // namespace
