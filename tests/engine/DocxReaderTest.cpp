// The DOCX reader on small packages made here: what other writers put in (structured
// document tags, revisions, simple and complex fields, text boxes in alternate content,
// numbering overrides, theme fonts, conditional table styles, notes, headers, pictures).

#include "engine/layout/Line.h"
#include "engine/layout/LineFormats.h"
#include "engine/model/AutoList.h"
#include "engine/model/DocObject.h"
#include "engine/model/Field.h"
#include "engine/model/Section.h"
#include "engine/model/TableRow.h"
#include "engine/readers/docx/DocxVocabulary.h"
#include "engine/writers/Save.h"
#include "platform/system/Files.h"
#include "tests/engine/DocxTestSupport.h"

#include <functional>

using namespace vel;
using namespace vel::test;

namespace {

// The properties element is written only when there is something in it, and it comes first in the
// paragraph, where the format requires it.
std::string P(const std::string& inner, const std::string& pPr = "") {
    return "<w:p>" + (pPr.empty() ? "" : "<w:pPr>" + pPr + "</w:pPr>") + inner + "</w:p>";
}
// The preserve attribute keeps blanks at the ends of the text, which cases such as "before " rely
// on. The text is not escaped, so it must already be valid XML.
std::string R(const std::string& text, const std::string& rPr = "") {
    return "<w:r>" + (rPr.empty() ? "" : "<w:rPr>" + rPr + "</w:rPr>") +
           "<w:t xml:space=\"preserve\">" + text + "</w:t></w:r>";
}
// Puts the namespace declarations on the root, so the style fragments in the tests can use the
// prefixes without declaring them.
std::string Styles(const std::string& inner) {
    return "<w:styles " + std::string(kWordNs) + ">" + inner + "</w:styles>";
}

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

class DocxReader : public DocxTest {
protected:
    // The document saved as UTF-8 text, without its byte-order mark.
    std::string SavedAsText(TDoc& doc) {
        // Saving goes through the document's own FileName, so the name it had before is
        // overwritten. The range covers the main text alone, which leaves notes and headers out of
        // the result.
        doc.FileName = (folder_ / "saved.txt").string();
        TDocSavingOptions options;
        options.Range = doc.GetMainTextRange();
        options.Format = dfTXT;
        options.TextEncoding = teUtf8;
        EXPECT_EQ(doc.Save(options), 0);
        std::ifstream in(doc.FileName, std::ios::binary);
        std::string saved{std::istreambuf_iterator<char>(in), {}};
        // The mark is three bytes long and is cut off so that callers can compare the text
        // exactly.
        if (saved.starts_with("\xEF\xBB\xBF")) saved.erase(0, 3);
        return saved;
    }
};

// Index 0 means that a name is not in the vocabulary. A tag has to carry the prefix "w:" and a
// known name after it; a bare "b", a foreign prefix and an empty name are turned away alike.
TEST_F(DocxReader, VocabularyLookups) {
    EXPECT_EQ(DocxElementIndex("w:b"), deB);
    EXPECT_EQ(DocxElementIndex("w:zoom"), deZoom);
    for (const char* tag : {"b", "x:b", "w:", "w:body", ""})
        EXPECT_EQ(DocxElementIndex(tag), 0) << tag;
    EXPECT_EQ(DocxValueIndex("both"), dvBoth);
    EXPECT_EQ(DocxValueIndex("start"), 0);
    // The file writes red first, while the model keeps red in the low byte, so FF0000 becomes
    // 0x0000FF. Text that is no colour falls back to automatic and raises no error.
    EXPECT_EQ(ParseDocxColor("FF0000"), 0x0000FF);
    EXPECT_EQ(ParseDocxColor("auto"), AUTOMATIC_COLOR);
    EXPECT_EQ(ParseDocxColor("nonsense"), AUTOMATIC_COLOR);
    EXPECT_EQ(DocxHighlightColor("none"), AUTOMATIC_COLOR);
    // Purple is not one of the highlight names of the format, so it gives the automatic colour,
    // just as "none" does.
    EXPECT_EQ(DocxHighlightColor("purple"), AUTOMATIC_COLOR);
    EXPECT_EQ(DocxHighlightColor("yellow"), 0x00FFFF);
    EXPECT_EQ(NamedWebColor("Red"), 0x0000FF);
    EXPECT_EQ(DocxUnderlineKind("wavyDouble"), 43);
    EXPECT_EQ(DocxBorderKind("nil"), 255);
}

// The dump shows a format where it changes, so each expectation lists what the run switches on and
// then what the paragraph mark switches back. The mark has the defaults: 24 half points, language
// 1033 and automatic colours.
TEST_F(DocxReader, RunsTakeTheirFormats) {
    struct Case {
        const char* RunProps;
        const char* Expected;
    } cases[] = {
        {"<w:b/>", "<b=1> \"x\" <b=0>"},
        {"<w:b w:val=\"\"/>", "<b=1> \"x\" <b=0>"},
        {"<w:b w:val=\"false\"/><w:i w:val=\"0\"/>", "\"x\""},
        {"<w:sz w:val=\"2001\"/>", "\"x\""},
        {"<w:sz w:val=\"2\"/>", "<fs=2> \"x\" <fs=24>"},
        {"<w:color w:val=\"FF0000\"/>", "<cf=FF0000> \"x\" <cf=auto>"},
        {"<w:u w:val=\"double\" w:color=\"00FF00\"/>",
         "<ulc=00FF00> <ul=3> \"x\" <ulc=auto> <ul=0>"},
        {"<w:vertAlign w:val=\"superscript\"/>", "<vpos=1> \"x\" <vpos=0>"},
        {"<w:lang w:val=\"de-DE\"/>", "<lang=1031> \"x\" <lang=1033>"},
        {"<w:lang w:val=\"xx\"/>", "\"x\""},
        {"<w:noProof/>", "<lang=1024> \"x\" <lang=1033>"},
        {"<w:position w:val=\"-5\"/>", "<pos=-2> \"x\" <pos=0>"},
        {"<w:highlight w:val=\"yellow\"/>", "<hl=FFFF00> \"x\" <hl=auto>"},
    };
    for (const Case& c : cases) {
        // Each case opens a package of its own, so no format can carry over from the row before.
        auto doc = OpenBody(P(R("x", c.RunProps)));
        EXPECT_EQ(Text(*doc), std::string(c.Expected) + " [par]\n") << c.RunProps;
    }
}

// Alignments are stored as numbers: 1 centred, 2 right, 3 justified. Left is the default and
// therefore leaves nothing in the dump.
TEST_F(DocxReader, ParagraphPropertiesAndDefaults) {
    struct Case {
        const char* ParProps;
        const char* Expected;
    } cases[] = {
        {"<w:ind w:left=\"720\" w:hanging=\"360\"/>", "fi=-360 li=720"},
        {"<w:ind w:firstLine=\"200\" w:hanging=\"360\"/>", "fi=-360"},
        {"<w:ind w:start=\"500\"/>", "li=500"},
        {"<w:spacing w:line=\"0\"/>", ""},
        {"<w:spacing w:line=\"300\" w:lineRule=\"exact\"/>", "sl=-300 slmult=0"},
        {"<w:spacing w:line=\"300\" w:lineRule=\"atLeast\"/>", "sl=300 slmult=0"},
        {"<w:spacing w:before=\"120\" w:afterAutospacing=\"1\"/>", "sb=120 sa=-20"},
        {"<w:jc w:val=\"both\"/>", "q=3"},
        {"<w:jc w:val=\"start\"/>", ""},
        {"<w:jc w:val=\"end\"/>", "q=2"}, // as LibreOffice and later Word write it
        {"<w:keepNext/><w:pageBreakBefore/>", "keepn=1 pagebb=1"},
    };
    for (const Case& c : cases) {
        auto doc = OpenBody(P(R("x"), c.ParProps));
        const std::string dump = DumpDocument(*doc, dpParagraphs);
        // A paragraph without properties is dumped without braces, so an empty expectation is
        // matched by the line end and not by "{}".
        EXPECT_TRUE(Contains(dump, "story 0 {" + std::string(c.Expected) + "}") ||
                    (std::string(c.Expected).empty() && Contains(dump, "story 0\n")))
            << c.ParProps << "\n"
            << dump;
    }
}

TEST_F(DocxReader, StylesResolveThroughTheirBases) {
    // The paragraph styles are Normal, Base, Child and Loop, in that order, and the checks below
    // use those positions. Child names a next style that does not exist, and Loop is based on
    // itself; the document defaults give 14 points and a space of 160 after.
    const std::string styles = Styles(
        "<w:docDefaults><w:rPrDefault><w:rPr><w:sz w:val=\"28\"/></w:rPr></w:rPrDefault>"
        "<w:pPrDefault><w:pPr><w:spacing w:after=\"160\"/></w:pPr></w:pPrDefault>"
        "</w:docDefaults>"
        "<w:style w:type=\"paragraph\" w:styleId=\"Normal\"><w:name w:val=\"Normal\"/></w:style>"
        "<w:style w:type=\"paragraph\" w:styleId=\"Base\"><w:name w:val=\"Base\"/>"
        "<w:basedOn w:val=\"Normal\"/><w:pPr><w:jc w:val=\"center\"/></w:pPr>"
        "<w:rPr><w:b/></w:rPr></w:style>"
        "<w:style w:type=\"paragraph\" w:styleId=\"Child\"><w:name w:val=\"Child\"/>"
        "<w:basedOn w:val=\"Base\"/><w:next w:val=\"Missing\"/><w:rPr><w:b/></w:rPr></w:style>"
        "<w:style w:type=\"paragraph\" w:styleId=\"Loop\"><w:name w:val=\"Loop\"/>"
        "<w:basedOn w:val=\"Loop\"/></w:style>"
        "<w:style w:type=\"table\" w:styleId=\"Grid\"><w:name w:val=\"Grid\"/></w:style>");
    auto doc =
        OpenBody(P(R("a"), "<w:pStyle w:val=\"Base\"/>") + P(R("b"), "<w:pStyle w:val=\"Child\"/>"),
                 {{"word/styles.xml", styles}});
    ASSERT_EQ(doc->Styles->Count(), 4);            // the table style is in no list
    EXPECT_EQ(doc->Styles->Get(2)->NextStyle, -1); // none given: the same style again
    // The style based on itself is left without a base, which ends the walk up its chain.
    EXPECT_EQ(doc->Styles->Get(3)->BaseStyle, -1);
    // Bold in the child as in its base is bold (Heading 2 on Heading 1), not the toggle of it
    EXPECT_EQ(Text(*doc), "<b=1> <fs=28> \"a\" [par]\n<b=1> <fs=28> \"b\" [par]\n");
    const std::string dump = DumpDocument(*doc, dpParagraphs);
    // Centring comes from Base, the space after from the document defaults, and both reach Child,
    // which sets neither of them itself.
    EXPECT_TRUE(Contains(dump, "{q=1 widctl=1 sa=160 style=1}")) << dump;
    EXPECT_TRUE(Contains(dump, "{q=1 widctl=1 sa=160 style=2}")) << dump;
}

// A chain thousands of styles deep, each based on the one before: the foot takes the root's
// formats (bold said again halfway stays bold), and two styles based on each other open with
// the loop cut.
TEST_F(DocxReader, DeepStyleChainsResolveToTheirRoot) {
    // The depth is meant to be far beyond what a file made by hand would have, so that a walk up
    // the bases at that length is covered.
    constexpr int32_t kDepth = 3000;
    // A names B as its base before B has been defined, so bases have to be looked up by id after
    // the styles are known, and B leads back to A.
    std::string chain =
        "<w:style w:type=\"paragraph\" w:styleId=\"Normal\"><w:name w:val=\"Normal\"/></w:style>"
        "<w:style w:type=\"paragraph\" w:styleId=\"A\"><w:name w:val=\"A\"/>"
        "<w:basedOn w:val=\"B\"/></w:style>"
        "<w:style w:type=\"paragraph\" w:styleId=\"B\"><w:name w:val=\"B\"/>"
        "<w:basedOn w:val=\"A\"/><w:rPr><w:sz w:val=\"30\"/></w:rPr></w:style>";
    // S0 is based on Normal and each later style on the one before it. Just the first carries
    // centring, bold and 14 points; number 1500 says bold again.
    for (int32_t i = 0; i < kDepth; ++i) {
        const std::string id = "S" + std::to_string(i);
        chain += "<w:style w:type=\"paragraph\" w:styleId=\"" + id + "\"><w:name w:val=\"" + id +
                 "\"/><w:basedOn w:val=\"" + (i ? "S" + std::to_string(i - 1) : "Normal") + "\"/>";
        if (i == 0)
            chain += "<w:pPr><w:jc w:val=\"center\"/></w:pPr><w:rPr><w:b/><w:sz w:val=\"28\"/>"
                     "</w:rPr>";
        if (i == kDepth / 2) chain += "<w:rPr><w:b/></w:rPr>";
        chain += "</w:style>";
    }
    // S1499 is the last style before the repeated bold and S2999 is the foot of the chain. If the
    // second bold were taken as a toggle, "half" would still be bold and "foot" would not, so the
    // two together show the rule.
    auto doc =
        OpenBody(P(R("half"), "<w:pStyle w:val=\"S" + std::to_string(kDepth / 2 - 1) + "\"/>") +
                     P(R("foot"), "<w:pStyle w:val=\"S" + std::to_string(kDepth - 1) + "\"/>") +
                     P(R("loop"), "<w:pStyle w:val=\"A\"/>"),
                 {{"word/styles.xml", Styles(chain)}});
    // The 3,000 links of the chain plus Normal, A and B.
    ASSERT_EQ(doc->Styles->Count(), kDepth + 3);
    EXPECT_EQ(Text(*doc), "<b=1> <fs=28> \"half\" [par]\n<b=1> <fs=28> \"foot\" [par]\n"
                          "<fs=30> \"loop\" [par]\n");
    EXPECT_EQ(doc->Paragraphs[1]->Format[paAlignment], 1);
    // A is style 1 and B is style 2. Exactly one of the two links has to survive: with both the
    // loop would remain, and with neither more would have been cut than needed. Which of them goes
    // is left open.
    const int32_t a = doc->Styles->Get(1)->BaseStyle, b = doc->Styles->Get(2)->BaseStyle;
    EXPECT_TRUE((a == 2) != (b == 1)) << a << " " << b;
}

TEST_F(DocxReader, NumberingWithOverridesAndPlaceholders) {
    // Definition 3 has three levels. Instance 1 uses it as it is, instance 2 replaces level 2 and
    // moves the start of level 0 to 5, and instance 7 names definition 99, which does not exist.
    const std::string numbering =
        "<w:numbering " + std::string(kWordNs) +
        "><w:abstractNum w:abstractNumId=\"3\">"
        "<w:lvl w:ilvl=\"0\"><w:start w:val=\"1\"/><w:numFmt w:val=\"decimal\"/>"
        "<w:lvlText w:val=\"%1.%2.\"/><w:pPr><w:ind w:left=\"720\" w:hanging=\"360\"/></w:pPr>"
        "</w:lvl><w:lvl w:ilvl=\"1\"><w:numFmt w:val=\"lowerRoman\"/>"
        "<w:lvlText w:val=\"%1.%2.\"/></w:lvl><w:lvl w:ilvl=\"2\"><w:numFmt w:val=\"bullet\"/>"
        "</w:lvl></w:abstractNum>"
        "<w:num w:numId=\"1\"><w:abstractNumId w:val=\"3\"/></w:num>"
        "<w:num w:numId=\"2\"><w:abstractNumId w:val=\"3\"/>"
        "<w:lvlOverride w:ilvl=\"2\"><w:lvl w:ilvl=\"2\"><w:numFmt w:val=\"upperLetter\"/></w:lvl>"
        "</w:lvlOverride><w:lvlOverride w:ilvl=\"0\"><w:startOverride w:val=\"5\"/>"
        "</w:lvlOverride></w:num>"
        "<w:num w:numId=\"7\"><w:abstractNumId w:val=\"99\"/></w:num></w:numbering>";
    auto doc =
        OpenBody(P(R("one"), "<w:numPr><w:ilvl w:val=\"12\"/><w:numId w:val=\"1\"/></w:numPr>") +
                     P(R("two"), "<w:numPr><w:numId w:val=\"0\"/></w:numPr>"),
                 {{"word/numbering.xml", numbering}});
    // There is one list for each instance, not for each definition, and the instance whose
    // definition cannot be found gets one as well.
    ASSERT_EQ(doc->Lists.size(), 3u);
    const TAutoList& first = *doc->Lists[0];
    // A placeholder is stored as a character whose code is the level, counted from 0. %2 in the
    // text of level 0 points to a deeper level and is taken back to level 0, while level 1 may use
    // both. The length 4 has to be given because the text begins with a zero character, which
    // would end a plain literal.
    EXPECT_EQ(first.Levels[0].LevelText, std::u16string(u"\u0000.\u0000.", 4));
    EXPECT_EQ(first.Levels[1].LevelText, std::u16string(u"\u0000.\u0001.", 4));
    EXPECT_EQ(first.Levels[2].NumberFormat, 23);
    const TAutoList& second = *doc->Lists[1];
    // A whole level in the override replaces that level of the instance alone; level 1 keeps the
    // lower roman format of the definition.
    EXPECT_EQ(second.Levels[2].NumberFormat, 3); // only the overridden level changed
    EXPECT_EQ(second.Levels[1].NumberFormat, 2);
    EXPECT_EQ(second.Levels[0].StartNumber, 5);
    EXPECT_EQ(doc->Lists[2]->Levels[0].NumberFormat, 0); // no definition: default levels
    EXPECT_EQ(doc->Paragraphs[0]->Format[paList], static_cast<int32_t>(first.Handle()));
    // Lists have nine levels, 0 to 8, so the level 12 in the file is held at 8.
    EXPECT_EQ(doc->Paragraphs[0]->Format[paListLevel], 8);
    EXPECT_EQ(doc->Paragraphs[1]->Format[paList], 0); // no list has the id 0
}

// A paragraph that is numbered directly, with no style in between, so the instance and the level
// are the only things that vary in the case table.
std::string NumberedParagraph(int32_t id, int32_t level = 0) {
    return P(R("x"), "<w:numPr><w:ilvl w:val=\"" + std::to_string(level) + "\"/><w:numId w:val=\"" +
                         std::to_string(id) + "\"/></w:numPr>");
}

// Word counts the items of a list definition across its instances: an instance that restarts
// the numbers does so where it is first used, and the items after it, of any other plain
// instance of the definition, go on from there (LibreOffice writes a restarted list so). An
// instance that redefines a level counts alone.
TEST_F(DocxReader, ListNumbersCountAcrossTheInstancesOfADefinition) {
    // Instances 1 and 3 use definition 0 plainly, 2 restarts it at 1 and 4 at 5. Instance 5
    // redefines level 0 with letters, and 6 belongs to the other definition, which counts in roman
    // numerals.
    const std::string numbering =
        "<w:numbering " + std::string(kWordNs) +
        "><w:abstractNum w:abstractNumId=\"0\"><w:lvl w:ilvl=\"0\"><w:start w:val=\"1\"/>"
        "<w:numFmt w:val=\"decimal\"/><w:lvlText w:val=\"%1.\"/></w:lvl><w:lvl w:ilvl=\"1\">"
        "<w:start w:val=\"1\"/><w:numFmt w:val=\"lowerLetter\"/><w:lvlText w:val=\"%2)\"/></w:lvl>"
        "</w:abstractNum><w:abstractNum w:abstractNumId=\"1\"><w:lvl w:ilvl=\"0\">"
        "<w:numFmt w:val=\"upperRoman\"/><w:lvlText w:val=\"%1:\"/></w:lvl></w:abstractNum>"
        "<w:num w:numId=\"1\"><w:abstractNumId w:val=\"0\"/></w:num>"
        "<w:num w:numId=\"2\"><w:abstractNumId w:val=\"0\"/><w:lvlOverride w:ilvl=\"0\">"
        "<w:startOverride w:val=\"1\"/></w:lvlOverride></w:num>"
        "<w:num w:numId=\"3\"><w:abstractNumId w:val=\"0\"/></w:num>"
        "<w:num w:numId=\"4\"><w:abstractNumId w:val=\"0\"/><w:lvlOverride w:ilvl=\"0\">"
        "<w:startOverride w:val=\"5\"/></w:lvlOverride></w:num>"
        "<w:num w:numId=\"5\"><w:abstractNumId w:val=\"0\"/><w:lvlOverride w:ilvl=\"0\">"
        "<w:lvl w:ilvl=\"0\"><w:numFmt w:val=\"upperLetter\"/><w:lvlText w:val=\"%1.\"/></w:lvl>"
        "</w:lvlOverride></w:num>"
        "<w:num w:numId=\"6\"><w:abstractNumId w:val=\"1\"/></w:num></w:numbering>";
    // In the sixth row the first two items give 1 and 2, instance 4 restarts at 5 and goes on to
    // 6, and the return to instance 1 gives 7. In the fifth row, "2, 3, 2", the second use of
    // instance 2 does not restart again. In the last row the I: and the A. are counted apart and
    // leave the decimal count at 3.
    const struct {
        std::vector<std::pair<int32_t, int32_t>> Items; // instance, level
        const char* Labels;                             // as LibreOffice shows them
    } cases[] = {
        {{{1, 0}, {1, 0}, {2, 0}, {2, 0}}, "1.|2.|1.|2."},
        {{{1, 0}, {1, 0}, {3, 0}}, "1.|2.|3."},
        {{{2, 0}, {3, 0}, {3, 0}}, "1.|2.|3."},
        {{{1, 0}, {1, 0}, {2, 0}, {3, 0}}, "1.|2.|1.|2."},
        {{{2, 0}, {3, 0}, {2, 0}}, "1.|2.|3."},
        {{{1, 0}, {1, 0}, {4, 0}, {4, 0}, {1, 0}}, "1.|2.|5.|6.|7."},
        {{{1, 0}, {1, 1}, {1, 1}, {2, 0}, {3, 1}}, "1.|a)|b)|1.|a)"},
        {{{1, 0}, {6, 0}, {1, 0}, {5, 0}, {3, 0}}, "1.|I:|2.|A.|3."},
    };
    for (const auto& c : cases) {
        std::string body;
        for (const auto& [id, level] : c.Items)
            body += NumberedParagraph(id, level);
        // Restarts depend on which instances were used before, so each row needs a fresh document.
        auto doc = OpenBody(body, {{"word/numbering.xml", numbering}});
        EXPECT_EQ(ListLabels(*doc), c.Labels);
    }
}

// A paragraph's list number 0 takes it out of its style's list; a heading style that names only
// its level in the list takes the list from its base (specifications number their headings so).
TEST_F(DocxReader, NumberingLeftOutComesFromTheStyle) {
    const std::string numbering =
        "<w:numbering " + std::string(kWordNs) +
        "><w:abstractNum w:abstractNumId=\"0\"><w:lvl w:ilvl=\"0\"><w:start w:val=\"1\"/>"
        "<w:lvlText w:val=\"%1\"/><w:pPr><w:ind w:left=\"432\" w:hanging=\"432\"/></w:pPr>"
        "</w:lvl><w:lvl w:ilvl=\"1\"><w:start w:val=\"1\"/><w:lvlText w:val=\"%1.%2\"/>"
        "<w:pPr><w:ind w:left=\"576\" w:hanging=\"576\"/></w:pPr></w:lvl></w:abstractNum>"
        "<w:num w:numId=\"1\"><w:abstractNumId w:val=\"0\"/></w:num></w:numbering>";
    const std::string styles =
        Styles("<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\">"
               "<w:name w:val=\"Normal\"/></w:style>"
               "<w:style w:type=\"paragraph\" w:styleId=\"H1\"><w:name w:val=\"heading 1\"/>"
               "<w:basedOn w:val=\"Normal\"/><w:pPr><w:numPr><w:numId w:val=\"1\"/></w:numPr>"
               "<w:outlineLvl w:val=\"0\"/></w:pPr></w:style>"
               "<w:style w:type=\"paragraph\" w:styleId=\"H2\"><w:name w:val=\"heading 2\"/>"
               "<w:basedOn w:val=\"H1\"/><w:pPr><w:numPr><w:ilvl w:val=\"1\"/></w:numPr>"
               "<w:outlineLvl w:val=\"1\"/></w:pPr></w:style>");
    // The numbering is written directly in the paragraph, after the style, so that it can override
    // what the style says.
    auto heading = [](const char* style, const std::string& numPr = "") {
        return P(R("x"), "<w:pStyle w:val=\"" + std::string(style) + "\"/>" + numPr);
    };
    const std::string none = "<w:numPr><w:numId w:val=\"0\"/></w:numPr>";
    // H1 brings the list, and H2 brings just the level and has to find the list through its base.
    // The fourth and fifth paragraphs use the same two styles but refuse the list with the number
    // 0.
    auto doc = OpenBody(heading("H1") + heading("H2") + heading("H2") + heading("H1", none) +
                            heading("H2", none) + heading("H1") + heading("H2"),
                        {{"word/numbering.xml", numbering}, {"word/styles.xml", styles}});
    // The two dashes are the paragraphs taken out of the list. They do not use up a number: the
    // next H1 is 2, which also sets the second level back, so the last label is 2.1.
    EXPECT_EQ(ListLabels(*doc), "1|1.1|1.2|-|-|2|2.1");
    // 576 is the indent of the second level; the first level would have given 432, so the check
    // also shows that the right level was used.
    EXPECT_EQ(doc->Paragraphs[1]->Format[paLeftIndent], 576); // the level's indent
    EXPECT_EQ(doc->Paragraphs[3]->Format[paLeftIndent], 0);   // none out of the list
}

// Headings numbered by one list: the second level's style names only its outline level and
// takes the list from its base; its level is the one the list links to it, else its base's.
TEST_F(DocxReader, HeadingStylesTakeTheirBasesListAndTheirLinkedLevel) {
    // Each level names the style that belongs to it. This link from the list to the style is the
    // only place where the level of Heading2 is told, since the style itself has just an outline
    // level.
    const std::string numbering =
        "<w:numbering " + std::string(kWordNs) +
        "><w:abstractNum w:abstractNumId=\"0\">"
        "<w:lvl w:ilvl=\"0\"><w:pStyle w:val=\"Heading1\"/><w:lvlText w:val=\"%1\"/></w:lvl>"
        "<w:lvl w:ilvl=\"1\"><w:pStyle w:val=\"Heading2\"/><w:lvlText w:val=\"%1.%2\"/></w:lvl>"
        "</w:abstractNum><w:num w:numId=\"1\"><w:abstractNumId w:val=\"0\"/></w:num>"
        "</w:numbering>";
    // Sub is based on Heading2 and is not linked to any level, so it covers the other rule: it
    // takes both the list and the level 1 from its base.
    const std::string styles =
        Styles("<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\">"
               "<w:name w:val=\"Normal\"/></w:style>"
               "<w:style w:type=\"paragraph\" w:styleId=\"Heading1\"><w:name w:val=\"heading 1\"/>"
               "<w:basedOn w:val=\"Normal\"/><w:pPr><w:numPr><w:numId w:val=\"1\"/></w:numPr>"
               "<w:outlineLvl w:val=\"0\"/></w:pPr></w:style>"
               "<w:style w:type=\"paragraph\" w:styleId=\"Heading2\"><w:name w:val=\"heading 2\"/>"
               "<w:basedOn w:val=\"Heading1\"/><w:pPr><w:outlineLvl w:val=\"1\"/></w:pPr></w:style>"
               "<w:style w:type=\"paragraph\" w:styleId=\"Sub\"><w:name w:val=\"Sub\"/>"
               "<w:basedOn w:val=\"Heading2\"/></w:style>");
    auto doc = OpenBody(P(R("Scope"), "<w:pStyle w:val=\"Heading1\"/>") +
                            P(R("Terminology"), "<w:pStyle w:val=\"Heading2\"/>") +
                            P(R("Below"), "<w:pStyle w:val=\"Sub\"/>"),
                        {{"word/numbering.xml", numbering}, {"word/styles.xml", styles}});
    ASSERT_EQ(doc->Lists.size(), 1u);
    const int32_t list = static_cast<int32_t>(doc->Lists[0]->Handle());
    for (int32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(doc->Paragraphs[i]->Format[paList], list) << i;
        // The first paragraph is on level 0; the linked style and the style based on it are both
        // on level 1.
        EXPECT_EQ(doc->Paragraphs[i]->Format[paListLevel], i == 0 ? 0 : 1) << i;
    }
}

// Characters of the Symbol and Wingdings faces keep their private-use codes, as the file
// has them; saved as text, each becomes once the character it stands for.
TEST_F(DocxReader, PrivateUseSymbolCharactersKeepTheirCodesAndSaveAsWhatTheyStandFor) {
    // The codes are F000 plus the key typed, so F053 is the key S, which the Symbol face shows as
    // a capital sigma. The plain x of the second row has no private code and is still saved as the
    // Greek letter of that face. The Arial row shows that the translation depends on the face and
    // not on the code.
    const struct {
        const char* Face;
        const char* Text;
        const char* Model; // the paragraph's run
        const char* Saved; // as UTF-8 text
    } cases[] = {
        // "Symbol" typed in the face: Greek letters
        {"Symbol", "\uF053\uF079\uF06D\uF062\uF06F\uF06C",
         "[u+F053] [u+F079] [u+F06D] [u+F062] [u+F06F] [u+F06C]", "Σψμβολ"},
        {"Symbol", "\uF0B7\uF0B1x", "[u+F0B7] [u+F0B1] \"x\"", "•±ξ"}, // bullet, plus-minus
        {"Wingdings", "\uF0FC", "[u+F0FC]", "✔"},                      // check mark
        {"Arial", "\uF0B7", "[u+F0B7]", "\uF0B7"}, // another face keeps its character
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Face);
        auto doc = OpenBody(P(R(c.Text, "<w:rFonts w:ascii=\"" + std::string(c.Face) + "\"/>")));
        const std::string text = Text(*doc);
        // Checks the model before the text is saved, so a failure tells whether the character was
        // changed on reading or on writing.
        EXPECT_TRUE(Contains(text, c.Model)) << text;
        EXPECT_EQ(SavedAsText(*doc), c.Saved);
    }
    // List marks keep their character too, so that the model is the same after a DOCX round
    // trip.
    const std::string numbering =
        "<w:numbering " + std::string(kWordNs) +
        "><w:abstractNum w:abstractNumId=\"1\"><w:lvl w:ilvl=\"0\"><w:numFmt w:val=\"bullet\"/>"
        "<w:lvlText w:val=\"\uF0B7\"/><w:rPr><w:rFonts w:ascii=\"Symbol\"/></w:rPr></w:lvl>"
        "</w:abstractNum><w:num w:numId=\"1\"><w:abstractNumId w:val=\"1\"/></w:num>"
        "</w:numbering>";
    // No paragraph refers to the list, yet it is in the document: lists are built from the
    // numbering part whether they are used or not.
    auto doc = OpenBody(P(R("x")), {{"word/numbering.xml", numbering}});
    ASSERT_EQ(doc->Lists.size(), 1u);
    EXPECT_EQ(doc->Lists[0]->Levels[0].LevelText, u"\uF0B7");
}

// The bullet keeps its private-use character, and no face of this machine has it: the label
// is measured and drawn with the glyph of the bullet it stands for, not the missing box.
TEST_F(DocxReader, SymbolBulletsLayOutWithARealGlyph) {
    // Unlike the list above, this one is used by a paragraph, because a label exists only for a
    // numbered paragraph.
    const std::string numbering =
        "<w:numbering " + std::string(kWordNs) +
        "><w:abstractNum w:abstractNumId=\"1\"><w:lvl w:ilvl=\"0\"><w:numFmt w:val=\"bullet\"/>"
        "<w:lvlText w:val=\"\uF0B7\"/><w:rPr><w:rFonts w:ascii=\"Symbol\" w:hAnsi=\"Symbol\"/>"
        "</w:rPr></w:lvl></w:abstractNum>"
        "<w:num w:numId=\"1\"><w:abstractNumId w:val=\"1\"/></w:num></w:numbering>";
    auto doc = OpenBody(P(R("item"), "<w:numPr><w:ilvl w:val=\"0\"/><w:numId w:val=\"1\"/>"
                                     "</w:numPr>"),
                        {{"word/numbering.xml", numbering}});
    // The labels come from the renumbering, so it has to run before Label is read. The label is a
    // paragraph of its own, with its own lines and formats.
    doc->RenumberLists();
    TPar* label = doc->Paragraphs[0]->Label;
    ASSERT_NE(label, nullptr);
    label->RebuildLines(true, 1440);
    ASSERT_FALSE(label->Lines.empty());
    // Follows the same path as drawing: first the character format of the label, then the font for
    // that format, then the face within the font that covers the character.
    TCharFormat format;
    doc->GetParagraphCharFormat(*label, 0, format);
    const TFormatFont font = SelectFormatFontFor(doc.get(), format, 0);
    ASSERT_TRUE(font.Font && font.Font->Handle);
    const gdi::TGdiFont& drawn = font.Font->Handle->FontFor(U'\uF0B7');
    // Glyph 0 is the one a font shows for a character it lacks. Having another glyph is not enough
    // by itself, so the next check compares it with the glyph of the ordinary bullet U+2022.
    EXPECT_NE(drawn.GlyphOf(U'\uF0B7'), 0u);
    EXPECT_EQ(drawn.GlyphOf(U'\uF0B7'), drawn.GlyphOf(U'\u2022'));
}

// Content controls, insertions and the target of a move are read as if their wrapper were not
// there, while deleted text and the source of a move are skipped. Of the alternate content a
// single branch is read, here the fallback, so the text does not appear twice.
TEST_F(DocxReader, WrappersAreTransparentAndRevisionsReadOnce) {
    auto doc = OpenBody(P("<w:sdt><w:sdtPr><w:alias w:val=\"x\"/></w:sdtPr><w:sdtContent>" +
                          R("a") + "</w:sdtContent></w:sdt><w:ins>" + R("b") +
                          "</w:ins><w:del><w:r><w:delText>gone</w:delText></w:r>" +
                          "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r></w:del>" +
                          "<w:moveFrom>" + R("moved") + "</w:moveFrom><w:moveTo>" + R("c") +
                          "</w:moveTo>" + "<w:r><mc:AlternateContent><mc:Choice Requires=\"wps\">" +
                          "<w:t>choice</w:t></mc:Choice><mc:Fallback><w:t>fallback</w:t>" +
                          "</mc:Fallback></mc:AlternateContent></w:r>"));
    EXPECT_EQ(Text(*doc), "\"abcfallback\" [par]\n");
    // The deleted run holds the beginning of a field that has no end. Had it been read, an open
    // field would be left in the document.
    EXPECT_TRUE(doc->Fields.empty());
}

// Covers the characters that have an element of their own. The second paragraph sits in a table
// cell, and the last one holds a paragraph nested inside another, which the format does not allow.
TEST_F(DocxReader, TextBreaksAndSpecials) {
    auto doc =
        OpenBody(P(R("a\u00A0b") +
                   "<w:r><w:tab/><w:br/><w:br w:type=\"page\"/><w:noBreakHyphen/>"
                   "<w:sym w:font=\"Symbol\" w:char=\"F0B7\"/><w:sym w:char=\"41\"/></w:r>") +
                 "<w:tbl><w:tblGrid><w:gridCol w:w=\"2000\"/></w:tblGrid><w:tr><w:tc>" +
                 P("<w:r><w:br w:type=\"page\"/></w:r>") + "</w:tc></w:tr></w:tbl>" +
                 P("<w:p>" + R("nested") + "</w:p>" + R("z")));
    const std::string text = Text(*doc);
    EXPECT_TRUE(Contains(text, "\"a\" [nbsp] \"b\" [tab] [line] [page] [nbhyphen] <f=Symbol/"))
        << text;
    EXPECT_TRUE(Contains(text, "[u+2022] <f=")) << text;  // the Symbol bullet as a bullet
    EXPECT_TRUE(Contains(text, "[line] [cell]")) << text; // no page break inside a table
    EXPECT_TRUE(Contains(text, "\"z\" [par]")) << text;
    // The inner paragraph is dropped with its text, but reading goes on after it, so "z" of the
    // outer paragraph is still there.
    EXPECT_FALSE(Contains(text, "nested")) << text;
}

// A page break opening a paragraph of text right after a content control (a table of
// contents, whose last paragraph the writer cannot reach) is the paragraph's break before.
// Elsewhere, alone in its paragraph, or after text, it stays a character.
TEST_F(DocxReader, APageBreakOpeningTextAfterAControlIsABreakBefore) {
    // Used three times below, so that a page break is met after a control in different
    // surroundings: opening a text, and alone in its paragraph.
    const std::string control =
        "<w:sdt><w:sdtContent>" + P(R("Contents")) + "</w:sdtContent></w:sdt>";
    const std::string leading = "<w:r><w:br w:type=\"page\"/><w:t>Heading</w:t></w:r>";
    // Of the seven paragraphs just the second has a break that opens its text right after a
    // control. The bookmark marks in front of it hold no text and do not count. The third has the
    // same run but follows an ordinary paragraph, the fifth holds nothing else, and in the last
    // the break comes after the letter a.
    auto doc = OpenBody(
        control +
        P("<w:bookmarkStart w:id=\"0\" w:name=\"h\"/><w:bookmarkEnd w:id=\"0\"/>" + leading) +
        P(leading) + control + P("<w:r><w:br w:type=\"page\"/></w:r>") + control +
        P(R("a") + "<w:r><w:br w:type=\"page\"/></w:r>"));
    EXPECT_EQ(Text(*doc), "\"Contents\" [par]\n[start #0] [end #0] \"Heading\" [par]\n"
                          "[page] \"Heading\" [par]\n\"Contents\" [par]\n[page] [par]\n"
                          "\"Contents\" [par]\n\"a\" [page] [par]\n");
    // Checks the property on each paragraph, so a break that was turned into the property in the
    // wrong place shows up as well as one that was not turned.
    for (int32_t i = 0; i < 7; ++i)
        EXPECT_EQ(doc->Paragraphs[i]->Format[paPageBreakBefore] == 1, i == 1) << i;
}

// The four paragraphs are a simple field without a result, a complex field without a separator, a
// field nested in the instruction of another, and a page number element followed by a field end
// that has no beginning.
TEST_F(DocxReader, FieldsSimpleComplexAndNested) {
    auto doc = OpenBody(
        P("<w:fldSimple w:instr=\" PAGE \"/>") +
        P("<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText>DATE</w:instrText>"
          "</w:r><w:r><w:fldChar w:fldCharType=\"end\"/></w:r>") +
        P("<w:r><w:fldChar w:fldCharType=\"begin\"/><w:instrText xml:space=\"preserve\">IF "
          "</w:instrText>"
          "<w:fldChar w:fldCharType=\"begin\"/><w:instrText>PAGE</w:instrText>"
          "<w:fldChar w:fldCharType=\"separate\"/><w:t>inner</w:t>"
          "<w:fldChar w:fldCharType=\"end\"/><w:instrText xml:space=\"preserve\"> = 1 "
          "\"one\"</w:instrText>"
          "<w:fldChar w:fldCharType=\"separate\"/><w:t>one</w:t>"
          "<w:fldChar w:fldCharType=\"end\"/></w:r>") +
        P("<w:r><w:pgNum/></w:r><w:r><w:fldChar w:fldCharType=\"end\"/></w:r>"));
    // The empty simple field is given a blank as its result, the complex one without a separator
    // stays empty, and the page number element becomes a field showing 1. The stray end leaves no
    // trace.
    EXPECT_EQ(Text(*doc), "[start #0] \" \" [end #0] [par]\n"
                          "[start #1] [end #1] [par]\n"
                          "[start #2] \"one\" [end #2] [par]\n"
                          "[start #3] \"1\" [end #3] [par]\n");
    const std::string fields = DumpDocument(*doc, dpFields);
    EXPECT_TRUE(Contains(fields, "type=33 \"PAGE\"")) << fields;
    EXPECT_TRUE(Contains(fields, "\"DATE\"")) << fields;
    // The nested field vanishes from the instruction of the outer one, both its code and its
    // result. What remains is "IF " and " = 1", joined by the two blanks that stood around it.
    EXPECT_TRUE(Contains(fields, "\"IF  = 1 \\\"one\\\"\"")) << fields;
}

TEST_F(DocxReader, HyperlinksAndBookmarks) {
    // The bookmark begins in the first paragraph and ends at the start of the second. The second
    // link has no relationship behind its id and no text of its own, and the bookmark end with the
    // id 9 matches no beginning.
    auto doc =
        OpenBody(P("<w:bookmarkStart w:id=\"4\" w:name=\"mark\"/>" + R("a") +
                   "<w:hyperlink r:id=\"rLink\" w:tooltip=\"tip\">" + R("site") +
                   "</w:hyperlink><w:hyperlink r:id=\"rNone\" w:anchor=\"mark\"/>") +
                     P("<w:bookmarkEnd w:id=\"4\"/>" + R("b")) + P("<w:bookmarkEnd w:id=\"9\"/>"),
                 {}, {DocxRelationship("rLink", "hyperlink", "https://example.org/", true)});
    // The end of the bookmark is placed right behind the first paragraph's mark. The link without
    // text gets a blank, so there is something between its two marks, and the unmatched end is
    // ignored.
    EXPECT_EQ(Text(*doc), "[start #0] \"a\" [start #1] \"site\" [end #1] [start #2] \" \" "
                          "[end #2] [par] [end #0]\n\"b\" [par]\n[par]\n");
    const std::string fields = DumpDocument(*doc, dpFields);
    EXPECT_TRUE(Contains(fields, "field #0 kind=1 type=0 \"mark\"")) << fields;
    EXPECT_TRUE(Contains(fields, "https://example.org/")) << fields;
    // With no target to be found, the link is kept for its anchor alone and becomes a jump within
    // the document.
    EXPECT_TRUE(Contains(fields, "\\\\l \\\"mark\\\"")) << fields;
}

// A table of contents as Word writes it: each entry a link in the Hyperlink character style
// with its page number. Inside the table an entry shows as its TOC style says (here italic
// and dark red), the first entry too, which holds the table's start; a link outside it keeps
// the style's colour and underline.
TEST_F(DocxReader, TableOfContentsEntriesShowInTheirStyles) {
    const std::string styles = Styles(
        "<w:style w:type=\"paragraph\" w:styleId=\"Normal\"><w:name w:val=\"Normal\"/></w:style>"
        "<w:style w:type=\"paragraph\" w:styleId=\"TOC1\"><w:name w:val=\"toc 1\"/>"
        "<w:basedOn w:val=\"Normal\"/><w:rPr><w:i/><w:color w:val=\"C00000\"/></w:rPr></w:style>"
        "<w:style w:type=\"character\" w:styleId=\"Hyperlink\"><w:name w:val=\"Hyperlink\"/>"
        "<w:rPr><w:color w:val=\"0563C1\"/><w:u w:val=\"single\"/></w:rPr></w:style>");
    const std::string link = "<w:rStyle w:val=\"Hyperlink\"/><w:noProof/>";
    auto fieldChar = [](const char* kind) {
        return "<w:r><w:fldChar w:fldCharType=\"" + std::string(kind) + "\"/></w:r>";
    };
    // Puts a complex field together in the order the format asks for: begin, instruction,
    // separator, result, end. The result may hold further fields, which is how the page references
    // and the entries are nested in the table.
    auto complex = [&](const std::string& instruction, const std::string& result) {
        return fieldChar("begin") + "<w:r><w:instrText xml:space=\"preserve\">" + instruction +
               "</w:instrText></w:r>" + fieldChar("separate") + result + fieldChar("end");
    };
    // The page number of an entry is a field inside the link, so an entry is nested three deep:
    // table, link and page reference.
    auto pageRef = [&](const char* mark) {
        return complex(" PAGEREF " + std::string(mark) + " \\h ", R("1", "<w:webHidden/>"));
    };
    // an entry as a link element, or as a field of its own
    auto element = [&](const char* mark, const char* text) {
        return "<w:hyperlink w:anchor=\"" + std::string(mark) + "\">" + R(text, link) +
               "<w:r><w:tab/></w:r>" + pageRef(mark) + "</w:hyperlink>";
    };
    auto field = [&](const char* mark, const char* text) {
        return complex(" HYPERLINK \\l \"" + std::string(mark) + "\" ",
                       R(text, link) + "<w:r><w:tab/></w:r>" + pageRef(mark));
    };
    const std::string style = "<w:pStyle w:val=\"TOC1\"/>";
    // Here the instruction is an attribute, so its quotation marks must be written as entities.
    const std::string simple = "<w:fldSimple w:instr=\" TOC \\o &quot;1-3&quot; \\h \">";
    // two entries in a complex TOC field that starts in the first one's paragraph
    auto table = [&](const std::function<std::string(const char*, const char*)>& entry) {
        // The table's field opens in the paragraph of the first entry and closes in a paragraph of
        // its own after the last. Its start therefore stands in front of the first entry's link,
        // which is what sets that entry apart from the second.
        return P(fieldChar("begin") + "<w:r><w:instrText> TOC \\o \"1-3\" \\h \\z \\u " +
                     "</w:instrText></w:r>" + fieldChar("separate") + entry("_Toc1", "One"),
                 style) +
               P(entry("_Toc2", "Two"), style) + P(fieldChar("end"));
    };
    // For the two complex tables the four paragraphs are two entries, the one with the field's end
    // and the link added below. The simple field closes within its only entry, which leaves two.
    const struct {
        const char* what;
        std::string body;
        int32_t entries;
        int32_t paragraphs; // the entries', the table's end and the link's after it
    } cases[] = {
        {"link elements", table(element), 2, 4},
        {"link fields", table(field), 2, 4},
        {"a simple field", P(simple + element("_Toc1", "One") + "</w:fldSimple>", style), 1, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto doc = OpenBody(
            c.body + P("<w:hyperlink w:anchor=\"_Toc1\">" + R("Out", link) + "</w:hyperlink>"),
            {{"word/styles.xml", styles}});
        ASSERT_EQ(doc->ParagraphCount(), c.paragraphs) << Text(*doc);
        // the format the character shows, not the one typing after it would take
        doc->PushFlagOn(flRawFormats);
        // The position is one past the character because the format asked for at a position is
        // that of the character before it.
        auto shown = [&](const TPar& p, int32_t at) {
            TCharFormat f;
            doc->GetParagraphCharFormat(p, at + 1, f);
            return f;
        };
        for (int32_t i = 0; i < c.entries; ++i) {
            const TPar& p = *doc->GetParagraph(i);
            // Collects the positions that look wrong and does not stop at the first, so a failure
            // shows the whole extent in one message.
            std::string looks; // the letters not italic, dark red and without underline
            for (int32_t at = 0; at < p.CharCount(); ++at) {
                // Codes below 'A' are the control characters, blanks and digits; the page numbers
                // are skipped with them, and the letters of the entry are left.
                if (p.Companion.Bytes()[at] < 'A') continue; // tabs, marks, digits
                const TCharFormat f = shown(p, at);
                // C00000 in the file is 0x0000C0 here, since the model keeps red in the low byte.
                // The underline must be gone although the Hyperlink style sets it.
                if (f[cfItalic] != 1 || f[cfColor] != 0x0000C0 || f[cfUnderline] != 0)
                    looks += std::to_string(at) + " ";
            }
            EXPECT_EQ(looks, "") << "entry " << i << ": " << DumpRunBuffer(*doc, p);
        }
        const TPar& out = *doc->GetParagraph(doc->ParagraphCount() - 1);
        const auto* bytes = out.Companion.Bytes();
        // The paragraph begins with the mark of the link's field, so the letter O is searched for
        // and not assumed to be at the front.
        const TCharFormat f = shown(
            out, static_cast<int32_t>(std::find(bytes, bytes + out.CharCount(), 'O') - bytes));
        // Balances the push made after opening, now that the last format has been taken; the
        // checks below use the copy.
        doc->PopFlag();
        EXPECT_EQ(f[cfUnderline], 1) << DumpRunBuffer(*doc, out);
        EXPECT_EQ(f[cfColor], 0xC16305) << DumpRunBuffer(*doc, out);
    }
}

// A bookmark the body closes after its last paragraph (where Word leaves the one that
// remembers the last edit) keeps its marks at the end of the text, and after a closing table
// the paragraph that holds them stays.
TEST_F(DocxReader, ABookmarkAfterTheLastParagraphKeepsItsMarks) {
    // Both marks are direct children of the body, with no paragraph around them, so the reader has
    // to find one to put them in.
    const std::string mark = "<w:bookmarkStart w:id=\"0\" w:name=\"_GoBack\"/>"
                             "<w:bookmarkEnd w:id=\"0\"/>";
    // After a paragraph the marks join that paragraph, in front of its mark. After a table they
    // cannot go into the cell, so a paragraph behind the last row holds them.
    const struct {
        std::string Body;
        const char* Text;
    } cases[] = {
        {P(R("one")) + mark, "\"one\" [start #0] [end #0] [par]\n"},
        {"<w:tbl><w:tr><w:tc>" + P(R("a")) + "</w:tc></w:tr></w:tbl>" + mark,
         "\"a\" [cell]\n[row #0]\n[start #0] [end #0]\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        auto doc = OpenBody(c.Body);
        EXPECT_EQ(Text(*doc), c.Text);
        ASSERT_EQ(doc->Fields.size(), 1u);
        TDocRange range;
        // A range can be found only if both marks of the bookmark are in the text.
        EXPECT_TRUE(doc->GetFieldRange(doc->Fields[0].get(), range));
    }
}

TEST_F(DocxReader, SectionsFromParagraphsAndBody) {
    // The first section is described in the properties of its last paragraph, the second at the
    // end of the body. The values include some that are out of order: a negative top margin, a
    // count of 500 columns and a column without width.
    auto doc = OpenBody(
        P(R("first"),
          "<w:sectPr><w:pgSz w:w=\"11906\" w:h=\"16838\"/><w:pgMar w:top=\"-1440\" "
          "w:bottom=\"1000\" w:left=\"1200\" w:right=\"1300\" w:header=\"500\" w:footer=\"600\"/>"
          "<w:cols w:num=\"2\" w:space=\"360\"/><w:titlePg/></w:sectPr>") +
        P(R("second")) +
        "<w:sectPr><w:type w:val=\"continuous\"/><w:pgSz w:w=\"15840\" w:h=\"12240\" "
        "w:orient=\"landscape\"/><w:cols w:num=\"500\" w:equalWidth=\"0\"><w:col w:w=\"3000\" "
        "w:space=\"100\"/><w:col w:w=\"0\"/><w:col w:w=\"4000\"/></w:cols>"
        "<w:pgNumType w:start=\"3\" w:fmt=\"upperRoman\"/></w:sectPr>");
    ASSERT_EQ(doc->Sections.size(), 2u);
    const std::string dump = DumpDocument(*doc, dpSections);
    // The margins are dumped as left, right, top and bottom. The top one loses its sign, and the
    // text width is what the side margins leave of the page: 11906 - 1200 - 1300 = 9406.
    EXPECT_TRUE(Contains(dump, "section #0 break=0 page=11906x16838 margins=1200,1300,1440,1000 "
                               "hf=500,600 text=9406 titlepg\n  columns=2 equal gap=360"))
        << dump;
    EXPECT_TRUE(Contains(dump, "section #1 break=1 page=15840x12240")) << dump;
    // The count of 500 is not believed: the listed columns decide, and the one of width 0 is
    // dropped, which leaves two. The last has no space of its own and gets 720.
    EXPECT_TRUE(Contains(dump, "landscape\n  columns=2 own gap=720 3000+100 4000+720 "
                               "pagenumbers=3/4"))
        << dump;
    // The paragraph that carries the section ends with the section mark in place of its paragraph
    // mark.
    EXPECT_TRUE(Contains(Text(*doc), "\"first\" [sect #0]")) << Text(*doc);
}

TEST_F(DocxReader, TablesWithGridSpansAndConditionalStyles) {
    // T and U are based on each other, so the walk through the bases must end by itself. T gives
    // italic for the whole table and bold for its first row, and U adds the centring.
    const std::string styles = Styles(
        "<w:style w:type=\"paragraph\" w:styleId=\"Normal\"><w:name w:val=\"Normal\"/></w:style>"
        "<w:style w:type=\"table\" w:styleId=\"T\"><w:name w:val=\"T\"/><w:basedOn w:val=\"U\"/>"
        "<w:rPr><w:i/></w:rPr><w:trPr><w:trHeight w:val=\"999\"/></w:trPr>"
        "<w:tblStylePr w:type=\"firstRow\"><w:rPr><w:b/></w:rPr></w:tblStylePr>"
        "<w:tblStylePr w:type=\"wholeTable\"><w:rPr><w:caps/></w:rPr></w:tblStylePr></w:style>"
        "<w:style w:type=\"table\" w:styleId=\"U\"><w:name w:val=\"U\"/><w:basedOn w:val=\"T\"/>"
        "<w:tblPr><w:jc w:val=\"center\"/></w:tblPr></w:style>");
    // The cell properties are left out when empty, as in P, and the text always gets a paragraph,
    // which a cell must have.
    auto cell = [](const std::string& tcPr, const std::string& text) {
        return "<w:tc>" + (tcPr.empty() ? "" : "<w:tcPr>" + tcPr + "</w:tcPr>") + P(R(text)) +
               "</w:tc>";
    };
    // Row 0 spans two grid columns, row 1 starts one column in, and row 2 asks to start nine
    // columns in on a grid of three. The last cell holds a table of its own. The first digit of
    // the condition string marks row 0 as the first row.
    const std::string table =
        "<w:tbl><w:tblPr><w:tblStyle w:val=\"T\"/></w:tblPr><w:tblGrid><w:gridCol w:w=\"1000\"/>"
        "<w:gridCol w:w=\"2000\"/><w:gridCol w:w=\"3000\"/></w:tblGrid>"
        "<w:tr><w:trPr><w:cnfStyle w:val=\"100000000000\"/><w:trHeight w:val=\"400\" "
        "w:hRule=\"exact\"/></w:trPr>" +
        cell("<w:gridSpan w:val=\"2\"/><w:tcW w:w=\"50\" w:type=\"dxa\"/>", "a") +
        cell("<w:vMerge w:val=\"restart\"/>", "b") +
        "</w:tr><w:tr><w:trPr><w:gridBefore w:val=\"1\"/></w:trPr>" + cell("", "c") +
        cell("<w:vMerge/>", "d") + "</w:tr><w:tr><w:trPr><w:gridBefore w:val=\"9\"/></w:trPr>" +
        cell("", "e") + "<w:tc><w:tbl><w:tr><w:tc>" + P(R("in")) + "</w:tc></w:tr></w:tbl>" +
        P(R("f")) + "</w:tc></w:tr></w:tbl>";
    auto doc = OpenBody(table + P(R("after")), {{"word/styles.xml", styles}});
    // Every cell's text is italic from the style, the first row's bold from its condition;
    // the nested table's text is a plain paragraph of its cell
    EXPECT_EQ(Text(*doc), "<fs=20> <i=1> <b=1> \"a\" [cell]\n<fs=20> <i=1> <b=1> \"b\" [cell]\n"
                          "[row #0]\n<fs=20> <i=1> \"c\" [cell]\n<fs=20> <i=1> \"d\" [cell]\n"
                          "[row #1]\n<fs=20> <i=1> \"e\" [cell]\n<fs=20> \"in\" [par]\n"
                          "<fs=20> <i=1> \"f\" [cell]\n[row #2]\n<fs=20> \"after\" [par]\n");
    // The row of the nested table is not among them, since that table was read as plain paragraphs
    // of the cell.
    ASSERT_EQ(doc->Rows.size(), 3u);
    const TRowFormat& first = doc->Rows[0]->Format;
    // The exact height of 400 is stored as a negative number and wins over the 999 of the style.
    // The second row, which has no height of its own, stays at 0 and does not take the style's
    // either.
    EXPECT_EQ(first.RowHeight, -400); // the row's own properties are read last
    EXPECT_EQ(first.Alignment, 1);    // from the base style; the loop of bases ends
    // The first cell covers the grid columns of 1000 and 2000, so its edge is at 3000. The width
    // of 50 given in the cell is overruled by the grid.
    EXPECT_EQ(first.Cells[0].RightEdge, 3000);
    EXPECT_EQ(first.Cells[1].RightEdge, 6000);
    EXPECT_EQ(first.Cells[1].MergeFirst, 1);
    EXPECT_EQ(doc->Rows[1]->Format.RowHeight, 0);
    // The row begins after one skipped column of 1000, and its second cell continues the merge
    // begun by the cell above it.
    EXPECT_EQ(doc->Rows[1]->Format.LeftEdge, 1000);
    EXPECT_EQ(doc->Rows[1]->Format.Cells[1].Merged, 1);
    EXPECT_EQ(doc->Rows[2]->Format.LeftEdge, 6000); // grid-before past the grid: after it
    // The first ten paragraphs are the cells and row ends of the three rows, with the nested
    // table's paragraph among them: 3 for row 0, 3 for row 1 and 4 for row 2. It too counts as
    // being in the table.
    for (int32_t i = 0; i < 10; ++i)
        EXPECT_EQ(doc->Paragraphs[static_cast<size_t>(i)]->Format[paInTable], 1) << i;
    EXPECT_EQ(doc->Paragraphs[10]->Format[paInTable], 0);
}

// Later writers name the cell margins' sides "start" and "end"; "left" and "right" win.
TEST_F(DocxReader, CellMarginsNamedByTheirStartAndEnd) {
    // Table margins go to the row's common padding and cell margins to the cell's own, so both
    // places are covered with different numbers.
    auto table = [](const std::string& tableMargins, const std::string& cellMargins) {
        return "<w:tbl><w:tblPr><w:tblCellMar>" + tableMargins +
               "</w:tblCellMar></w:tblPr><w:tblGrid><w:gridCol w:w=\"2000\"/></w:tblGrid>"
               "<w:tr><w:tc><w:tcPr><w:tcMar>" +
               cellMargins + "</w:tcMar></w:tcPr>" + P(R("x")) + "</w:tc></w:tr></w:tbl>";
    };
    auto width = [](const char* side, int32_t w) {
        return "<w:" + std::string(side) + " w:w=\"" + std::to_string(w) + "\" w:type=\"dxa\"/>";
    };
    // In the second table "left" comes before "start" and "right" comes after "end", while in the
    // cell "right" comes first. The older names must win in either order, so neither the first nor
    // the last value read can simply be taken. The paragraph between keeps the tables apart.
    auto doc = OpenBody(
        table(width("start", 55) + width("top", 10) + width("end", 99),
              width("start", 30) + width("end", 40)) +
        P(R("between")) +
        table(width("left", 120) + width("start", 55) + width("end", 99) + width("right", 140),
              width("right", 70) + width("end", 40)));
    ASSERT_EQ(doc->Rows.size(), 2u);
    const TRowFormat& first = doc->Rows[0]->Format;
    // The padding is indexed as left 0, top 1 and right 2.
    EXPECT_EQ(first.CellPadding[0], 55);
    EXPECT_EQ(first.CellPadding[1], 10);
    EXPECT_EQ(first.CellPadding[2], 99);
    EXPECT_EQ(first.Cells[0].Padding[0], 30);
    EXPECT_EQ(first.Cells[0].Padding[2], 40);
    const TRowFormat& second = doc->Rows[1]->Format;
    EXPECT_EQ(second.CellPadding[0], 120);
    EXPECT_EQ(second.CellPadding[2], 140);
    EXPECT_EQ(second.Cells[0].Padding[2], 70);
}

TEST_F(DocxReader, RowsKeepAtMostTheirCellRecords) {
    // 70 cells are more than a row can record, and the table gives neither a grid nor widths.
    std::string row = "<w:tr>";
    for (int i = 0; i < 70; ++i)
        row += "<w:tc>" + P(R(std::to_string(i))) + "</w:tc>";
    auto doc = OpenBody("<w:tbl>" + row + "</w:tr></w:tbl>");
    ASSERT_EQ(doc->Rows.size(), 1u);
    EXPECT_EQ(doc->Rows[0]->Format.CellCount, MAX_ROW_CELLS);
    // Counts the cell ends in the text as well as in the row's format, because the two must agree
    // for the row to be laid out.
    int32_t cellEnds = 0;
    for (const TPar* p : doc->Paragraphs)
        for (int32_t c = 0; c < p->CharCount(); ++c)
            cellEnds += p->Companion.Bytes()[c] == scCellEnd;
    EXPECT_EQ(cellEnds, MAX_ROW_CELLS);
    // The text of the surplus cells is not lost: the last one, "69", still stands before a cell
    // end.
    EXPECT_TRUE(Contains(Text(*doc), "\"69\" [cell]")) << Text(*doc);
    // A cell without a width gets 180 twips. The last recorded cell reaches to where the
    // seventieth would have ended, 70 * 180 = 12600, so the row keeps its full width.
    EXPECT_EQ(doc->Rows[0]->Format.Cells[MAX_ROW_CELLS - 1].RightEdge, 70 * 180);
}

TEST_F(DocxReader, NotesAtTheirReferences) {
    // The separator note holds an empty paragraph and no separator element. Note 1 is referenced
    // twice in the body, note 2 with a mark of its own, and a reference to note 5 finds nothing.
    const std::string notes = "<w:footnotes " + std::string(kWordNs) +
                              "><w:footnote w:type=\"separator\" w:id=\"-1\"><w:p/></w:footnote>"
                              "<w:footnote w:id=\"1\">" +
                              P("<w:r><w:footnoteRef/></w:r>" + R(" Note.")) +
                              "</w:footnote><w:footnote w:id=\"2\">" + P(R("Starred.")) +
                              "</w:footnote></w:footnotes>";
    const std::string endnotes = "<w:endnotes " + std::string(kWordNs) + "><w:endnote w:id=\"1\">" +
                                 P(R("End.")) + "</w:endnote></w:endnotes>";
    auto doc = OpenBody(P(R("a") + "<w:r><w:footnoteReference w:id=\"1\"/></w:r>" +
                          "<w:r><w:footnoteReference w:customMarkFollows=\"1\" w:id=\"2\"/>"
                          "<w:t>*</w:t></w:r><w:r><w:endnoteReference w:id=\"1\"/></w:r>" +
                          "<w:r><w:footnoteReference w:id=\"1\"/></w:r>" +
                          "<w:r><w:footnoteReference w:id=\"5\"/></w:r>"),
                        {{"word/footnotes.xml", notes}, {"word/endnotes.xml", endnotes}});
    // Bit 1 is for the separator, which the file replaces by an empty one. Bit 2 stays set, as the
    // file says nothing about that one.
    EXPECT_EQ(doc->NoteSeparators & 1, 0); // the separator note holds no separator
    EXPECT_EQ(doc->NoteSeparators & 2, 2);
    // fields are listed by where they start, story by story
    EXPECT_EQ(Text(*doc, 0), "\"a\" [start #0] [note] [end #0] [start #1] \"*\" [end #1] "
                             "[start #2] [note] [end #2] [start #3] [note] [end #3] [start #4] "
                             "[note] [end #4] [par]\n");
    // Four footnotes belong to the four references, in their order. The second reference to note 1
    // and the one to note 5 both get an empty note holding a blank, so that each reference has a
    // partner.
    EXPECT_EQ(Text(*doc, 1), "[start #5] [note] \" Note.\" [par] [end #5]\n"
                             "[start #6] \"Starred.\" [par] [end #6]\n"
                             "[start #7] \" \" [par] [end #7]\n"
                             "[start #8] \" \" [par] [end #8]\n");
    EXPECT_EQ(Text(*doc, 2), "[start #9] \"End.\" [par] [end #9]\n");
    const std::string fields = DumpDocument(*doc, dpFields);
    // Reference and note point at each other by field number: #0 goes with #5, #1 with #6, and the
    // endnote #9 goes back to #2. Flag 1 is on the reference with an automatic mark and is absent
    // from the one that brings its own "*".
    EXPECT_TRUE(Contains(fields, "field #1 kind=3 type=0 \"\" note=#6")) << fields;
    EXPECT_TRUE(Contains(fields, "field #0 kind=3 type=0 \"\" flags=1 note=#5")) << fields;
    EXPECT_TRUE(Contains(fields, "field #9 kind=2 type=0 \"\" reference=#2 endnote")) << fields;
}

TEST_F(DocxReader, HeadersFootersAndTextBoxes) {
    // The header has a table between two paragraphs, and the text box below has one at its end, so
    // the two treatments of a table can be compared.
    const std::string header = "<w:hdr " + std::string(kWordNs) + ">" + P(R("Head")) +
                               "<w:tbl><w:tr><w:tc>" + P(R("cell")) + "</w:tc></w:tr></w:tbl>" +
                               P("") + "</w:hdr>";
    const std::string footer = "<w:ftr " + std::string(kWordNs) + "><w:p/></w:ftr>";
    // The drawing in the first branch is empty, so the text of the box can only come from the
    // fallback.
    const std::string box =
        "<w:r><mc:AlternateContent><mc:Choice Requires=\"wps\"><w:drawing/></mc:Choice>"
        "<mc:Fallback><w:pict><v:rect><v:textbox><w:txbxContent>" +
        P(R("box one"), "<w:jc w:val=\"right\"/>") + P(R("box two")) + "<w:tbl><w:tr><w:tc>" +
        P(R("flat")) + "</w:tc></w:tr></w:tbl>" +
        "</w:txbxContent></v:textbox></v:rect></w:pict></mc:Fallback></mc:AlternateContent></w:r>";
    // Three references are given, for the default header, the first footer and the even header;
    // the last leads out of the package. The holding paragraph is centred and the first one in the
    // box is aligned right, which tells their formats apart.
    auto doc = OpenBody(P(R("before ") + box + R(" after"), "<w:jc w:val=\"center\"/>") +
                            "<w:sectPr><w:headerReference w:type=\"default\" r:id=\"h\"/>"
                            "<w:footerReference w:type=\"first\" r:id=\"f\"/>"
                            "<w:headerReference w:type=\"even\" r:id=\"out\"/></w:sectPr>",
                        {{"word/header1.xml", header}, {"word/footer1.xml", footer}},
                        {DocxRelationship("h", "header", "header1.xml"),
                         DocxRelationship("f", "footer", "footer1.xml"),
                         DocxRelationship("out", "header", "../../etc/passwd")});
    // The text before the box and its first paragraph form one paragraph in that one's
    // format; the box's table is plain text; the rest keeps the holding paragraph's format
    EXPECT_EQ(Text(*doc), "\"before box one\" [par]\n\"box two\" [par]\n\"flat\" [par]\n"
                          "\" after\" [par]\n");
    // 2 is the right alignment of the box's first paragraph, which took the text before it along.
    // 1 is the centring of the holding paragraph, still in force for the text after the box.
    EXPECT_EQ(doc->Paragraphs[0]->Format[paAlignment], 2);
    EXPECT_EQ(doc->Paragraphs[3]->Format[paAlignment], 1);
    // A header's table stays a table; the package's outside stays unread
    EXPECT_EQ(Text(*doc, 3),
              "[start #0] \"Head\" [par]\n\"cell\" [cell]\n[row #0]\n[par] [end #0]\n"
              "[start #1] [par] [end #1]\n");
    // The even header is absent from the dump: a reference to a part that was not read creates no
    // entry.
    EXPECT_TRUE(Contains(DumpDocument(*doc, dpSections), " header=#0 firstfooter=#1\n"));
}

} // namespace

namespace {

// The height is fixed at one inch, so a case differs in its width alone. The extra element in the
// application's own namespace is what the dump reports as "fit".
std::string Drawing(const std::string& cx, const std::string& id) {
    return "<w:r><w:drawing><wp:inline><wp:extent cx=\"" + cx +
           "\" cy=\"914400\"/><vlm:zoomToFitPage/><a:graphic><a:graphicData><pic:pic>"
           "<pic:blipFill><a:blip r:embed=\"" +
           id +
           "\"/></pic:blipFill></pic:pic></a:graphicData></a:graphic></wp:inline>"
           "</w:drawing></w:r>";
}

TEST_F(DocxReader, PicturesScaleToTheirExtents) {
    // Three older shapes: a picture with a readable width and an unreadable height, a horizontal
    // line with a height and a colour, and one with a width in percent and a named colour.
    const std::string vml =
        "<w:r><w:pict><v:shape style=\"width:1.5in;height:x\"><v:imagedata r:id=\"img\"/>"
        "<o:lock aspectratio=\"t\"/></v:shape></w:pict></w:r>"
        "<w:r><w:pict><v:rect o:hr=\"t\" o:hralign=\"center\" fillcolor=\"#FF0000\" "
        "style=\"height:1.5pt\"/></w:pict></w:r>"
        "<w:r><w:pict><v:rect o:hr=\"t\" o:hrpct=\"500\" fillcolor=\"red\"/></w:pict></w:r>";
    // 96 pixels at 96 dpi: one inch, 1440 twips
    auto doc = OpenBody(P(Drawing("914400", "img") + Drawing("20000000", "img") +
                          Drawing("0", "img") + Drawing("914400", "web") + vml),
                        {{"word/media/image1.png", SmallPng(96, 96)}},
                        {DocxRelationship("img", "image", "media/image1.png"),
                         DocxRelationship("web", "image", "http://example.org/a%20b.png", true)});
    // A twip is 635 units of the extent, so 914400 gives 1440 and 20000000 gives 31496, which is
    // more than twenty times the picture's own inch.
    const std::string objects = DumpDocument(*doc, dpObjects);
    EXPECT_TRUE(Contains(objects, "object #0 picture png data=")) << objects;
    EXPECT_TRUE(Contains(objects, "goal=1440x1440 scale=100x100 fit")) << objects;
    // beyond ten times its own size: the extent is its size
    EXPECT_TRUE(Contains(objects, "goal=31496x1440 scale=100x100 fit")) << objects;
    // no width: the scale stays as loaded
    EXPECT_TRUE(Contains(objects, "object #2 picture png data=")) << objects;
    // 1.5 inches wide; no height given
    EXPECT_TRUE(Contains(objects, "goal=1440x1440 scale=150x100\n")) << objects;
    // The line's red fill is 255 because red is the low byte, centred is 1, and a height of 1.5
    // points is 30 twips.
    EXPECT_TRUE(Contains(objects, "p385=255") && Contains(objects, "p916=1") &&
                Contains(objects, "p917=30"))
        << objects;
    EXPECT_TRUE(Contains(objects, "p915=500")) << objects;
    // The picture on the web becomes a field that names its address, with %20 turned back into a
    // blank, and not an object with data.
    const std::string fields = DumpDocument(*doc, dpFields);
    EXPECT_EQ(fields,
              "field #0 kind=0 type=67 \"INCLUDEPICTURE \\\"http://example.org/a b.png\\\"\"\n");
}

// A picture of 800 x 400 pixels shown at 2267 x 1133 twips (18.9 % of its size, as
// LibreOffice writes a frame of 3.9987 cm): the shown size is kept to the twip, and DOCX, the
// Word 97-2003 format and HTML write that size, not a whole percent of the picture's.
TEST_F(DocxReader, PicturesKeepTheirShownSizeWhenSaved) {
    // 1439545 / 635 = 2267 and 719455 / 635 = 1133, both without a remainder, so a loss of a
    // single twip in the model would show in the file that is written. The picture's own width of
    // 800 pixels is 12000 twips, of which 18 percent would be just 2160.
    auto doc = OpenBody(P("<w:r><w:drawing><wp:inline><wp:extent cx=\"1439545\" cy=\"719455\"/>"
                          "<a:graphic><a:graphicData><pic:pic><pic:blipFill><a:blip "
                          "r:embed=\"img\"/></pic:blipFill></pic:pic></a:graphicData></a:graphic>"
                          "</wp:inline></w:drawing></w:r>"),
                        {{"word/media/image1.png", SmallPng(800, 400)}},
                        {DocxRelationship("img", "image", "media/image1.png")});
    ASSERT_EQ(doc->Objects.size(), 1u);
    const TDocObjFormatParams& shown = doc->Objects[0]->Params;
    // The shown size is the goal size times the scale in percent, so the product is checked and
    // not how it is split between the two.
    EXPECT_EQ(shown.GoalWidth * shown.ScaleX / 100, 2267);
    EXPECT_EQ(shown.GoalHeight * shown.ScaleY / 100, 1133);

    // Writes the same document under another name and format and returns the path. It changes
    // FileName, so the document carries the name of the last save.
    auto save = [&](const std::string& name, int32_t format, uint8_t flags) {
        doc->FileName = (folder_ / name).string();
        TDocSavingOptions options;
        options.Range = doc->GetMainTextRange();
        options.Format = format;
        options.Flags = flags;
        EXPECT_EQ(doc->Save(options), 0) << name;
        return doc->FileName;
    };
    const std::string docx = save("shown.docx", dfDOCX, 0);
    // The extent is looked up in the written XML itself, since reading the file back could hide a
    // rounding made the same way in both directions.
    TUnpackedZip zip(ReadFileOrEmpty(docx), "");
    std::string document;
    for (int32_t i = 0; i < zip.Count(); ++i)
        if (zip.Path(i) == "word/document.xml") document = zip.ReadEntry(i);
    EXPECT_TRUE(Contains(document, "<wp:extent cx=\"1439545\" cy=\"719455\"/>")) << document;

    const std::string html = ReadFileOrEmpty(save("shown.htm", 6, sfHtml));
    // A pixel is 15 twips: 2267 / 15 is 151.1 and gives 151, and 1133 / 15 is 75.5 and gives 76.
    EXPECT_TRUE(Contains(html, " width=\"151\" height=\"76\">")) << html;

    bool read = false;
    // The binary format is checked by opening the file again, with the format detected from the
    // file.
    auto word = LoadFile(save("shown.doc", dfDOC, 0), dfDetect, &read);
    ASSERT_TRUE(read);
    ASSERT_EQ(word->Objects.size(), 1u);
    const TDocObjFormatParams& again = word->Objects[0]->Params;
    EXPECT_EQ(again.GoalWidth * again.ScaleX / 100, 2267);
    EXPECT_EQ(again.GoalHeight * again.ScaleY / 100, 1133);
}

TEST_F(DocxReader, SettingsPropertiesAndThemeFonts) {
    // Several values are out of the ordinary: a zoom mode without a percentage, a tab distance of
    // 5 twips, and a start number that is no number.
    const std::string settings =
        "<w:settings " + std::string(kWordNs) +
        "><w:zoom w:val=\"bestFit\"/><w:defaultTabStop w:val=\"5\"/><w:autoHyphenation/>"
        "<w:doNotHyphenateCaps/><w:evenAndOddHeaders/><w:footnotePr><w:numFmt "
        "w:val=\"lowerRoman\"/><w:numStart w:val=\"x\"/></w:footnotePr>"
        "<w:compat><w:compatSetting w:name=\"compatibilityMode\" w:val=\"15\"/></w:compat>"
        "</w:settings>";
    const std::string theme =
        "<a:theme><a:themeElements><a:fontScheme><a:majorFont><a:latin typeface=\"Caladea\"/>"
        "</a:majorFont><a:minorFont><a:latin typeface=\"Carlito\"/></a:minorFont></a:fontScheme>"
        "</a:themeElements></a:theme>";
    const std::string core =
        "<cp:coreProperties><dc:title>T\u00EDtulo</dc:title><dc:creator>Ann</dc:creator>"
        "<dcterms:created>2020-01-02T03:04:05</dcterms:created></cp:coreProperties>";
    // Holds two items of the application's own, one as an element and one inside an XML comment.
    const std::string app = "<Properties><Application>x</Application><!-- vlm:caretPosPar=1 -->"
                            "<vlm:tblSelType>2</vlm:tblSelType></Properties>";
    auto doc = OpenBody(P(R("a", "<w:rFonts w:asciiTheme=\"minorAscii\"/>")) +
                            P(R("b", "<w:rFonts w:asciiTheme=\"majorHAnsi\"/>")) + "<w:sectPr/>",
                        {{"word/settings.xml", settings},
                         {"word/theme/theme1.xml", theme},
                         {"docProps/core.xml", core},
                         {"docProps/app.xml", app}});
    EXPECT_EQ(doc->ZoomMode, 1);
    // The distance of 5 is raised to 15 twips, which is one pixel at 96 dpi.
    EXPECT_EQ(doc->DefaultTab, 15);
    EXPECT_EQ(doc->Hyphenation.Automatic, 1);
    // The file says what not to do and the model what to do, so the element turns the setting off.
    EXPECT_EQ(doc->Hyphenation.Capitals, 0);
    // The file has one setting for the whole document, while the model keeps it in the page setup
    // of the section.
    EXPECT_TRUE(doc->Sections[0]->PageSetup.DifferentOddEven());
    EXPECT_EQ(doc->Sections[0]->Footnotes.NumberFormat, 2);
    // The unreadable start number leaves the count starting at 1.
    EXPECT_EQ(doc->Sections[0]->Footnotes.StartNumber, 1);
    EXPECT_EQ(doc->Props.Title, u"T\u00EDtulo");
    EXPECT_EQ(doc->Props.Author, u"Ann");
    // Counted in days from 30 December 1899, 2 January 2020 is day 43832, just above the bound, so
    // a date that was not read would fail.
    EXPECT_GT(doc->Props.Created, 43800);
    EXPECT_EQ(doc->Settings.TableSelectionType, 2);
    // The theme names are resolved to faces on reading: the minor one to Carlito and the major one
    // to Caladea.
    EXPECT_TRUE(Contains(Text(*doc), "<f=Carlito/0> \"a\"")) << Text(*doc);
    EXPECT_TRUE(Contains(Text(*doc), "<f=Caladea/0> \"b\"")) << Text(*doc);
}

TEST_F(DocxReader, EmbeddedChunksReadInPlace) {
    // The inner package is made with the same helpers as the outer ones. Its list of content types
    // is built from the parts it has so far, so the document has to be added first.
    TDocxParts inner{{"word/document.xml", DocxDocument(P(R("inner")))}};
    inner["[Content_Types].xml"] = DocxContentTypes(inner);
    const std::string innerPath = Package(inner, "inner.docx");
    std::ifstream in(innerPath, std::ios::binary);
    const std::string innerBytes((std::istreambuf_iterator<char>(in)), {});
    // One chunk each of a package, plain text and HTML. The first two are read where they stand,
    // in order, between "a" and "z"; the text makes one paragraph for each of its lines.
    auto doc = OpenBody(P(R("a")) +
                            "<w:altChunk r:id=\"c1\"/><w:altChunk r:id=\"c2\"/>"
                            "<w:altChunk r:id=\"c3\"/>" +
                            P(R("z")),
                        {{"word/chunk.docx", innerBytes},
                         {"word/chunk.txt", "line one\r\nline two"},
                         {"word/chunk.htm", "<html>left out</html>"}},
                        {DocxRelationship("c1", "aFChunk", "chunk.docx"),
                         DocxRelationship("c2", "aFChunk", "chunk.txt"),
                         DocxRelationship("c3", "aFChunk", "chunk.htm")});
    EXPECT_EQ(Text(*doc), "\"a\" [par]\n\"inner\" [par]\n\"line one\" [par]\n\"line two\" [par]\n"
                          "\"z\" [par]\n");
    // Leaving out the HTML chunk is told in the status line and not in a message box, and reading
    // goes on.
    const auto& said = services_.StatusMessages;
    EXPECT_TRUE(std::any_of(said.begin(), said.end(),
                            [](const std::string& m) { return Contains(m, "left out"); }));
}

TEST_F(DocxReader, EmbeddedRtfKeepsItsLookWithoutTouchingTheStyles) {
    // The embedded file gives its Normal style 20 points, centres the first paragraph and sets 20
    // points directly on the second, so a size from the style can be told from one set on the
    // text.
    const std::string rtf =
        "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}{\\stylesheet{\\s0\\fs40 "
        "Normal;}}\\qc plain {\\b bold}\\tab end\\par\\pard {\\fs40 second}\\par}";
    auto doc =
        OpenBody(P(R("a")) + "<w:altChunk r:id=\"c1\"/>" + P(R("z")), {{"word/chunk.rtf", rtf}},
                 {DocxRelationship("c1", "aFChunk", "chunk.rtf")});
    const std::string text = Text(*doc);
    // "plain" shows no size of its own, so the 20 points of the embedded style did not come along,
    // whereas those set on "second" did. After it the size returns to the 24 half points of the
    // surrounding document.
    EXPECT_TRUE(Contains(text, "\"a\" [par]\n\"plain \" <b=1> \"bold\" <b=0> [tab] \"end\" [par]\n"
                               "<fs=40> \"second\" <fs=24> [par]\n\"z\" [par]"))
        << text;
    EXPECT_EQ(doc->Paragraphs[1]->Format[paAlignment], 1);
    // The \pard in the chunk resets the centring, so it must not reach the second paragraph.
    EXPECT_EQ(doc->Paragraphs[2]->Format[paAlignment], 0);
    // The surrounding document's styles stay its own.
    ASSERT_GT(doc->Styles->Count(), 0);
    EXPECT_NE(doc->Styles->Get(0)->CharFormat[cfSize], 40);
}

} // namespace

namespace {

TEST_F(DocxReader, TemplatesAndMacroPackagesOpenAsDocuments) {
    for (const char* type : {"application/vnd.ms-word.document.macroEnabled.main+xml",
                             "application/vnd.ms-word.template.macroEnabledTemplate.main+xml",
                             "application/vnd.openxmlformats-officedocument.wordprocessingml."
                             "template.main+xml"}) {
        // The main part has an unusual name, so it can be found only through its content type. The
        // macro part holds plain words, which would cause trouble if something tried to read it as
        // macros.
        auto doc = Open(
            {{"[Content_Types].xml", "<Types><Override PartName=\"/word/main.xml\" ContentType=\"" +
                                         std::string(type) + "\"/></Types>"},
             {"word/main.xml", DocxDocument(P(R("body")))},
             {"word/vbaProject.bin", "macros are never read"}});
        EXPECT_EQ(Text(*doc), "\"body\" [par]\n") << type;
    }
}

// A phonetic guide shows above its base text in peers; here it is the result of an EQ field
// that holds the guide, as Word keeps guides in its older files, so it never runs into the
// line. An EQ field of that shape written without a result shows its base text too; other
// equations show nothing, as in LibreOffice.
TEST_F(DocxReader, PhoneticGuidesAndEquationsShowTheirBaseText) {
    // Makes a field without a separator and therefore without a result, which is the case where
    // the reader has to take the text from the instruction.
    auto equation = [](const std::string& instruction) {
        return "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText "
               "xml:space=\"preserve\">" +
               instruction + "</w:instrText></w:r><w:r><w:fldChar w:fldCharType=\"end\"/></w:r>";
    };
    // The first paragraph has a guide in its own element, the second the same thing as a ready
    // equation field, and the third an equation of another kind between two letters.
    auto doc = OpenBody(
        P(R("\u62C5") +
          "<w:ruby><w:rubyPr><w:rubyAlign w:val=\"distributeSpace\"/><w:hps w:val=\"10\"/>"
          "<w:hpsRaise w:val=\"18\"/><w:hpsBaseText w:val=\"21\"/><w:lid w:val=\"ja-JP\"/>"
          "</w:rubyPr><w:rt><w:r><w:rPr><w:rFonts w:hint=\"eastAsia\" w:ascii=\"MS Mincho\"/>"
          "<w:sz w:val=\"10\"/></w:rPr><w:t>\u3057\u3081\u3044</w:t></w:r></w:rt><w:rubyBase>" +
          R("\u6C0F\u540D", "<w:b/>") + "</w:rubyBase></w:ruby>") +
        P(equation(" EQ \\* jc2 \\* \"Font:MS Mincho\" \\* hps10 \\o\\ad(\\s\\up 9("
                   "\u3068\u3046\u304D\u3087\u3046),\u6771\u4EAC)")) +
        P(R("a") + equation(" EQ \\f(1,2)") + R("b")));
    // The base text keeps its bold, and the guide above it does not appear in the text. The
    // fraction gives an empty field, so "a" and "b" stand on either side of its two marks.
    EXPECT_EQ(Text(*doc), "[u+62C5] [start #0] <b=1> [u+6C0F] [u+540D] [end #0] <b=0> [par]\n"
                          "[start #1] [u+6771] [u+4EAC] [end #1] [par]\n"
                          "\"a\" [start #2] [end #2] \"b\" [par]\n");
    ASSERT_EQ(doc->Fields.size(), 3u);
    // The instruction is put together from the guide's properties: the face and the 10 half points
    // of its text, and the raise of 18 half points written as 9 points.
    EXPECT_EQ(doc->Fields[0]->Instruction,
              u"EQ \\* jc2 \\* \"Font:MS Mincho\" \\* hps10 \\o\\ad(\\s\\up 9(\u3057\u3081\u3044),"
              u"\u6C0F\u540D)");
}

// Strict Open XML names the same vocabulary in namespaces of its own and writes measures
// with their unit; it reads as the transitional form.
TEST_F(DocxReader, StrictDocumentsReadAsTransitional) {
    VELMORAN_NEEDS_SHARED_SAMPLES();
    bool read = false;
    auto sample = LoadFile(SharedFolder() + "samples/mammoth-strict-format.docx", dfDetect, &read);
    ASSERT_TRUE(read) << Asked();
    EXPECT_TRUE(Contains(Text(*sample), "\"Test\" [par]")) << Text(*sample);
    const TPageSetup& page = sample->Sections.front()->PageSetup;
    // Twenty twips make a point, so 595.30 points are 11906 twips and 72 points are 1440.
    EXPECT_EQ(page[psWidth], 11906); // 595.30pt
    EXPECT_EQ(page[psLeft], 1440);   // 72pt
    EXPECT_EQ(sample->DefaultTab, 720);
    const std::string strict = "http://purl.oclc.org/ooxml/wordprocessingml/main";
    // Every measure here carries a unit. The unit of the target still applies: 11pt becomes 22
    // half points for a size, while 6pt becomes 120 twips for a space. 0.5 cm is 283.46 twips and
    // is cut to 283, and the percent sign is dropped.
    auto doc =
        Open({{"word/document.xml",
               "<w:document xmlns:w=\"" + strict +
                   "\" w:conformance=\"strict\"><w:body><w:p><w:pPr><w:jc w:val=\"end\"/>"
                   "<w:ind w:start=\"1in\" w:hanging=\"0.5cm\"/><w:spacing w:after=\"6pt\"/>"
                   "</w:pPr><w:r><w:rPr><w:b w:val=\"true\"/><w:sz w:val=\"11pt\"/>"
                   "<w:w w:val=\"90%\"/></w:rPr><w:t>x</w:t></w:r></w:p></w:body></w:document>"}});
    EXPECT_EQ(Text(*doc), "<scale=90> <b=1> <fs=22> \"x\" <scale=100> <b=0> <fs=24> [par]\n");
    const TParFormat& format = doc->Paragraphs[0]->Format;
    EXPECT_EQ(format[paAlignment], 2);
    EXPECT_EQ(format[paLeftIndent], 1440);
    EXPECT_EQ(format[paFirstIndent], -283); // 0.5 cm
    EXPECT_EQ(format[paSpaceAfter], 120);
}

// A real file with a word typed in the Symbol face ("Symbol", which the face shows as Greek):
// saved as text it is that Greek word once, and laid out each letter has its own width.
TEST_F(DocxReader, AWordInTheSymbolFaceIsItsGreekWordOnce) {
    VELMORAN_NEEDS_SHARED_SAMPLES();
    bool read = false;
    auto doc = LoadFile(SharedFolder() + "samples/docx4j-Word2007-fonts.docx", dfDetect, &read);
    ASSERT_TRUE(read) << Asked();
    const std::string saved = SavedAsText(*doc);
    // The line breaks on both sides are part of the expected text, so a second copy of the word on
    // the line would fail.
    EXPECT_TRUE(Contains(saved, "\r\nSymbol Σψμβολ\r\n")) << saved;
    // The lines exist only after the pages have been laid out, and the positions below are read
    // from them.
    doc->PaginateAll();
    TPar& symbol = *doc->GetParagraph(3);
    ASSERT_FALSE(symbol.Lines.empty());
    std::vector<int32_t> xs;
    symbol.Lines[0]->CharXs(xs);
    // "Symbol " and the six Greek letters are 13 characters, and their edges make 14 positions.
    ASSERT_GE(xs.size(), 14u);
    // Characters 7 to 12 are the Greek letters. A width of 0 would mean that a letter is drawn on
    // top of the next one.
    for (size_t i = 7; i < 13; ++i) // after "Symbol "
        EXPECT_GT(xs[i + 1] - xs[i], 0) << i;
}

// The same namespace is bound to the prefix ns0 for the first paragraph and is the default
// namespace for the second. Both must be read like the usual "w:", so names have to be compared by
// namespace and not by the text of the tag.
TEST_F(DocxReader, PartsReadByNamespaceWhateverTheirPrefix) {
    const std::string main = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
    const std::string document =
        "<?xml version=\"1.0\"?><ns0:document xmlns:ns0=\"" + main +
        "\"><ns0:body><ns0:p><ns0:r><ns0:rPr><ns0:b/></ns0:rPr><ns0:t>bold</ns0:t></ns0:r>"
        "</ns0:p><p xmlns=\"" +
        main + "\"><r><t>plain</t></r></p></ns0:body></ns0:document>";
    auto doc = Open({{"word/document.xml", document}});
    EXPECT_EQ(Text(*doc), "<b=1> \"bold\" <b=0> [par]\n\"plain\" [par]\n");
}

} // namespace
